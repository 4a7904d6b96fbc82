// CAD desegmentation entries on hand-built databases: the warnings for each
// setting of the switches and earlier runs, the stop on MAP parameters,
// isolated pieces left alone, pieces joined object by object and then across
// objects, joined lines dropped when only arcs are joined, and memory failures
// met with the store's report and nothing leaked.
#include "cr2vlib/vrcadds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cr2vlib/tests/deseg_fixtures.h"
#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"
#include "korvane/rastheap.h"
#include "platform/heap.h"

namespace {

using vrtest::Circle;
using vrtest::cutArc;
using vrtest::evenCuts;
using vrtest::linePiece;
using vrtest::listLength;
using vrtest::Pt;

// Each test gets a database on a raster heap of its own. rastHeap is a global, so the fixture
// swaps it and puts the old handle back; the private heap is what lets TearDown demand that no
// byte is left in use.
class CadDeseg : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    saved = rastHeap;
    rastHeap = HeapCreate(0, 0, 0);
    // The selection and the root outlive a test, so both are cleared before the new database is
    // filled.
    V_End_selection();
    V_Set_root(nullptr);
    db = vrCreateVrDatabaseHandle();
    vrSetDatabaseBounds(db, 0, 0, 4000, 4000);
    object = addObject();
    // The switches stay as the CAD reset leaves them unless a test changes them. The distance is
    // set after the reset, which would otherwise overwrite it; 40 is wider than the gaps of 8 and
    // 20 that the joining test has to bridge.
    vrResetVrRecogParam(&param, VR_CAD);
    param.spatialDistance = 40;
  }
  // The order matters: the locational read and the database go first, then the heap must be empty,
  // and only then is it destroyed. A record or buffer left behind by a pass shows up here,
  // whatever the test itself checked.
  void TearDown() override {
    Close_locational_read();
    vrFreeVrDatabase(db);
    EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
    HeapDestroy(rastHeap);
    rastHeap = saved;
    WithMemory::TearDown();
  }
  // For tests with several rounds. Afterwards db, object and param are new, so record pointers and
  // switch settings from an earlier round no longer hold and have to be made again.
  void fresh() {
    TearDown();
    SetUp();
  }

  // The new object goes to the head of the database's list, so the root is set again from
  // db->objects. It also becomes the current object: records built after this call belong to it,
  // which is how the tests choose the object a piece lies in.
  vrRecord* addObject() {
    vrRecord* o = V_Create_record(VR_OBJECT);
    vrAddVrObject(o, db);
    V_Set_root(db->objects);
    V_Set_current_object(o);
    return o;
  }

  // Pieces of a straight line meeting at nodes, free ends on blobs.
  std::vector<vrLine*> cutLine(Pt a, Pt b, int n, uint16_t widthPx) {
    // n pieces need n + 1 junctions. From (100, 100) to (700, 100) with n = 3 they lie at x = 100,
    // 300, 500 and 700, the outer two blobs and the inner two nodes.
    std::vector<vrRecord*> j;
    for (int i = 0; i <= n; ++i)
      j.push_back(vrtest::blobAt(int32_t(std::lround(a.x + double(b.x - a.x) * i / n)),
                                 int32_t(std::lround(a.y + double(b.y - a.y) * i / n)),
                                 i == 0 || i == n ? VR_BLOB : VR_NODE));
    std::vector<vrLine*> out;
    // Neighbours share the junction between them, and that shared record is what the topological
    // pass can follow.
    for (int i = 0; i < n; ++i) out.push_back(linePiece(j[size_t(i)], j[size_t(i) + 1], widthPx));
    return out;
  }

  // Pieces of a straight line with a gap between neighbours, each on blobs.
  std::vector<vrLine*> gappedLine(Pt a, Pt b, int n, int gap, uint16_t widthPx) {
    // The step is (length + gap) / n, so that the last piece ends exactly on b. For (100, 3000) to
    // (700, 3000) with n = 3 and gap 8 it is 608 / 3, about 202.7, and the pieces run over x = 100
    // to 295, 303 to 497 and 505 to 700. The points a and b must differ, as the length is a
    // divisor.
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len, step = (len + gap) / n;
    std::vector<vrLine*> out;
    for (int i = 0; i < n; ++i) {
      const double s = i * step, e = s + step - gap;
      // Every piece gets two blobs of its own, so no junction links the neighbours and only the
      // spatial pass can bring them together.
      out.push_back(linePiece(
          vrtest::blobAt(int32_t(std::lround(a.x + s * ux)), int32_t(std::lround(a.y + s * uy))),
          vrtest::blobAt(int32_t(std::lround(a.x + e * ux)), int32_t(std::lround(a.y + e * uy))),
          widthPx));
    }
    return out;
  }

  int objectCount() const {
    int n = 0;
    for (vrRecord* o = db->objects; o != nullptr; o = o->next) ++n;
    return n;
  }

  HeapHandle saved = nullptr;
  vrDatabase* db = nullptr;
  vrRecord* object = nullptr;
  vrRecogParam param{};
};

