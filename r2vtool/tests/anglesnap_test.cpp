// Angle and grid snapping of straight lines, grid spacing estimation and the
// clustering table, on hand-built databases.
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/heap.h"
#include "r2vtool/r2vsnap.h"
#include "r2vtool/tests/snaptest.h"

namespace {

using jext::px;
constexpr double pi = std::numbers::pi;

class AngleSnap : public snaptest::Database {};

// A line through (cx, cy) pixels at `angle` radians counter-clockwise with y
// pointing up (so its y offsets are negated on the page), 2*half long.
vrLine* lineAt(double cx, double cy, double angle, double half, int32_t points,
               uint16_t width = 10) {
  const double dx = std::cos(angle) * half, dy = -std::sin(angle) * half;
  return jext::line(nullptr, nullptr, cx - dx, cy - dy, cx + dx, cy + dy, points, width);
}

bool snapped(const vrLine* l) { return (l->flags & 0x0080) != 0; }

// The preferred direction of angle theta, up to its sign; the unit vector of
// the truncated components may stray two units of Q15 from the exact one.
void expectDirection(const vrLine* l, double theta) {
  const double ux = std::cos(theta) * 32767, uy = -std::sin(theta) * 32767;
  const bool same = std::fabs(l->shape.d.dirX - ux) <= 2 && std::fabs(l->shape.d.dirY - uy) <= 2;
  const bool opposite =
      std::fabs(l->shape.d.dirX + ux) <= 2 && std::fabs(l->shape.d.dirY + uy) <= 2;
  EXPECT_TRUE(same || opposite) << l->shape.d.dirX << ", " << l->shape.d.dirY;
}

TEST_F(AngleSnap, LinesWithinTheToleranceTakeThePreferredDirection) {
  struct Case {
    double lineAngle;
    int32_t points;
    double tolerance;
    bool snaps;
    double preferred;
  } cases[] = {
      {0.1, 300, 10, false, 0},          // sin 0.1 * 300 = 29 > 10
      {0.1, 300, 40, true, 0},           // 29 <= 40 and within n / 3
      {-0.1, 300, 40, true, 0},
      {0.13, 300, 1000, false, 0},       // beyond 0.125 whatever the tolerance
      {0.13, 30000, 100000, false, 0},
      {pi / 2 + 0.02, 300, 10, true, pi / 2},
      {pi / 2 - 0.02, 300, 10, true, pi / 2},
      {pi + 0.05, 300, 20, true, 0},     // the reverse direction is the same line
      {pi / 6 + 0.03, 300, 10, true, pi / 6},
      {pi / 6 + 0.03, 300, 5, false, pi / 6},
      {pi / 4, 300, 1000, false, 0},
      {0.05, 30, 1000, true, 0},         // 1 <= n / 3 = 10
      {0.05, 60, 1000, true, 0},
      {0.1, 60, 1000, true, 0},          // 5 <= 20
  };
  std::vector<G_POINT> points{{0, 0}, {0, 0}, {0, 0}, {pi / 2, 0}, {0, 0}, {pi / 6, 0}};
  const G_PGON info = snaptest::rectify(points, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.lineAngle << " points " << c.points
                                    << " tolerance " << c.tolerance);
    vrLine* l = lineAt(500, 500, c.lineAngle, 100, c.points);
    const vrDirection before = l->shape.d;
    r2vSnapAngles(db, c.tolerance, 0, 0, 0, &info, 0);
    EXPECT_EQ(snapped(l), c.snaps);
    if (c.snaps) {
      expectDirection(l, c.preferred);
    } else {
      EXPECT_EQ(l->shape.d.dirX, before.dirX);
      EXPECT_EQ(l->shape.d.dirY, before.dirY);
    }
    V_Delete_record(l);
  }
}

