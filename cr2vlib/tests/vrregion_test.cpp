/*
 * Checks the raster that keeps each row's painted pixels as a linked list of runs, and the
 * outlining that turns its contents into fill items. PRTITION2 and PaintDisc paint, GetFillSlice
 * takes a downward chain of runs out of the raster, and OutlineFillSlice makes a polygon or a dot
 * of that chain. Several tests paint a plain pixel set alongside as a model and compare the two.
 * Tests that make memory run out arm it with heapFailAt(n) and must disarm it with heapFailAt(0)
 * before going on. An item that comes back belongs to the test, which frees it with ogmmHeapFree.
 */
#include "cr2vlib/vrregion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "cr2vlib/tests/strokes.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

class Region : public vrtest::WithMemory {};

using Runs = std::vector<std::pair<int, int>>;
using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// Rows are stored from firstRow on, so y has to lie within firstRow..lastRow; nothing here checks
// it. The walk also holds each prev link against the run just passed, so every test that reads a
// row checks both directions of its list.
Runs runsOf(const FillRaster* raster, int y) {
  Runs out;
  const FillRun* before = nullptr;
  for (const FillRun* r = raster->rows[y - raster->firstRow]; r != nullptr; r = r->next) {
    EXPECT_EQ(r->prev, before);
    before = r;
    out.push_back({r->first, r->last});
  }
  return out;
}

Pixels pixelsOf(const FillRaster* raster) {
  Pixels out;
  for (int y = raster->firstRow; y <= raster->lastRow; ++y)
    for (auto [a, b] : runsOf(raster, y))
      for (int x = a; x <= b; ++x) out.insert({x, y});
  return out;
}

// The maximal runs of one row of a pixel set.
Runs modelRuns(const Pixels& pixels, int y) {
  // The set is ordered by x first, so the pixels of one row arrive from left to right and a run
  // can only grow at its end: x values 1, 2, 3, 5 give {1, 3} and {5, 5}.
  Runs out;
  for (auto [x, py] : pixels) {
    if (py != y) continue;
    if (!out.empty() && out.back().second + 1 == x) out.back().second = x;
    else out.push_back({x, x});
  }
  return out;
}

struct Slice {
  std::vector<uint16_t> firsts, lasts, rows;
  int32_t area = 0;
  int32_t count = 0;
};

Slice takeSlice(FillRaster* raster) {
  Slice s;
  // One entry more than the longest slice leaves room for the VR_LIST_END that closes firsts and
  // rows. The entries start as 0xAAAA instead of zero, and even an empty slice has to write its
  // terminator, at entry 0.
  s.firsts.assign(VR_SLICE_MAX_RUNS + 1, 0xAAAA);
  s.lasts = s.rows = s.firsts;
  s.count = GetFillSlice(raster, s.firsts.data(), s.lasts.data(), s.rows.data(), &s.area);
  EXPECT_EQ(s.firsts[size_t(s.count)], VR_LIST_END);
  EXPECT_EQ(s.rows[size_t(s.count)], VR_LIST_END);
  return s;
}

// Frees the raster at the end of the scope, also when a failed ASSERT returns from the test early.
struct RasterOwner {
  explicit RasterOwner(int first, int last) : raster(CreateFillRaster(first, last)) {}
  ~RasterOwner() { FreeFillRaster(raster); }
  FillRaster* raster;
};