TEST_F(CadDeseg, WarningsFollowTheSwitchesAndEarlierRuns) {
  // The line number is part of the logged text that is compared, so moving a warning in the source
  // means changing its row here.
  struct Warning {
    int line;
    std::string message;
  };
  struct Row {
    bool spatial;
    uint32_t vec, arc;
    uint32_t vecDone, arcDone;  // of the entry's own pair of flags
    std::vector<Warning> warnings;
  };
  const std::string topo = "VR - VrCadTopoDeseg: ", spatial = "VR - VrCadSpatialDeseg: ";
  // Arcs without vectors draw a topological warning only while vectors were never done, as rows
  // two and three show; the spatial entry has no such warning. With neither switch set, the
  // topological entry and the per-object one it calls each log their own.
  const Row rows[] = {
      {false, 1, 1, 0, 0, {}},
      {false, 0, 1, 0, 0, {{302, topo + "Attempting to deseg arcs without desegmenting vectors"}}},
      {false, 0, 1, 1, 0, {}},
      {false, 0, 0, 0, 0,
       {{307, topo + "Neither DesegVec set nor DesegArc set"},
        {89, "VR - VrCadTopoDesegObject: Neither DesegVec nor DesegArc set in recognition "
             "parameter structure"}}},
      {false, 1, 0, 1, 0, {{311, topo + "DesegVec set when DesegVec already done"}}},
      {false, 1, 1, 1, 1,
       {{311, topo + "DesegVec set when DesegVec already done"},
        {316, topo + "DesegArc set when DesegArc already done"}}},
      {false, 0, 1, 1, 1, {{316, topo + "DesegArc set when DesegArc already done"}}},
      {true, 1, 1, 0, 0, {}},
      {true, 0, 0, 0, 0, {{382, spatial + "Neither DesegVec nor DesegArc set"}}},
      {true, 1, 0, 1, 0, {{386, spatial + "DesegVec set and DesegVec already done"}}},
      {true, 0, 1, 0, 1, {{390, spatial + "DesegArc set and DesegArc already done"}}},
      {true, 1, 1, 1, 1,
       {{386, spatial + "DesegVec set and DesegVec already done"},
        {390, spatial + "DesegArc set and DesegArc already done"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.spatial ? "spatial" : "topological") + " vec " +
                 std::to_string(row.vec) + " arc " + std::to_string(row.arc) + " done " +
                 std::to_string(row.vecDone) + std::to_string(row.arcDone));
    // This has to come before the switches and the references below: it resets param and replaces
    // db, so anything set or bound earlier would be lost or dangling.
    fresh();
    cutLine({100, 100}, {700, 100}, 3, 2);
    param.DesegVec = row.vec;
    param.DesegArc = row.arc;
    // Each entry keeps its own pair of done flags. The references pick the pair for this row, so
    // one set of checks serves both entries.
    uint32_t& vecDone = row.spatial ? db->cadSpatialVecDone : db->cadTopoVecDone;
    uint32_t& arcDone = row.spatial ? db->cadSpatialArcDone : db->cadTopoArcDone;
    vecDone = row.vecDone;
    arcDone = row.arcDone;
    vrtest::RecordReports recording;
    EXPECT_EQ(row.spatial ? VrCadSpatialDeseg(db, &param) : VrCadTopoDeseg(db, &param), db);
    // Warnings are only logged, in order, and nothing reaches the handler.
    EXPECT_TRUE(vrtest::reports().empty());
    const std::string text = log();
    // The search for an entry starts where the previous one ended, so warnings logged in the wrong
    // order are not found.
    size_t at = 0, count = 0;
    for (const Warning& w : row.warnings) {
      const std::string entry = "in cr2vlib/source/vrcadds, line " + std::to_string(w.line) +
                                " (warning level)\n     " + w.message + "\n";
      const size_t found = text.find(entry, at);
      EXPECT_NE(found, std::string::npos) << entry;
      if (found != std::string::npos) at = found + entry.size();
    }
    // Counting every warning in the log catches extra ones, which the search above would pass
    // over.
    for (size_t p = text.find("(warning level)"); p != std::string::npos;
         p = text.find("(warning level)", p + 1))
      ++count;
    EXPECT_EQ(count, row.warnings.size());
    // The flags only grow.
    EXPECT_EQ(vecDone, row.vec | row.vecDone);
    // A flag already set survives a run with its switch off: with arcs only and vectors done
    // before, vecDone stays 1 and arcDone goes from 0 to 1.
    EXPECT_EQ(arcDone, row.arc | row.arcDone);
    // The passes still ran: three pieces in a row are joined (topologically)
    // or merged into one (spatially).
    const bool joined = row.vec != 0;
    if (row.spatial)
      EXPECT_EQ(listLength(object, VR_LINE), joined ? 1 : 3);
    else
      EXPECT_EQ(listLength(object, VR_JOINED_LINE), joined ? 1 : 0);
  }
}

TEST_F(CadDeseg, MapParametersStopEveryEntryAtOnce) {
  struct Entry {
    const char* message;
    int run;
  };
  const Entry entries[] = {
      {"VR - VrCadTopoDeseg: Recognition parameter structure not of CAD type", 0},
      {"VR - VrCadTopoDesegObject: Recognition parameter structure not of CAD type", 1},
      {"VR - VrCadSpatialDeseg: Recognition parameter structure not of CAD type", 2},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.message);
    // With the recorder in place the fatal report returns, so the entry has to leave by itself and
    // the guarded run gives 0. Without it the default handling ends the run with VR_ERR_INVALID.
    for (bool recording : {true, false}) {
      fresh();
      const std::vector<vrLine*> pieces = cutLine({100, 100}, {700, 100}, 3, 2);
      vrResetVrRecogParam(&param, VR_MAP);
      // Both switches are on and the pieces could be joined, so an entry that went past the type
      // check would leave traces in the flags or the owners.
      param.DesegVec = param.DesegArc = 1;
      auto run = [&] {
        if (e.run == 0) VrCadTopoDeseg(db, &param);
        if (e.run == 1) VrCadTopoDesegObject(object, &param);
        if (e.run == 2) VrCadSpatialDeseg(db, &param);
      };
      if (recording) {
        vrtest::RecordReports rec;
        vrtest::reports().clear();
        EXPECT_EQ(vrRunGuarded(run), 0);
        ASSERT_EQ(vrtest::reports().size(), 1u);
        EXPECT_EQ(vrtest::reports()[0].level, VR_LEVEL_FATAL);
        EXPECT_EQ(vrtest::reports()[0].message, e.message);
      } else {
        EXPECT_EQ(vrRunGuarded(run), VR_ERR_INVALID);
      }
      // The type check comes before any bookkeeping: a refused call must not count as an earlier
      // run.
      EXPECT_EQ(db->cadTopoVecDone | db->cadTopoArcDone | db->cadSpatialVecDone |
                    db->cadSpatialArcDone,
                0u);
      EXPECT_EQ(objectCount(), 1);
      for (vrLine* p : pieces) EXPECT_EQ(p->own.owners[0], nullptr);
    }
  }
}

