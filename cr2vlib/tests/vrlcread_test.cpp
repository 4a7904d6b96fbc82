// Locational reads against a brute-force scan of seeded databases, marks and
// type filters, topological reads, the search-region builders against worked
// values, clipping and the point test against an exact geometric model, and
// the bounded region buffer.
#include "cr2vlib/vrlcread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "cr2vlib/tests/readfixture.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"
#include "korvane/rastheap.h"
#include "tests/support/oom_sweep.h"

namespace {

using Pts = std::vector<int32_t>;  // x, y pairs ended by -1

// Fixture for reads through a quadtree. Records must be made before buildTree, which files those
// it finds at that moment. The read functions keep their type mask, clip window and tree between
// calls, so SetUp opens the mask and window wide for each test.
class LocationalRead : public vrtest::WithReadObject {
 protected:
  void SetUp() override {
    WithReadObject::SetUp();
    Set_read_types(0xFFFF);
    Set_clip_window(0, 0, 65535, 65535);
  }
  // Any type may be passed: the two ends are stored through the link view whatever the record is.
  // The coordinates go into 16-bit fields, so callers keep them within 0 to 65535.
  vrRecord* record(uint16_t type, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
    vrRecord* r = V_Create_record(type);
    V_Set_compact_ends(vrAsLink(r), sx, sy, ex, ey);
    r->width = 10;
    V_Link_record(r);
    return r;
  }
  // Files the unmerged records of the mask by their two end points.
  void buildTree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t mask) {
    tree = Create_quadtree(x0, y0, x1, y1, 32);
    // Bit t of the mask stands for record type t, so 14 (binary 1110) files types 1, 2 and 3.
    V_Select_records(mask, 1);
    while (vrRecord* r = V_Next_record()) {
      uint16_t ax, ay, bx, by;
      Endpoints_of_record(r, &ax, &ay, &bx, &by);
      const uint32_t a = Quadtree_point_code(tree, ax, ay), b = Quadtree_point_code(tree, bx, by);
      Quadtree_insert(r, a, tree);
      // A record with both ends in one cell is filed once. Without this test even a short record
      // would come back twice from a read without marks.
      if (b != a) Quadtree_insert(r, b, tree);
    }
    V_End_selection();
    Set_read_tree(tree);
  }
  // A null junction and a list of vertices ask for a spatial read. The vertex count is passed
  // separately because the helpers below cut the closing -1 off their vectors. The loop drains the
  // read until it returns null.
  std::vector<vrRecord*> readRegion(const Pts& v, int marks, int types = 0) {
    Open_locational_read(nullptr, v.data(), int(v.size() / 2), types, marks, nullptr);
    std::vector<vrRecord*> got;
    while (vrRecord* r = Next_locational_record()) got.push_back(r);
    return got;
  }
  // The topological counterpart: a junction and no vertices, so the records come from the
  // junction's own references and no tree is needed.
  std::vector<vrRecord*> readJunction(vrRecord* j, int marks, int types = 0) {
    Open_locational_read(j, nullptr, 0, types, marks, nullptr);
    std::vector<vrRecord*> got;
    while (vrRecord* r = Next_locational_record()) got.push_back(r);
    return got;
  }
};

// Nine values hold four corners and the closing -1, which the resize drops. The size h is half the
// side: square(5, 5, 10) runs from -5 to 15 on both axes.
Pts square(int32_t x, int32_t y, int32_t h) {
  Pts v(9);
  int n;
  Region_square(x, y, v.data(), &n, h);
  v.resize(size_t(2 * n));
  return v;
}

// Exact model: -1 on the boundary, else the even-odd answer.
int modelInside(int64_t x, int64_t y, const Pts& v) {
  // Products of two coordinate differences can pass 32 bits at this range, so the model works in
  // 64 bits and never rounds.
  const size_t n = v.size() / 2;
  bool in = false;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const int64_t x1 = v[2 * i], y1 = v[2 * i + 1], x2 = v[2 * j], y2 = v[2 * j + 1];
    // A zero cross product puts the point on the edge's infinite line; the range checks then limit
    // it to the segment. For an edge of no length the product is zero everywhere, and the ranges
    // accept just its one point.
    const int64_t cross = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
    if (cross == 0 && x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
        y <= std::max(y1, y2))
      return -1;
    // Comparing both ends with a strict > counts a vertex shared by two edges once and skips level
    // edges, so y2 - y1 is never zero in the step below.
    if ((y1 > y) != (y2 > y)) {
      // x of the edge at y, compared without division
      const int64_t lhs = (x - x1) * (y2 - y1), rhs = (x2 - x1) * (y - y1);
      // Multiplying by y2 - y1 turns the inequality round when the edge runs downward. For the
      // edge (0,0) to (10,10) and the point (3,5), 30 < 50 toggles; with the edge reversed, 70 >
      // 50 toggles as well.
      if (y2 > y1 ? lhs < rhs : lhs > rhs) in = !in;
    }
  }
  return in ? 1 : 0;
}