TEST_F(AngleSnap, WidthGivesTheToleranceWhenAsked) {
  std::vector<G_POINT> points{{0, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  // sin 0.05 * 300 = 14: width 75 fifths gives 15, width 50 gives 10.
  vrLine* wide = lineAt(500, 500, 0.05, 100, 300, 75);
  vrLine* narrow = lineAt(500, 900, 0.05, 100, 300, 50);
  r2vSnapAngles(db, 0, 1, 0, 0, &info, 0);
  EXPECT_TRUE(snapped(wide));
  EXPECT_FALSE(snapped(narrow));
}

TEST_F(AngleSnap, OnlyUnownedFittedDeliveredExtendedLinesAreSnapped) {
  std::vector<G_POINT> points{{0, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  vrLine* plain = lineAt(500, 100, 0.02, 100, 300);
  vrLine* owned = lineAt(500, 200, 0.02, 100, 300);
  owned->own.x.owner = plain;
  vrLine* unfitted = lineAt(500, 300, 0.02, 100, 300);
  unfitted->regres = nullptr;
  vrLine* replaced = lineAt(500, 400, 0.02, 100, 300);
  replaced->snapState = 255;
  vrLine* compact = lineAt(500, 500, 0.02, 100, 300);
  compact->flags &= uint16_t(~VR_FLAG_EXTENDED);
  r2vSnapAngles(db, 40, 0, 0, 0, &info, 0);
  EXPECT_TRUE(snapped(plain));
  for (vrLine* l : {owned, unfitted, replaced, compact}) EXPECT_FALSE(snapped(l));
  owned->own.x.owner = nullptr;
}

TEST_F(AngleSnap, JoinedLinesAreSnappedToo) {
  std::vector<G_POINT> points{{0, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  vrLine* joined = jext::line(nullptr, nullptr, 0, 0, 200, 3, 300, 10, VR_JOINED_LINE);
  r2vSnapAngles(db, 40, 0, 0, 0, &info, 0);
  EXPECT_TRUE(snapped(joined));
  expectDirection(joined, 0);
}

TEST_F(AngleSnap, AnOddRectifyListUsesItsWholePairsOnly) {
  // Exactly three points on the heap: a read of a fourth is caught by ASan.
  auto points = std::make_unique<G_POINT[]>(3);
  points[0] = {0, 0};
  points[1] = {0, 0};
  points[2] = {0, 0};
  G_PGON info{};
  info.vertcnt = 3;
  info.vertlst = points.get();
  vrLine* flat = lineAt(500, 500, 0.02, 100, 300);
  vrLine* upright = lineAt(900, 500, pi / 2 + 0.02, 100, 300);
  r2vSnapAngles(db, 40, 0, 0, 0, &info, 0);
  EXPECT_TRUE(snapped(flat));
  EXPECT_FALSE(snapped(upright));
}

TEST_F(AngleSnap, AtMostSixtyFourPointsAreRead) {
  // Pair 32 (points 64 and 65) would snap the upright line if it were read.
  std::vector<G_POINT> points(66, G_POINT{0, 0});
  points[65] = {pi / 2, 0};
  for (int32_t count : {66, -1}) {
    SCOPED_TRACE(count);
    const G_PGON info = snaptest::rectify(points, count);
    vrLine* upright = lineAt(900, 500, pi / 2 + 0.02, 100, 300);
    r2vSnapAngles(db, 40, 0, 0, 0, &info, 0);
    EXPECT_FALSE(snapped(upright));
    V_Delete_record(upright);
  }
}

TEST_F(AngleSnap, NoRectifyListChangesNothing) {
  vrLine* l = lineAt(500, 500, 0.02, 100, 300);
  r2vSnapAngles(db, 40, 0, 0, 0, nullptr, 0);
  G_PGON empty{};
  r2vSnapAngles(db, 40, 0, 0, 0, &empty, 0);
  EXPECT_FALSE(snapped(l));
}

TEST_F(AngleSnap, LinesMoveToTheNearestGridLineWithinTheTolerance) {
  // Horizontal grid through (0, 0) every 20 pixels, tolerance 3 pixels.
  struct Case {
    double y;
    double expectedY;  // where the supporting point ends, or the same y
  } cases[] = {
      {41.5, 40}, {38, 40}, {58.5, 60}, {49, 49}, {-38.5, -40}, {-41.5, -40}, {2, 0},
      {10, 10},
  };
  std::vector<G_POINT> points{{0, 0}, {0, 20}};
  const G_PGON info = snaptest::rectify(points, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    vrLine* l = lineAt(300, c.y, 0, 100, 300);
    const int32_t x = l->centreX;
    r2vSnapAngles(db, 10, 0, 3, 0, &info, 0);
    EXPECT_EQ(l->centreY, px(c.expectedY));
    // A moved line's supporting point is the grid line's foot of the origin.
    EXPECT_EQ(l->centreX, c.expectedY != c.y ? 0 : x);
    V_Delete_record(l);
  }
}

TEST_F(AngleSnap, UprightGridFromAnOffsetOrigin) {
  // Vertical grid through (5, 7) every 12.5 pixels.
  std::vector<G_POINT> points{{5, 7}, {pi / 2, 12.5}};
  const G_PGON info = snaptest::rectify(points, 2);
  vrLine* right = lineAt(43, 300, pi / 2, 100, 300);  // 38 right of the origin: 37.5
  vrLine* left = lineAt(-20.2, 300, pi / 2, 100, 300);  // 25.2 left: 25
  vrLine* between = lineAt(-14, 300, pi / 2, 100, 300);  // 19 left: 11.5 past one line
  r2vSnapAngles(db, 10, 0, 1, 0, &info, 0);
  EXPECT_EQ(right->centreX, px(42.5));
  EXPECT_EQ(left->centreX, px(-20));
  EXPECT_EQ(right->centreY, px(7));
  EXPECT_EQ(between->centreX, px(-14));
}

TEST_F(AngleSnap, WidthGivesTheGridToleranceWhenAsked) {
  std::vector<G_POINT> points{{0, 0}, {0, 20}};
  const G_PGON info = snaptest::rectify(points, 2);
  vrLine* wide = lineAt(300, 42.5, 0, 100, 300, 15);    // 3 pixels
  vrLine* narrow = lineAt(300, 82.5, 0, 100, 300, 10);  // 2 pixels
  r2vSnapAngles(db, 10, 0, 0, 1, &info, 0);
  EXPECT_EQ(wide->centreY, px(40));
  EXPECT_EQ(narrow->centreY, px(82.5));
}

TEST_F(AngleSnap, GridToleranceIsCappedByAThirdOfTheLength) {
  std::vector<G_POINT> points{{0, 0}, {0, 20}};
  const G_PGON info = snaptest::rectify(points, 2);
  vrLine* shortLine = lineAt(300, 42.5, 0, 5, 6);  // L = min(2, 3)
  vrLine* longLine = lineAt(300, 82.5, 0, 100, 300);
  r2vSnapAngles(db, 10, 0, 3, 0, &info, 0);
  EXPECT_EQ(shortLine->centreY, px(42.5));
  EXPECT_EQ(longLine->centreY, px(80));
}

class GridEstimate : public AngleSnap {
 protected:
  // Four overlapping horizontal lines 20 pixels apart and a distant one.
  void SetUp() override {
    AngleSnap::SetUp();
    for (double y : {10.0, 30.0, 50.0, 70.0}) lines.push_back(lineAt(300, y, 0, 100, 300));
    apart = lineAt(2000, 90, 0, 50, 300);
  }
  std::vector<vrLine*> lines;
  vrLine* apart = nullptr;
};

TEST_F(GridEstimate, SpacingIsEstimatedAndNeighboursCounted) {
  std::vector<G_POINT> points{{-1, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  r2vSnapAngles(db, 10, 0, 0, 0, &info, 1);
  EXPECT_DOUBLE_EQ(points[1].y, 20);
  EXPECT_EQ(lines[0]->alignCount, 1);
  EXPECT_EQ(lines[1]->alignCount, 2);
  EXPECT_EQ(lines[2]->alignCount, 2);
  EXPECT_EQ(lines[3]->alignCount, 1);
  EXPECT_EQ(apart->alignCount, 0);
  // Lines waiting for an estimate are not moved onto the grid.
  EXPECT_EQ(lines[0]->centreY, px(10));
}

TEST_F(GridEstimate, AGivenSpacingIsUsedForTheCounts) {
  std::vector<G_POINT> points{{-1, 0}, {0, 40}};
  const G_PGON info = snaptest::rectify(points, 2);
  r2vSnapAngles(db, 10, 0, 0, 0, &info, 1);
  EXPECT_DOUBLE_EQ(points[1].y, 40);
  EXPECT_EQ(lines[0]->alignCount, 1);  // with 50
  EXPECT_EQ(lines[1]->alignCount, 1);  // with 70
  EXPECT_EQ(lines[2]->alignCount, 1);
  EXPECT_EQ(lines[3]->alignCount, 1);
}

TEST_F(GridEstimate, WithoutEstimationNoCountsAreMade) {
  std::vector<G_POINT> points{{-1, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  r2vSnapAngles(db, 10, 0, 0, 0, &info, 0);
  EXPECT_DOUBLE_EQ(points[1].y, 0);
  for (vrLine* l : lines) EXPECT_EQ(l->alignCount, 0);
}

TEST_F(GridEstimate, WithNoMemoryForTheArrayNothingIsCounted) {
  std::vector<G_POINT> points{{-1, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  const uint64_t before = ogmmHeapBytes();
  heapRefuseAbove(0);
  r2vSnapAngles(db, 10, 0, 0, 0, &info, 1);
  heapRefuseAbove(SIZE_MAX);
  EXPECT_EQ(ogmmHeapBytes(), before);
  for (vrLine* l : lines) {
    EXPECT_TRUE(snapped(l));
    EXPECT_EQ(l->alignCount, 0);
  }
  EXPECT_DOUBLE_EQ(points[1].y, 0);
}

TEST_F(GridEstimate, AFailedGrowthDropsOnlyTheLineItWasFor) {
  // 150 more lines, each far from the rest, overflow the first 100 entries.
  for (int i = 0; i < 150; ++i) lineAt(5000 + 300 * i, 5000, 0, 50, 300);
  std::vector<G_POINT> points{{-1, 0}, {0, 0}};
  const G_PGON info = snaptest::rectify(points, 2);
  heapFailAt(0);
  r2vSnapAngles(db, 10, 0, 0, 0, &info, 1);
  const long steps = heapAllocationCount();
  ASSERT_EQ(steps, 2);
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    for (vrLine* l : lines) l->alignCount = 0;
    points[1].y = 0;
    const uint64_t before = ogmmHeapBytes();
    heapFailAt(n);
    r2vSnapAngles(db, 10, 0, 0, 0, &info, 1);
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_EQ(ogmmHeapBytes(), before);
    // The four neighbours come last in the walk, after both allocations.
    EXPECT_DOUBLE_EQ(points[1].y, 20);
    EXPECT_EQ(lines[1]->alignCount, 2);
  }
}

TEST(Cluster, ValuesJoinTheEntryTheyOpenedWithin) {
  ASSERT_EQ(r2vClusterAdd(0, 0), 1);
  EXPECT_EQ(r2vClusterMode(), 0);
  EXPECT_EQ(r2vClusterAdd(100, 5), 1);
  EXPECT_EQ(r2vClusterAdd(103, 5), 1);
  EXPECT_EQ(r2vClusterAdd(250, 5), 1);
  EXPECT_EQ(r2vClusterMode(), 100);
  // 107 is within 5 of 103 but not of 100, which opened the entry.
  EXPECT_EQ(r2vClusterAdd(107, 5), 1);
  EXPECT_EQ(r2vClusterAdd(107, 5), 1);
  EXPECT_EQ(r2vClusterAdd(250, 5), 1);
  EXPECT_EQ(r2vClusterMode(), 100);  // 2, 2, 2: the first
  EXPECT_EQ(r2vClusterAdd(248, 5), 1);
  EXPECT_EQ(r2vClusterMode(), 250);
  ASSERT_EQ(r2vClusterAdd(0, 0), 1);
  EXPECT_EQ(r2vClusterMode(), 0);
}

TEST(Cluster, AFullTableRefusesNewValues) {
  r2vClusterAdd(0, 0);
  for (int i = 1; i <= 30; ++i) ASSERT_EQ(r2vClusterAdd(i * 100, 5), 1);
  EXPECT_EQ(r2vClusterAdd(9999, 5), 0);
  EXPECT_EQ(r2vClusterAdd(3002, 5), 1);
  EXPECT_EQ(r2vClusterMode(), 3000);
  r2vClusterAdd(0, 0);
}

}  // namespace
