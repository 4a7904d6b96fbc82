// Circles and arcs: three-point circles, arc membership, line crossings,
// nearest points and tangents.
#include "geomkit/geocircle.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "geomkit/geoangle.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

double squaredDistance(const geoPoint& a, const geoPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Each coordinate is compared on its own, so the tolerance is a small square around the point, not
// a disc.
bool samePoint(const geoPoint& a, const geoPoint& b) {
  return std::fabs(a.x - b.x) < geoEpsilon && std::fabs(a.y - b.y) < geoEpsilon;
}

// A bound of an arc in [0, 2 pi): the normalisation gives 2 pi for negative
// multiples of a turn, which is the same direction as 0.
double arcBound(double angle) {
  const double a = geoNormalizeAngle(angle);
  return a >= kTurn ? a - kTurn : a;
}

// Centre of the circle through three points; false when collinear.
bool centreThrough(const geoPoint& p1, const geoPoint& p2, const geoPoint& p3, geoPoint* centre) {
  const double ux = p2.x - p1.x, uy = p2.y - p1.y, vx = p3.x - p1.x, vy = p3.y - p1.y;
  // With p1 moved to the origin, the centre solves the two perpendicular bisector equations, and d
  // is twice their determinant. For (0, 0), (2, 0) and (0, 2), d is -8 and the centre (1, 1).
  // Since d grows with the area of the triangle, coinciding or very close points are refused as
  // collinear too.
  const double d = 2 * (vx * uy - vy * ux);
  if (std::fabs(d) < geoEpsilon) return false;
  const double c = ux * ux + uy * uy, e = vx * vx + vy * vy;
  *centre = {p1.x + (e * uy - c * vy) / d, p1.y + (c * vx - e * ux) / d};
  return true;
}

// Keeps, in order, the points that lie on the arc.
int keepOnArc(const geoArc* arc, const geoPoint* in, int n, geoPoint out[2]) {
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (geoPointOnArc(arc, &in[i])) out[kept++] = in[i];
  return kept;
}

}  // namespace

int geoCircleThrough3Points(const geoPoint* p1, const geoPoint* p2, const geoPoint* p3,
                            geoCircle* out) {
  geoPoint c;
  if (!centreThrough(*p1, *p2, *p3, &c)) return 0;
  *out = {c.x, c.y, std::hypot(p1->x - c.x, p1->y - c.y)};
  return 1;
}

int geoArcThrough3Points(const geoPoint* p1, const geoPoint* p2, const geoPoint* p3, geoArc* out) {
  geoPoint c;
  if (!centreThrough(*p1, *p2, *p3, &c)) return 0;
  double start = geoAngleToPoint(&c, p1), end = geoAngleToPoint(&c, p3);
  // If the counter-clockwise run from p1 to p3 misses p2, the other way round must contain it.
  // With p1 at 0, p2 at 3 pi/2 and p3 at pi, the arc becomes pi to 0. After a swap the arc starts
  // at p3, so callers cannot assume that its start is p1.
  if (!geoAngleInRange(start, end, geoAngleToPoint(&c, p2))) std::swap(start, end);
  *out = {c.x, c.y, std::hypot(p1->x - c.x, p1->y - c.y), start, end};
  return 1;
}

void geoArcEnds(const geoArc* arc, geoPoint* start, geoPoint* end) {
  *start = {arc->cx + arc->r * std::cos(arc->start), arc->cy + arc->r * std::sin(arc->start)};
  *end = {arc->cx + arc->r * std::cos(arc->end), arc->cy + arc->r * std::sin(arc->end)};
}

void geoArcMidpoint(const geoArc* arc, geoPoint* out) {
  double m = (arc->start + arc->end) / 2;
  // For an arc that wraps through 0 the mean of the bounds falls on the opposite side. From 3 pi/2
  // to pi/2 the mean is pi, which is off the arc; half a turn more gives 2 pi, normalised to 0.
  if (!geoAngleOnArc(arc, m)) m += std::numbers::pi;
  m = geoNormalizeAngle(m);
  *out = {arc->cx + arc->r * std::cos(m), arc->cy + arc->r * std::sin(m)};
}