// Distance from the point to the polygon's boundary.
double boundaryDistance(double x, double y, const Pts& v) {
  const size_t n = v.size() / 2;
  double best = 1e18;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const double x1 = v[2 * i], y1 = v[2 * i + 1], dx = v[2 * j] - x1, dy = v[2 * j + 1] - y1;
    const double len2 = dx * dx + dy * dy;
    // The clamp keeps the nearest point on the segment, not on its extension. An edge of no length
    // takes t = 0, which avoids dividing zero by zero.
    const double t = len2 == 0 ? 0 : std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0, 1.0);
    best = std::min(best, std::hypot(x - x1 - t * dx, y - y1 - t * dy));
  }
  return best;
}

// The ends must differ, or the division by len has no meaning; random callers force an odd y
// difference for this. The record is not linked into the object, as it serves to build regions and
// not to be found by reads.
vrRecord* lineFor(int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  vrRecord* r = V_Create_record(VR_LINE);
  V_Set_compact_ends(vrAsLink(r), sx, sy, ex, ey);
  const double dx = ex - sx, dy = ey - sy, len = std::hypot(dx, dy);
  vrAsLine(r)->shape.d.dirX = int16_t(std::lround(32767 * dx / len));
  vrAsLine(r)->shape.d.dirY = int16_t(std::lround(32767 * dy / len));
  return r;
}

// An arc record: centre, radius and ends on the circle at angles a and b.
vrRecord* arcFor(int32_t cx, int32_t cy, int32_t r, double a, double b) {
  // Angles are in radians. The ends are rounded to whole pixels, so they can lie slightly off the
  // circle, while centre and radius are exact.
  vrRecord* arc = V_Create_record(VR_ARC);
  V_Set_compact_ends(vrAsLink(arc), int32_t(std::lround(cx + r * std::cos(a))),
                     int32_t(std::lround(cy + r * std::sin(a))),
                     int32_t(std::lround(cx + r * std::cos(b))),
                     int32_t(std::lround(cy + r * std::sin(b))));
  vrAsLine(arc)->centreX = cx;
  vrAsLine(arc)->centreY = cy;
  vrAsLine(arc)->shape.radius = r;
  return arc;
}

Pts lineEnd(vrRecord* line, int atStart, int32_t reach) {
  Pts v(9);
  int n;
  Region_line_end(line, atStart, v.data(), &n, reach);
  v.resize(size_t(2 * n));
  return v;
}

Pts arcEnd(vrRecord* arc, int atStart, int32_t reach) {
  // The 7777 filling is not -1, so the terminator checked below can only have been written by the
  // builder.
  Pts v(2 * VR_REGION_ARC_VERTICES + 1, 7777);
  int n;
  Region_arc_end(arc, atStart, v.data(), &n, reach);
  EXPECT_EQ(v[size_t(2 * n)], -1);
  v.resize(size_t(2 * n));
  return v;
}

TEST_F(LocationalRead, RegionBuildersGiveTheirWorkedVertices) {
  EXPECT_EQ(square(5, 5, 10), (Pts{-5, -5, -5, 15, 15, 15, 15, -5}));
  // Ahead of the end of a line from (100, 50) to (200, 50), reach 50: from 10
  // behind the end, half-width 10, to 40 ahead, half-width 10.
  const Pts ahead{190, 40, 190, 60, 240, 60, 240, 40};
  vrRecord* l = lineFor(100, 50, 200, 50);
  EXPECT_EQ(lineEnd(l, 0, 50), ahead);
  vrAsLine(l)->shape.d.dirX = -32767;  // the direction's sign does not matter
  EXPECT_EQ(lineEnd(l, 0, 50), ahead);
  // At the start the region is mirrored: x = 110 is 10 inside the line and x = 60 is 40 beyond it.
  EXPECT_EQ(lineEnd(l, 1, 50), (Pts{110, 60, 110, 40, 60, 40, 60, 60}));
  // Straight down from (30, 30) to (30, 130), reach 100 at the end: 80 ahead,
  // half-width 20 there.
  vrRecord* d = lineFor(30, 30, 30, 130);
  // The near edge is again 10 behind the end with half-width 10, but the far edge is 80 ahead with
  // half-width 20, against 40 and 10 for a reach of 50.
  EXPECT_EQ(lineEnd(d, 0, 100), (Pts{40, 120, 20, 120, 10, 210, 50, 210}));
}