TEST_F(CadDeseg, IsolatedPiecesAreLeftAloneApartFromTheirPassMarks) {
  std::vector<vrRecord*> pieces;
  pieces.push_back(linePiece(vrtest::blobAt(100, 100), vrtest::blobAt(300, 120), 2));
  pieces.push_back(linePiece(vrtest::blobAt(900, 900), vrtest::blobAt(900, 1200), 4));
  pieces.push_back(vrtest::arcPiece(vrtest::blobAt(Circle{2000, 2000, 300}.at(120).x,
                                                   Circle{2000, 2000, 300}.at(120).y),
                                    vrtest::blobAt(Circle{2000, 2000, 300}.at(60).x,
                                                   Circle{2000, 2000, 300}.at(60).y),
                                    Circle{2000, 2000, 300}, 120, 60, VR_ARC, 3));
  for (vrRecord* p : pieces) p->flags |= 0x0030;
  // Joining across objects puts a new object at the head of the list. Nothing joins here, so the
  // head and the object count must come out unchanged.
  vrRecord* head = db->objects;
  VrCadTopoDeseg(db, &param);
  VrCadSpatialDeseg(db, &param);
  EXPECT_EQ(db->objects, head);
  EXPECT_EQ(objectCount(), 1);
  EXPECT_EQ(listLength(object, VR_LINE), 2);
  EXPECT_EQ(listLength(object, VR_ARC), 1);
  for (int t : {VR_JOINED_LINE, VR_JOINED_ARC, VR_JOINED_CIRCLE, VR_JOINED_FLATARC})
    EXPECT_EQ(listLength(object, t), 0);
  for (vrRecord* p : pieces) {
    // The pieces went in with flag bits set; the resettable ones must be clear afterwards even on
    // pieces that joined nothing.
    EXPECT_EQ(p->flags & VR_FLAG_RESETTABLE, 0);
    EXPECT_EQ(vrAsLine(p)->own.owners[0], nullptr);
  }
}

