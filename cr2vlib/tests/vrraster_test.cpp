// Run-length raster: merging and splitting of runs, bounds, iteration, the
// drawn shapes against plain pixel models, painting and running out of memory.
#include "cr2vlib/vrraster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;  // {first, last} in one row

// Reads the row's linked list directly, in stored order, so runs that are out of order or should
// have been merged show up in the comparison. Both ends of a pair are inclusive.
Runs rowRuns(VrRaster* r, uint16_t y) {
  Runs out;
  for (const VrRun* run = r->rowTable[y]; run != nullptr; run = run->next)
    out.push_back({run->first, run->last});
  return out;
}

// Restarts the raster's iterator and leaves it at the end. Being a set, the result shows which
// pixels are covered but not how they are divided into runs.
std::set<std::pair<int, int>> pixels(VrRaster* r) {
  std::set<std::pair<int, int>> out;
  VrRasterResetIter(r);
  uint16_t x, y, n;
  while (VrRasterNextRun(r, &x, &y, &n))
    for (int k = 0; k < n; ++k) out.insert({x + k, y});
  return out;
}

class RunRaster : public vrtest::WithMemory {};

TEST_F(RunRaster, AddedRunsMergeWhenTheyOverlapOrTouch) {
  struct Case {
    Runs add;
    Runs expect;
  };
  // Neighbouring columns join: 9 and 10 touch, so 5..9 and 10..12 become 5..12, while 14..15 stays
  // apart because column 13 is empty. The later cases bridge a gap, fill in between, swallow
  // several runs and add nothing new.
  const std::vector<Case> cases = {
      {{{5, 9}, {10, 12}}, {{5, 12}}},
      {{{5, 9}, {10, 12}, {14, 15}}, {{5, 12}, {14, 15}}},
      {{{0, 3}, {8, 9}, {2, 8}}, {{0, 9}}},
      {{{8, 9}, {0, 3}, {5, 5}}, {{0, 3}, {5, 5}, {8, 9}}},
      {{{2, 2}, {6, 6}, {10, 10}, {1, 11}}, {{1, 11}}},
      {{{4, 6}, {5, 5}}, {{4, 6}}},
  };
  for (const Case& c : cases) {
    VrRaster* r = VrRasterCreate(3, 20);
    // The cases give inclusive ends but the call takes a start and a length, so 5..9 is added as 5
    // pixels.
    for (auto [f, l] : c.add) ASSERT_EQ(VrRasterAddRun(r, f, 1, l - f + 1), 1);
    EXPECT_EQ(rowRuns(r, 1), c.expect);
    EXPECT_EQ(r->empty, 0);
  }
}

TEST_F(RunRaster, ErasingCutsSplitsAndRemoves) {
  struct Case {
    int first, last;
    Runs expect;
  };
  // Every case starts from 0..9 and 12..15. Erasing 4..5 splits the first run in two, 8..12 trims
  // both, and 10..11 hits only the gap, which still succeeds and changes nothing.
  const std::vector<Case> cases = {
      {4, 5, {{0, 3}, {6, 9}, {12, 15}}},  {0, 2, {{3, 9}, {12, 15}}}, {8, 12, {{0, 7}, {13, 15}}},
      {0, 19, {}},               {10, 11, {{0, 9}, {12, 15}}}, {9, 9, {{0, 8}, {12, 15}}},
  };
  for (const Case& c : cases) {
    VrRaster* r = VrRasterCreate(2, 20);
    VrRasterAddRun(r, 0, 0, 10);
    VrRasterAddRun(r, 12, 0, 4);
    ASSERT_EQ(VrRasterEraseRun(r, c.first, 0, c.last - c.first + 1), 1);
    EXPECT_EQ(rowRuns(r, 0), c.expect) << c.first << ".." << c.last;
  }
}

