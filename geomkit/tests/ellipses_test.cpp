// Ellipses and elliptical arcs: worked coefficients and crossings, the frame
// maps and angle conversions, tangents, and nearest points checked against the
// closed form on the major axis and a dense sampling of the figure; flat
// ellipses give counts of 0, never NaN.
#include <gtest/gtest.h>

#include <cmath>

#include "geomkit/geoellipse.h"
#include "geomkit/tests/geocheck.h"

using geocheck::dist;
using geocheck::kPi;
using geocheck::near;

namespace {

// Half-axis 2 along x and 1 along y about the origin, unrotated, so expected values below follow
// by hand from x^2/4 + y^2 = 1.
const geoEllipse kWide{0, 0, 2, 1, 0};

// t is the ellipse parameter, not the polar angle: on kWide t = pi/4 gives (1.414, 0.707), which
// lies below the line x = y.
geoPoint atParameter(const geoEllipse& e, double t) {
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  const double u = e.a * std::cos(t), v = e.b * std::sin(t);
  return {e.cx + u * c - v * s, e.cy + u * s + v * c};
}

// The kit reads t0 and t1 in two ways: geoEllipticalArcEnds takes them as parameters,
// geoEllipticalArcEndsByAngle as polar angles from the rotation direction.
geoEllipticalArc arcOf(const geoEllipse& e, double t0, double t1) {
  geoEllipticalArc arc{e.cx, e.cy, e.a, e.b, e.rotation, {}, t0, t1, {}, {}};
  return arc;
}

TEST(GeoEllipses, Coefficients) {
  const geoEllipse e{0, 0, 2, 1, kPi / 4};
  geoEllipseCoeffs co;
  ASSERT_EQ(geoEllipseCoefficients(&e, &co), 1);
  // At pi/4 sin^2 = cos^2 = 0.5, so w2 = (4 + 1) / 2 = 2.5, e = 4 / 2.5 = 1.6 and f = -4 / 2.5^2 =
  // -0.64. The symmetry in x and y also makes g equal gp.
  EXPECT_NEAR(co.w2, 2.5, 1e-12);
  EXPECT_NEAR(co.g, 0.6, 1e-12);
  EXPECT_NEAR(co.f, -0.64, 1e-12);
  EXPECT_NEAR(co.e, 1.6, 1e-12);
  EXPECT_NEAR(co.gp, 0.6, 1e-12);
  // The end of the major axis, 2 * (cos pi/4, sin pi/4), has to satisfy both the y form and the x
  // form of the equation.
  const double x = std::sqrt(2.0), y = std::sqrt(2.0);
  EXPECT_NEAR((y - co.g * x) * (y - co.g * x) - co.f * x * x, co.e, 1e-12);
  EXPECT_NEAR((x - co.gp * y) * (x - co.gp * y) - co.fp * y * y, co.ep, 1e-12);
}

TEST(GeoEllipses, FlatEllipsesAreRefused) {
  // Either half-axis may be the flat one, and 5e-9 counts as flat although it is not zero.
  const geoEllipse flats[] = {
      {0, 0, 2, 0, 0}, {0, 0, 0, 3, 1}, {0, 0, 0, 0, 0}, {1, 1, 5e-9, 4, 0.3}};
  for (const geoEllipse& e : flats) {
    // Filled with ones so that the zeros expected below can only come from the refusing call.
    geoEllipseCoeffs co{1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(geoEllipseCoefficients(&e, &co), 0);
    EXPECT_EQ(co.w2, 0);
    EXPECT_EQ(co.ep, 0);
    const geoSegment line{-5, 0.1, 5, -0.2};
    geoPoint out[2];
    EXPECT_EQ(geoLineEllipseIntersect(&line, &e, out), 0);
    const geoPoint p{7, 3};
    EXPECT_EQ(geoEllipseTangentPoints(&e, &p, out), 0);
    geoPoint q{0.5, 0.5};
    // The point is mapped in place, so q is both input and output.
    geoCircleFrameToEllipse(&e, &q);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    geoEllipseToCircleFrame(&e, &p, &q);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    double t;
    geoPolarToParamAngle(&e, 0, &t);
    EXPECT_TRUE(std::isfinite(t));
    const double d2 = geoNearestPointOnEllipse(&e, &p, &q);
    EXPECT_TRUE(std::isfinite(d2) && std::isfinite(q.x) && std::isfinite(q.y));
    const geoEllipticalArc arc = arcOf(e, 0, kPi);
    EXPECT_EQ(geoEllipticalArcEndsByAngle(&arc, &q, &q), 0);
    EXPECT_TRUE(std::isfinite(geoNearestPointOnEllipticalArc(&arc, &p, &q)));
  }
}

TEST(GeoEllipses, LineCrossings) {
  // The last case's line, y = x + 1, runs along this ellipse's major axis, so it meets the ends at
  // sqrt(2) from the centre in x and in y. One of them, (-0.414, 0.586), lies before the segment's
  // first end: the segment only gives the line's direction and position.
  const geoEllipse turned{1, 2, 2, 1, kPi / 4};
  const double h = std::sqrt(2.0);
  struct Case {
    geoSegment line;
    geoEllipse e;
    int n;
    geoPoint p[2];
  } cases[] = {
      {{-5, 0, 5, 0}, kWide, 2, {{2, 0}, {-2, 0}}},  // larger x first
      {{-5, 1, 5, 1}, kWide, 1, {{0, 1}}},           // tangent
      {{-5, 2, 5, 2}, kWide, 0, {}},
      {{1, -5, 1, 5},
       kWide,
       2,
       {{1, 0.866025403784}, {1, -0.866025403784}}},  // x form: larger y first
      {{2, -5, 2, 5}, kWide, 1, {{2, 0}}},
      {{1, 1, 1, 1}, kWide, 0, {}},  // no direction
      {{0, 1, 4, 5}, turned, 2, {{1 + h, 2 + h}, {1 - h, 2 - h}}},
  };
  for (const Case& c : cases) {
    geoPoint out[2];
    ASSERT_EQ(geoLineEllipseIntersect(&c.line, &c.e, out), c.n) << c.line.x1 << " " << c.line.y1;
    // Compared index by index, so the order of the two crossings is part of what is tested.
    for (int i = 0; i < c.n; ++i) EXPECT_TRUE(near(out[i], c.p[i].x, c.p[i].y, 1e-9));
  }
  geoLineForm form;
  geoPoint out[2];
  const geoSegment xAxis{-5, 0, 5, 0}, upright{1, -5, 1, 5};
  // The form says which coordinate is solved for: y = s * x + k for the x axis, x = s * y + k for
  // the upright line, whose k is therefore its x of 1.
  geoLineEllipseRoots(&xAxis, &kWide, &form, out);
  EXPECT_EQ(form.form, geoLineFormY);
  EXPECT_EQ(form.s, 0);
  EXPECT_EQ(form.k, 0);
  geoLineEllipseRoots(&upright, &kWide, &form, out);
  EXPECT_EQ(form.form, geoLineFormX);
  EXPECT_EQ(form.s, 0);
  EXPECT_EQ(form.k, 1);
}

TEST(GeoEllipses, ArcCrossingsAndPointTests) {
  const geoEllipticalArc upper = arcOf(kWide, 0, kPi);
  const geoSegment upright{1, -5, 1, 5};
  geoPoint out[2];
  // The line x = 1 meets the whole ellipse at y = +-0.866; only the upper crossing falls within 0
  // to pi.
  ASSERT_EQ(geoSegmentEllipseIntersect(&upright, &upper, out), 1);
  EXPECT_TRUE(near(out[0], 1, 0.866025403784, 1e-9));
  // The crossing found on the arc lies across the centre from this point, so the radial line
  // extends both ways and is no ray.
  const geoPoint below{0, -3};
  ASSERT_EQ(geoRadialEllipticalArcIntersect(&upper, &below, out), 1);
  EXPECT_TRUE(near(out[0], 0, 1, 1e-12));
  ASSERT_EQ(geoRadialEllipseIntersect(&kWide, &below, out), 2);
  // A query at the centre fixes no direction, hence no crossings.
  const geoPoint centre{0, 0};
  EXPECT_EQ(geoRadialEllipseIntersect(&kWide, &centre, out), 0);

  // versus is 1 on the ellipse, 2 inside and 3 outside. onUpper differs from on at (0, -1), which
  // the arc leaves out, while points at the arc's ends count as on it.
  struct Case {
    geoPoint p;
    int on, versus, onUpper;
  } cases[] = {
      {{2, 0}, 1, 1, 1}, {{0, 1}, 1, 1, 1}, {{0, -1}, 1, 1, 0},    {{1, 0.5}, 0, 2, 0},
      {{3, 0}, 0, 3, 0}, {{0, 0}, 0, 2, 0}, {{-2, 5e-9}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geoPointOnEllipse(&kWide, &c.p), c.on) << c.p.x << " " << c.p.y;
    EXPECT_EQ(geoPointVsEllipse(&kWide, &c.p), c.versus) << c.p.x << " " << c.p.y;
    EXPECT_EQ(geoPointOnEllipticalArc(&upper, &c.p), c.onUpper) << c.p.x << " " << c.p.y;
  }
}

TEST(GeoEllipses, FramesAndAngles) {
  // Here b is the longer half-axis, so the frame circle takes its radius from a; for kWide it
  // would be 1, from b.
  const geoEllipse e{3, -1, 2, 5, 0.7};
  geoCircle frame;
  geoEllipseFrameCircle(&e, &frame);
  EXPECT_EQ(frame.r, 2);
  for (double t = 0; t < 2 * kPi; t += 0.37) {
    const geoPoint p = atParameter(e, t);
    geoPoint q;
    geoEllipseToCircleFrame(&e, &p, &q);
    // Mapping into the frame shrinks the longer axis to the shorter, so every point of the ellipse
    // lands at distance 2 from the origin.
    EXPECT_NEAR(std::hypot(q.x, q.y), 2, 1e-12);
    geoCircleFrameToEllipse(&e, &q);
    EXPECT_TRUE(near(q, p.x, p.y, 1e-12));
  }
  // Polar angle from the rotation direction to parameter and back, in every
  // quadrant and on the axes.
  const double polar[] = {0,   kPi / 4,     kPi / 2,     3 * kPi / 4,
                          kPi, 5 * kPi / 4, 3 * kPi / 2, 7 * kPi / 4};
  // On kWide tan t = 2 tan phi: at polar angle pi/4 the point has 2 cos t = sin t, so t = atan(2),
  // about 1.107. On the axes the two angles agree.
  const double param[] = {0,   std::atan(2.0),       kPi / 2,     kPi - std::atan(2.0),
                          kPi, kPi + std::atan(2.0), 3 * kPi / 2, 2 * kPi - std::atan(2.0)};
  for (int i = 0; i < 8; ++i) {
    double t, phi;
    geoPolarToParamAngle(&kWide, polar[i], &t);
    EXPECT_NEAR(t, param[i], 1e-12) << polar[i];
    geoParamToPolarAngle(&kWide, t, &phi);
    EXPECT_NEAR(phi, polar[i], 1e-12);
  }
  // Just beside pi/2 the parameter stays beside pi/2, on the same side.
  double t;
  // The tangent jumps from about +2e8 to -2e8 across pi/2. A wrong choice of quadrant would put t
  // off by pi, far beyond the bound of 1e-8.
  geoPolarToParamAngle(&kWide, kPi / 2 - 5e-9, &t);
  EXPECT_NEAR(t, kPi / 2, 1e-8);
  geoPolarToParamAngle(&kWide, kPi / 2 + 5e-9, &t);
  EXPECT_NEAR(t, kPi / 2, 1e-8);
}

TEST(GeoEllipses, ArcEndsAndMidpoint) {
  const geoEllipticalArc arc = arcOf({1, 1, 2, 1, kPi / 2}, kPi / 4, kPi);
  geoPoint s, e;
  EXPECT_EQ(geoEllipticalArcEnds(&arc, &s, &e), 1);
  // Read as a parameter, pi/4 gives (1.414, 0.707) in the ellipse's own frame, and the quarter
  // turn makes that (-0.707, 1.414) from the centre.
  EXPECT_TRUE(near(s, 1 - std::sin(kPi / 4), 1 + 2 * std::cos(kPi / 4), 1e-12));
  EXPECT_TRUE(near(e, 1, -1, 1e-12));
  // By polar angle: pi/4 from the rotation direction lies on x = y in the
  // ellipse's own frame.
  ASSERT_EQ(geoEllipticalArcEndsByAngle(&arc, &s, &e), 1);
  // With x = y = u in the ellipse's frame, u^2/4 + u^2 = 1 gives u = 2/sqrt(5). The other end, at
  // pi, lies on an axis and so is the same under both readings.
  const double u = 2 / std::sqrt(5.0);
  EXPECT_TRUE(near(s, 1 - u, 1 + u, 1e-12));
  EXPECT_TRUE(near(e, 1, -1, 1e-12));
  geoPoint m;
  const geoEllipticalArc upper = arcOf(kWide, 0, kPi);
  geoEllipticalArcMidpoint(&upper, &m);
  EXPECT_TRUE(near(m, 0, 1, 1e-12));
  geoArc frame;
  geoEllipticalArcInCircleFrame(&arc, &frame);
  EXPECT_EQ(frame.r, 1);
  // The ends of the frame arc are parameters: polar pi/4 becomes atan(2), pi stays pi.
  EXPECT_NEAR(frame.start, std::atan(2.0), 1e-12);
  EXPECT_NEAR(frame.end, kPi, 1e-12);
}

TEST(GeoEllipses, TangentPoints) {
  geoPoint out[2];
  const geoPoint p{4, 0};
  ASSERT_EQ(geoEllipseTangentPoints(&kWide, &p, out), 2);
  EXPECT_TRUE(near(out[0], 1, 0.866025403784, 1e-9));
  EXPECT_TRUE(near(out[1], 1, -0.866025403784, 1e-9));
  const geoEllipticalArc upper = arcOf(kWide, 0, kPi);
  ASSERT_EQ(geoEllipticalArcTangentPoints(&upper, &p, out), 1);
  EXPECT_TRUE(near(out[0], 1, 0.866025403784, 1e-9));
  // A point on the ellipse is its own single tangent point; from inside there is none.
  const geoPoint on{0, 1}, inside{0.5, 0.2};
  ASSERT_EQ(geoEllipseTangentPoints(&kWide, &on, out), 1);
  EXPECT_TRUE(near(out[0], 0, 1, 1e-12));
  EXPECT_EQ(geoEllipseTangentPoints(&kWide, &inside, out), 0);
}

// Inside the evolute the nearest points lie off the axis: from (x0, 0) they
// are at x = a^2 x0 / (a^2 - b^2), not on the line through the centre.
TEST(GeoEllipses, NearestPointOffTheLineThroughTheCentre) {
  // x = 4 * 0.75 / 3 = 1 and y^2 = 0.75, so d2 = 0.25^2 + 0.75 = 0.8125, less than the 1.5625 to
  // the vertex (2, 0).
  const geoPoint p{0.75, 0};
  geoPoint out;
  const double d2 = geoNearestPointOnEllipse(&kWide, &p, &out);
  EXPECT_NEAR(d2, 0.8125, 1e-12);
  EXPECT_NEAR(out.x, 1, 1e-9);
  // The points above and below the axis are equally near, so either sign is accepted.
  EXPECT_NEAR(std::fabs(out.y), std::sqrt(0.75), 1e-9);
  const geoPoint outside{5, 0};
  EXPECT_NEAR(geoNearestPointOnEllipse(&kWide, &outside, &out), 9, 1e-12);
  EXPECT_TRUE(near(out, 2, 0, 1e-9));
}

TEST(GeoEllipses, NearestPointFromTheCentre) {
  // From the centre the nearest points are the two ends of the shorter axis, at distance 1. The
  // expected values fix which one is returned: the end along the rotation direction for tall, the
  // end a quarter turn further for wide.
  const geoEllipse tall{1, 1, 1, 3, kPi / 6}, wide{1, 1, 3, 1, kPi / 6};
  const geoPoint c{1, 1};
  geoPoint out;
  EXPECT_DOUBLE_EQ(geoNearestPointOnEllipse(&tall, &c, &out), 1);
  EXPECT_TRUE(near(out, 1 + std::cos(kPi / 6), 1 + std::sin(kPi / 6), 1e-12));
  EXPECT_DOUBLE_EQ(geoNearestPointOnEllipse(&wide, &c, &out), 1);
  EXPECT_TRUE(near(out, 1 - std::sin(kPi / 6), 1 + std::cos(kPi / 6), 1e-12));
}

TEST(GeoEllipses, NearestPointsAgainstDenseSampling) {
  const geoEllipse e{10, -4, 7, 2, 1.1};
  // A plain range, one that wraps through angle 0, and a full turn.
  const geoEllipticalArc arcs[] = {arcOf(e, 0.3, 2.5), arcOf(e, 5, 1), arcOf(e, 0, 2 * kPi)};
  const geoPoint queries[] = {{10, -4}, {11, -3}, {30, 2}, {4, -9}, {10.5, -4.2}, {12, 3}};
  for (const geoPoint& p : queries) {
    geoPoint out;
    double best = INFINITY;
    for (int i = 0; i < 200000; ++i)
      best = std::fmin(best, dist(p, atParameter(e, 2 * kPi * i / 200000)));
    const double d = std::sqrt(geoNearestPointOnEllipse(&e, &p, &out));
    // One-sided because a sample can only be as near as the true nearest point or farther, so best
    // is never below the exact minimum beyond rounding.
    EXPECT_LE(d, best + 1e-9);
    EXPECT_NEAR(d, dist(p, out), 1e-12);
    for (const geoEllipticalArc& arc : arcs) {
      geoPoint ends[2];
      ASSERT_EQ(geoEllipticalArcEndsByAngle(&arc, &ends[0], &ends[1]), 1);
      // The samples seldom hit an arc's ends exactly, yet an end is often the nearest point, so
      // the search starts from both.
      double bestOnArc = std::fmin(dist(p, ends[0]), dist(p, ends[1]));
      for (int i = 0; i < 200000; ++i) {
        const geoPoint q = atParameter(e, 2 * kPi * i / 200000);
        double phi = std::atan2(q.y - e.cy, q.x - e.cx) - e.rotation;
        // atan2 less the rotation of 1.1 can go down to about -4.24. Adding two turns keeps the
        // fmod argument positive and phi within 0 to 2 pi.
        phi = std::fmod(phi + 4 * kPi, 2 * kPi);
        const bool on =
            arc.t0 < arc.t1 ? (phi >= arc.t0 && phi <= arc.t1) : (phi >= arc.t0 || phi <= arc.t1);
        if (on) bestOnArc = std::fmin(bestOnArc, dist(p, q));
      }
      const double da = std::sqrt(geoNearestPointOnEllipticalArc(&arc, &p, &out));
      EXPECT_LE(da, bestOnArc + 1e-9) << p.x << " " << p.y << " arc " << arc.t0;
      EXPECT_NEAR(da, dist(p, out), 1e-12);
    }
  }
}

}  // namespace