TEST_F(CadDeseg, PiecesJoinObjectByObjectThenAcrossObjects) {
  // First object: a line in four pieces and an arc in three; second object:
  // a line cut by gaps that continues into the first object's gapped pieces.
  const std::vector<vrLine*> line = cutLine({100, 200}, {1300, 500}, 4, 3);
  const Circle c{2000, 1500, 400};
  const std::vector<vrLine*> arc = cutArc(c, evenCuts(160, 20, 3), 4, {VR_ARC});
  const std::vector<vrLine*> near = gappedLine({100, 3000}, {700, 3000}, 3, 8, 2);
  // This is called between the two runs because it switches the current object. The near run ends
  // at x = 700 in the first object and the far run starts at 720 in the second, a gap of 20.
  vrRecord* second = addObject();
  const std::vector<vrLine*> far = gappedLine({720, 3000}, {1500, 3000}, 4, 8, 2);

  VrCadTopoDeseg(db, &param);
  EXPECT_EQ(listLength(object, VR_JOINED_LINE), 1);
  EXPECT_EQ(listLength(object, VR_JOINED_ARC), 1);
  // The second object holds gapped pieces only, which share no junction, so the topological step
  // finds nothing there.
  EXPECT_EQ(listLength(second, VR_JOINED_LINE), 0);
  for (vrLine* p : line) EXPECT_EQ(vrType(p->own.owners[0]), VR_JOINED_LINE);
  for (vrLine* p : arc) EXPECT_EQ(vrType(p->own.owners[0]), VR_JOINED_ARC);

  VrCadSpatialDeseg(db, &param);
  // The joined records of the first step are ordinary ones now, their pieces
  // gone; the gapped line is one joined line in the new head object.
  ASSERT_EQ(objectCount(), 3);
  vrRecord* spatial = db->objects;
  // The list now reads spatial, second, first object, newest at the head.
  EXPECT_EQ(spatial->next, second);
  EXPECT_EQ(listLength(object, VR_JOINED_LINE) + listLength(object, VR_JOINED_ARC), 0);
  // One arc is left where there were three pieces: the joined arc took the plain type and its
  // pieces were removed.
  EXPECT_EQ(listLength(object, VR_ARC), 1);
  ASSERT_EQ(listLength(spatial, VR_JOINED_LINE), 1);
  vrRecord* joined = vrAsObject(spatial)->lists[VR_JOINED_LINE];
  int32_t sx, sy, ex, ey;
  vrGetEnds(vrAsLink(joined), sx, sy, ex, ey);
  // The joined line may run either way, so the smaller and the larger x are compared instead of
  // start and end.
  EXPECT_EQ(std::min(sx, ex), 100);
  EXPECT_EQ(std::max(sx, ex), 1500);
  // Pieces from both objects name the same owner, which shows the join crossed the object border.
  for (const auto* run : {&near, &far})
    for (vrLine* p : *run) EXPECT_EQ(p->own.owners[0], joined);
  EXPECT_EQ(db->cadSpatialVecDone, 1u);
}

