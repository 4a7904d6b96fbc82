// Object grabber: connectivity cases on fed rows, seeded pages against a
// flood-fill labelling, the segments' stored pixels, raster files with and
// without a resolution, illegal rows and running out of memory.
#include "cr2vlib/vrobjgb.h"

#include <cstdio>
#include <vector>

#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/rioformat.h"
#include "korvane/rio/riostream.h"
#include "platform/heap.h"

namespace {

using testsupport::Component;
using Rows = std::vector<std::vector<int32_t>>;

// Cursor over the rows of a test case. The row handed out last is kept in current, so the pointer
// given to the grabber stays good until the next call overwrites it.
struct Feed {
  const Rows* rows;
  size_t next;
  std::vector<int32_t> current;
};

// Row source in the form VrObjectGrabber calls back: one row per call, top to bottom, then null
// once next has passed the last row.
const int32_t* feedRow(void* context) {
  auto* f = static_cast<Feed*>(context);
  if (f->next >= f->rows->size()) return nullptr;
  f->current = (*f->rows)[f->next++];
  // Runs are pairs, so the end mark is a pair as well; an empty row goes out as just -1, -1.
  f->current.push_back(-1);
  f->current.push_back(-1);
  return f->current.data();
}

// The window runs from column 0, row 0 to lastColumn and the last row, both inclusive. A lower
// lastColumn makes the same rows too wide for it.
VrObjectSet* grabRows(const Rows& rows, int32_t lastColumn = 40) {
  Feed f{&rows, 0, {}};
  return VrObjectGrabber(feedRow, &f, 0, 0, lastColumn, int32_t(rows.size()) - 1, 300);
}

class ObjectGrabber : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

TEST_F(ObjectGrabber, ConnectsRunsOfEightNeighbours) {
  struct Case {
    const char* name;
    Rows rows;
    std::vector<Component> expect;
  };
  // A run is its first column and the column after its last; an expected component is left, top,
  // right, bottom, pixel count, with the edges inclusive. In the U shape the rows add 2 + 2 + 5 =
  // 9 pixels over columns 0 to 4. In the overlapping case 2-5 and 3-7 cover columns 2 to 6, so the
  // shared pixels count once: 5, not 7.
  const std::vector<Case> cases = {
      {"diagonal", {{0, 1}, {1, 2}}, {{0, 0, 1, 1, 2}}},
      {"two apart", {{0, 1}, {2, 3}}, {{0, 0, 0, 0, 1}, {2, 1, 2, 1, 1}}},
      {"U shape", {{0, 1, 4, 5}, {0, 1, 4, 5}, {0, 5}}, {{0, 0, 4, 2, 9}}},
      {"empty row between", {{3, 6}, {}, {3, 6}}, {{3, 0, 5, 0, 3}, {3, 2, 5, 2, 3}}},
      {"touching runs of one row", {{2, 4, 4, 6}}, {{2, 0, 5, 0, 4}}},
      {"overlapping runs of one row", {{2, 5, 3, 7}}, {{2, 0, 6, 0, 5}}},
      {"W merging thrice", {{0, 1, 3, 4, 6, 7, 9, 10}, {0, 10}}, {{0, 0, 9, 1, 14}}},
      {"bridge from below", {{0, 2, 6, 8}, {2, 3, 5, 6}, {3, 5}}, {{0, 0, 7, 2, 8}}},
  };
  for (const Case& c : cases) {
    VrObjectSet* set = grabRows(c.rows);
    ASSERT_NE(set, nullptr) << c.name;
    auto expect = c.expect;
    // Sorted so that the order in which the table lists the objects does not matter.
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(vrtest::components(set), expect) << c.name;
    EXPECT_EQ(set->count, int32_t(expect.size())) << c.name;
    EXPECT_EQ(set->dpi, 300);
    VrFreeObjectSet(set);
  }
}

TEST_F(ObjectGrabber, IllegalRowsEndTheGrabWithAReport) {
  vrtest::RecordReports record;
  // In turn: a backward run that comes only after a legal row has been taken in, a run starting
  // left of the window, and a run of no pixels.
  const std::vector<Rows> bad = {{{1, 3}, {5, 0}}, {{-2, 3}}, {{4, 4}}};
  for (const Rows& rows : bad) {
    vrtest::reports().clear();
    EXPECT_EQ(grabRows(rows), nullptr);
    ASSERT_EQ(vrtest::reports().size(), 1u);
    EXPECT_EQ(vrtest::reports()[0].message,
              "VrObjectGrabber - Indecipherable or illegal raster file");
    EXPECT_EQ(vrLastErrorCode, VR_ERR_RASTER);
  }
  // More runs than a row of the window can hold is refused, not overrun.
  Rows crowded(1);
  // Ten one-pixel runs, at columns 0, 2, up to 18, against a window of four columns, where at most
  // two separate runs fit.
  for (int x = 0; x < 20; x += 2) crowded[0].insert(crowded[0].end(), {x, x + 1});
  vrtest::reports().clear();
  EXPECT_EQ(grabRows(crowded, 3), nullptr);
  EXPECT_EQ(vrtest::reports().size(), 1u);
  // Legal rows without a single run also give null, as there is no object to return.
  EXPECT_EQ(grabRows({{}, {}}), nullptr);
}

// Every object of seeded pages, also one column and one row wide, matches
// the flood fill, and its segments hold exactly its pixels.
TEST_F(ObjectGrabber, SeededPagesMatchAFloodFill) {
  struct Size {
    uint32_t rows, columns;
  };
  for (Size size : {Size{1, 1}, Size{70, 1}, Size{1, 90}, Size{64, 33}, Size{200, 300},
                    Size{333, 129}, Size{97, 1000}}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      testsupport::BitmapModel m = vrtest::seededPage(size.rows, size.columns, seed);
      // A page this small may come out blank, which would give no set at all; of the sizes here
      // only 1 x 1 is affected.
      if (size.rows * size.columns <= 2) m.set(0, 0, 1);
      std::mt19937 rng(seed);
      TPicture* picture = testsupport::pictureWithMarkers(m, rng);
      VrObjectSet* set = VrObjectGrabberImage(picture);
      auto flood = testsupport::labelComponents(m, 1, 0, 0, int32_t(m.columns) - 1,
                                                int32_t(m.rows) - 1);
      auto expect = flood.components;
      std::sort(expect.begin(), expect.end());
      EXPECT_EQ(vrtest::components(set), expect) << size.rows << "x" << size.columns << " " << seed;
      // With a null set the loop is skipped rather than reading through it.
      for (const VrObject* o = set ? set->objects : nullptr; o != nullptr; o = o->next) {
        bool ok;
        auto px = vrtest::objectPixels(o, &ok);
        EXPECT_TRUE(ok);
        // Must stop the test here, since the first pixel is read next.
        ASSERT_FALSE(px.empty());
        // Labels lie row by row, so pixel (5, 2) of a page 33 columns wide is at 2 * 33 + 5 = 71.
        // The first pixel's label is the one the whole object has to share.
        const int32_t label = flood.labels[size_t(px.begin()->second) * m.columns + px.begin()->first];
        int64_t n = 0;
        for (auto [x, y] : px) {
          EXPECT_EQ(flood.labels[size_t(y) * m.columns + x], label);
          ++n;
        }
        // A shared label alone would still hold if pixels were left out; the count catches that.
        EXPECT_EQ(n, o->pixels);
      }
      VrFreeObjectSet(set);
      FreeTPicture(picture);
    }
  }
}

