// Ring arcs and arc geometry. Arcs are checked against the ring sector at
// pixel centres (every centre well inside the band and the angle range is set,
// every set pixel lies near the band and the range; the ends are cut between
// truncated points, so they are only good to a few pixels), the examples of
// their rules, clipping at every edge, huge radii, and bad angles; then the
// three points of an arc, the circle through three points and the arc's box.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "primitives/circles.h"
#include "primitives/tests/draw_support.h"
#include "korvane/rasterror.h"

using namespace drawtest;

namespace {

constexpr double kPi = std::numbers::pi;

BitmapModel drawnArc(uint32_t rows, uint32_t columns, int32_t cx, int32_t cy, int32_t r, int32_t w,
                     double start, double end) {
  Picture p(AllocTPicture(rows, columns));
  EXPECT_EQ(DrawFatArcTPicture(p.get(), cx, cy, r, w, start, end, 1), 1);
  return testsupport::modelFromPicture(p.get());
}

// How far the angle a lies inside the counterclockwise range start..end (negative: outside).
double angleInside(double a, double start, double end) {
  auto norm = [](double v) { return std::fmod(std::fmod(v, 2 * kPi) + 2 * kPi, 2 * kPi); };
  const double span = norm(end - start), from = norm(a - start);
  if (from <= span) return std::min(from, span - from);
  return -std::min(from - span, 2 * kPi - from);
}

void expectSector(const BitmapModel& m, double cx, double cy, int32_t r, int32_t w, double start,
                  double end) {
  const double ri = std::max<double>(r - w / 2 - 1, 0), ro = double(r - w / 2 - 1 + w);
  int wrong = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      const double dx = x - cx, dy = cy - y, d = std::hypot(dx, dy);
      const double inside = d > 0 ? angleInside(std::atan2(dy, dx), start, end) * d : 0;
      // The cut lines run between truncated points; next to the vertical axis
      // the inner one ends on the inner circle's row, a few pixels along it.
      const bool wantSet = d > ri + 1.5 && d < ro - 1.5 && inside > 4;
      const bool mayBeSet = d > ri - 1 && d < ro + 1 && inside > -4;
      if (m.get(x, y) ? !mayBeSet : wantSet)
        if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(m.get(x, y));
    }
}

TEST(FatArc, ExamplesFromTheRules) {
  Picture p(AllocTPicture(60, 60));
  for (auto [s, e] : {std::pair{1.0, 1.0}, {0.0, 2 * kPi}, {2 * kPi, 2 * kPi}, {0.0, 0.0}})
    EXPECT_EQ(DrawFatArcTPicture(p.get(), 30, 30, 20, 5, s, e, 1), 1);
  EXPECT_EQ(testsupport::storedTiles(p.get()), 0u);

  // From 0 to pi: rows cy - Ro .. cy only; the centre row holds cx - Ro ..
  // cx - Ri - 1 and cx + Ri + 1 .. cx + Ro.
  for (auto [r, w] : {std::pair{20, 5}, {20, 1}, {12, 6}, {25, 2}}) {
    const int32_t ri = r - w / 2 - 1, ro = ri + w;
    BitmapModel m = drawnArc(60, 60, 30, 30, r, w, 0, kPi);
    for (uint32_t y = 0; y < 60; ++y) {
      bool any = false;
      for (uint32_t x = 0; x < 60; ++x) any |= m.get(x, y) != 0;
      EXPECT_EQ(any, int32_t(y) >= 30 - ro && y <= 30) << "r " << r << " w " << w << " row " << y;
    }
    EXPECT_EQ(m.runs(30), (std::vector<int32_t>{30 - ro, 30 - ri, 30 + ri + 1, 30 + ro + 1, -1, -1}))
        << "r " << r << " w " << w;
  }
}

TEST(FatArc, CoversItsSector) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> angle(0, 2 * kPi);
  for (int i = 0; i < 120; ++i) {
    const int32_t r = 3 + int32_t(rng() % 45), w = 1 + int32_t(rng() % std::min(20, r));
    double s = angle(rng), e = angle(rng);
    if (i % 8 == 0) s = std::round(s / (kPi / 4)) * (kPi / 4);  // ends on octant borders
    if (i % 8 == 1) e = std::round(e / (kPi / 4)) * (kPi / 4);
    if (s == e) continue;
    SCOPED_TRACE(testing::Message() << "r " << r << " w " << w << " from " << s << " to " << e);
    expectSector(drawnArc(110, 110, 55, 55, r, w, s, e), 55, 55, r, w, s, e);
  }
}