TEST_F(LocationalRead, ArcEndRegionsAreBandsAroundTheCircleHoldingTheEnd) {
  for (int32_t r : {12, 30, 100, 1000}) {
    for (int32_t reach : {30, 60, 150}) {
      for (int atStart : {1, 0}) {
        SCOPED_TRACE(::testing::Message() << r << " " << reach << " " << atStart);
        vrRecord* arc = arcFor(2000, 2000, r, 0.3, 1.4);
        const Pts v = arcEnd(arc, atStart, reach);
        // Counts steps of 15 degrees in the angle that reach - 10 covers on the circle. Radius 100
        // and reach 60 give 0.5 radian, 1.9 steps, so k = 1 and four vertices; radius 12 and reach
        // 150 give 44, limited to 12, so 26 vertices.
        int k = int((reach - 10) / double(r) * 12 / M_PI);
        k = std::clamp(k, 1, 12);
        ASSERT_EQ(v.size(), size_t(2 * (2 * k + 2)));
        for (size_t i = 0; i < v.size(); i += 2) {
          const double dist = std::hypot(v[i] - 2000.0, v[i + 1] - 2000.0);
          // The band is up to 30 wide on each side, or the radius if that is less, and 1.5 allows
          // for vertices rounded to whole pixels. For radius 12 the lower limit is negative and
          // only the outer one tests anything.
          EXPECT_GE(dist, r - std::min(r, 30) - 1.5);
          EXPECT_LE(dist, r + std::min(r, 30) + 1.5);
        }
        // Below a radius of 30 the inner edge closes on the centre, and long
        // reaches wrap the band round the circle: no simple polygon then.
        if (r < 30 || reach - 10 > 3 * r) continue;
        // The winding must be -1, the value these tests pass to Point_in_region and Clip_polygon
        // with each region.
        EXPECT_EQ(Polygon_orientation(v.data(), int(v.size() / 2)), -1);
        const vrLinkRecord* a = vrAsLink(arc);
        const int32_t ex = atStart ? a->ends.c.startX : a->ends.c.endX;
        const int32_t ey = atStart ? a->ends.c.startY : a->ends.c.endY;
        // The arc's own end must be strictly inside, by the function and by the model, or a read
        // around the end would depend on how boundary points are treated.
        EXPECT_EQ(Point_in_region(ex, ey, v.data(), int(v.size() / 2), -1), 1);
        EXPECT_EQ(modelInside(ex, ey, v), 1);
      }
    }
  }
}

TEST_F(LocationalRead, PointTestAgreesWithAnExactModel) {
  // The fixed seed repeats the same shapes and points on each run, so a reported shape number can
  // be found again.
  std::mt19937 rng(7);
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  int boundary = 0;
  for (int shape = 0; shape < 300; ++shape) {
    Pts v;
    const int32_t cx = pick(100, 60000), cy = pick(100, 60000);
    switch (shape % 3) {
      case 0:
        v = square(cx, cy, pick(1, 60));
        break;
      case 1:
        // Setting the low bit makes the y difference odd and therefore never zero, even for
        // negative picks, so the line has a length when the x pick is 0.
        v = lineEnd(lineFor(cx, cy, cx + pick(-300, 300), cy + (pick(-300, 300) | 1)), pick(0, 1),
                    pick(10, 200));
        break;
      default: {
        const double a = pick(0, 628) / 100.0;
        v = arcEnd(arcFor(cx, cy, pick(12, 400), a, a + 1), pick(0, 1), pick(30, 200));
      }
    }
    int32_t x0 = v[0], x1 = v[0], y0 = v[1], y1 = v[1];
    for (size_t i = 0; i < v.size(); i += 2) {
      x0 = std::min(x0, v[i]), x1 = std::max(x1, v[i]);
      y0 = std::min(y0, v[i + 1]), y1 = std::max(y1, v[i + 1]);
    }
    for (int k = 0; k < 400; ++k) {
      // Points are taken from the region's bounding box widened by 2, which yields inside, outside
      // and boundary points in quantity.
      const int32_t x = pick(x0 - 2, x1 + 2), y = pick(y0 - 2, y1 + 2);
      const int want = modelInside(x, y, v);
      const int got = Point_in_region(x, y, v.data(), int(v.size() / 2), -1);
      // On the boundary any nonzero answer passes, since reads count such points as found.
      // Elsewhere the answer must be exactly 0 or 1.
      if (want == -1) {
        ++boundary;
        EXPECT_NE(got, 0) << x << "," << y << " shape " << shape;
      } else {
        EXPECT_EQ(got, want) << x << "," << y << " shape " << shape;
      }
    }
  }
  // Shows that the boundary branch was really taken; otherwise the looser check above could go
  // unused without notice.
  EXPECT_GT(boundary, 0);
}

