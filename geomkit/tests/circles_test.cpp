// Circles and arcs: worked values, arcs ending at angle 0 and whole-circle
// arcs at both of their ends, and degenerate figures (collinear and equal
// points, tangent lines whose discriminant rounds below zero, concentric
// queries, zero radius) answered by counts, never NaN.
#include <gtest/gtest.h>

#include <cmath>

#include "geomkit/geoangle.h"
#include "geomkit/geocircle.h"
#include "geomkit/tests/geocheck.h"

using geocheck::kPi;
using geocheck::near;

namespace {

// The unit arc from (1, 0) over the top to (-1, 0), shared by the tests below.
const geoArc kUpperHalf{0, 0, 1, 0, kPi};

TEST(GeoArcs, AngleOnArcAtBothEnds) {
  // Offsets of 5e-9 and 2e-8 stand on either side of the 1e-8 tolerance, so each end is tested
  // just inside and just outside it. Near angle 0 the tolerance must also reach across the wrap,
  // as for 2 pi - 5e-9 on an arc that starts at 0.
  struct Case {
    double start, end, angle;
    int on;
  } cases[] = {
      // Wrapping through 0.
      {3 * kPi / 2, kPi / 2, 0, 1},
      {3 * kPi / 2, kPi / 2, kPi, 0},
      // Ending at 0: from the start up to a whole turn, both ends included.
      {3 * kPi / 2, 0, 3 * kPi / 2, 1},
      {3 * kPi / 2, 0, 3 * kPi / 2 - 5e-9, 1},
      {3 * kPi / 2, 0, 3 * kPi / 2 - 2e-8, 0},
      {3 * kPi / 2, 0, 7 * kPi / 4, 1},
      {3 * kPi / 2, 0, 0, 1},
      {3 * kPi / 2, 0, 5e-9, 1},
      {3 * kPi / 2, 0, 2e-8, 0},
      {3 * kPi / 2, 0, 2 * kPi - 5e-9, 1},
      {3 * kPi / 2, 0, kPi, 0},
      {3 * kPi / 2, 0, kPi / 2, 0},
      // Ending at 2 pi is the same arc.
      {3 * kPi / 2, 2 * kPi, 7 * kPi / 4, 1},
      {3 * kPi / 2, 2 * kPi, 0, 1},
      {3 * kPi / 2, 2 * kPi, kPi, 0},
      // Starting at 0.
      {0, kPi / 2, 0, 1},
      {0, kPi / 2, -5e-9, 1},
      {0, kPi / 2, 2 * kPi - 5e-9, 1},
      {0, kPi / 2, 2 * kPi - 2e-8, 0},
      {kPi, 2 * kPi - 1e-9, 2 * kPi - 5e-9, 1},  // ending just below a whole turn
      {0, kPi / 2, kPi / 2 + 5e-9, 1},
      {0, kPi / 2, kPi / 2 + 2e-8, 0},
      // Equal angles are the whole circle; so is 0 to 2 pi.
      {0, 0, kPi, 1},
      {1, 1, 4, 1},
      {1, 1, 0, 1},
      {0, 2 * kPi, kPi, 1},
      // Angles outside [0, 2 pi) are read as the directions they name.
      {-kPi / 2, kPi / 2, 7 * kPi / 4, 1},
      {-kPi / 2, kPi / 2, kPi, 0},
      {5 * kPi / 2, 3 * kPi, 3 * kPi / 4, 1},
      {-2 * kPi, kPi, kPi / 2, 1},
      {-2 * kPi, kPi, 3 * kPi / 2, 0},
  };
  for (const Case& c : cases) {
    const geoArc arc{0, 0, 1, c.start, c.end};
    EXPECT_EQ(geoAngleOnArc(&arc, c.angle), c.on) << c.start << " " << c.end << " " << c.angle;
  }
}

TEST(GeoArcs, ArcEndingAtZeroIsNotTheWholeCircle) {
  // The end is smaller than the start, so the arc runs from pi through 3 pi / 2 to 0. Its sweep is
  // pi and its middle is at 3 pi / 2, the point (0, -1).
  const geoArc lower{0, 0, 1, kPi, 0};
  geoPoint mid;
  geoArcMidpoint(&lower, &mid);
  EXPECT_TRUE(near(mid, 0, -1, 1e-15));
  const geoPoint top{0, 1};
  EXPECT_EQ(geoPointOnArc(&lower, &top), 0);
  // Both segments cross the full circle twice, at x of about -0.866 and 0.866, so only the arc's
  // range tells the two counts apart.
  const geoSegment above{-2, 0.5, 2, 0.5}, below{-2, -0.5, 2, -0.5};
  geoPoint out[2];
  EXPECT_EQ(geoSegmentArcIntersect(&above, &lower, out), 0);
  EXPECT_EQ(geoSegmentArcIntersect(&below, &lower, out), 2);
  // This angle is about 1.47 from the end at 0 and 1.67 from the start at pi, so the end is taken.
  double angle = kPi / 2 - 0.1;
  EXPECT_EQ(geoClampAngleToArc(&lower, &angle), 2);
  // An exact comparison: the arc's end must be written as 0, not as 2 pi.
  EXPECT_EQ(angle, 0);
}

TEST(GeoArcs, ThroughThreePoints) {
  // In the second case the points run clockwise, so the arc starts at the third point, at 3 pi /
  // 2, and ends at the first. The third case is the first one scaled by 3 and moved to the centre
  // (4, 2).
  struct Case {
    geoPoint p1, p2, p3;
    double cx, cy, r, start, end;
  } cases[] = {
      {{1, 0}, {0, 1}, {-1, 0}, 0, 0, 1, 0, kPi},
      {{0, 1}, {1, 0}, {0, -1}, 0, 0, 1, 3 * kPi / 2, kPi / 2},  // swapped: passes angle 0
      {{7, 2}, {4, 5}, {1, 2}, 4, 2, 3, 0, kPi},
  };
  for (const Case& c : cases) {
    geoArc arc;
    // Stops the test on a refusal, since the arc's fields would then be read without having been
    // set.
    ASSERT_EQ(geoArcThrough3Points(&c.p1, &c.p2, &c.p3, &arc), 1);
    EXPECT_NEAR(arc.cx, c.cx, 1e-12);
    EXPECT_NEAR(arc.cy, c.cy, 1e-12);
    EXPECT_NEAR(arc.r, c.r, 1e-12);
    EXPECT_NEAR(arc.start, c.start, 1e-12);
    EXPECT_NEAR(arc.end, c.end, 1e-12);
    geoCircle circle;
    ASSERT_EQ(geoCircleThrough3Points(&c.p1, &c.p2, &c.p3, &circle), 1);
    EXPECT_NEAR(circle.r, c.r, 1e-12);
  }
}

TEST(GeoArcs, ThroughThreePointsRefusesCollinearAndEqualPoints) {
  // The last far point is off the line through a and b by about 1e-12, so its cross product is
  // tiny but not 0; a test for exactly 0 would let it through and give a huge circle.
  const geoPoint a{0, 0}, b{1, 1}, c{2, 2}, farC{3000, 3000 + 1e-12};
  const geoPoint triples[][3] = {{a, b, c}, {a, a, c}, {a, b, b}, {b, b, b}, {a, b, farC}};
  for (const auto& t : triples) {
    // The -1 values show that a refusal leaves the output unwritten.
    geoCircle circle{-1, -1, -1};
    geoArc arc{-1, -1, -1, -1, -1};
    EXPECT_EQ(geoCircleThrough3Points(&t[0], &t[1], &t[2], &circle), 0);
    EXPECT_EQ(geoArcThrough3Points(&t[0], &t[1], &t[2], &arc), 0);
    EXPECT_EQ(circle.r, -1);
    EXPECT_EQ(arc.end, -1);
  }
}

TEST(GeoArcs, EndsMidpointAndClamp) {
  geoPoint s, e, m;
  geoArcEnds(&kUpperHalf, &s, &e);
  EXPECT_TRUE(near(s, 1, 0, 1e-15));
  EXPECT_TRUE(near(e, -1, 0, 1e-15));
  geoArcMidpoint(&kUpperHalf, &m);
  EXPECT_TRUE(near(m, 0, 1, 1e-15));
  // The plain average of the two angles is pi, the point opposite the middle. Half the sweep of pi
  // added to the start gives 2 pi, which is (2, 0).
  const geoArc wrapping{0, 0, 2, 3 * kPi / 2, kPi / 2};
  geoArcMidpoint(&wrapping, &m);
  EXPECT_TRUE(near(m, 2, 0, 1e-15));

  struct Case {
    double angle;
    int result;
    // Angle 4 is 0.86 past the end and 2.28 short of the start, so it goes to the end; 6 is 0.28
    // short of a whole turn and goes to the start. 3 pi / 2 is equally far from both, and the
    // start wins.
    double written;
  } cases[] = {{kPi / 2, 0, kPi / 2}, {4, 2, kPi}, {6, 1, 0}, {3 * kPi / 2, 1, 0}};
  for (const Case& c : cases) {
    double angle = c.angle;
    EXPECT_EQ(geoClampAngleToArc(&kUpperHalf, &angle), c.result) << c.angle;
    EXPECT_DOUBLE_EQ(angle, c.written);
  }
}

TEST(GeoCircles, PointTests) {
  const geoCircle c{1, 1, 2};
  // The second number is 1 on the circle, 2 inside and 3 outside. The point 2e-9 beyond the radius
  // is within the tolerance, so both functions must call it on.
  struct Case {
    geoPoint p;
    int on, versus;
  } cases[] = {
      {{3, 1}, 1, 1}, {{3 + 2e-9, 1}, 1, 1}, {{2, 1}, 0, 2}, {{1, 1}, 0, 2}, {{4, 1}, 0, 3}};
  for (const Case& k : cases) {
    EXPECT_EQ(geoPointOnCircle(&c, &k.p), k.on);
    EXPECT_EQ(geoPointVsCircle(&c, &k.p), k.versus);
  }
  // This point lies on the full circle, at angle 3 pi / 2, so only the arc's range can refuse it.
  const geoPoint below{1, -1};
  const geoArc upper{1, 1, 2, 0, kPi};
  EXPECT_EQ(geoPointOnArc(&upper, &below), 0);
  const geoPoint top{1, 3};
  EXPECT_EQ(geoPointOnArc(&upper, &top), 1);
}

TEST(GeoCircles, LineCircleIntersections) {
  // Two crossings are expected in order of increasing x, or of y on a vertical line. In the first
  // case y = x + 0.5 turns the unit circle into 2x^2 + x - 0.75 = 0, whose roots are (-1 - sqrt 7)
  // / 4 and (-1 + sqrt 7) / 4.
  struct Case {
    geoSegment line;
    geoCircle circle;
    int n;
    geoPoint p[2];
  } cases[] = {
      {{0, 0.5, 1, 1.5},
       {0, 0, 1},
       2,
       {{-0.911437827766, -0.411437827766}, {0.411437827766, 0.911437827766}}},
      {{-3, 1, 3, 1}, {0, 0, 1}, 1, {{0, 1}}},           // tangent
      {{-3, 2, 3, 2}, {0, 0, 1}, 0, {}},                 // misses
      {{0, -7, 0, 7}, {0, 0, 1}, 2, {{0, -1}, {0, 1}}},  // vertical: increasing y
      {{1, -7, 1, 7}, {0, 0, 1}, 1, {{1, 0}}},           // vertical tangent
      {{2, -7, 2, 7}, {0, 0, 1}, 0, {}},
      {{-1, 0.8, 1, 0.8}, {0.3, 0.7, 0.1}, 1, {{0.3, 0.8}}},  // tangent, k rounds below 0
      {{3, 3, 3, 3}, {3, 3, 1}, 0, {}},                       // no direction
      {{-5, 2, 5, 2}, {0, 2, 0}, 1, {{0, 2}}},                // zero radius, through the centre
      {{-5, 3, 5, 3}, {0, 2, 0}, 0, {}},
      {{5, 6, 6, 7}, {0, 0, 5}, 2, {{-4, -3}, {3, 4}}},  // the line far outside the segment
  };
  for (const Case& c : cases) {
    geoPoint out[2];
    // A wrong count ends the test here, before the loop compares points that may not have been
    // written.
    ASSERT_EQ(geoLineCircleIntersect(&c.line, &c.circle, out), c.n)
        << c.line.x1 << " " << c.line.y1;
    for (int i = 0; i < c.n; ++i) EXPECT_TRUE(near(out[i], c.p[i].x, c.p[i].y, 1e-9));
  }
}

TEST(GeoCircles, RadialIntersections) {
  const geoCircle c{0, 0, 1};
  geoPoint out[2];
  // The second point is 5e-9 from the centre, within the tolerance, and so has no direction
  // either.
  const geoPoint centre{0, 0}, nearCentre{5e-9, 0}, right{2, 0};
  EXPECT_EQ(geoRadialCircleIntersect(&c, &centre, out), 0);  // concentric: no direction
  EXPECT_EQ(geoRadialCircleIntersect(&c, &nearCentre, out), 0);
  ASSERT_EQ(geoRadialCircleIntersect(&c, &right, out), 2);
  EXPECT_TRUE(near(out[0], -1, 0, 1e-15));
  EXPECT_TRUE(near(out[1], 1, 0, 1e-15));
  // The line through this point and the centre meets the circle at (0, -1) and (0, 1). Only the
  // second is on the arc, and it must move up to out[0].
  const geoPoint below{0, -2};
  ASSERT_EQ(geoRadialArcIntersect(&kUpperHalf, &below, out), 1);
  EXPECT_TRUE(near(out[0], 0, 1, 1e-15));
  EXPECT_EQ(geoRadialArcIntersect(&kUpperHalf, &centre, out), 0);
}

TEST(GeoCircles, NearestPoints) {
  const geoCircle c{1, 1, 2};
  geoPoint out;
  // The results are squared distances: the outer point is 6 from the centre, 4 beyond the radius,
  // giving 16; the inner one is 1.5 short of it, giving 2.25. From the centre all points are
  // equally near, and the one at angle 0 is expected.
  const geoPoint outside{1, 7}, inside{1.5, 1}, centre{1, 1};
  EXPECT_NEAR(geoNearestPointOnCircle(&c, &outside, &out), 16, 1e-12);
  EXPECT_TRUE(near(out, 1, 3, 1e-12));
  EXPECT_NEAR(geoNearestPointOnCircle(&c, &inside, &out), 2.25, 1e-12);
  EXPECT_TRUE(near(out, 3, 1, 1e-12));
  EXPECT_DOUBLE_EQ(geoNearestPointOnCircle(&c, &centre, &out), 4);
  EXPECT_TRUE(near(out, 3, 1, 0));

  // The circle's nearest point to the first, (0, -1), is off the arc, so the ends compete, each at
  // 1 + 4 = 5. The second is 3 from the centre in the direction (0.6, 0.8), which the arc covers,
  // leaving 2, squared 4.
  const geoPoint below{0, -2}, above{1.8, 2.4};
  EXPECT_DOUBLE_EQ(geoNearestPointOnArc(&kUpperHalf, &below, &out), 5);
  EXPECT_TRUE(near(out, 1, 0, 1e-15));  // the earlier of two equally near ends
  EXPECT_NEAR(geoNearestPointOnArc(&kUpperHalf, &above, &out), 4, 1e-12);
  EXPECT_TRUE(near(out, 0.6, 0.8, 1e-12));
  const geoPoint origin{0, 0};
  EXPECT_DOUBLE_EQ(geoNearestPointOnArc(&kUpperHalf, &origin, &out), 1);
  EXPECT_TRUE(near(out, 1, 0, 1e-15));
  // A circle of radius 0 has only its centre to offer, at 3^2 + 4^2 = 25.
  const geoCircle dot{4, 4, 0};
  const geoPoint p{7, 8};
  EXPECT_DOUBLE_EQ(geoNearestPointOnCircle(&dot, &p, &out), 25);
  EXPECT_TRUE(near(out, 4, 4, 1e-12));
}

TEST(GeoCircles, TangentPoints) {
  const geoCircle unit{0, 0, 1};
  // From a distance of 2 the tangent points lie 60 degrees either side of the direction to p, as
  // the cosine is 1 / 2. The counter-clockwise one comes first: for (0, -2) that is the direction
  // 330 degrees, the point (0.866, -0.5).
  struct Case {
    geoPoint p;
    int n;
    geoPoint t[2];
  } cases[] = {
      {{2, 0}, 2, {{0.5, 0.866025403784}, {0.5, -0.866025403784}}},
      {{0, 1}, 1, {{0, 1}}},  // on the circle: the point itself
      {{0.5, 0}, 0, {}},      // inside
      {{0, 0}, 0, {}},        // the centre
      {{0, -2}, 2, {{0.866025403784, -0.5}, {-0.866025403784, -0.5}}},
  };
  for (const Case& c : cases) {
    geoPoint out[2];
    ASSERT_EQ(geoTangentPoints(&unit, &c.p, out), c.n);
    for (int i = 0; i < c.n; ++i) EXPECT_TRUE(near(out[i], c.t[i].x, c.t[i].y, 1e-9));
  }
  geoPoint out[2];
  const geoPoint right{2, 0};
  // Of the two tangent points, the one below the x axis is off the arc, which leaves one.
  ASSERT_EQ(geoArcTangentPoints(&kUpperHalf, &right, out), 1);
  EXPECT_TRUE(near(out[0], 0.5, 0.866025403784, 1e-9));
}

}  // namespace
