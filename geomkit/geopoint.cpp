// Points, segments and lines. Feet and crossings are computed from direction
// vectors rather than slopes: the same points, without the cancellation that
// slopes suffer on nearly vertical or nearly horizontal lines.
#include "geomkit/geopoint.h"

#include <cmath>

namespace {

double distance(const geoPoint& a, const geoPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double squaredDistance(const geoPoint& a, const geoPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void geoMidpoint(const geoPoint* a, const geoPoint* b, geoPoint* out) {
  *out = {(a->x + b->x) / 2, (a->y + b->y) / 2};
}

// The comparison uses real distances, not squared ones, so the tolerance is in coordinate units.
geoPoint geoNearerEnd(const geoPoint* a, const geoPoint* b, const geoPoint* p) {
  const double da = distance(*a, *p), db = distance(*b, *p);
  return (std::fabs(da - db) < geoEpsilon || da < db) ? *a : *b;
}

geoPoint geoFartherPoint(const geoPoint* a, const geoPoint* b, const geoPoint* p) {
  const double da = distance(*a, *p), db = distance(*b, *p);
  return (std::fabs(da - db) < geoEpsilon || da > db) ? *a : *b;
}

// The tolerance bounds the detour through p, not its sideways offset. For a segment of length 2, a
// point h off its middle makes a detour of about h^2, so h = 5e-5 still counts as on it.
int geoPointOnSegment(const geoSegment* s, const geoPoint* p) {
  const geoPoint s1{s->x1, s->y1}, s2{s->x2, s->y2};
  return std::fabs(distance(*p, s1) + distance(*p, s2) - distance(s1, s2)) < geoEpsilon;
}

double geoPerpendicularFoot(const geoSegment* s, const geoPoint* p, geoPoint* foot) {
  const double dx = s->x2 - s->x1, dy = s->y2 - s->y1;
  // This branch also takes a segment of two equal points, so the division below never meets a zero
  // length.
  if (std::fabs(dx) < geoEpsilon) {
    *foot = {s->x1, p->y};
  } else if (std::fabs(dy) < geoEpsilon) {
    *foot = {p->x, s->y1};
  } else {
    // t is the fraction of the way from the first end and is not clamped. For (0, 0) to (4, 2) and
    // p = (1, 3) it is 10 / 20, so the foot is (2, 1).
    const double t = ((p->x - s->x1) * dx + (p->y - s->y1) * dy) / (dx * dx + dy * dy);
    *foot = {s->x1 + t * dx, s->y1 + t * dy};
  }
  return squaredDistance(*p, *foot);
}

double geoNearestPointOnSegment(const geoSegment* s, const geoPoint* p, geoPoint* out) {
  geoPerpendicularFoot(s, p, out);
  // A segment of two equal points at (3, 3) with p = (5, 7) gets the foot (3, 7), which fails this
  // test, and ends at (3, 3) with the result 20.
  if (!geoPointOnSegment(s, out)) {
    const geoPoint s1{s->x1, s->y1}, s2{s->x2, s->y2};
    *out = geoNearerEnd(&s1, &s2, p);
  }
  return squaredDistance(*p, *out);
}

int geoClampToSegment(const geoSegment* s, geoPoint* p) {
  if (geoPointOnSegment(s, p)) return 0;
  const geoPoint s1{s->x1, s->y1}, s2{s->x2, s->y2};
  *p = geoNearerEnd(&s1, &s2, p);
  // Exact comparison suffices because p has just been copied from one of the ends.
  return (p->x == s1.x && p->y == s1.y) ? 1 : 2;
}

int geoSideOfLine(const geoSegment* s, const geoPoint* p) {
  // py - m px - q multiplied by (x1 - x2): no division, and exactly 0 for a
  // point on the line whatever its slope.
  const double dx = s->x1 - s->x2;
  const double w = p->y * dx - (s->y1 - s->y2) * p->x - (s->y2 * s->x1 - s->y1 * s->x2);
  if (w == 0) return 1;
  // On a vertical line the sign of w depends on which end comes first, so x is compared directly.
  if (dx == 0) return p->x < s->x1 ? 2 : 3;
  return (w > 0) == (dx > 0) ? 2 : 3;
}

int geoSideOfDirectedLine(const geoSegment* s, const geoPoint* p) {
  const double v = (s->y2 - s->y1) * (p->x - s->x1) - (s->x2 - s->x1) * (p->y - s->y1);
  if (std::fabs(v) < geoEpsilon) return 1;
  return v > 0 ? 2 : 3;
}

int geoLineIntersect(const geoSegment* l1, const geoSegment* l2, geoPoint* out) {
  const double dx1 = l1->x2 - l1->x1, dy1 = l1->y2 - l1->y1;
  const double dx2 = l2->x2 - l2->x1, dy2 = l2->y2 - l2->y1;
  const bool vertical1 = std::fabs(dx1) < geoEpsilon, vertical2 = std::fabs(dx2) < geoEpsilon;
  if (vertical1 && vertical2) return 0;
  if (!vertical1 && !vertical2 && std::fabs(dy1 / dx1 - dy2 / dx2) < geoEpsilon) return 0;
  const double cross = dx1 * dy2 - dy1 * dx2;
  // Two equal points pass as vertical, so against a sloping line they get through both tests
  // above; here their cross product of 0 stops the division.
  if (cross == 0) return 0;
  const double t = ((l2->x1 - l1->x1) * dy2 - (l2->y1 - l1->y1) * dx2) / cross;
  *out = {l1->x1 + t * dx1, l1->y1 + t * dy1};
  return 1;
}