TEST_F(RunRaster, RandomAddsAndErasesKeepThePixelsOfAPlainRow) {
  // Runs added mostly left to right, as a frame's segments come, with
  // erasures and adds to the left between them: each row must hold exactly
  // the pixels of a plain model, its runs sorted, apart and merged.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    // The unsigned product wraps at 32 bits by definition, so each run of the test sees the same
    // sequence. The shift below drops the low bits, which repeat soonest in such a generator.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  VrRaster* r = VrRasterCreate(4, 400);
  ASSERT_NE(r, nullptr);
  std::vector<std::vector<bool>> model(4, std::vector<bool>(400, false));
  // For each row, the column just after the last run added in left-to-right fashion.
  std::vector<int> at(4, 0);
  for (int step = 0; step < 4000; ++step) {
    const uint16_t y = uint16_t(next(4));
    const int kind = int(next(10));
    // Seven steps in ten start between one column before that position and four after it, giving
    // overlap, contact and gaps. Kinds 7 and 8 add anywhere and kind 9 erases anywhere.
    int x = kind < 7 ? at[y] + int(next(6)) - 1 : int(next(380));
    // A row's position of 0 can give -1, so the lower limit matters. With x at most 390 and at
    // most 8 pixels, the last column is 397, inside the 400 of both raster and model.
    x = std::clamp(x, 0, 390);
    const int n = 1 + int(next(8));
    if (kind == 9) {
      ASSERT_EQ(VrRasterEraseRun(r, uint16_t(x), y, uint16_t(n)), 1);
      for (int k = 0; k < n; ++k) model[y][size_t(x + k)] = false;
    } else {
      ASSERT_EQ(VrRasterAddRun(r, uint16_t(x), y, uint16_t(n)), 1);
      for (int k = 0; k < n; ++k) model[y][size_t(x + k)] = true;
      // Starting over at the left once a row is nearly full makes later runs land on older ones.
      if (kind < 7) at[y] = x + n >= 390 ? 0 : x + n;
    }
    // Builds the one correct answer from the plain row: a set column either extends the last run
    // by one or opens a new run, so touching runs can't remain separate.
    Runs want;
    for (int c = 0; c < 400; ++c) {
      if (!model[y][size_t(c)]) continue;
      if (!want.empty() && want.back().second == c - 1) want.back().second = c;
      else want.push_back({c, c});
    }
    ASSERT_EQ(rowRuns(r, y), want) << "step " << step;
  }
  VrRasterFree(r);
}

TEST_F(RunRaster, RunsOutsideTheRasterAreRefused) {
  VrRaster* r = VrRasterCreate(4, 10);
  // The raster has 4 rows of 10 columns, the row count coming first. 7 + 3 is exactly 10, the
  // largest sum allowed.
  EXPECT_EQ(VrRasterAddRun(r, 7, 0, 3), 1);   // reaches the last column
  EXPECT_EQ(VrRasterAddRun(r, 7, 1, 4), 0);   // one further
  EXPECT_EQ(VrRasterAddRun(r, 10, 1, 1), 0);
  EXPECT_EQ(VrRasterAddRun(r, 0, 4, 1), 0);
  EXPECT_EQ(VrRasterAddRun(r, 0, 1, 0), 0);
  // 65535 + 2 would become 1 in 16 bits and pass a comparison with the width, so the sum has to be
  // formed in a wider type.
  EXPECT_EQ(VrRasterAddRun(r, 65535, 1, 2), 0);  // would wrap in 16 bits
  EXPECT_EQ(VrRasterAddRun(nullptr, 0, 0, 1), 0);
  EXPECT_EQ(VrRasterEraseRun(r, 7, 0, 4), 0);
  // A refused erasure must not clip and carry on: columns 7..9 are all still there.
  EXPECT_EQ(rowRuns(r, 0), (Runs{{7, 9}}));
  EXPECT_TRUE(rowRuns(r, 1).empty());
}

TEST_F(RunRaster, IterationGoesRowByRowAndStaysAtTheEnd) {
  VrRaster* r = VrRasterCreate(5, 30);
  uint16_t x, y, n;
  VrRasterResetIter(r);
  EXPECT_EQ(VrRasterNextRun(r, &x, &y, &n), 0);
  // The runs go in with the lower row first and the right one before the left; they must come out
  // by row and then by column.
  VrRasterAddRun(r, 3, 4, 2);
  VrRasterAddRun(r, 20, 1, 5);
  VrRasterAddRun(r, 1, 1, 2);
  std::vector<std::tuple<int, int, int>> seen;
  VrRasterResetIter(r);
  while (VrRasterNextRun(r, &x, &y, &n)) seen.push_back({x, y, n});
  EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{1, 1, 2}, {20, 1, 5}, {3, 4, 2}}));
  EXPECT_EQ(VrRasterNextRun(r, &x, &y, &n), 0);
}