TEST_F(LocationalRead, ClippingKeepsExactlyThePartInsideTheWindow) {
  Set_clip_window(0, 0, 200, 150);
  std::mt19937 rng(11);
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  int32_t out[2 * VR_REGION_CAPACITY + 1];
  for (int shape = 0; shape < 200; ++shape) {
    const bool straight = shape % 2 == 0;
    // Squares have edges parallel to the window, so their crossings are exact and need no
    // tolerance. The lines run from an even y to an odd one and so cannot have zero length.
    const Pts v = straight ? square(pick(-60, 260), pick(-60, 210), pick(1, 80))
                           : lineEnd(lineFor(pick(-50, 250), 2 * pick(-25, 100), pick(-50, 250),
                                             2 * pick(-25, 100) + 1),
                                     pick(0, 1), pick(10, 150));
    // Starts at -1 so that the check for n >= 0 shows that the call set it, also when nothing is
    // left.
    int n = -1;
    const int result = Clip_polygon(v.data(), int(v.size() / 2), -1, out, &n, VR_REGION_CAPACITY);
    ASSERT_GE(n, 0);
    ASSERT_EQ(out[2 * n], -1);
    int32_t bx0, by0, bx1, by1;
    // The bounds are those of the latest clip, so they are fetched before another clip can replace
    // them.
    Region_bounds(&bx0, &by0, &bx1, &by1);
    const Pts clipped(out, out + 2 * n);
    int insideCount = 0;
    for (int32_t y = 0; y <= 150; ++y)
      for (int32_t x = 0; x <= 200; ++x) {
        const int want = modelInside(x, y, v);
        // Crossings are rounded to whole pixels: a slanted edge may move by
        // up to half a pixel where it leaves the window.
        if (want == -1 || (!straight && boundaryDistance(x, y, v) < 1.0)) continue;
        // Tests the point as a reader would: first the inclusive bounds, then the clipped polygon,
        // where any nonzero answer counts. With n = 0 nothing is inside.
        const bool got = n > 0 && x >= bx0 && x <= bx1 && y >= by0 && y <= by1 &&
                         Point_in_region(x, y, clipped.data(), n, -1) != 0;
        ASSERT_EQ(got, want == 1) << x << "," << y << " shape " << shape << " result " << result
                                  << " polygon " << ::testing::PrintToString(v) << " clipped "
                                  << ::testing::PrintToString(clipped);
        insideCount += want == 1;
      }
    // 255 means nothing is left: no clear interior point may lie in the window, and the bounds are
    // inverted so that no x passes them.
    if (result == 255) {
      EXPECT_EQ(insideCount, 0);
      EXPECT_GT(bx0, bx1);
    }
    // 0 means the polygon lay within the window and must come back vertex for vertex.
    if (result == 0) {
      EXPECT_EQ(clipped, v);
    }
  }
}

TEST_F(LocationalRead, ClippingAPolygonAroundTheWindowGivesTheWindow) {
  Set_clip_window(10, 20, 110, 220);
  int32_t out[2 * VR_REGION_CAPACITY + 1];
  int n;
  const Pts around = square(60, 120, 500);
  // 2 means that the polygon surrounds the window, whose four corners then replace it.
  EXPECT_EQ(Clip_polygon(around.data(), 4, -1, out, &n, VR_REGION_CAPACITY), 2);
  EXPECT_EQ(Pts(out, out + 9), (Pts{10, 220, 110, 220, 110, 20, 10, 20, -1}));
  const Pts apart = square(500, 500, 10);
  EXPECT_EQ(Clip_polygon(apart.data(), 4, -1, out, &n, VR_REGION_CAPACITY), 255);
  EXPECT_EQ(n, 0);
  // An empty result still carries its terminator, so a caller that walks to -1 stops at once.
  EXPECT_EQ(out[0], -1);
}

