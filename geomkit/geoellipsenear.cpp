// Nearest points of ellipses and elliptical arcs, the arc ends found by polar
// angle and the arc's middle point.
//
// The point where the line through p and the centre meets an ellipse is its
// nearest point only on a circle. The nearest point is a foot of a normal from
// p: a root of the derivative of the squared distance along the ellipse,
// (b^2 - a^2) sin t cos t + a x sin t - b y cos t in the ellipse's own frame.
// The roots are bracketed by sampling the parameter and refined by bisection;
// the samples themselves stay candidates, so a root pair too close to
// bracket still leaves a point next to it.
#include <cmath>
#include <numbers>

#include "geomkit/geoangle.h"
#include "geomkit/geocircle.h"
#include "geomkit/geoellipse.h"
#include "geomkit/geoellipseparts.h"

using geoellipse::ofArc;

namespace {

constexpr int kSamples = 128;
constexpr double kTurn = 2 * std::numbers::pi;

struct Frame {
  double x, y;  // p in the ellipse's own frame
  double a, b;
  double slope(double t) const {
    const double c = std::cos(t), s = std::sin(t);
    return (b * b - a * a) * s * c + a * x * s - b * y * c;
  }
};

double squaredDistance(const geoPoint& a, const geoPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

struct Best {
  geoPoint point{};
  double distance = INFINITY;
  bool found = false;
  void offer(const geoPoint& p, const geoPoint& from) {
    const double d = squaredDistance(p, from);
    if (!found || d < distance) point = p, distance = d, found = true;
  }
};

double bisect(const Frame& f, double lo, double hi, double slopeLo) {
  for (int i = 0; i < 100 && hi - lo > 1e-15 * (1 + std::fabs(lo)); ++i) {
    const double mid = (lo + hi) / 2, s = f.slope(mid);
    if ((s < 0) == (slopeLo < 0))
      lo = mid, slopeLo = s;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

// Offers every normal foot of the ellipse and every sample point that the
// filter accepts.
template <typename Accept>
void offerFeet(const geoEllipse& e, const geoPoint& p, Accept accept, Best* best) {
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  const double x = p.x - e.cx, y = p.y - e.cy;
  const Frame f{x * c + y * s, y * c - x * s, e.a, e.b};
  auto offerAt = [&](double t) {
    const geoPoint q = geoellipse::atParameter(e, std::cos(t), std::sin(t));
    if (accept(q)) best->offer(q, p);
  };
  double t0 = 0, s0 = f.slope(0);
  for (int i = 1; i <= kSamples; ++i) {
    offerAt(t0);
    const double t1 = kTurn * i / kSamples, s1 = f.slope(t1);
    if ((s0 < 0) != (s1 < 0)) offerAt(bisect(f, t0, t1, s0));
    t0 = t1, s0 = s1;
  }
}

}  // namespace

double geoNearestPointOnEllipse(const geoEllipse* ellipse, const geoPoint* p, geoPoint* out) {
  if (std::fabs(p->x - ellipse->cx) < geoEpsilon && std::fabs(p->y - ellipse->cy) < geoEpsilon) {
    const bool alongA = ellipse->a < ellipse->b;
    *out = geoellipse::atParameter(*ellipse, alongA ? 1 : 0, alongA ? 0 : 1);
    return alongA ? ellipse->a * ellipse->a : ellipse->b * ellipse->b;
  }
  Best best;
  offerFeet(
      *ellipse, *p, [](const geoPoint&) { return true; }, &best);
  *out = best.point;
  return best.distance;
}

double geoNearestPointOnEllipticalArc(const geoEllipticalArc* arc, const geoPoint* p,
                                      geoPoint* out) {
  const geoEllipse e = ofArc(*arc);
  const geoPoint c{arc->cx, arc->cy};
  Best best;
  geoPoint ends[2];
  if (geoEllipticalArcEndsByAngle(arc, &ends[0], &ends[1])) {
    best.offer(ends[0], *p);
    best.offer(ends[1], *p);
  }
  auto onArc = [&](const geoPoint& q) {
    const double polar = geoNormalizeAngle(geoAngleToPoint(&c, &q) - arc->rotation);
    return geoAngleInRange(arc->t0, arc->t1, polar);
  };
  offerFeet(e, *p, onArc, &best);
  if (!best.found) best.offer(c, *p);
  *out = best.point;
  return best.distance;
}

int geoEllipticalArcEndsByAngle(const geoEllipticalArc* arc, geoPoint* start, geoPoint* end) {
  const geoEllipse e = ofArc(*arc);
  if (geoellipse::flat(e)) return 0;
  double t;
  geoPolarToParamAngle(&e, arc->t0, &t);
  *start = geoellipse::atParameter(e, std::cos(t), std::sin(t));
  geoPolarToParamAngle(&e, arc->t1, &t);
  *end = geoellipse::atParameter(e, std::cos(t), std::sin(t));
  return 1;
}

void geoEllipticalArcMidpoint(const geoEllipticalArc* arc, geoPoint* out) {
  const geoEllipse e = ofArc(*arc);
  geoArc frame;
  geoEllipticalArcInCircleFrame(arc, &frame);
  geoArcMidpoint(&frame, out);
  geoCircleFrameToEllipse(&e, out);
}
