// Points, segments, lines and angles: worked values, the tolerance rules at
// their bounds, and degenerate input (equal points, parallel, coincident and
// vertical lines) answered by result values that are never NaN.
#include <gtest/gtest.h>

#include <cmath>

#include "geomkit/geoangle.h"
#include "geomkit/geopoint.h"
#include "geomkit/tests/geocheck.h"

using geocheck::kPi;
using geocheck::near;

namespace {

TEST(GeoAngles, NormalizeAngle) {
  struct Case {
    double in, out;
  } cases[] = {
      {-kPi / 2, 3 * kPi / 2}, {2 * kPi, 0},    {7, 7 - 2 * kPi}, {-2 * kPi, 2 * kPi},
      {-5e-9, 5e-9},           {0, 0},          {kPi, kPi},       {-7, 2 * kPi - (7 - 2 * kPi)},
      {13 * kPi, kPi},         {-3 * kPi, kPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(geoNormalizeAngle(c.in), c.out, 1e-12) << c.in;
}

TEST(GeoAngles, AngleToPoint) {
  const geoPoint c{3, 4};
  struct Case {
    geoPoint p;
    double angle;
  } cases[] = {
      {{3, 4}, 0},   {{3 + 5e-9, 4 - 5e-9}, 0}, {{5, 4}, 0},           {{3, 5}, kPi / 2},
      {{1, 4}, kPi}, {{3, 0}, 3 * kPi / 2},     {{2, 3}, 5 * kPi / 4}, {{4, 4 - 1e-12}, 1e-12}};
  for (const Case& k : cases) EXPECT_NEAR(geoAngleToPoint(&c, &k.p), k.angle, 1e-12);
}

TEST(GeoAngles, RangeTests) {
  struct Case {
    double low, high, angle;
    int in, strictly;
  } cases[] = {
      {3 * kPi / 2, kPi / 2, 0, 1, 1},  // wrapping range
      {kPi / 2, 3 * kPi / 2, 0, 0, 0},  // plain range
      {1, 1, 4, 1, 1},                  // equal bounds: everything
      {1, 2, 1 - 5e-9, 1, 0},           // within the tolerance below low
      {1, 2, 1 - 2e-8, 0, 0},
      {1, 2, 2 + 5e-9, 1, 0},
      {1, 2, 1 + 5e-9, 1, 0},  // inside, but by less than the tolerance
      {1, 2, 1 + 2e-8, 1, 1},
      {5, 1, 5.5, 1, 1},
      {5, 1, 3, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geoAngleInRange(c.low, c.high, c.angle), c.in)
        << c.low << " " << c.high << " " << c.angle;
    EXPECT_EQ(geoAngleStrictlyInRange(c.low, c.high, c.angle), c.strictly)
        << c.low << " " << c.high << " " << c.angle;
  }
}

TEST(GeoAngles, NearerReflectAndPolar) {
  EXPECT_EQ(geoNearerAngle(1, 2, 1.2), 1);
  EXPECT_EQ(geoNearerAngle(1, 2, 1.8), 2);
  EXPECT_EQ(geoNearerAngle(1, 2, 1.5), 1);  // a tie goes to the first
  // Distances the shorter way round: 6.2 lies next to 0.1 across angle 0.
  EXPECT_EQ(geoNearerAngle(0.1, 3, 6.2), 0.1);
  EXPECT_EQ(geoNearerAngle(3, 0.1, 6.2), 0.1);
  EXPECT_NEAR(geoReflectAngle(1, 2), 3, 1e-15);
  EXPECT_NEAR(geoReflectAngle(kPi / 2, 0), 3 * kPi / 2, 1e-15);

  double length, angle;
  const geoPoint v{-3, -4};
  geoToPolar(&v, &length, &angle);
  EXPECT_DOUBLE_EQ(length, 5);
  EXPECT_NEAR(angle, kPi + std::atan2(4, 3), 1e-15);

  geoPoint out;
  geoPolarOffset(2, kPi / 2, &out);
  EXPECT_TRUE(near(out, 0, 2, 1e-15));
  const geoPoint c{1, 1};
  geoPointAtAngle(&c, 2, kPi, &out);
  EXPECT_TRUE(near(out, -1, 1, 1e-15));
  // (1, 2) seen from (1, 1) in a frame turned by a quarter: straight ahead.
  const geoPoint p{1, 2};
  geoToLocalFrame(&p, kPi / 2, &c, &out);
  EXPECT_TRUE(near(out, 1, 0, 1e-15));
}

TEST(GeoPoints, MidpointNearerFarther) {
  const geoPoint a{0, 0}, b{4, 2}, p{3, 3}, tie{3, -1 + 5e-10};
  geoPoint m;
  geoMidpoint(&a, &b, &m);
  EXPECT_TRUE(near(m, 2, 1, 0));
  EXPECT_TRUE(near(geoNearerEnd(&a, &b, &p), 4, 2, 0));
  EXPECT_TRUE(near(geoFartherPoint(&a, &b, &p), 0, 0, 0));
  // Distances within the tolerance of each other: the first point both ways.
  EXPECT_TRUE(near(geoNearerEnd(&b, &a, &tie), 4, 2, 0));
  EXPECT_TRUE(near(geoFartherPoint(&b, &a, &tie), 4, 2, 0));
}

TEST(GeoPoints, SegmentsFeetAndClamping) {
  const geoSegment s{0, 0, 10, 5};
  struct Case {
    geoPoint p;
    int onSegment;
    double footX, footY, nearX, nearY;
    int clamp;
    double clampX, clampY;
  } cases[] = {
      {{4, 2}, 1, 4, 2, 4, 2, 0, 4, 2},
      {{0, 5}, 0, 2, 1, 2, 1, 1, 0, 0},      // foot inside, p off the segment: clamped to an end
      {{-5, 0}, 0, -4, -2, 0, 0, 1, 0, 0},   // beyond the first end
      {{15, 5}, 0, 14, 7, 10, 5, 2, 10, 5},  // beyond the second end
      {{10, 5}, 1, 10, 5, 10, 5, 0, 10, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geoPointOnSegment(&s, &c.p), c.onSegment);
    geoPoint f;
    const double d2 = geoPerpendicularFoot(&s, &c.p, &f);
    EXPECT_TRUE(near(f, c.footX, c.footY, 1e-12));
    EXPECT_NEAR(d2, std::pow(geocheck::dist(f, c.p), 2), 1e-9);
    const double n2 = geoNearestPointOnSegment(&s, &c.p, &f);
    EXPECT_TRUE(near(f, c.nearX, c.nearY, 1e-12));
    EXPECT_NEAR(n2, std::pow(geocheck::dist(f, c.p), 2), 1e-9);
    geoPoint q = c.p;
    EXPECT_EQ(geoClampToSegment(&s, &q), c.clamp);
    EXPECT_TRUE(near(q, c.clampX, c.clampY, 0));
  }
}

TEST(GeoPoints, FeetOnAxisParallelAndDegenerateSegments) {
  struct Case {
    geoSegment s;
    geoPoint p;
    double x, y;
  } cases[] = {
      {{2, 0, 2, 9}, {7, 3}, 2, 3},   // vertical
      {{0, 4, 9, 4}, {3, -1}, 3, 4},  // horizontal
      {{5, 5, 5, 5}, {8, 9}, 5, 9},   // equal end points: taken as vertical
      {{0, 0, 1e-3, 1000}, {1, 500}, 0.0005000000009995, 500.0000009995},  // nearly vertical
      {{0, 0, 1000, 1e-3}, {500, 1}, 500.0000009995, 0.0005000000009995},  // nearly horizontal
  };
  for (const Case& c : cases) {
    geoPoint f;
    const double d2 = geoPerpendicularFoot(&c.s, &c.p, &f);
    EXPECT_TRUE(std::isfinite(d2));
    EXPECT_TRUE(near(f, c.x, c.y, 1e-12));
  }
  // The nearest point of a one-point segment is that point.
  const geoSegment dot{5, 5, 5, 5};
  const geoPoint p{8, 9};
  geoPoint f;
  EXPECT_DOUBLE_EQ(geoNearestPointOnSegment(&dot, &p, &f), 25);
  EXPECT_TRUE(near(f, 5, 5, 0));
}

TEST(GeoPoints, SideOfLine) {
  struct Case {
    geoSegment s;
    geoPoint p;
    int side, directed;
  } cases[] = {
      {{0, 0, 4, 2}, {2, 1}, 1, 1},
      {{0, 0, 4, 2}, {2, 3}, 2, 3},   // above, left of the direction
      {{0, 0, 4, 2}, {2, -3}, 3, 2},  // below, right of the direction
      {{4, 2, 0, 0}, {2, 3}, 2, 2},   // the same line reversed: sides of the direction swap
      {{0, 0.5, 3, 2}, {1, 1}, 1, 1},
      {{0, 0, 4, 2},
       {2, 1 + 1e-9},
       2,
       1},                           // exactly for the plain side, tolerance for the directed
      {{1, 0, 1, 5}, {0, 2}, 2, 3},  // vertical: the left counts as above
      {{1, 0, 1, 5}, {3, 2}, 3, 2},
      {{1, 0, 1, 5}, {1, 9}, 1, 1},
      {{1, 1, 1, 1}, {3, 2}, 1, 1},  // equal end points
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geoSideOfLine(&c.s, &c.p), c.side) << c.p.x << " " << c.p.y;
    EXPECT_EQ(geoSideOfDirectedLine(&c.s, &c.p), c.directed) << c.p.x << " " << c.p.y;
  }
}

TEST(GeoPoints, LineIntersections) {
  struct Case {
    geoSegment a, b;
    int n;
    double x, y;
  } cases[] = {
      {{0, 0, 0, 5}, {3, 1, 3, 9}, 0, 0, 0},   // two vertical lines
      {{2, -1, 2, 1}, {0, 3, 7, 3}, 1, 2, 3},  // vertical and horizontal
      {{0, 3, 7, 3}, {2, -1, 2, 1}, 1, 2, 3},
      {{0, 0, 4, 4}, {0, 4, 4, 0}, 1, 2, 2},
      {{0, 0, 4, 2}, {1, 3, 5, 5}, 0, 0, 0},         // parallel
      {{0, 0, 4, 2}, {8, 4, 12, 6}, 0, 0, 0},        // coincident
      {{0, 0, 1, 1}, {0, 1, 1, 2 + 5e-9}, 0, 0, 0},  // slopes within the tolerance
      {{0, 0, 1e-9, 1}, {-5, 2, 5, 2}, 1, 2e-9, 2},  // vertical within the tolerance
      {{3, 3, 3, 3}, {0, 0, 5, 1}, 0, 0, 0},         // no direction
      {{3, 3, 3, 3}, {1, 1, 1, 1}, 0, 0, 0},
      {{0, 0, 1, 1000}, {0, 1000, 1, 0}, 1, 0.5, 500},  // steep lines
  };
  for (const Case& c : cases) {
    // A refusal leaves the output untouched.
    geoPoint p{-77, -77};
    EXPECT_EQ(geoLineIntersect(&c.a, &c.b, &p), c.n);
    EXPECT_TRUE(c.n ? near(p, c.x, c.y, 1e-9) : near(p, -77, -77, 0));
  }
}

}  // namespace