TEST_F(CadDeseg, WithOnlyArcsJoinedJoinedLinesGiveTheirPiecesBack) {
  vrRecord* a = vrtest::blobAt(100, 100);
  vrRecord* b = vrtest::blobAt(400, 100);
  vrLine* onlyLine = linePiece(a, b, 2);
  vrLine* both = linePiece(vrtest::blobAt(500, 100), vrtest::blobAt(800, 100), 2);
  vrRecord* joinedLine = vrtest::linkBetween(vrtest::blobAt(0, 0), vrtest::blobAt(5, 0),
                                             VR_JOINED_LINE);
  vrRecord* joinedArc = vrtest::linkBetween(vrtest::blobAt(0, 9), vrtest::blobAt(5, 9),
                                            VR_JOINED_ARC);
  // The owner slots are filled by hand, with no joining run before. One piece belongs to the
  // joined line alone, the other to the line in slot 0 and the arc in slot 1.
  onlyLine->own.owners[0] = joinedLine;
  both->own.owners[0] = joinedLine;
  both->own.owners[1] = joinedArc;
  onlyLine->flags |= VR_FLAG_MERGED;
  both->flags |= VR_FLAG_MERGED | VR_FLAG_MARKED;
  param.DesegVec = 0;
  param.DesegArc = 1;
  VrCadTopoDesegObject(object, &param);
  EXPECT_EQ(listLength(object, VR_JOINED_LINE), 0);
  EXPECT_EQ(onlyLine->own.owners[0], nullptr);
  // The marks go only with the last owner. This piece has none left and is free again, while the
  // other still belongs to the arc and keeps its marks.
  EXPECT_EQ(onlyLine->flags & VR_FLAG_MERGE_MARKS, 0);
  // The arc moves from slot 1 to slot 0, since the slots are filled from the front without holes.
  EXPECT_EQ(both->own.owners[0], joinedArc);
  EXPECT_EQ(both->own.owners[1], nullptr);
  EXPECT_EQ(both->flags & VR_FLAG_MERGE_MARKS, VR_FLAG_MERGE_MARKS);
}

TEST_F(CadDeseg, ANegativeDistanceSearchesLikeNone) {
  const std::vector<vrLine*> pieces = gappedLine({100, 300}, {900, 300}, 4, 6, 2);
  // The gaps are 6 wide, so a distance taken by its size alone, as 30, would bridge them and join
  // the pieces.
  param.spatialDistance = -30;
  VrCadSpatialDeseg(db, &param);
  EXPECT_EQ(objectCount(), 1);
  for (vrLine* p : pieces) EXPECT_EQ(p->own.owners[0], nullptr);
}

TEST_F(CadDeseg, EveryAllocationFailureIsReportedAndLeavesNothing) {
  auto build = [&] {
    cutLine({100, 200}, {1300, 500}, 4, 3);
    cutArc(Circle{2000, 1500, 400}, evenCuts(160, 20, 3), 4, {VR_ARC, VR_FLATARC});
    gappedLine({100, 3000}, {700, 3000}, 3, 8, 2);
    addObject();
    gappedLine({720, 3000}, {1500, 3000}, 4, 8, 2);
    // A small closed circle of 24 chords, 15 degrees each. The index modulo 24 leads the last
    // chord, from 15 to 0 degrees, back to the first corner.
    const Circle small{3000, 800, 60};
    std::vector<vrRecord*> corners;
    for (int i = 0; i < 24; ++i)
      corners.push_back(vrtest::blobAt(small.at(360.0 - 15.0 * i).x, small.at(360.0 - 15.0 * i).y,
                                       VR_NODE));
    for (int i = 0; i < 24; ++i)
      vrtest::chordPiece(corners[size_t(i)], corners[size_t((i + 1) % 24)], small,
                         360.0 - 15.0 * i, 345.0 - 15.0 * i, 2);
  };
  auto run = [&] {
    VrCadTopoDeseg(db, &param);
    VrCadSpatialDeseg(db, &param);
  };
  build();
  // Counting starts at this call, after the scene is built, so the count handed on below covers
  // the two passes alone.
  heapFailAt(0);
  ASSERT_EQ(vrRunGuarded(run), 0);
  // The third object proves that the clean run reached the join across objects, so failures are
  // tried in that part as well.
  ASSERT_EQ(objectCount(), 3);
  vrtest::failEachPassAllocation(
      heapAllocationCount(),
      [&] {
        // Each failure needs a scene no earlier run has touched. The TearDown inside also checks
        // the raster heap after the failed run before it.
        fresh();
        build();
      },
      run,
      [&] {
        // Every record still lies in one object's list and is released with it.
        for (vrRecord* o = db->objects; o != nullptr; o = o->next)
          for (vrRecord* head : vrAsObject(o)->lists)
            for (vrRecord* r = head; r != nullptr; r = r->next) EXPECT_EQ(r->holder, o);
      });
}

}  // namespace