// Half-widths h of rows 0 .. R of a disc of radius R: row k covers
// x0 - h .. x0 + h - 1.
TEST_F(RunRaster, DiscsHaveTheirHalfWidthsByRow) {
  const std::vector<std::vector<int>> widths = {
      {1, 0},          {2, 2, 1},          {3, 3, 3, 2},          {4, 4, 4, 3, 2},
      {5, 5, 5, 4, 3, 2}, {6, 6, 6, 5, 5, 4, 2}, {7, 7, 7, 6, 6, 5, 4, 2},
      {8, 8, 8, 8, 7, 6, 5, 4, 3}};
  for (int radius = 1; radius <= 8; ++radius) {
    // An odd diameter gives the same disc as the even one below it, since only the halved value
    // counts.
    for (int diameter : {2 * radius, 2 * radius + 1}) {
      VrRaster* r = VrRasterCreate(40, 40);
      ASSERT_EQ(VrRasterDisc(1, r, 20, 20, diameter), 1);
      std::set<std::pair<int, int>> model;
      const auto& h = widths[radius - 1];
      for (int k = 0; k <= radius; ++k)
        for (int x = 20 - h[k]; x < 20 + h[k]; ++x) {
          model.insert({x, 20 + k});
          model.insert({x, 20 - k});
        }
      EXPECT_EQ(pixels(r), model) << "diameter " << diameter;
    }
  }
  VrRaster* r = VrRasterCreate(10, 10);
  VrRasterDisc(1, r, 4, 4, 3);
  EXPECT_EQ(pixels(r), (std::set<std::pair<int, int>>{{3, 4}, {4, 4}}));
  // Diameter 1 halves to radius 0, yet the centre pixel must still be set.
  VrRasterDisc(1, r, 7, 7, 1);
  EXPECT_EQ(pixels(r).count({7, 7}), 1u);
  // A first argument of 0 erases the shape instead of drawing it, leaving only the single pixel
  // set before.
  VrRasterDisc(0, r, 4, 4, 3);
  EXPECT_EQ(pixels(r), (std::set<std::pair<int, int>>{{7, 7}}));
  EXPECT_EQ(VrRasterDisc(1, nullptr, 4, 4, 3), 0);
}

TEST_F(RunRaster, BoxesAndPolygonsFillTheirRows) {
  VrRaster* r = VrRasterCreate(20, 20);
  EXPECT_EQ(VrRasterBox(1, r, 2, 3, 5, 4), 1);
  // The corners must come in ascending order and lie inside the raster. The pixel comparison below
  // also proves that the two refused boxes drew nothing.
  EXPECT_EQ(VrRasterBox(1, r, 5, 4, 2, 3), 0);
  EXPECT_EQ(VrRasterBox(1, r, 0, 20, 1, 21), 0);
  std::set<std::pair<int, int>> model;
  for (int y = 3; y <= 4; ++y)
    for (int x = 2; x <= 5; ++x) model.insert({x, y});
  EXPECT_EQ(pixels(r), model);

  // A diamond: each row from the left edge's column to the right edge's.
  VrRaster* d = VrRasterCreate(20, 20);
  const int16_t diamond[8] = {10, 2, 16, 8, 10, 14, 4, 8};
  ASSERT_EQ(VrRasterConvexPolygon(1, d, diamond, 4), 1);
  std::set<std::pair<int, int>> dm;
  for (int y = 2; y <= 14; ++y) {
    // The half-width grows from 0 in row 2 to 6 in row 8, where the row covers 4..16, and shrinks
    // again to 0 in row 14. Both edge columns belong to the fill.
    const int half = 6 - std::abs(y - 8);
    for (int x = 10 - half; x <= 10 + half; ++x) dm.insert({x, y});
  }
  EXPECT_EQ(pixels(d), dm);

  // One point more than the limit, at two coordinates each. The call must refuse it by its count
  // and leave the diamond as it was.
  std::vector<int16_t> many(2 * (VR_RASTER_MAX_POLYGON + 1), 1);
  EXPECT_EQ(VrRasterConvexPolygon(1, d, many.data(), VR_RASTER_MAX_POLYGON + 1), 0);
  EXPECT_EQ(pixels(d), dm);
}

TEST_F(RunRaster, ThickLinesCoverTheirBandAndThinOnesEveryStep) {
  VrRaster* thin = VrRasterCreate(20, 20);
  VrRasterThickLine(1, thin, 1, 1, 9, 5, 1);
  std::set<std::pair<int, int>> model;
  // The line rises half a row per column. Adding 0.499 rather than 0.5 sends exact halves down: k
  // = 1 lies at 1.5 and stays in row 1, while k = 2 reaches row 2.
  for (int k = 0; k <= 8; ++k) model.insert({1 + k, int(1.499f + 0.5f * k)});
  EXPECT_EQ(pixels(thin), model);

  // A horizontal band of width 6: rows y - 3 .. y + 3 between the ends.
  VrRaster* h = VrRasterCreate(30, 40);
  VrRasterThickLine(1, h, 10, 15, 30, 15, 6);
  auto got = pixels(h);
  for (int y = 12; y <= 18; ++y)
    for (int x = 10; x <= 30; ++x) EXPECT_TRUE(got.count({x, y})) << x << "," << y;
  EXPECT_FALSE(got.count({20, 11}));
  EXPECT_FALSE(got.count({20, 19}));

  // A slanted band holds every pixel within a third of its width of the axis
  // and nothing farther than half its width and a pixel and a half from it.
  VrRaster* s = VrRasterCreate(60, 60);
  VrRasterThickLine(1, s, 10, 10, 45, 40, 8);
  got = pixels(s);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      // Projects the pixel onto the axis from (10, 10) to (45, 40) as a fraction of its length.
      // Clamping it to 0..1 measures pixels beyond an end from that end point.
      const double t = std::clamp(((x - 10) * 35.0 + (y - 10) * 30.0) / (35.0 * 35 + 30.0 * 30), 0.0, 1.0);
      const double dist = std::hypot(x - 10 - 35 * t, y - 10 - 30 * t);
      if (dist <= 8 / 3.0) {
        EXPECT_TRUE(got.count({x, y})) << x << "," << y;
      }
      // Between 2.67 and 5.5 from the axis nothing is checked, which leaves room for how the edges
      // and ends are rounded.
      if (dist > 4 + 1.5) {
        EXPECT_FALSE(got.count({x, y})) << x << "," << y;
      }
    }
}