TEST_F(Region, RunsMergeWithWhatTheyOverlapOrTouch) {
  struct Case {
    int x0, x1;
    Runs after;
  };
  // Each span is added to a row holding 1..3 and 9..12. Touching is enough to merge: 5..8 joins
  // 9..12, while 5..7 leaves pixel 8 free and stays apart. Columns are cut to 0..65535, so -6..0
  // adds just pixel 0, and -6..-1 adds nothing yet still returns 1.
  const Case cases[] = {
      {5, 8, {{1, 3}, {5, 12}}},          {5, 7, {{1, 3}, {5, 7}, {9, 12}}},
      {4, 8, {{1, 12}}},                  {0, 20, {{0, 20}}},
      {4, 4, {{1, 4}, {9, 12}}},          {13, 15, {{1, 3}, {9, 15}}},
      {14, 15, {{1, 3}, {9, 12}, {14, 15}}}, {-6, -1, {{1, 3}, {9, 12}}},
      {-6, 0, {{0, 3}, {9, 12}}},         {2, 10, {{1, 12}}},
      {60000, 70000, {{1, 3}, {9, 12}, {60000, 65535}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + ".." + std::to_string(c.x1));
    RasterOwner r(10, 12);
    ASSERT_NE(r.raster, nullptr);
    // The right run goes in first, so the second call has to insert ahead of an existing run.
    ASSERT_EQ(PRTITION2(r.raster, 11, 9, 12), 1);
    ASSERT_EQ(PRTITION2(r.raster, 11, 1, 3), 1);
    ASSERT_EQ(PRTITION2(r.raster, 11, c.x0, c.x1), 1);
    EXPECT_EQ(runsOf(r.raster, 11), c.after);
    EXPECT_TRUE(runsOf(r.raster, 10).empty());
    EXPECT_TRUE(runsOf(r.raster, 12).empty());
  }
}

TEST_F(Region, RandomSpansGiveTheRunsOfTheirUnion) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 20; ++trial) {
    RasterOwner r(100, 119);
    Pixels model;
    for (int i = 0; i < 400; ++i) {
      // y runs from 95 to 124 while the raster holds 100 to 119, so some spans miss it on either
      // side and must still return 1. Spans widen with the trial: a single pixel in trial 0, up to
      // 39 pixels in trial 19.
      const int y = 95 + int(random() % 30);
      const int x0 = int(random() % 300), x1 = x0 + int(random() % (1 + trial * 2));
      ASSERT_EQ(PRTITION2(r.raster, y, x0, x1), 1);
      if (y < 100 || y > 119) continue;  // outside the raster: dropped
      for (int x = x0; x <= x1; ++x) model.insert({x, y});
    }
    for (int y = 100; y <= 119; ++y) EXPECT_EQ(runsOf(r.raster, y), modelRuns(model, y)) << y;
  }
}

// Spans land anywhere in a row, far from and next to the run last touched,
// while slices taken in between remove runs (the one last touched among
// them): the rows stay the union of what was painted and not taken.
TEST_F(Region, SpansBetweenSlicesGiveTheRunsOfWhatIsLeft) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 16; trial += 3) {
    RasterOwner r(0, 9);
    Pixels model;
    for (int round = 0; round < 25; ++round) {
      for (int i = 0; i < 30; ++i) {
        const int y = int(random() % 10);
        const int x0 = int(random() % 400), x1 = x0 + int(random() % (1 + trial));
        ASSERT_EQ(PRTITION2(r.raster, y, x0, x1), 1);
        for (int x = x0; x <= x1; ++x) model.insert({x, y});
      }
      const Slice s = takeSlice(r.raster);
      // Erasing must find each pixel of the slice, which fails if the slice reports one that was
      // not painted or was already taken by an earlier slice.
      for (int k = 0; k < s.count; ++k)
        for (int x = s.firsts[size_t(k)]; x <= s.lasts[size_t(k)]; ++x)
          ASSERT_EQ(model.erase({x, int(s.rows[size_t(k)])}), 1u);
      for (int y = 0; y <= 9; ++y) ASSERT_EQ(runsOf(r.raster, y), modelRuns(model, y)) << y;
    }
  }
}

TEST_F(Region, ADiscOfRadiusOneIsAPlus) {
  RasterOwner r(0, 20);
  ASSERT_EQ(PaintDisc(r.raster, 10, 10, 1), 1);
  EXPECT_EQ(pixelsOf(r.raster), (Pixels{{10, 9}, {9, 10}, {10, 10}, {11, 10}, {10, 11}}));
  // A radius of zero or less succeeds without painting, not even the centre pixel, so the count
  // stays at the five of the plus.
  ASSERT_EQ(PaintDisc(r.raster, 3, 3, 0), 1);
  ASSERT_EQ(PaintDisc(r.raster, 3, 3, -4), 1);
  EXPECT_EQ(pixelsOf(r.raster).size(), 5u);
}

