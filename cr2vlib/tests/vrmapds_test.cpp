// MAP desegmentation entries on databases the MAP driver makes from seeded
// contour maps: the consistency check passes after every entry, the records
// left are polylines and what they cannot take; the entries refuse a CAD
// parameter record, warn on repeated polyline passes, and drop the spatial
// object they made when it stays empty.
#include "cr2vlib/vrmapds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cr2vlib/tests/mapgraph.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrr2v.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"
#include "tests/support/contours.h"

namespace {

class MapDeseg : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    param = vrCreateVrRecogParam(VR_MAP);
    ASSERT_NE(param, nullptr);
    param->smoothing = 1;
    // Any record makes the consistency check run.
    DBG_faulty_record = &marker;
    Set_clip_window(0, 0, 65535, 65535);
  }
  void TearDown() override {
    DBG_faulty_record = nullptr;
    if (pair != nullptr) vrFreeMapDatabasePair(pair);
    if (hand != nullptr) vrFreeMapDatabase(hand);
    hand = nullptr;
    pair = nullptr;
    vrFreeVrRecogParam(param);
    WithMemory::TearDown();
  }

  vrDatabase* vectorize(const testsupport::BitmapModel& page) {
    TPicture* p = testsupport::pictureFromModel(page);
    p->rowDPI = p->columnDPI = 300;
    pair = vrMapR2vRaster(p, param, nullptr);
    FreeTPicture(p);
    return pair != nullptr ? pair->large : nullptr;
  }

  static int count(vrDatabase* db, uint16_t mask) {
    int n = 0;
    vrSelectRecords(db, mask);
    while (vrNextRecord() != nullptr) ++n;
    vrEndSelection();
    return n;
  }

  // A database of one object, built by hand in the current object.
  vrDatabase* handBuilt() {
    hand = vrCreateVrDatabaseHandle();
    V_Set_root(nullptr);
    V_End_selection();
    hand->objects = V_Create_object();
    V_Set_current_object(hand->objects);
    vrSetDatabaseBounds(hand, 0, 0, 2000, 2000);
    return hand;
  }

  // Collinear straight pieces along y with free ends, gap pixels apart.
  static void gappedLine(int32_t y, int pieces, int32_t length, int32_t gap) {
    for (int i = 0; i < pieces; ++i) {
      const int32_t x0 = 10 + i * (length + gap), x1 = x0 + length;
      vrtest::straight(vrtest::blobAt(x0, y), {x0, y}, vrtest::blobAt(x1, y), {x1, y}, 2);
    }
  }

  static int objects(vrDatabase* db) {
    int n = 0;
    for (vrRecord* o = db->objects; o != nullptr; o = o->next) ++n;
    return n;
  }

  testsupport::ScratchHeap scratch;
  vrRecogParam* param = nullptr;
  vrDatabasePair* pair = nullptr;
  vrDatabase* hand = nullptr;
  vrRecord marker{};
};