int geoAngleOnArc(const geoArc* arc, double angle) {
  // The range test compares plain numbers, so both bounds must first be in [0, 2 pi). Equal bounds
  // take the wrapping branch below, whose two parts together cover the whole circle.
  const double start = arcBound(arc->start), end = arcBound(arc->end);
  auto inside = [&](double a) {
    if (end > start) return geoAngleInRange(start, end, a) != 0;
    // Wrapping through 0: the part up to the end angle, or the part from the
    // start angle up to the whole turn.
    return a - end < geoEpsilon || geoAngleInRange(start, kTurn, a);
  };
  // This can be 2 pi itself, for instance for -2 pi; the second test below then tries it as 0.
  const double a = geoNormalizeAngle(angle);
  // Just below a whole turn is also just below 0, within the tolerance of an
  // arc starting at 0.
  return inside(a) || (a > kTurn - geoEpsilon && inside(a - kTurn));
}

int geoClampAngleToArc(const geoArc* arc, double* angle) {
  // An angle already on the arc is left as it was passed, not normalised.
  if (geoAngleOnArc(arc, *angle)) return 0;
  *angle = geoNearerAngle(arc->start, arc->end, *angle);
  // The angle now holds one of the stored bounds unchanged, so comparing it with the start tells
  // which one was taken. It is outside [0, 2 pi) if the stored bound is.
  return std::fabs(*angle - arc->start) < geoEpsilon ? 1 : 2;
}

int geoPointOnCircle(const geoCircle* circle, const geoPoint* p) {
  // Lengths are compared here, so the tolerance is a distance from the outline, the same for each
  // radius.
  return std::fabs(std::hypot(p->x - circle->cx, p->y - circle->cy) - circle->r) < geoEpsilon;
}

int geoPointOnArc(const geoArc* arc, const geoPoint* p) {
  const geoPoint c{arc->cx, arc->cy};
  if (std::fabs(std::hypot(p->x - c.x, p->y - c.y) - arc->r) >= geoEpsilon) return 0;
  return geoAngleOnArc(arc, geoAngleToPoint(&c, p));
}

int geoPointVsCircle(const geoCircle* circle, const geoPoint* p) {
  // The tolerance applies to squares here, so the band counted as "on" narrows as the radius
  // grows: at radius 100, being off by h changes the square by about 200 h. A point can pass
  // geoPointOnCircle and still be inside or outside here.
  const double d2 = squaredDistance(*p, {circle->cx, circle->cy}), r2 = circle->r * circle->r;
  if (std::fabs(d2 - r2) < geoEpsilon) return 1;
  return d2 < r2 ? 2 : 3;
}

// The two end points only fix the line; crossings beyond them are returned as well, also through
// the functions that call this one.
int geoLineCircleIntersect(const geoSegment* line, const geoCircle* circle, geoPoint out[2]) {
  const double dx = line->x2 - line->x1, dy = line->y2 - line->y1;
  const double cx = circle->cx, cy = circle->cy, r2 = circle->r * circle->r;
  if (std::fabs(dx) < geoEpsilon && std::fabs(dy) < geoEpsilon) return 0;
  // A tangent line whose k rounds a little below zero still touches.
  if (std::fabs(dx) < geoEpsilon) {
    // A vertical line has no slope and is solved for y. k is the square of half the chord: radius
    // 5 and x 3 from the centre give k = 16 and crossings 4 below and above the centre.
    const double x = line->x1, k = r2 - (x - cx) * (x - cx);
    if (std::fabs(k) < geoEpsilon) {
      out[0] = {x, cy};
      return 1;
    }
    if (k < 0) return 0;
    out[0] = {x, cy - std::sqrt(k)};
    out[1] = {x, cy + std::sqrt(k)};
    return 2;
  }
  const double m = dy / dx, g = m * m + 1, f = (line->y1 - cy) - m * (line->x1 - cx);
  const double k = r2 * g - f * f;
  if (std::fabs(k) < geoEpsilon) {
    const double u = -f * m / g;
    out[0] = {cx + u, cy + f + m * u};
    return 1;
  }
  if (k < 0) return 0;
  // g is at least 1, so the divisions are defined and the smaller root comes first, which gives
  // the order by x.
  const double root = std::sqrt(k), u1 = (-f * m - root) / g, u2 = (-f * m + root) / g;
  out[0] = {cx + u1, cy + f + m * u1};
  out[1] = {cx + u2, cy + f + m * u2};
  return 2;
}