TEST_F(Region, DiscsCoverTheirCircle) {
  for (int radius = 1; radius <= 60; ++radius) {
    SCOPED_TRACE(radius);
    RasterOwner r(0, 200);
    ASSERT_EQ(PaintDisc(r.raster, 100, 100, radius), 1);
    const Pixels painted = pixelsOf(r.raster);
    for (int y = 100 - radius - 2; y <= 100 + radius + 2; ++y) {
      EXPECT_LE(runsOf(r.raster, y).size(), 1u);
      for (int x = 100 - radius - 2; x <= 100 + radius + 2; ++x) {
        const double d = std::hypot(x - 100, y - 100);
        const bool in = painted.count({x, y}) > 0;
        // Pixels up to radius + 0.25 must be painted and those beyond radius + 0.75 must not; the
        // band between is left to the implementation. For radius 1 the diagonal neighbour, at
        // 1.41, falls in that band, and the plus test above is what settles it.
        if (d <= radius + 0.25) {
          EXPECT_TRUE(in) << x << "," << y;
        }
        if (d > radius + 0.75) {
          EXPECT_FALSE(in) << x << "," << y;
        }
        // Eightfold symmetric.
        EXPECT_EQ(in, painted.count({200 - x, y}) > 0);
        // Swapping the x and y offsets, together with the left-right mirror above, yields all
        // eight symmetries of the circle.
        EXPECT_EQ(in, painted.count({100 + (y - 100), 100 + (x - 100)}) > 0);
      }
    }
  }
}

TEST_F(Region, DiscsNearTheEdgeKeepTheirRowsAndColumnsInRange) {
  RasterOwner r(0, 10);
  ASSERT_EQ(PaintDisc(r.raster, 2, 1, 6), 1);
  for (auto [x, y] : pixelsOf(r.raster)) {
    EXPECT_GE(x, 0);
    EXPECT_LE(y, 10);
    EXPECT_LE(std::hypot(x - 2, y - 1), 6.75);
  }
  // Row 0 lies one above the centre. The disc would reach from -4 to 8 there, since (8, 0) is 6.08
  // from the centre, and the left part is cut off at column 0.
  EXPECT_EQ(runsOf(r.raster, 0), (Runs{{0, 8}}));
}

TEST_F(Region, SlicesFollowOverlappingRunsDownward) {
  RasterOwner r(0, 5);
  // Diagonal contact does not continue a slice.
  PRTITION2(r.raster, 1, 0, 2);
  PRTITION2(r.raster, 2, 3, 5);
  // A fork: the slice takes the first overlapping run of each row.
  PRTITION2(r.raster, 3, 10, 20);
  PRTITION2(r.raster, 4, 8, 11);
  PRTITION2(r.raster, 4, 15, 30);
  PRTITION2(r.raster, 5, 25, 26);
  // Row 1 ends at column 2 and row 2 starts at 3, so they share no column and the first slice is
  // row 1 alone.
  Slice a = takeSlice(r.raster);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.area, 3);
  EXPECT_EQ(a.rows[0], 1);
  Slice b = takeSlice(r.raster);
  ASSERT_EQ(b.count, 1);
  EXPECT_EQ(b.firsts[0], 3);
  // Row 3 (10..20) overlaps both 8..11 and 15..30 in row 4 and takes the first. From 8..11 nothing
  // in row 5 overlaps, so the slice ends after two runs; 15..30 stays behind and starts the next
  // slice, which goes on to 25..26.
  Slice c = takeSlice(r.raster);
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(std::vector<uint16_t>(c.firsts.begin(), c.firsts.begin() + 2), (std::vector<uint16_t>{10, 8}));
  EXPECT_EQ(c.area, 11 + 4);
  Slice d = takeSlice(r.raster);
  ASSERT_EQ(d.count, 2);
  EXPECT_EQ(d.firsts[0], 15);
  EXPECT_EQ(d.rows[1], 5);
  EXPECT_EQ(takeSlice(r.raster).count, 0);
  EXPECT_EQ(takeSlice(r.raster).count, 0);
}

TEST_F(Region, ASliceStopsAfterItsLastRun) {
  RasterOwner r(0, 1499);
  // The left ends stay within 40..46 and the right ends within 48..52, so every row overlaps the
  // next and only the length limit can end the slice. The second slice must resume at the very
  // next row.
  for (int y = 0; y < 1500; ++y) PRTITION2(r.raster, y, 40 + (y % 7), 48 + (y % 5));
  Slice a = takeSlice(r.raster);
  EXPECT_EQ(a.count, VR_SLICE_MAX_RUNS);
  EXPECT_EQ(a.rows[VR_SLICE_MAX_RUNS - 1], VR_SLICE_MAX_RUNS - 1);
  Slice b = takeSlice(r.raster);
  EXPECT_EQ(b.count, 1500 - VR_SLICE_MAX_RUNS);
  EXPECT_EQ(b.rows[0], VR_SLICE_MAX_RUNS);
  EXPECT_EQ(takeSlice(r.raster).count, 0);
}

