// Properties over seeded random figures of drawing size: every reported
// crossing or tangent point lies on both figures (within 1e-9 of the
// drawing's extent), counts agree with the distance of a line from a circle,
// nearest points are no farther than the best of a dense sampling, and boxes
// hold every tessellated point and touch the figure on each side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geomkit/geomkit.h"
#include "geomkit/tests/geocheck.h"

using geocheck::dist;
using geocheck::Figures;
using geocheck::kPi;

namespace {

constexpr int kFigures = 2000;
// Coordinates reach 1,000 and sizes 500: 1e-9 of the extent.
constexpr double kTol = 1e-9 * 2000;

double lineDistance(const geoSegment& s, const geoPoint& p) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  return std::fabs((p.x - s.x1) * dy - (p.y - s.y1) * dx) / std::hypot(dx, dy);
}

// How far p lies from the ellipse, measured as the defect of the implicit
// equation scaled back to a length: |sqrt((u/a)^2 + (v/b)^2) - 1| min(a, b).
double ellipseDefect(const geoEllipse& e, const geoPoint& p) {
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  const double x = p.x - e.cx, y = p.y - e.cy, u = x * c + y * s, v = y * c - x * s;
  return std::fabs(std::hypot(u / e.a, v / e.b) - 1) * std::min(e.a, e.b);
}

geoPoint ellipseAt(const geoEllipse& e, double t) {
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  const double u = e.a * std::cos(t), v = e.b * std::sin(t);
  return {e.cx + u * c - v * s, e.cy + u * s + v * c};
}

double sweep(double from, double to) {
  const double d = std::fmod(to - from + 4 * kPi, 2 * kPi);
  return d == 0 ? 2 * kPi : d;
}

TEST(GeoProperties, LineCircleCrossingsLieOnBoth) {
  Figures f(11);
  int counts[3] = {};
  for (int i = 0; i < kFigures; ++i) {
    const geoCircle c = f.circle();
    const geoSegment line = f.lineNear({c.cx, c.cy}, 1.3 * c.r);
    geoPoint out[2];
    const int n = geoLineCircleIntersect(&line, &c, out);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 2);
    ++counts[n];
    const double h = lineDistance(line, {c.cx, c.cy});
    EXPECT_EQ(n, h < c.r ? 2 : 0) << "line at " << h << " from a circle of radius " << c.r;
    for (int k = 0; k < n; ++k) {
      EXPECT_LE(lineDistance(line, out[k]), kTol);
      EXPECT_LE(std::fabs(dist(out[k], {c.cx, c.cy}) - c.r), kTol);
    }
    for (int k = 1; k < n; ++k) EXPECT_LE(out[k - 1].x, out[k].x);
  }
  EXPECT_GT(counts[0], 100);
  EXPECT_GT(counts[2], 100);
}

TEST(GeoProperties, LineArcCrossingsLieOnTheArc) {
  Figures f(12);
  for (int i = 0; i < kFigures; ++i) {
    const geoArc arc = f.arc();
    const geoSegment line = f.lineNear({arc.cx, arc.cy}, 1.3 * arc.r);
    const geoCircle circle{arc.cx, arc.cy, arc.r};
    geoPoint all[2], out[2];
    const int n = geoLineCircleIntersect(&line, &circle, all);
    const int kept = geoSegmentArcIntersect(&line, &arc, out);
    int onArc = 0;
    for (int k = 0; k < n; ++k) {
      const double a = std::atan2(all[k].y - arc.cy, all[k].x - arc.cx);
      const double along = std::fmod(a - arc.start + 4 * kPi, 2 * kPi);
      onArc += along <= sweep(arc.start, arc.end);
    }
    EXPECT_EQ(kept, onArc);
    for (int k = 0; k < kept; ++k) EXPECT_EQ(geoPointOnArc(&arc, &out[k]), 1);
  }
}

TEST(GeoProperties, LineEllipseCrossingsLieOnBoth) {
  Figures f(13);
  int crossing = 0;
  for (int i = 0; i < kFigures; ++i) {
    const geoEllipse e = f.ellipse();
    const geoSegment line = f.lineNear({e.cx, e.cy}, 1.2 * std::max(e.a, e.b));
    geoPoint out[2];
    const int n = geoLineEllipseIntersect(&line, &e, out);
    crossing += n == 2;
    for (int k = 0; k < n; ++k) {
      EXPECT_LE(lineDistance(line, out[k]), kTol);
      EXPECT_LE(ellipseDefect(e, out[k]), kTol);
    }
  }
  EXPECT_GT(crossing, 500);
}