int geoSegmentArcIntersect(const geoSegment* line, const geoArc* arc, geoPoint out[2]) {
  const geoCircle circle{arc->cx, arc->cy, arc->r};
  geoPoint found[2];
  // The call in the argument list fills found before keepOnArc reads it.
  return keepOnArc(arc, found, geoLineCircleIntersect(line, &circle, found), out);
}

int geoRadialCircleIntersect(const geoCircle* circle, const geoPoint* p, geoPoint out[2]) {
  if (samePoint(*p, {circle->cx, circle->cy})) return 0;
  const geoSegment line{p->x, p->y, circle->cx, circle->cy};
  return geoLineCircleIntersect(&line, circle, out);
}

int geoRadialArcIntersect(const geoArc* arc, const geoPoint* p, geoPoint out[2]) {
  if (samePoint(*p, {arc->cx, arc->cy})) return 0;
  const geoSegment line{p->x, p->y, arc->cx, arc->cy};
  return geoSegmentArcIntersect(&line, arc, out);
}

double geoNearestPointOnCircle(const geoCircle* circle, const geoPoint* p, geoPoint* out) {
  geoPoint found[2];
  const int n = geoRadialCircleIntersect(circle, p, found);
  // No crossing means that p is the centre, from which each point of the circle is equally far.
  if (n == 0) {
    *out = {circle->cx + circle->r, circle->cy};
    return circle->r * circle->r;
  }
  const double d0 = squaredDistance(*p, found[0]);
  // A line through the centre gives a single crossing when the circle is so small that its k falls
  // within the tolerance.
  if (n == 1) {
    *out = found[0];
    return d0;
  }
  const double d1 = squaredDistance(*p, found[1]);
  *out = d0 < d1 ? found[0] : found[1];
  return d0 < d1 ? d0 : d1;
}

double geoNearestPointOnArc(const geoArc* arc, const geoPoint* p, geoPoint* out) {
  geoPoint candidates[4];
  int n = geoRadialArcIntersect(arc, p, candidates);
  // Two crossings on the arc include the nearest point of the whole circle, so no end can beat
  // them. A single one may be the far crossing, so both ends compete with it; at most three of the
  // four places are used.
  if (n < 2) {
    geoArcEnds(arc, &candidates[n], &candidates[n + 1]);
    n += 2;
  }
  int best = 0;
  double bestDistance = squaredDistance(*p, candidates[0]);
  for (int i = 1; i < n; ++i) {
    const double d = squaredDistance(*p, candidates[i]);
    // The strict comparison keeps the earlier candidate on a tie.
    if (d < bestDistance) best = i, bestDistance = d;
  }
  *out = candidates[best];
  return bestDistance;
}

int geoTangentPoints(const geoCircle* circle, const geoPoint* p, geoPoint out[2]) {
  const double ux = p->x - circle->cx, uy = p->y - circle->cy;
  const double d2 = ux * ux + uy * uy, r2 = circle->r * circle->r;
  if (std::fabs(d2 - r2) < geoEpsilon) {
    out[0] = *p;
    return 1;
  }
  if (d2 < r2) return 0;
  // The touching points lie at the fraction a of the way from the centre to p, and s times that
  // distance to either side. For radius 3 and p 5 away along x, a = 0.36 and s = 0.48, giving
  // (1.8, 2.4) and (1.8, -2.4) from the centre. The tests above leave d2 greater than r2, so the
  // division is defined.
  const double a = r2 / d2;
  if (a - a * a < 0) return 0;
  const double s = std::sqrt(a - a * a);
  out[0] = {circle->cx + a * ux - s * uy, circle->cy + a * uy + s * ux};
  out[1] = {circle->cx + a * ux + s * uy, circle->cy + a * uy - s * ux};
  return 2;
}

int geoArcTangentPoints(const geoArc* arc, const geoPoint* p, geoPoint out[2]) {
  const geoCircle circle{arc->cx, arc->cy, arc->r};
  geoPoint found[2];
  return keepOnArc(arc, found, geoTangentPoints(&circle, p, found), out);
}