// The region painted as the vectorizer paints it: a disc per centre pixel.
void paintStroke(FillRaster* raster, const strokes::Path& path, int radius, Pixels* model) {
  // The model takes the inner bound of the disc test, radius + 0.25, so it is a subset of what is
  // painted and callers may only test for inclusion. It is not clipped, so path and radius must
  // stay inside the raster. A failed ASSERT leaves just this function, not the calling test.
  for (strokes::Pt p : path) {
    ASSERT_EQ(PaintDisc(raster, p.x, p.y, radius), 1);
    for (int y = p.y - radius - 1; y <= p.y + radius + 1; ++y)
      for (int x = p.x - radius - 1; x <= p.x + radius + 1; ++x)
        if (std::hypot(x - p.x, y - p.y) <= radius + 0.25) model->insert({x, y});
  }
}

// A chain of fewer than two vertices has no segment and yields 1e9, which fails any tolerance used
// here.
double distToChain(double x, double y, const std::vector<std::pair<int, int>>& chain) {
  double best = 1e9;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    best = std::min(best, strokes::distToSegment(x, y, chain[i].first, chain[i].second,
                                                 chain[i + 1].first, chain[i + 1].second));
  return best;
}

// Checks a polygon item against the slice it outlines: it runs down the
// slice's left ends and back up its right ends, each end within the
// tolerance of the polygon's side.
void expectOutline(const vrFillItem* item, const Slice& s, double tolerance) {
  ASSERT_EQ(item->kind, VR_FILL_POLYGON);
  const int n = item->count;
  ASSERT_GE(n, 4);
  ASSERT_LE(n, VR_FILL_MAX_VERTICES);
  const int16_t* p = vrFillPoints(const_cast<vrFillItem*>(item));
  EXPECT_EQ(p[2 * n], -1);
  std::vector<std::pair<int, int>> vertices;
  for (int i = 0; i < n; ++i) vertices.push_back({p[2 * i], p[2 * i + 1]});
  // The left side ends at the bottom row, where the right side begins.
  size_t split = 0;
  while (split + 1 < vertices.size() && vertices[split].second != s.rows[size_t(s.count) - 1]) ++split;
  // The first vertex in the slice's bottom row closes the left side. With the points (10,0) (5,4)
  // (8,9) (21,9) (25,6) (20,0) and bottom row 9, split is 2 and the last three form the right
  // side. If no vertex lies in that row, the right side comes out empty and the check below stops.
  std::vector<std::pair<int, int>> left(vertices.begin(), vertices.begin() + long(split) + 1);
  std::vector<std::pair<int, int>> right(vertices.begin() + long(split) + 1, vertices.end());
  ASSERT_FALSE(right.empty());
  // The four corners must match exactly; the tolerance applies only to the row ends between them.
  EXPECT_EQ(left.front(), std::make_pair(int(s.firsts[0]), int(s.rows[0])));
  EXPECT_EQ(left.back(), std::make_pair(int(s.firsts[size_t(s.count) - 1]), int(s.rows[size_t(s.count) - 1])));
  EXPECT_EQ(right.front(), std::make_pair(int(s.lasts[size_t(s.count) - 1]), int(s.rows[size_t(s.count) - 1])));
  EXPECT_EQ(right.back(), std::make_pair(int(s.lasts[0]), int(s.rows[0])));
  for (int i = 0; i < s.count; ++i) {
    EXPECT_LT(distToChain(s.firsts[size_t(i)], s.rows[size_t(i)], left), tolerance) << i;
    EXPECT_LT(distToChain(s.lasts[size_t(i)], s.rows[size_t(i)], right), tolerance) << i;
  }
}