TEST_F(RunRaster, ThickArcsTurnFromTheStartTowardTheEnd) {
  // A quarter from (40, 20) round to (20, 40) about (20, 20), y downward.
  VrRaster* r = VrRasterCreate(70, 70);
  ASSERT_EQ(VrRasterThickArc(1, r, 20, 20, 20, 40, 40, 20, 1), 1);
  auto got = pixels(r);
  ASSERT_FALSE(got.empty());
  for (auto [x, y] : got) {
    EXPECT_NEAR(std::hypot(x - 20.0, y - 20.0), 20.0, 1.5) << x << "," << y;
    // The radius alone would also accept the other three quarters. Turning the wrong way would
    // pass near (20, 0) and (0, 20) and fail here.
    EXPECT_GE(x, 19);
    EXPECT_GE(y, 19);
  }
  EXPECT_TRUE(got.count({20, 40}) || got.count({21, 40}) || got.count({20, 39}));
}

TEST_F(RunRaster, PaintsIntoAPictureAtARowOffset) {
  testsupport::ScratchHeap heap;
  TPicture* p = AllocTPicture(40, 40);
  VrRaster* blank = VrRasterCreate(5, 5);
  EXPECT_EQ(VrRasterToTPicture(p, blank, 0), 1);
  VrRaster* r = VrRasterCreate(5, 60);
  VrRasterAddRun(r, 2, 0, 3);
  // The run covers columns 30..59, of which the picture has only 30..39. With the offset of 10,
  // raster row 4 lands in picture row 14.
  VrRasterAddRun(r, 30, 4, 30);  // beyond the picture's width: clipped
  ASSERT_EQ(VrRasterToTPicture(p, r, 10), 1);
  testsupport::BitmapModel m = testsupport::modelFromPicture(p);
  testsupport::BitmapModel want(40, 40);
  for (int x = 2; x <= 4; ++x) want.set(x, 10, 1);
  for (int x = 30; x < 40; ++x) want.set(x, 14, 1);
  // The whole picture is compared, so painting the blank raster earlier must have left no mark
  // either.
  EXPECT_TRUE(m == want);
  FreeTPicture(p);
}

TEST_F(RunRaster, RunningOutOfMemoryReleasesAndReports) {
  vrtest::RecordReports record;
  heapRefuseAbove(40);
  EXPECT_EQ(VrRasterCreate(10, 10), nullptr);
  heapRefuseAbove(SIZE_MAX);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "VrRaster - Insufficient memory");
  EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);

  // Runs fill the arena's block; the first one that needs another fails.
  VrRaster* r = VrRasterCreate(60000, 4);
  ASSERT_NE(r, nullptr);
  heapRefuseAbove(40);
  int added = 0;
  while (added < 60000 && VrRasterAddRun(r, 1, uint16_t(added), 2) == 1) ++added;
  // The limit is lifted before the checks, so the refusal below comes from the raster's own state
  // and not from a heap that still says no.
  heapRefuseAbove(SIZE_MAX);
  EXPECT_LT(added, 60000);
  ASSERT_EQ(vrtest::reports().size(), 2u);
  EXPECT_EQ(vrtest::reports()[1].message, "VrRaster - Insufficient memory");
  EXPECT_EQ(VrRasterAddRun(r, 1, 0, 1), 0);  // released: refused from now on
  uint16_t x, y, n;
  VrRasterResetIter(r);
  // The released raster can still be iterated and reads as empty, without any of the runs added
  // before the failure.
  EXPECT_EQ(VrRasterNextRun(r, &x, &y, &n), 0);
}

}  // namespace