TEST_F(MapDeseg, DatabaseStaysConsistentAfterEveryEntry) {
  for (unsigned seed : {1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(seed);
    TearDown();
    SetUp();
    const testsupport::ContourMap m = testsupport::seededContourMap(seed, 2);
    vrDatabase* db = vectorize(m.page);
    ASSERT_NE(db, nullptr);
    vrMergeShortLinks(db);
    ASSERT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    VrMapTopoDeseg(db, param);
    EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    VrMapTopoDeseg2(db, param);
    EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    VrMapSpatialDeseg(db, param);
    EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    EXPECT_EQ(count(db, 1u << VR_POLYLINE), int(m.curves.size()));
    EXPECT_EQ(count(db, (1u << VR_LINE) | (1u << VR_CURVE) | (1u << VR_JOINED_LINE)), 0);
    EXPECT_TRUE(db->mapTopoVecDone && db->mapTopoDeseg2Done && db->mapSpatialDone &&
                db->mapPolylinesDone && db->mapSpatialPolylinesDone);
  }
}

TEST_F(MapDeseg, CadParameterStopsEveryEntry) {
  vrDatabase* db = handBuilt();
  gappedLine(100, 3, 200, 20);
  param->type = VR_CAD;
  vrtest::RecordReports recording;
  VrMapTopoDeseg(db, param);
  VrMapTopoDesegObject(db->objects, param);
  VrMapTopoDeseg2(db, param);
  VrMapBasic(db, param);
  VrMapTopoDesegObject2(db->objects, param);
  vrMapSpatialDesegPolyline(db, param);
  VrMapSpatialDeseg(db, param);
  const std::vector<std::string> expected = {
      "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type",
      "VR - VrMapTopoDesegObject: Recognition parameter structure not of MAP type",
      "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type",
      "VR - VrMapBasic: vrRecogParam structure not of MAP type",
      "VR - VrMapTopoDesegObject: Recognition parameter structure not of MAP type",
      "VR - vrMapSpatialDesegPolyline: vrRecogParam structure not of MAP type",
      "VR - VrMapSpatialDeseg: Recognition parameter structure not of MAP type"};
  ASSERT_EQ(vrtest::reports().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(vrtest::reports()[i].level, VR_LEVEL_FATAL);
    EXPECT_EQ(vrtest::reports()[i].message, expected[i]);
  }
  EXPECT_FALSE(db->mapTopoVecDone || db->mapTopoDeseg2Done || db->mapSpatialDone ||
               db->mapPolylinesDone || db->mapSpatialPolylinesDone);
  EXPECT_EQ(count(db, 1u << VR_LINE), 3);
  EXPECT_NE(log().find("cr2vlib/source/vrmapds"), std::string::npos);
}

TEST_F(MapDeseg, RepeatedEntriesWarnAndRunAgain) {
  vrDatabase* db = handBuilt();
  gappedLine(100, 3, 200, 4);
  VrMapTopoDeseg(db, param);
  VrMapBasic(db, param);
  EXPECT_EQ(log().find("already done"), std::string::npos);
  VrMapTopoDeseg(db, param);
  VrMapBasic(db, param);
  // Warnings are only logged.
  EXPECT_NE(log().find("VR - VrMapTopoDeseg: DesegVec set when DesegVec already done"),
            std::string::npos);
  EXPECT_NE(log().find("VR - VrMapTopoDesegPolyline: Attempting to deseg polylines when already "
                       "done"),
            std::string::npos);
  EXPECT_EQ(count(db, 1u << VR_LINE), 3);
  EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
}

TEST_F(MapDeseg, SpatialEntriesDropTheirObjectWhenNothingJoins) {
  vrDatabase* db = handBuilt();
  vrRecord* first = db->objects;
  gappedLine(100, 1, 300, 0);
  vrMapSpatialDesegPolyline(db, param);
  VrMapSpatialDeseg(db, param);
  EXPECT_EQ(db->objects, first);
  EXPECT_EQ(objects(db), 1);
  EXPECT_EQ(count(db, 1u << VR_LINE), 1);
  EXPECT_TRUE(db->mapSpatialDone && db->mapSpatialPolylinesDone);
}

TEST_F(MapDeseg, SpatialLineJoiningBridgesLongCollinearPieces) {
  // Three pieces of 300 pixels in line, 40 pixels apart: too far for the
  // polyline gap, joined by the straight pass on the band test alone.
  vrDatabase* db = handBuilt();
  vrRecord* first = db->objects;
  gappedLine(500, 3, 300, 40);
  VrMapTopoDeseg2(db, param);
  EXPECT_EQ(count(db, 1u << VR_POLYLINE), 0);
  VrMapSpatialDeseg(db, param);
  EXPECT_EQ(objects(db), 2);
  EXPECT_EQ(db->objects->next, first);
  const auto joined = vrtest::listOf(db->objects, VR_JOINED_LINE);
  ASSERT_EQ(joined.size(), 1u);
  int32_t sx, sy, ex, ey;
  vrGetEnds(vrAsLink(joined[0]), sx, sy, ex, ey);
  EXPECT_EQ(std::min(sx, ex), 10);
  EXPECT_EQ(std::max(sx, ex), 990);
  EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
}

// Each allocation of the three entries failing in turn: the default handler
// ends them with the lack of memory, the quadtree goes with it and the
// database is consistent and released whole; a handler that returns lets them
// go on to a consistent database.
TEST_F(MapDeseg, EveryAllocationFailureIsReportedAndLeavesAConsistentDatabase) {
  auto build = [&] {
    vrDatabase* db = handBuilt();
    // A chain through nodes, a small gap between free ends, long pieces far
    // apart in line.
    vrRecord* a = vrtest::blobAt(10, 100);
    vrRecord* n1 = vrtest::blobAt(200, 100, VR_NODE);
    vrRecord* n2 = vrtest::blobAt(400, 104, VR_NODE);
    vrRecord* b = vrtest::blobAt(600, 110);
    vrtest::straight(a, {10, 100}, n1, {200, 100}, 2);
    vrtest::curve(n1, {{200, 100}, {300, 103}, {400, 104}}, n2, 2);
    vrtest::straight(n2, {400, 104}, b, {600, 110}, 2);
    gappedLine(300, 2, 300, 4);
    gappedLine(600, 3, 300, 40);
    return db;
  };
  auto run = [&](vrDatabase* db) {
    return vrRunGuarded([&] {
      VrMapTopoDeseg(db, param);
      VrMapTopoDeseg2(db, param);
      VrMapSpatialDeseg(db, param);
    });
  };
  vrDatabase* db = build();
  heapFailAt(0);
  const long before = heapAllocationCount();
  const size_t treeBytes = HeapBytesInUse(rastHeap);
  ASSERT_EQ(run(db), 0);
  EXPECT_EQ(count(db, 1u << VR_POLYLINE), 2);
  EXPECT_EQ(count(db, 1u << VR_JOINED_LINE), 1);
  vrtest::failEachAllocationBothWays(
      heapAllocationCount() - before,
      [&] {
        TearDown();
        SetUp();
        db = build();
      },
      [&] { return run(db); },
      [&](bool) {
        EXPECT_EQ(HeapBytesInUse(rastHeap), treeBytes);
        EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
      });
}

}  // namespace