TEST_F(LocationalRead, ASquareAtTheCornerIsClippedAndFindsWhatIsInside) {
  vrRecord* atOrigin = record(VR_LINE, 0, 0, 300, 300);
  vrRecord* onEdge = record(VR_LINE, 400, 400, 15, 15);
  // Its start at x = 16 is one pixel past the square's right edge at 15, while the other two
  // records have an end exactly on the clipped outline.
  vrRecord* beyond = record(VR_LINE, 16, 5, 400, 5);
  buildTree(0, 0, 500, 500, 14);
  int32_t out[2 * VR_REGION_CAPACITY + 1];
  int n;
  const Pts v = square(5, 5, 10);
  EXPECT_EQ(Clip_polygon(v.data(), 4, -1, out, &n, VR_REGION_CAPACITY), 1);
  // The corners are compared without order, because the clipped polygon may begin at any of them.
  const std::set<std::pair<int32_t, int32_t>> corners{{0, 0}, {0, 15}, {15, 15}, {15, 0}};
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(corners.count({out[2 * i], out[2 * i + 1]}));
  const auto got = readRegion(v, 1);
  EXPECT_EQ(std::set<vrRecord*>(got.begin(), got.end()), (std::set<vrRecord*>{atOrigin, onEdge}));
  (void)beyond;
}

TEST_F(LocationalRead, MarkedReadsReturnARecordFiledInTwoCellsOnce) {
  // The ends at x = 10 and x = 40 fall in different cells of 32, so the record is filed twice.
  vrRecord* both = record(VR_LINE, 10, 10, 40, 12);
  buildTree(0, 0, 100, 60, 14);
  const Pts v = square(25, 10, 20);
  EXPECT_EQ(readRegion(v, 1), std::vector<vrRecord*>{both});
  // Repeating the read shows that marks left by the previous one do not hide the record: each open
  // starts a new generation.
  EXPECT_EQ(readRegion(v, 1), std::vector<vrRecord*>{both});
  EXPECT_EQ(readRegion(v, 0), (std::vector<vrRecord*>{both, both}));
}

TEST_F(LocationalRead, SpatialReadsComeInTheTreesCellOrder) {
  // Cells of 32 over 100 x 60: the left quarter's four cells (y fastest),
  // then the right quarter's.
  const int32_t at[5][2] = {{10, 10}, {10, 40}, {40, 10}, {40, 40}, {70, 10}};
  vrRecord* r[5];
  // Records are created out of order, so the expected sequence can only come from the tree. Each
  // one is a single pixel long and stays in one cell.
  for (int i : {3, 4, 0, 2, 1}) r[i] = record(VR_LINE, at[i][0], at[i][1], at[i][0] + 1, at[i][1]);
  buildTree(0, 0, 100, 60, 14);
  EXPECT_EQ(readRegion(square(50, 30, 45), 1),
            (std::vector<vrRecord*>{r[0], r[1], r[2], r[3], r[4]}));
}

TEST_F(LocationalRead, ReadMarksWrapAfterTheLastGeneration) {
  vrRecord* r = record(VR_LINE, 10, 10, 12, 12);
  buildTree(0, 0, 100, 60, 14);
  Clear_read_marks();
  const Pts v = square(10, 10, 5);
  for (int i = 1; i <= 65535; ++i) {
    // Each open uses up a generation even if no record is fetched, so the loop fetches only at the
    // first and the last.
    Open_locational_read(nullptr, v.data(), 4, 0, 1, nullptr);
    if (i == 1 || i == 65535) {
      ASSERT_EQ(Next_locational_record(), r);
    }
  }
  EXPECT_EQ(r->readMark, 65535);
  EXPECT_EQ(readRegion(v, 1), std::vector<vrRecord*>{r});
  // After 65535 the generation goes to 1, not 0. The record still carried 65535 from the last read
  // and must be returned all the same.
  EXPECT_EQ(r->readMark, 1);
}

