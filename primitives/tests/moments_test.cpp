// Line and circle fits of the moment accumulator: the worked cases, exactness at
// the coordinate limits, and random figures checked against their truth.
#include "primitives/moments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Pt {
  int16_t x, y;
};

// Restarts the shared accumulator before adding the points, so the cases do not depend on each
// other. Order 0 is used wherever a circle is fitted, as that needs the third-order sums; order
// 255 leaves those at zero.
void feed(const std::vector<Pt>& pts, uint8_t order) {
  init_moments(order);
  for (const Pt& p : pts) add_moment_point(p.x, p.y);
}

struct LineCase {
  const char* name;
  std::vector<Pt> points;
  int16_t meanX, meanY, dirX, dirY;
};

TEST(Moments, LineFitTable) {
  // The direction is a unit vector scaled to 32767, so the diagonal gives 32767 / sqrt(2) = 23170
  // in both parts. Its mean of 1.5 is expected as 2.
  const LineCase cases[] = {
      {"no points", {}, 0, 0, 0, 0},
      {"vertical", {{10, 0}, {10, 1}, {10, 2}}, 10, 1, 0, 32767},
      {"horizontal", {{0, 5}, {1, 5}, {2, 5}}, 1, 5, 32767, 0},
      {"diagonal, mean rounds up", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 2, 2, 23170, 23170},
      {"single point has no direction", {{7, 9}}, 0, 0, 0, 0},
  };
  for (const LineCase& c : cases) {
    // The value 99 must be gone after the fit, so a result left over from earlier cannot pass for
    // the expected zero.
    momentAccumulator.lineMeanX = momentAccumulator.lineMeanY = 99;
    feed(c.points, 255);
    EXPECT_EQ(fit_moment_line(0), 0);
    EXPECT_EQ(momentAccumulator.lineMeanX, c.meanX) << c.name;
    EXPECT_EQ(momentAccumulator.lineMeanY, c.meanY) << c.name;
    EXPECT_EQ(momentAccumulator.lineDirX, c.dirX) << c.name;
    EXPECT_EQ(momentAccumulator.lineDirY, c.dirY) << c.name;
  }
}

TEST(Moments, CircleThroughWholeDegrees) {
  std::vector<Pt> pts;
  for (int deg = 0; deg < 360; ++deg) {
    double a = deg * M_PI / 180;
    // Rounding moves each point by up to half a pixel, but the full circle is sampled evenly, so
    // the fit must still return the exact integers.
    pts.push_back({int16_t(std::lround(200 + 100 * std::cos(a))),
                   int16_t(std::lround(300 + 100 * std::sin(a)))});
  }
  feed(pts, 0);
  fit_moment_circle(0);
  EXPECT_EQ(momentAccumulator.circleX, 200);
  EXPECT_EQ(momentAccumulator.circleY, 300);
  EXPECT_EQ(momentAccumulator.circleRadius, 100);
}

TEST(Moments, DegenerateCircleFits) {
  feed({}, 0);
  // A stale radius is planted to show that a fit without points overwrites it.
  momentAccumulator.circleRadius = 5;
  fit_moment_circle(0);
  EXPECT_EQ(momentAccumulator.circleX, 0);
  EXPECT_EQ(momentAccumulator.circleY, 0);
  EXPECT_EQ(momentAccumulator.circleRadius, 0);

  feed({{1, 1}, {5, 5}, {9, 9}, {20, 20}}, 0);
  fit_moment_circle(0);
  EXPECT_EQ(momentAccumulator.circleRadius, 0) << "collinear";

  // A circle larger than the radius field holds is refused.
  std::vector<Pt> arc;
  // The arc is flat enough to fit the coordinate type although its radius is 60000: y is 100 at x
  // = 16000 and stays below 2500 at both ends.
  for (int x = 0; x <= 32767; x += 64) {
    double r = 60000.0, cy = 60000.0 + 100;
    double y = cy - std::sqrt(r * r - double(x - 16000) * (x - 16000));
    arc.push_back({int16_t(x), int16_t(std::lround(y))});
  }
  feed(arc, 0);
  fit_moment_circle(0);
  EXPECT_EQ(momentAccumulator.circleRadius, 0);
}