// Ellipses of 10,000 units: their own crossing points count as on the whole
// elliptical arc (squares of such lengths round by more than the tolerance).
TEST(GeoProperties, LargeEllipsesKeepTheirCrossings) {
  Figures f(18);
  for (int i = 0; i < kFigures; ++i) {
    const geoPoint c = f.point();
    const geoEllipse e{10 * c.x, 10 * c.y, 20 * f.size(), 20 * f.size(), f.angle()};
    const geoEllipticalArc whole{e.cx, e.cy, e.a, e.b, e.rotation, {}, 0, 2 * kPi, {}, {}};
    const geoSegment line = f.lineNear({e.cx, e.cy}, 0.5 * std::min(e.a, e.b));
    geoPoint out[2];
    const int n = geoLineEllipseIntersect(&line, &e, out);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(geoSegmentEllipseIntersect(&line, &whole, out), n);
  }
}

TEST(GeoProperties, LineCrossingsAndThreePointCircles) {
  Figures f(14);
  for (int i = 0; i < kFigures; ++i) {
    const geoSegment a = f.segment(), b = f.segment();
    geoPoint p;
    ASSERT_EQ(geoLineIntersect(&a, &b, &p), 1);
    const double reach = std::max({1.0, std::fabs(p.x), std::fabs(p.y)});
    EXPECT_LE(lineDistance(a, p), 1e-9 * reach);
    EXPECT_LE(lineDistance(b, p), 1e-9 * reach);

    const geoPoint p1 = f.point(), p2 = f.point(), p3 = f.point();
    geoArc arc;
    ASSERT_EQ(geoArcThrough3Points(&p1, &p2, &p3, &arc), 1);
    const double scale = std::max(1000.0, arc.r) * 1e-9;
    for (const geoPoint& q : {p1, p2, p3})
      EXPECT_LE(std::fabs(dist(q, {arc.cx, arc.cy}) - arc.r), scale);
    EXPECT_EQ(geoAngleOnArc(&arc, std::atan2(p2.y - arc.cy, p2.x - arc.cx)), 1);
    geoPoint s, e;
    geoArcEnds(&arc, &s, &e);
    const double d1 = dist(s, p1) + dist(e, p3), d2 = dist(s, p3) + dist(e, p1);
    EXPECT_LE(std::min(d1, d2), 4 * scale);
  }
}

TEST(GeoProperties, TangentPointsTouch) {
  Figures f(15);
  for (int i = 0; i < kFigures; ++i) {
    const geoCircle c = f.circle();
    const geoPoint p = f.point();
    geoPoint out[2];
    const int n = geoTangentPoints(&c, &p, out);
    EXPECT_EQ(n, dist(p, {c.cx, c.cy}) > c.r ? 2 : 0);
    for (int k = 0; k < n; ++k) {
      EXPECT_LE(std::fabs(dist(out[k], {c.cx, c.cy}) - c.r), kTol);
      // The radius to the touching point is square to the line from p.
      const double rx = out[k].x - c.cx, ry = out[k].y - c.cy, lx = p.x - out[k].x,
                   ly = p.y - out[k].y;
      EXPECT_LE(std::fabs(rx * lx + ry * ly) / (c.r * std::hypot(lx, ly)), 1e-9);
    }
    const geoEllipse e = f.ellipse();
    const int m = geoEllipseTangentPoints(&e, &p, out);
    for (int k = 0; k < m; ++k) {
      EXPECT_LE(ellipseDefect(e, out[k]), kTol);
      // The gradient of the implicit equation at the point is square to the line.
      const double co = std::cos(e.rotation), si = std::sin(e.rotation);
      const double x = out[k].x - e.cx, y = out[k].y - e.cy, u = x * co + y * si,
                   v = y * co - x * si;
      const double gu = u / (e.a * e.a), gv = v / (e.b * e.b);
      const double gx = gu * co - gv * si, gy = gu * si + gv * co;
      const double lx = p.x - out[k].x, ly = p.y - out[k].y;
      EXPECT_LE(std::fabs(gx * lx + gy * ly) / (std::hypot(gx, gy) * std::hypot(lx, ly)), 1e-8);
    }
  }
}