TEST_F(LocationalRead, AnEndOnARegionVertexCounts) {
  vrRecord* l = lineFor(100, 100, 300, 220);
  const Pts v = lineEnd(l, 0, 80);
  // Starts on the region's third vertex, held at indexes 4 and 5; its other end is far away, so
  // the vertex alone decides. The second arc is moved 30 pixels off and must not be found.
  vrRecord* hit = record(VR_ARC, v[4], v[5], 1000, 1000);
  record(VR_ARC, v[4] + 30, v[5] + 30, 1000, 1000);
  buildTree(0, 0, 2000, 2000, 14);
  EXPECT_EQ(Point_in_region(v[4], v[5], v.data(), 4, -1), -1);
  EXPECT_EQ(readRegion(v, 1), std::vector<vrRecord*>{hit});
}

TEST_F(LocationalRead, TopologicalReadsTakeTheLinksEndingAtTheJunction) {
  vrRecord* j = V_Create_record(VR_BLOB);
  vrAsJunction(j)->centreX = vrAsJunction(j)->centreY = 50;
  V_Link_record(j);
  vrRecord* other = V_Create_record(VR_BLOB);
  V_Link_record(other);
  vrRecord* line = record(VR_LINE, 50, 50, 90, 50);
  vrAsLink(line)->startJunction = j, vrAsLink(line)->endJunction = other;
  vrRecord* arc = record(VR_ARC, 10, 50, 50, 50);
  vrAsLink(arc)->startJunction = other, vrAsLink(arc)->endJunction = j;
  vrRecord* loop = record(VR_LINE, 50, 50, 50, 50);
  vrAsLink(loop)->startJunction = vrAsLink(loop)->endJunction = j;
  vrRecord* cross = V_Create_record(VR_CROSSOVER);
  V_Link_record(cross);
  vrAsCrossover(cross)->blob = j;
  vrRecord* stranger = record(VR_LINE, 0, 0, 5, 5);
  vrAsLink(stranger)->startJunction = vrAsLink(stranger)->endJunction = other;
  // The order of adding is the order expected from the read. The crossover is skipped although it
  // names j, the stranger because neither of its ends is j, and the loop is referenced twice, so
  // it appears twice unless marks are used.
  for (vrRecord* r : {line, cross, arc, loop, cross, stranger, loop}) V_Add_topo_ref(j, r);

  EXPECT_EQ(readJunction(j, 0), (std::vector<vrRecord*>{line, arc, loop, loop}));
  EXPECT_EQ(readJunction(j, 1), (std::vector<vrRecord*>{line, arc, loop}));
  // The mask acts only when the read is opened with types nonzero; with it switched on, just the
  // arc passes.
  Set_read_types(1u << VR_ARC);
  EXPECT_EQ(readJunction(j, 1, 1), std::vector<vrRecord*>{arc});
  // The filter stays on once switched on.
  EXPECT_EQ(readJunction(j, 1), std::vector<vrRecord*>{arc});
  Set_read_types(0xFFFF);
  Close_locational_read();
  EXPECT_EQ(Next_locational_record(), nullptr);
}

TEST_F(LocationalRead, AQueryOutOfMemoryIsReportedAndLeavesNothingBehind) {
  for (int i = 0; i < 60; ++i) record(VR_LINE, 7 * i, 5 * i, 7 * i + 3, 5 * i);
  buildTree(0, 0, 500, 400, 14);
  testsupport::failEachAllocation(
      [&] {
        // The guard turns the error path into a return code. The read is closed even after a
        // failure, so that the next attempt does not start from a half-opened one.
        const int code = vrRunGuarded([&] { readRegion(square(200, 150, 190), 1); });
        Close_locational_read();
        return code;
      },
      [](int code) { EXPECT_EQ(code, VR_ERR_NOMEM); });
  EXPECT_NE(log().find("Quadtree_query_rect - Insufficient memory"), std::string::npos);
}

TEST_F(LocationalRead, ReadsLeaveTheCurrentObjectsBlobsAlone) {
  vrRecord* blob = V_Create_record(VR_BLOB);
  V_Link_record(blob);
  record(VR_LINE, 10, 10, 12, 12);
  buildTree(0, 0, 100, 60, 14);
  EXPECT_EQ(readRegion(square(10, 10, 5), 1).size(), 1u);
  // The blob was linked without fills, and a spatial read must not build them as a side effect.
  EXPECT_EQ(vrAsJunction(blob)->fills, nullptr);
}