// An arc and the rest of its circle together give the ring, up to the few
// pixels where their cut lines meet.
TEST(FatArc, AnArcAndItsComplementMakeTheRing) {
  std::mt19937 rng(32);
  std::uniform_real_distribution<double> angle(0, 2 * kPi);
  for (int i = 0; i < 40; ++i) {
    const int32_t r = 5 + int32_t(rng() % 40), w = 1 + int32_t(rng() % std::min(12, r));
    const double s = angle(rng), e = angle(rng);
    Picture p(AllocTPicture(101, 101)), ring(AllocTPicture(101, 101));
    ASSERT_EQ(DrawFatArcTPicture(p.get(), 50, 50, r, w, s, e, 1), 1);
    ASSERT_EQ(DrawFatArcTPicture(p.get(), 50, 50, r, w, e, s, 1), 1);
    ASSERT_EQ(DrawCircleTPicture(ring.get(), 50, 50, r, w, 1), 1);
    BitmapModel a = testsupport::modelFromPicture(p.get()), b = testsupport::modelFromPicture(ring.get());
    int differ = 0;
    for (size_t k = 0; k < a.pixels.size(); ++k) differ += a.pixels[k] != b.pixels[k];
    EXPECT_LE(differ, 4 * w + 16) << "r " << r << " w " << w << " from " << s << " to " << e;
  }
}

TEST(FatArc, ClipsAtEveryEdge) {
  std::mt19937 rng(33);
  std::uniform_real_distribution<double> angle(0, 2 * kPi);
  for (int i = 0; i < 60; ++i) {
    const int32_t x = int32_t(rng() % 140) - 35, y = int32_t(rng() % 120) - 35;
    const int32_t r = 2 + int32_t(rng() % 80), w = 1 + int32_t(rng() % 20);
    const double s = angle(rng), e = angle(rng);
    SCOPED_TRACE(testing::Message() << "centre " << x << "," << y << " r " << r << " w " << w << " from " << s << " to " << e);
    expectClippedLikeWhole(50, 70, 120, [&](TPicture* p, int32_t dx, int32_t dy) {
      return DrawFatArcTPicture(p, x + dx, y + dy, r, w, s, e, 1);
    });
  }
}