// Null without a report means nothing was found, whereas the failed grabs in the other tests leave
// a report beside the null.
TEST_F(ObjectGrabber, ABlankPictureHasNoObjects) {
  vrtest::RecordReports record;
  TPicture* p = AllocTPicture(100, 100);
  EXPECT_EQ(VrObjectGrabberImage(p), nullptr);
  EXPECT_TRUE(vrtest::reports().empty());
  FreeTPicture(p);
}

TEST_F(ObjectGrabber, PicturesWithoutAResolutionCountAs200) {
  testsupport::BitmapModel m(40, 40);
  m.set(3, 3, 1);
  // Zero and negative both fall back to 200; 400 is kept as it is.
  for (float dpi : {0.0f, -5.0f, 400.0f}) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = dpi;
    VrObjectSet* set = VrObjectGrabberImage(p);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->dpi, dpi > 0 ? dpi : 200.0);
    VrFreeObjectSet(set);
    FreeTPicture(p);
  }
}

// Writes the model to a temporary file and returns it rewound, ready to be read; the caller closes
// it.
FILE* writeTiff(const testsupport::BitmapModel& m, double dpi) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterWrite(out, int32_t(m.columns), int32_t(m.rows), RIO_FMT_TIFF, &st,
                                nullptr);
  EXPECT_NE(rcb, nullptr);
  rioSetRasterColumnDPI(rcb, dpi);
  rioSetRasterRowDPI(rcb, dpi);
  for (uint32_t y = 0; y < m.rows; ++y) {
    auto runs = m.runs(y);
    // The line buffer is asked for anew on each row, because the swap below changes which one is
    // current.
    std::copy(runs.begin(), runs.end(), rioGetRasterSline(rcb));
    rioWriteRasterSline(rcb);
    rioSwapRasterSlines(rcb);
  }
  // The raster is closed before the stream it writes through, and both before the rewind, so the
  // file is complete when it is read.
  rioCloseRaster(rcb);
  rioCloseStream(out);
  rewind(f);
  return f;
}