TEST_F(Region, ThickStrokesAreCoveredBySlicesAndOutlined) {
  const std::vector<strokes::Path> shapes = {
      strokes::polyline({{40, 40}, {140, 60}, {90, 150}}),
      strokes::arc(120, 120, 60, 0.2, 4.0),
      strokes::polyline({{30, 160}, {100, 30}, {170, 160}, {30, 100}}),
      strokes::segment({20, 50}, {220, 52}),
  };
  for (size_t k = 0; k < shapes.size(); ++k) {
    SCOPED_TRACE(k);
    for (int radius : {2, 5, 9}) {
      SCOPED_TRACE(radius);
      RasterOwner r(0, 250);
      Pixels model;
      paintStroke(r.raster, shapes[k], radius, &model);
      const Pixels painted = pixelsOf(r.raster);
      for (auto px : model) EXPECT_TRUE(painted.count(px)) << px.first << "," << px.second;
      Pixels sliced;
      vrFillWork work{};
      // Takes slices until the raster is empty. Within a slice the rows must follow one another
      // without a gap and each run must share a column with the one above.
      for (Slice s = takeSlice(r.raster); s.count > 0; s = takeSlice(r.raster)) {
        int32_t area = 0;
        for (int i = 0; i < s.count; ++i) {
          if (i > 0) {
            EXPECT_EQ(s.rows[size_t(i)], s.rows[size_t(i) - 1] + 1);
            EXPECT_LE(s.firsts[size_t(i)], s.lasts[size_t(i) - 1]);
            EXPECT_GE(s.lasts[size_t(i)], s.firsts[size_t(i) - 1]);
          }
          area += s.lasts[size_t(i)] - s.firsts[size_t(i)] + 1;
          // A second insertion of the same pixel would fail here, so the slices are disjoint; the
          // comparison with painted after the loop shows that they also leave nothing out.
          for (int x = s.firsts[size_t(i)]; x <= s.lasts[size_t(i)]; ++x)
            EXPECT_TRUE(sliced.insert({x, s.rows[size_t(i)]}).second);
        }
        EXPECT_EQ(s.area, area);
        vrFillItem* item = OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(),
                                            s.count, s.area);
        if (s.count < 2) {
          EXPECT_EQ(item, nullptr);
          continue;
        }
        ASSERT_NE(item, nullptr);
        // Without a junction a slice is never a dot.
        expectOutline(item, s, 1.0);
        ogmmHeapFree(item);
      }
      EXPECT_EQ(sliced, painted);
      EXPECT_TRUE(pixelsOf(r.raster).empty());
    }
  }
}

TEST_F(Region, LongWavyEdgesAreOutlinedWithinTheVertexLimit) {
  RasterOwner r(0, 998);
  // The left edge stays within 88..112 and the right within 188..212, so each row is one run and
  // all 999 form one slice. About 53 waves on the left and 40 on the right need more vertices than
  // a tight tolerance could fit under the limit.
  for (int y = 0; y < 999; ++y)
    PRTITION2(r.raster, y, 100 + int(std::lround(12 * std::sin(y / 3.0))),
              200 + int(std::lround(12 * std::cos(y / 4.0))));
  Slice s = takeSlice(r.raster);
  ASSERT_EQ(s.count, 999);
  vrFillWork work{};
  vrFillItem* item =
      OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area);
  ASSERT_NE(item, nullptr);
  EXPECT_GT(item->count, VR_FILL_MAX_VERTICES / 2);
  // The waves swing 24 pixels; the grown tolerance stays well below that.
  expectOutline(item, s, 12.0);
  ogmmHeapFree(item);
}

TEST_F(Region, RoundSlicesBecomeDotsAtTheirJunction) {
  for (int radius = 7; radius <= 60; ++radius) {
    SCOPED_TRACE(radius);
    RasterOwner r(0, 200);
    ASSERT_EQ(PaintDisc(r.raster, 100, 90, radius), 1);
    Slice s = takeSlice(r.raster);
    ASSERT_EQ(s.count, 2 * radius + 1);
    ASSERT_EQ(takeSlice(r.raster).count, 0);
    vrJunction blob{};
    // The junction sits one column to the right of the disc's centre, so the expected 101 shows
    // that the dot takes its position from the junction and not from the slice. For radius 7 the
    // width is 74 and the dot's radius must be 7, with no trace of the extra 4.
    blob.centreX = 101;
    blob.centreY = 90;
    blob.width = uint16_t(radius * 10 + 4);
    vrFillWork work{};
    work.junction = &blob;
    vrFillItem* item =
        OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, VR_FILL_DOT);
    EXPECT_EQ(item->count, 0);
    EXPECT_EQ(vrFillDot(item)[0], 101);
    EXPECT_EQ(vrFillDot(item)[1], 90);
    EXPECT_EQ(vrFillDot(item)[2], radius);
    ogmmHeapFree(item);
  }
}