TEST(GeoProperties, NearestPointsBeatDenseSampling) {
  Figures f(16);
  constexpr int kSamples = 20000;
  for (int i = 0; i < 150; ++i) {
    const geoPoint p = f.point();
    geoPoint out;

    const geoSegment s = f.segment();
    double best = std::min(dist(p, {s.x1, s.y1}), dist(p, {s.x2, s.y2}));
    for (int k = 0; k <= kSamples; ++k) {
      const double t = double(k) / kSamples;
      best = std::min(best, dist(p, {s.x1 + t * (s.x2 - s.x1), s.y1 + t * (s.y2 - s.y1)}));
    }
    EXPECT_LE(std::sqrt(geoNearestPointOnSegment(&s, &p, &out)), best + kTol);

    const geoArc arc = f.arc();
    const double span = sweep(arc.start, arc.end);
    best = INFINITY;
    for (int k = 0; k <= kSamples; ++k) {
      const double a = arc.start + span * k / kSamples;
      best = std::min(best, dist(p, {arc.cx + arc.r * std::cos(a), arc.cy + arc.r * std::sin(a)}));
    }
    const double d = std::sqrt(geoNearestPointOnArc(&arc, &p, &out));
    EXPECT_LE(d, best + kTol);
    EXPECT_EQ(geoPointOnArc(&arc, &out), 1);

    // Points near the figure too, where the nearest point is not radial.
    const geoEllipse e = f.ellipse();
    const geoPoint q =
        (i % 2) ? p : geoPoint{e.cx + f.uniform(-e.a, e.a), e.cy + f.uniform(-e.b, e.b)};
    best = INFINITY;
    for (int k = 0; k < kSamples; ++k)
      best = std::min(best, dist(q, ellipseAt(e, 2 * kPi * k / kSamples)));
    EXPECT_LE(std::sqrt(geoNearestPointOnEllipse(&e, &q, &out)), best + kTol);
    EXPECT_LE(ellipseDefect(e, out), kTol);
  }
}

TEST(GeoProperties, BoxesHoldAndTouchTheFigures) {
  Figures f(17);
  constexpr int32_t kPieces = 20000;
  std::vector<geoPoint> points(kPieces + 1);
  geoPointList list{{}, 0, 0, points.data()};
  // Every point inside the box; on each side some point within the sampling's reach.
  auto check = [&](const geoBox& box, const char* what) {
    double gaps[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
    for (int32_t k = 0; k < list.count; ++k) {
      const geoPoint& q = points[k];
      ASSERT_GE(q.x, box.xmin - 1e-8) << what;
      ASSERT_LE(q.x, box.xmax + 1e-8) << what;
      ASSERT_GE(q.y, box.ymin - 1e-8) << what;
      ASSERT_LE(q.y, box.ymax + 1e-8) << what;
      gaps[0] = std::min(gaps[0], q.x - box.xmin), gaps[1] = std::min(gaps[1], q.y - box.ymin);
      gaps[2] = std::min(gaps[2], box.xmax - q.x), gaps[3] = std::min(gaps[3], box.ymax - q.y);
    }
    for (double g : gaps) EXPECT_LE(g, 1e-5) << what;
  };
  for (int i = 0; i < 200; ++i) {
    geoBox box;
    const geoArc arc = f.arc();
    ASSERT_EQ(geoTessellateArc(&arc, kPieces, &list), 1);
    geoArcBoundingBox(&arc, &box);
    check(box, "arc");
    check(list.box, "arc list");

    const geoCircle c = f.circle();
    ASSERT_EQ(geoTessellateCircle(&c, kPieces, &list), 1);
    geoCircleBoundingBox(&c, &box);
    check(box, "circle");

    const geoEllipse e = f.ellipse();
    ASSERT_EQ(geoTessellateEllipse(&e, kPieces, &list), 1);
    geoEllipseBoundingBox(&e, &box);
    check(box, "ellipse");

    // The box reads the arc's angles as polar angles, the tessellation as
    // parameters: the same arc in both readings.
    geoEllipticalArc polar{e.cx, e.cy, e.a, e.b, e.rotation, {}, f.angle(), f.angle(), {}, {}};
    ASSERT_EQ(geoEllipticalArcEndsByAngle(&polar, &polar.start, &polar.end), 1);
    geoEllipticalArc param = polar;
    geoPolarToParamAngle(&e, polar.t0, &param.t0);
    geoPolarToParamAngle(&e, polar.t1, &param.t1);
    ASSERT_EQ(geoTessellateEllipticalArc(&param, kPieces, &list), 1);
    geoEllipticalArcBoundingBox(&polar, &box);
    check(box, "elliptical arc");
  }
}

}  // namespace