TEST(Moments, SecondOrderLeavesThirdOrderSumsZero) {
  feed({{100, 200}, {32767, 32767}, {3, 4}}, 255);
  EXPECT_EQ(momentAccumulator.count, 3u);
  EXPECT_EQ(momentAccumulator.sumXXX, 0);
  EXPECT_EQ(momentAccumulator.sumYYY, 0);
  EXPECT_EQ(momentAccumulator.sumXXY, 0);
  EXPECT_EQ(momentAccumulator.sumXYY, 0);
}

TEST(Moments, SumsStayExactAtTheCoordinateLimit) {
  // 2^20 points at (32767, 32767): every sum has its exact closed form.
  init_moments(0);
  // With this many points the third-order sums reach about 2^65, beyond int64, whereas sumXX stays
  // near 2^50. This is why the cubes are compared as MomentWideSum.
  const uint32_t n = 1u << 20;
  for (uint32_t i = 0; i < n; ++i) add_moment_point(32767, 32767);
  const MomentWideSum c = 32767;
  EXPECT_EQ(momentAccumulator.sumX, int64_t(n) * 32767);
  EXPECT_EQ(momentAccumulator.sumXX, int64_t(n) * 32767 * 32767);
  EXPECT_TRUE(momentAccumulator.sumXXX == MomentWideSum(n) * c * c * c);
  EXPECT_TRUE(momentAccumulator.sumXXY == MomentWideSum(n) * c * c * c);
}

TEST(Moments, RandomCirclesAreFoundWithinAPixel) {
  std::mt19937 rng(7);
  // Centre and radius limits keep the points between 0 and 32000, inside int16. The arc spans at
  // least 60 degrees, because a shorter one would determine its circle poorly once rounded.
  std::uniform_real_distribution<double> centre(2000, 30000), radius(5, 2000),
      start(0, 2 * M_PI), sweep(M_PI / 3, 2 * M_PI);
  for (int k = 0; k < 200; ++k) {
    double cx = centre(rng), cy = centre(rng), r = radius(rng), a0 = start(rng), s = sweep(rng);
    // Roughly one point per pixel of arc length, with a minimum of 8 for small circles.
    int steps = std::max(8, int(r * s));
    init_moments(0);
    for (int i = 0; i <= steps; ++i) {
      double a = a0 + s * i / steps;
      add_moment_point(int16_t(std::lround(cx + r * std::cos(a))),
                       int16_t(std::lround(cy + r * std::sin(a))));
    }
    fit_moment_circle(0);
    EXPECT_NEAR(momentAccumulator.circleX, cx, 1.0) << k;
    EXPECT_NEAR(momentAccumulator.circleY, cy, 1.0) << k;
    EXPECT_NEAR(momentAccumulator.circleRadius, r, 1.0) << k;
  }
}

TEST(Moments, RandomLinesGiveTheirDirection) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(0, M_PI), pos(5000, 25000);
  for (int k = 0; k < 200; ++k) {
    double a = angle(rng), x0 = pos(rng), y0 = pos(rng);
    init_moments(255);
    for (int i = -2000; i <= 2000; ++i)
      add_moment_point(int16_t(std::lround(x0 + i * std::cos(a))),
                       int16_t(std::lround(y0 + i * std::sin(a))));
    fit_moment_line(0);
    const MomentAccumulator& m = momentAccumulator;
    double got = std::atan2(m.lineDirY, m.lineDirX);
    // A line has no sense of direction, so the fit may return the opposite vector. The remainder
    // by pi makes both count as equal and also handles angles close to 0 and pi.
    double diff = std::remainder(got - a, M_PI);
    EXPECT_LT(std::fabs(diff), 1e-3) << k;
    // Both parts are rounded to integers, so the length may miss 32767 slightly.
    EXPECT_NEAR(std::hypot(m.lineDirX, m.lineDirY), 32767, 1.5) << k;
    EXPECT_NEAR(m.lineMeanX, x0, 1.0) << k;
    EXPECT_NEAR(m.lineMeanY, y0, 1.0) << k;
  }
}

}  // namespace