TEST_F(ObjectGrabber, RasterFilesAreGrabbedAtTheirResolution) {
  testsupport::BitmapModel m = vrtest::seededPage(150, 210, 7);
  auto expect = testsupport::labelComponents(m, 1, 0, 0, 209, 149).components;
  std::sort(expect.begin(), expect.end());
  for (double dpi : {0.0, 300.0}) {
    FILE* f = writeTiff(m, dpi);
    VrObjectSet* set = VrObjectGrabberFile(f, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->dpi, dpi == 0 ? 200.0 : 300.0);
    EXPECT_EQ(vrtest::components(set), expect);
    VrFreeObjectSet(set);
    EXPECT_EQ(fclose(f), 0);  // still the caller's to close
  }
}

// The grabber does not close the file on failure either, so the fclose at the end must succeed.
TEST_F(ObjectGrabber, AFileThatIsNoRasterIsReportedAndStaysOpen) {
  vrtest::RecordReports record;
  FILE* f = tmpfile();
  fputs("no raster here at all, just words", f);
  rewind(f);
  EXPECT_EQ(VrObjectGrabberFile(f, 0), nullptr);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message,
            "VrObjectGrabber - Indecipherable or illegal raster file");
  EXPECT_EQ(fclose(f), 0);
}

// Each allocation of a grab failed in turn: either the arena recovers with a
// smaller block and the grab is whole, or it ends with the memory report.
TEST_F(ObjectGrabber, EveryAllocationFailureEndsInAReportOrAWholeGrab) {
  vrtest::RecordReports record;
  testsupport::BitmapModel m = vrtest::seededPage(120, 150, 3);
  TPicture* picture = testsupport::pictureFromModel(m);
  auto expect = testsupport::labelComponents(m, 1, 0, 0, 149, 119).components;
  std::sort(expect.begin(), expect.end());
  // The pool the fixture set up goes first, so that each round can start from a fresh one.
  ogmmDestroy();
  long steps = 0;
  int failures = 0;
  // Round 0 fails nothing and sets steps; rounds 1 to steps then each fail one allocation. With
  // steps at 3, the rounds are 0, 1, 2 and 3.
  for (long n = 0;; ++n) {
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    vrtest::reports().clear();
    // Armed only after the pool is up, so the failure falls in the grab and not in the set-up.
    heapFailAt(n);
    VrObjectSet* set = VrObjectGrabberImage(picture);
    if (n == 0) steps = heapAllocationCount();
    // Disarmed before the checks, whose own allocations must not be hit.
    heapFailAt(0);
    if (set != nullptr) {
      EXPECT_EQ(vrtest::components(set), expect) << n;
      EXPECT_TRUE(vrtest::reports().empty());
    } else {
      ++failures;
      ASSERT_EQ(vrtest::reports().size(), 1u) << n;
      EXPECT_EQ(vrtest::reports()[0].message, "VrObjectGrabber - Insufficient memory");
    }
    ogmmDestroy();
    if (n >= steps) break;
  }
  // Without this the test would pass even if every round recovered and the report branch never
  // ran.
  EXPECT_GT(failures, 0);
  // A heap that refuses every block the arena needs.
  ASSERT_EQ(VYR_initOGMMPool(), 1);
  vrtest::reports().clear();
  // Unlike a single failed allocation, this refusal lasts, so retrying with a smaller block cannot
  // rescue the grab.
  heapRefuseAbove(40);
  EXPECT_EQ(VrObjectGrabberImage(picture), nullptr);
  heapRefuseAbove(SIZE_MAX);
  EXPECT_EQ(vrtest::reports().size(), 1u);
  FreeTPicture(picture);
}

}  // namespace