TEST_F(LocationalRead, ARegionBeyondTheBufferTakesTheErrorPath) {
  record(VR_LINE, 100, 100, 102, 102);
  buildTree(0, 0, 1000, 1000, 14);
  // A fine circle of 100 vertices, and a zigzag of 40 that clipping doubles.
  Pts circle, zigzag;
  // The angle runs downward so that the circle winds the same way as the regions of the builders.
  for (int i = 0; i < 100; ++i) {
    circle.push_back(int32_t(std::lround(100 + 50 * std::cos(-i * 2 * M_PI / 100))));
    circle.push_back(int32_t(std::lround(100 + 50 * std::sin(-i * 2 * M_PI / 100))));
  }
  // Every second point lies at x = -5, left of the window. Both edges at such a point cross x = 0,
  // so clipping replaces one vertex by two.
  for (int i = 0; i < 56; ++i) zigzag.insert(zigzag.end(), {i % 2 ? 5 : -5, 10 * i});
  for (int i : {550, 400, 200, 0}) zigzag.insert(zigzag.end(), {50, i});
  for (const Pts* v : {&circle, &zigzag}) {
    // The same overflow is tried in two ways: under the guard it ends in an error code with no
    // read open, and with reports recorded the call returns and the read is empty. Each polygon
    // adds one report, hence the two counted below.
    EXPECT_EQ(vrRunGuarded([&] { readRegion(*v, 1); }), VR_ERR_INVALID);
    EXPECT_EQ(Next_locational_record(), nullptr);
    vrtest::RecordReports recording;
    EXPECT_TRUE(readRegion(*v, 1).empty());
  }
  EXPECT_NE(log().find("Clip_polygon() - region buffer overflow"), std::string::npos);
  ASSERT_EQ(vrtest::reports().size(), 2u);
  EXPECT_EQ(vrtest::reports()[0].message, "Clip_polygon() - region buffer overflow");
}

