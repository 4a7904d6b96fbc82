// Levels, grids, queries and histogram peaks of the clean-up's object layer.
#include "cleantool/sclevel.h"

#include <algorithm>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace {

using testsupport::BitmapModel;

class Levels : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

// Both corners are inclusive: 5, 5 to 14, 8 draws 10 columns by 4 rows.
void box(BitmapModel& m, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) m.set(x, y, 1);
}

// A taken peak is gone for the next call: the fives at 2 and 1 come out in turn. With only zeros
// left the result is index 0 and value 0, not the last index.
TEST(Peaks, TakePeakTakesTheLargestLastOnTies) {
  std::vector<int32_t> h = {0, 5, 5, 0};
  int32_t v;
  EXPECT_EQ(takePeak(h.data(), 4, 1, &v), 2);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(takePeak(h.data(), 4, 1, &v), 1);
  EXPECT_EQ(takePeak(h.data(), 4, 1, &v), 0);
  EXPECT_EQ(v, 0);
}

// Each entry becomes the sum of itself and k neighbours on either side, then only the middle of
// each local plateau survives, holding that sum. In the last case the sums at 5 and 6 are both 12
// (1+2+9 and 2+9+1), and the second of the two is kept.
TEST(Peaks, SmoothingKeepsTheMiddleOfEachPlateau) {
  struct Case {
    std::vector<int32_t> h;
    int32_t k;
    std::vector<int32_t> expect;
  };
  std::vector<int32_t> spike(20, 0), spikeOut(20, 0);
  // With k = 1 the spike spreads to sums of 7 at 9, 10 and 11, whose middle is 10 again.
  spike[10] = 7;
  spikeOut[10] = 7;
  const std::vector<Case> cases = {
      {spike, 1, spikeOut},
      {{0, 3, 0, 0, 4, 4, 0, 0}, 0, {0, 3, 0, 0, 0, 4, 0, 0}},   // of two, the second
      {{0, 2, 2, 2, 0, 1, 1}, 0, {0, 0, 2, 0, 0, 0, 0}},         // to the end: not written
      {{1, 2, 3, 2, 1, 2, 9, 1}, 1, {0, 0, 7, 0, 0, 0, 12, 0}},
  };
  for (const Case& c : cases) {
    auto h = c.h;
    std::vector<int32_t> w(h.size());
    smoothPeaks(h.data(), w.data(), int32_t(h.size()), c.k);
    EXPECT_EQ(h, c.expect);
  }
}

TEST_F(Levels, GridsFileObjectsByCornerAndQueriesFilterThem) {
  BitmapModel m(400, 400);  // 200 dpi: cells of 40
  box(m, 5, 5, 14, 8);      // 4 rows high: dropped
  box(m, 50, 45, 59, 60);
  box(m, 90, 10, 99, 30);
  box(m, 200, 200, 399, 205);  // wide: a big object
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = 200;
  scLevel* chain = newLevelChain(p, 0, 0);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->count, 4);
  scGrid grid{};
  // The limits 5 and 150 sort the objects: the mark 4 rows high falls below the first, and the bar
  // 200 columns wide exceeds the second. The others are filed by their top-left corner, so 50, 45
  // goes to column 1, row 1.
  ASSERT_EQ(buildGrid(chain, 0, 5, 150, &grid), 1);
  EXPECT_EQ(grid.cellWidth, 40);
  EXPECT_EQ(grid.columns, 10);
  // Building the grid empties the level's own list; what remains is reached through the cells or
  // bigObjects.
  EXPECT_EQ(chain->objects, nullptr);
  ASSERT_NE(chain->bigObjects, nullptr);
  EXPECT_EQ(chain->bigObjects->xmin, 200);
  EXPECT_EQ(chain->bigObjects->next, nullptr);
  EXPECT_EQ(grid.cells[0].head, nullptr);  // the low one is gone
  ASSERT_NE(grid.cells[1 * 10 + 1].head, nullptr);
  EXPECT_EQ(grid.cells[1 * 10 + 1].head->xmin, 50);
  ASSERT_NE(grid.cells[2].head, nullptr);

  scQuery* queries = nullptr;
  scQuery* q = newQuery(&queries);
  q->step = 1;
  // The last argument is the highest class admitted: 9 is passed over, while 8 is found.
  grid.cells[2].head->objClass = 9;
  ASSERT_EQ(queryGrid(&grid, 0, 0, 120, 70, 0, q, 0, 8), 1);
  ASSERT_EQ(q->count, 1);
  grid.cells[2].head->objClass = 8;
  q->count = 0;
  ASSERT_EQ(queryGrid(&grid, 0, 0, 120, 70, 0, q, 0, 8), 1);
  EXPECT_EQ(q->count, 2);
  q->count = 0;
  // The object at 50 reaches down to row 60, past the window's 55, so it is not wholly inside; the
  // one at 90 ends at row 30.
  ASSERT_EQ(queryGrid(&grid, 0, 0, 120, 55, 0, q, 1, 8), 1);  // inside: only the short one
  ASSERT_EQ(q->count, 1);
  EXPECT_EQ(q->items[0]->xmin, 90);
  EXPECT_EQ(newQuery(&queries) != q, true);
  // A query in use is not handed out again, but a released one is reused by the next request.
  releaseQuery(q);
  EXPECT_EQ(newQuery(&queries), q);
  freeGrid(&grid);
  freeLevelChain(chain);
  FreeTPicture(p);
}