TEST(FatArc, HugeRadiiCrossingThePicture) {
  struct Case {
    int32_t cx, cy, r, w;
    double s, e;
  };
  const Case cases[] = {{-999999950, 40, 1000000000, 30, 6.0, 0.3},
                        {50, 1999999990, 2000000000, 25, 1.2, 2.0},
                        {50, -2000000000, 2000000030, 60, 4.0, 5.5},
                        {1500000000, 1500000000, 2121320300, 40, 2.0, 3.0},
                        {-1500000000, 1500000000, 2121320300, 40, 0.5, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre " << c.cx << "," << c.cy << " r " << c.r);
    expectSector(drawnArc(80, 100, c.cx, c.cy, c.r, c.w, c.s, c.e), c.cx, c.cy, c.r, c.w, c.s, c.e);
  }
}

TEST(FatArc, RefusesAnglesOutsideTheCircle) {
  Picture p(AllocTPicture(20, 20));
  for (auto [s, e] : {std::pair{NAN, 1.0}, {1.0, NAN}, {-0.1, 1.0}, {1.0, 7.0}, {INFINITY, 1.0}}) {
    rastLastError = 0;
    EXPECT_EQ(DrawFatArcTPicture(p.get(), 10, 10, 5, 2, s, e, 1), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  }
  EXPECT_EQ(testsupport::storedTiles(p.get()), 0u);
}

// ---- arc geometry ----

TEST(ArcGeometry, ThreePoints) {
  int32_t sx, sy, mx, my, ex, ey;
  G_ARC same{100, 100, 50, 0.5, 0.5};
  EXPECT_EQ(arcThreePoints(&same, &sx, &sy, &mx, &my, &ex, &ey), 1);
  EXPECT_EQ(sx, ex);
  EXPECT_EQ(sy, ey);
  EXPECT_NEAR(mx, 200 - sx, 1);  // diametrically opposite the start
  EXPECT_NEAR(my, 200 - sy, 1);
  G_ARC quarter{10, 10, 5, 0, kPi / 2};
  arcThreePoints(&quarter, &sx, &sy, &mx, &my, &ex, &ey);
  EXPECT_EQ((std::array{sx, sy, mx, my, ex, ey}), (std::array{15, 10, 13, 6, 10, 5}));
  // Wrapping through 0: from 7 pi / 4 to pi / 4 the middle is at angle 0.
  G_ARC wrap{10, 10, 8, 7 * kPi / 4, kPi / 4};
  arcThreePoints(&wrap, &sx, &sy, &mx, &my, &ex, &ey);
  EXPECT_EQ(mx, 18);
  EXPECT_EQ(my, 10);
  // Non-finite or far-away records give clamped points, not undefined ones.
  G_ARC bad{NAN, 1e300, 1e20, 0, 1};
  EXPECT_EQ(arcThreePoints(&bad, &sx, &sy, &mx, &my, &ex, &ey), 1);
}

TEST(ArcGeometry, CircleThroughThreePoints) {
  int32_t cx = 7, cy = 7, r = 7;
  EXPECT_EQ(circleThroughThreePoints(0, 0, 1, 1, 2, 2, &cx, &cy, &r), 0);
  EXPECT_EQ((std::array{cx, cy, r}), (std::array{0, 0, 0}));
  EXPECT_EQ(circleThroughThreePoints(0, 10, 10, 0, 0, -10, &cx, &cy, &r), 1);
  EXPECT_EQ((std::array{cx, cy, r}), (std::array{0, 0, 10}));
  EXPECT_EQ(circleThroughThreePoints(105, 200, 200, 105, 295, 200, &cx, &cy, &r), 1);
  EXPECT_EQ((std::array{cx, cy, r}), (std::array{200, 200, 95}));
  // Points at the ends of the int32 range: no overflow in the differences.
  EXPECT_EQ(circleThroughThreePoints(INT32_MIN, 0, 0, INT32_MAX, INT32_MAX, 0, &cx, &cy, &r), 1);
}

TEST(ArcGeometry, BoundingBox) {
  int32_t x0, y0, x1, y1;
  arcBoundingBox(105, 100, 105, 100, 100, 100, &x0, &y0, &x1, &y1, 5);
  EXPECT_EQ((std::array{x0, y0, x1, y1}), (std::array{95, 95, 105, 105}));
  arcBoundingBox(97, 96, 103, 96, 100, 100, &x0, &y0, &x1, &y1, 5);
  EXPECT_EQ((std::array{x0, y0, x1, y1}), (std::array{95, 96, 105, 105}));
  // Against sampled points of the arc, for end points on the circle.
  std::mt19937 rng(34);
  std::uniform_real_distribution<double> angle(0, 2 * kPi);
  for (int i = 0; i < 500; ++i) {
    const int32_t r = 5 + int32_t(rng() % 200);
    const double s = angle(rng), e = angle(rng);
    auto at = [&](double a) {
      return std::pair{int32_t(std::lround(1000 + r * std::cos(a))), int32_t(std::lround(1000 - r * std::sin(a)))};
    };
    auto [sx, sy] = at(s);
    auto [ex, ey] = at(e);
    if (sx == ex && sy == ey) continue;
    arcBoundingBox(sx, sy, ex, ey, 1000, 1000, &x0, &y0, &x1, &y1, r);
    double bx0 = std::min(sx, ex), by0 = std::min(sy, ey), bx1 = std::max(sx, ex), by1 = std::max(sy, ey);
    const double span = std::fmod(e - s + 2 * kPi, 2 * kPi);
    for (int k = 0; k <= 400; ++k) {
      auto [px, py] = at(s + span * k / 400);
      bx0 = std::min<double>(bx0, px), by0 = std::min<double>(by0, py);
      bx1 = std::max<double>(bx1, px), by1 = std::max<double>(by1, py);
    }
    SCOPED_TRACE(testing::Message() << "r " << r << " from " << s << " to " << e);
    EXPECT_NEAR(x0, bx0, 1);
    EXPECT_NEAR(y0, by0, 1);
    EXPECT_NEAR(x1, bx1, 1);
    EXPECT_NEAR(y1, by1, 1);
  }
}

}  // namespace