TEST_F(Region, SmallDiscsStayPolygons) {
  // Side lengths are summed truncated, so a small disc's perimeter comes out
  // short of a round shape's (radius 6: 36 where 2πr is 38).
  for (int radius : {2, 3, 4, 6}) {
    SCOPED_TRACE(radius);
    RasterOwner r(0, 40);
    ASSERT_EQ(PaintDisc(r.raster, 20, 20, radius), 1);
    Slice s = takeSlice(r.raster);
    // A junction is given, so it is the shape of the slice and not the lack of a junction that
    // keeps the item a polygon.
    vrJunction blob{};
    blob.width = uint16_t(radius * 10);
    vrFillWork work{};
    work.junction = &blob;
    vrFillItem* item =
        OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area);
    ASSERT_NE(item, nullptr);
    expectOutline(item, s, 1.0);
    ogmmHeapFree(item);
  }
}

TEST_F(Region, SquaresAndLongBarsAreNotRound) {
  struct Case {
    int x0, x1, y0, y1;
  };
  // A square, a wide bar and a tall bar, each with a junction at hand. Straight sides need one
  // segment each, so the outline is just the four corners: down the left, then up the right,
  // closed by -1.
  for (Case c : {Case{10, 30, 5, 25}, Case{10, 80, 5, 25}, Case{10, 12, 5, 90}}) {
    RasterOwner r(0, 100);
    for (int y = c.y0; y <= c.y1; ++y) PRTITION2(r.raster, y, c.x0, c.x1);
    Slice s = takeSlice(r.raster);
    vrJunction blob{};
    blob.width = 100;
    vrFillWork work{};
    work.junction = &blob;
    vrFillItem* item =
        OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->kind, VR_FILL_POLYGON);
    ASSERT_EQ(item->count, 4);
    const int16_t* p = vrFillPoints(item);
    EXPECT_EQ(std::vector<int16_t>(p, p + 9),
              (std::vector<int16_t>{int16_t(c.x0), int16_t(c.y0), int16_t(c.x0), int16_t(c.y1),
                                    int16_t(c.x1), int16_t(c.y1), int16_t(c.x1), int16_t(c.y0), -1}));
    ogmmHeapFree(item);
  }
}

TEST_F(Region, PolygonsListTheLeftSideDownAndTheRightSideUp) {
  // Each entry is one segment as start x, start y, end x, end y, both sides running downward, and
  // a startX of VR_LIST_END closes a side. The right side is read backwards, so its (20,0) (25,6)
  // (21,9) comes out as 21,9 25,6 20,0.
  vrFillWork work{};
  work.left[0] = {10, 0, 5, 4};
  work.left[1] = {5, 4, 8, 9};
  work.left[2] = {VR_LIST_END, 0, 0, 0};
  work.right[0] = {20, 0, 25, 6};
  work.right[1] = {25, 6, 21, 9};
  work.right[2] = {VR_LIST_END, 0, 0, 0};
  vrFillItem* item = FILLRCG(&work, 150);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->count, 6);
  const int16_t* p = vrFillPoints(item);
  EXPECT_EQ(std::vector<int16_t>(p, p + 13),
            (std::vector<int16_t>{10, 0, 5, 4, 8, 9, 21, 9, 25, 6, 20, 0, -1}));
  ogmmHeapFree(item);
  // With the terminator in its first entry the left side is empty, and no item is made.
  work.left[0].startX = VR_LIST_END;
  EXPECT_EQ(FILLRCG(&work, 150), nullptr);
}

TEST_F(Region, OneRunSlicesGiveNoItem) {
  RasterOwner r(0, 3);
  PRTITION2(r.raster, 2, 4, 9);
  Slice s = takeSlice(r.raster);
  vrFillWork work{};
  vrtest::RecordReports record;
  // Null here means there is nothing to outline, not a failure, so no report may appear. Running
  // out of memory also gives null but leaves a report.
  EXPECT_EQ(OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area),
            nullptr);
  EXPECT_TRUE(vrtest::reports().empty());
}