TEST_F(Levels, ReducedLevelsKeepFullResolutionCoordinates) {
  BitmapModel m(256, 512);
  box(m, 40, 40, 79, 79);
  // A text line of character boxes two pixels apart.
  for (int x = 100; x < 480; x += 14) box(m, x, 150, x + 11, 165);
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = 200;
  scLevel* chain = newLevelChain(p, 1, 0);
  ASSERT_NE(chain, nullptr);
  scLevel* half = findLevel(chain, 1);
  ASSERT_EQ(half->level, 1);
  EXPECT_EQ(findLevel(half, 0), chain);
  // A level that does not exist yields the coarsest one present, here the half-resolution level.
  EXPECT_EQ(findLevel(chain, 5), half);
  const scObject* square = nullptr;
  for (int32_t i = 0; i < half->count; ++i)
    if (half->array[i]->ymin < 100) square = half->array[i];
  ASSERT_NE(square, nullptr);
  EXPECT_NEAR(square->xmin, 40, 2);
  EXPECT_NEAR(square->xmax, 79, 2);
  // Mass is scaled back as well: the square has 40 x 40 = 1600 pixels at full resolution, though
  // far fewer at half.
  EXPECT_NEAR(square->mass, 1600, 200);
  EXPECT_EQ(square->width, square->xmax - square->xmin + 1);

  scLevel* quarter = addLevel(half, 2, 0);
  ASSERT_NE(quarter, nullptr);
  // Asking for a level that already exists returns it, whichever link of the chain is passed.
  EXPECT_EQ(addLevel(chain, 2, 0), quarter);
  EXPECT_EQ(findLevel(quarter, 1), half);
  // The character boxes run together into one long blob beside the square's.
  ASSERT_EQ(quarter->count, 2);
  const scObject* line = quarter->array[0]->ymin > 100 ? quarter->array[0] : quarter->array[1];
  EXPECT_NEAR(line->xmin, 100, 4);
  // The last box starts at 100 + 27 * 14 = 478 and ends 11 columns later, at 489.
  EXPECT_NEAR(line->xmax, 489, 4);
  EXPECT_NEAR(line->ymin, 150, 8);
  // At quarter resolution the square is the only square-ish blob: kind 2.
  EXPECT_EQ(levelStatistics(chain, 2), 2);
  freeLevelChain(quarter);
  FreeTPicture(p);
}

// The bar, 381 columns by 21 rows, is the only difference between the two cases, so it alone must
// switch the graphics flag.
TEST_F(Levels, StatisticsTellGraphicsFromText) {
  struct Case {
    bool line;
    int graphics;
  };
  for (Case c : {Case{true, 1}, Case{false, 0}}) {
    BitmapModel m(300, 400);
    for (int x = 10; x < 300; x += 20) box(m, x, 20, x + 11, 35);
    if (c.line) box(m, 10, 100, 390, 120);
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = 200;
    scLevel* chain = newLevelChain(p, 0, 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(levelStatistics(chain, 0), 1);
    EXPECT_EQ(chain->graphics, c.graphics);
    freeLevelChain(chain);
    FreeTPicture(p);
  }
}

// The run with n = 0 has no failure injected and counts the allocations; the later runs fail the
// first, second and so on up to that count. A failed build may give null, which is passed to
// freeLevelChain all the same.
TEST_F(Levels, MemoryFailuresLeaveNothingBehind) {
  BitmapModel m(128, 256);
  for (int x = 20; x < 220; x += 16) box(m, x, 50, x + 11, 65);
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = 200;
  long steps = 0;
  for (long n = 0;; ++n) {
    heapFailAt(n);
    scLevel* chain = newLevelChain(p, 2, 0);
    if (n == 0) steps = heapAllocationCount();
    heapFailAt(0);
    if (n == 0) {
      ASSERT_NE(chain, nullptr);
    }
    freeLevelChain(chain);
    if (n >= steps) break;
  }
  FreeTPicture(p);
}

}  // namespace