TEST_F(LocationalRead, SeededReadsFindWhatABruteForceScanFinds) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) {
      return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    V_Set_root(nullptr);
    std::vector<vrRecord*> objects{V_Create_object()};
    if (seed % 2 == 0) objects.push_back(V_Create_object());
    const bool map = seed % 3 == 0;
    // 958 has the bits of types 1 to 5 and 7 to 9, so types 6 and 10 are created below but never
    // filed. With 14, only types 1 to 3 are.
    const uint16_t indexed = map ? 958 : 14;
    const int32_t x0 = pick(0, 300), y0 = pick(0, 300);
    // Some seeds spread the records over up to 60000 units; with an origin of at most 300 the
    // coordinates still fit in 16 bits.
    const int32_t w = pick(40, seed % 4 == 0 ? 60000 : 3000),
                  h = pick(40, seed % 5 == 0 ? 60000 : 2000);
    // Three picks in five land on a border or a multiple of 32 from the origin, where a wrong
    // comparison at a cell edge would show. The min keeps such a multiple inside: for len 100, 4 *
    // 32 is cut to 100.
    auto coord = [&](int32_t lo, int32_t len) {
      switch (pick(0, 4)) {
        case 0:
          return lo;
        case 1:
          return lo + len;
        case 2:
          return lo + std::min(len, pick(0, len / 32 + 1) * 32);
        default:
          return lo + pick(0, len);
      }
    };
    std::vector<vrRecord*> all;
    const int count = pick(20, 500);
    for (int i = 0; i < count; ++i) {
      V_Set_current_object(objects[size_t(pick(0, int(objects.size()) - 1))]);
      const uint16_t type = uint16_t(pick(1, 10));
      const int32_t sx = coord(x0, w), sy = coord(y0, h);
      const bool shortOne = pick(0, 2) != 0;
      const int32_t ex = shortOne ? std::clamp(sx + pick(-60, 60), x0, x0 + w) : coord(x0, w);
      const int32_t ey = shortOne ? std::clamp(sy + pick(-60, 60), y0, y0 + h) : coord(y0, h);
      vrRecord* r = record(type, sx, sy, ex, ey);
      // About one record in ten carries a merge flag; buildTree must pass over it, and the scan
      // below leaves it out too.
      if (pick(0, 9) == 0) r->flags |= pick(0, 1) ? VR_FLAG_MERGED : VR_FLAG_MARKED;
      all.push_back(r);
    }
    tree = nullptr;
    buildTree(x0, y0, x0 + w, y0 + h, indexed);
    for (int k = 0; k < 60; ++k) {
      Pts v;
      vrRecord* base = all[size_t(pick(0, int(all.size()) - 1))];
      const vrLinkRecord* b = vrAsLink(base);
      // One coordinate in four is taken near zero, so that regions reach over the window's edge;
      // the rest lie at a record's start, where there is something to find.
      const int32_t px = pick(0, 3) == 0 ? pick(-30, 30) : b->ends.c.startX;
      const int32_t py = pick(0, 3) == 0 ? pick(-30, 30) : b->ends.c.startY;
      switch (k % 3) {
        case 0:
          v = square(px, py, pick(1, 80));
          break;
        case 1:
          v = lineEnd(lineFor(px, py, px + pick(-200, 200), py + (pick(-200, 200) | 1)), pick(0, 1),
                      pick(10, 250));
          break;
        default: {
          // An arc whose start lies near the point, when its ends fit 16 bits.
          const double a = pick(0, 628) / 100.0;
          const int32_t r = pick(15, 300);
          vrRecord* arc =
              arcFor(px - int32_t(r * std::cos(a)), py - int32_t(r * std::sin(a)), r, a, a + 0.5);
          v = vrAsLink(arc)->ends.c.startX != 0 ? arcEnd(arc, pick(0, 1), pick(30, 250))
                                                : square(px, py, 40);
        }
      }
      const int types = pick(0, 3) == 0;
      // Since the filter stays on once used, a read without types needs the full mask, or an
      // earlier mask would still apply.
      const uint16_t mask = types ? uint16_t(pick(1, 0xFFFF)) : 0xFFFF;
      Set_read_types(mask);
      const int marks = pick(0, 1);
      const std::vector<vrRecord*> got = readRegion(v, marks, types);
      // The region the read tests, clipped as the read clips it.
      int32_t region[2 * VR_REGION_CAPACITY + 1];
      int n;
      Set_clip_window(0, 0, 65535, 65535);
      // This clip repeats the read's own and must come after the read, directly before
      // Region_bounds, which reports on the latest clip.
      const bool empty =
          Clip_polygon(v.data(), int(v.size() / 2), -1, region, &n, VR_REGION_CAPACITY) == 255;
      int32_t bx0, by0, bx1, by1;
      Region_bounds(&bx0, &by0, &bx1, &by1);
      if (!empty && bx1 - bx0 == 65535) {
        // Spanning the window: the vertices' own box, limited to it.
        int32_t lx = 65535, ly = 65535, hx = 0, hy = 0;
        for (size_t i = 0; i < v.size(); i += 2) {
          lx = std::min(lx, std::clamp(v[i], 0, 65535)),
          hx = std::max(hx, std::clamp(v[i], 0, 65535));
          ly = std::min(ly, std::clamp(v[i + 1], 0, 65535)),
          hy = std::max(hy, std::clamp(v[i + 1], 0, 65535));
        }
        const int32_t box[8] = {lx, ly, lx, hy, hx, hy, hx, ly};
        std::copy(box, box + 8, region);
        n = 4;
      }
      auto inside = [&](int32_t x, int32_t y) {
        return !empty && x >= bx0 && x <= bx1 && y >= by0 && y <= by1 &&
               Point_in_region(x, y, region, n, -1) != 0;
      };
      std::multiset<vrRecord*> expected;
      for (vrRecord* r : all) {
        // The scan drops what the tree never held, by type or merge flag, and what the read's mask
        // excludes.
        if (!vrTypeIn(r, indexed) || (r->flags & VR_FLAG_MERGE_MARKS) || !vrTypeIn(r, mask))
          continue;
        const vrLinkRecord* l = vrAsLink(r);
        // One end inside is enough. A line crossing the region with both ends outside is not
        // expected.
        if (inside(l->ends.c.startX, l->ends.c.startY) || inside(l->ends.c.endX, l->ends.c.endY))
          expected.insert(r);
      }
      // Sets are compared because a read without marks may return a record once for each cell it
      // is filed in. With marks, equal sizes show that there were no repeats.
      const std::set<vrRecord*> gotSet(got.begin(), got.end());
      EXPECT_EQ(gotSet, std::set<vrRecord*>(expected.begin(), expected.end())) << "region " << k;
      if (marks) {
        EXPECT_EQ(gotSet.size(), got.size());
      }
    }
    Set_read_types(0xFFFF);
    // The read is closed before its tree is freed, and the pointer is cleared so that nothing
    // later uses the freed tree.
    Close_locational_read();
    Free_quadtree(tree);
    tree = nullptr;
  }
}

}  // namespace