TEST_F(Region, RunningOutOfMemoryForARunKeepsTheRow) {
  RasterOwner r(0, 3);
  PRTITION2(r.raster, 1, 10, 12);
  vrtest::RecordReports record;
  // Neither span touches 10..12, one lying before it and one after, so each needs a new run, and
  // the very next allocation is set to fail.
  for (auto span : {std::make_pair(1, 3), std::make_pair(20, 22)}) {
    heapFailAt(1);
    EXPECT_EQ(PRTITION2(r.raster, 1, span.first, span.second), 0);
    heapFailAt(0);
  }
  // Merging needs no memory.
  heapFailAt(1);
  EXPECT_EQ(PRTITION2(r.raster, 1, 5, 9), 1);
  heapFailAt(0);
  EXPECT_EQ(runsOf(r.raster, 1), (Runs{{5, 12}}));
  // Two reports for two failed spans: the merge of 5..9 into 10..12 ran with the failure still
  // armed and added none.
  ASSERT_EQ(vrtest::reports().size(), 2u);
  EXPECT_EQ(vrtest::reports()[0].message, "PRTITION2 - Insufficient memory");
  EXPECT_EQ(vrtest::reports()[0].level, VR_LEVEL_FATAL);
  EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);
  heapFailAt(1);
  EXPECT_EQ(PaintDisc(r.raster, 30, 2, 3), 0);
  heapFailAt(0);
}

TEST_F(Region, EveryAllocationFailureOfAnOutlineIsReportedAndLeavesNothing) {
  RasterOwner r(0, 200);
  Pixels model;
  paintStroke(r.raster, strokes::arc(100, 100, 40, 0.5, 2.5), 4, &model);
  Slice s = takeSlice(r.raster);
  ASSERT_GT(s.count, 10);
  vrFillWork work{};
  const uint64_t before = ogmmHeapBytes();
  heapFailAt(0);
  ogmmHeapFree(
      OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area));
  // The successful call above gives the number of allocations, which the loop then fails one by
  // one. The last of them is the item itself, which is why only n == steps expects the message of
  // FILLRCG.
  const long steps = heapAllocationCount();
  ASSERT_GE(steps, 3);  // two partition stacks and the item
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    {
      vrtest::RecordReports record;
      vrtest::reports().clear();
      heapFailAt(n);
      EXPECT_EQ(
          OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area),
          nullptr);
      heapFailAt(0);
      ASSERT_EQ(vrtest::reports().size(), 1u);
      EXPECT_EQ(vrtest::reports()[0].message,
                n == steps ? "FILLRCG - Insufficient memory" : "PRTITION - Insufficient memory");
      EXPECT_EQ(ogmmHeapBytes(), before);
    }
    // Outside the scope of RecordReports the same failure throws vrError instead of returning
    // null. The partition stacks must be released on this path too, so the heap is compared again.
    heapFailAt(n);
    EXPECT_THROW(
        OutlineFillSlice(&work, s.firsts.data(), s.lasts.data(), s.rows.data(), s.count, s.area),
        vrError);
    heapFailAt(0);
    EXPECT_EQ(ogmmHeapBytes(), before);
  }
}

TEST_F(Region, RastersGiveBackAllTheirMemory) {
  const uint64_t before = ogmmHeapBytes();
  FillRaster* raster = CreateFillRaster(0, 300);
  ASSERT_NE(raster, nullptr);
  Pixels model;
  paintStroke(raster, strokes::ring(150, 150, 100), 7, &model);
  takeSlice(raster);
  FreeFillRaster(raster);
  EXPECT_EQ(ogmmHeapBytes(), before);
  // Fails the first and then the second allocation of the creation. No RecordReports is in place,
  // so this failure has to come back as a plain null, without a throw, and whatever was already
  // allocated must be given back.
  for (long n = 1; n <= 2; ++n) {
    heapFailAt(n);
    EXPECT_EQ(CreateFillRaster(0, 300), nullptr);
    heapFailAt(0);
    EXPECT_EQ(ogmmHeapBytes(), before);
  }
  // An empty span of rows holds nothing and drops every run.
  RasterOwner empty(5, 4);
  ASSERT_NE(empty.raster, nullptr);
  EXPECT_EQ(PRTITION2(empty.raster, 5, 1, 2), 1);
  EXPECT_EQ(takeSlice(empty.raster).count, 0);
}

}  // namespace
