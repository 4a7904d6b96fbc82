// Bounding boxes. The extreme points of an ellipse are taken at the
// parameters where x and y are largest, which also holds for a flat ellipse
// where the slopes through them would be infinite.
#include "geomkit/geobox.h"

#include <cmath>
#include <numbers>

#include "geomkit/geoangle.h"

namespace {

void extend(double x, double y, geoBox* box) {
  const geoPoint p{x, y};
  geoExtendBox(&p, box);
}

// Half-width and half-height of an ellipse; the difference under the root
// cannot be negative but for rounding.
void halfSizes(const geoEllipse& e, double* w, double* h) {
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  const double w2 = e.a * e.a * c * c + e.b * e.b * s * s;
  const double h2 = e.a * e.a + e.b * e.b - w2;
  *w = std::sqrt(w2);
  *h = std::sqrt(h2 > 0 ? h2 : 0);
}

}  // namespace

void geoEmptyBox(geoBox* box) {
  *box = {geoBoxEmptyBound, geoBoxEmptyBound, -geoBoxEmptyBound, -geoBoxEmptyBound};
}

void geoExtendBox(const geoPoint* p, geoBox* box) {
  if (p->x <= box->xmin - geoEpsilon) box->xmin = p->x;
  if (p->x >= box->xmax + geoEpsilon) box->xmax = p->x;
  if (p->y <= box->ymin - geoEpsilon) box->ymin = p->y;
  if (p->y >= box->ymax + geoEpsilon) box->ymax = p->y;
}

// The same steps as geoExtendBox point by point, with each bound less (or
// plus) the tolerance carried along: the comparisons then wait only on the
// previous comparison, not on a subtraction too, and the bounds stay in
// registers (the points might alias the box).
void geoExtendBoxByPoints(const geoPoint* points, int32_t n, geoBox* box) {
  geoBox b = *box;
  double xlo = b.xmin - geoEpsilon, xhi = b.xmax + geoEpsilon;
  double ylo = b.ymin - geoEpsilon, yhi = b.ymax + geoEpsilon;
  for (int32_t i = 0; i < n; ++i) {
    const double x = points[i].x, y = points[i].y;
    const double xl = x - geoEpsilon, xh = x + geoEpsilon, yl = y - geoEpsilon, yh = y + geoEpsilon;
    const bool left = x <= xlo, right = x >= xhi, down = y <= ylo, up = y >= yhi;
    b.xmin = left ? x : b.xmin, xlo = left ? xl : xlo;
    b.xmax = right ? x : b.xmax, xhi = right ? xh : xhi;
    b.ymin = down ? y : b.ymin, ylo = down ? yl : ylo;
    b.ymax = up ? y : b.ymax, yhi = up ? yh : yhi;
  }
  *box = b;
}

void geoPointListBox(geoPointList* list) { geoPointListBoxTo(list, &list->box); }

void geoPointListBoxTo(const geoPointList* list, geoBox* box) {
  geoEmptyBox(box);
  geoExtendBoxByPoints(list->points, list->count, box);
}

void geoSegmentBoundingBox(const geoSegment* s, geoBox* box) {
  const bool xUp = s->x2 >= s->x1 + geoEpsilon, yUp = s->y2 >= s->y1 + geoEpsilon;
  *box = {xUp ? s->x1 : s->x2, yUp ? s->y1 : s->y2, xUp ? s->x2 : s->x1, yUp ? s->y2 : s->y1};
}

void geoCircleBoundingBox(const geoCircle* c, geoBox* box) {
  *box = {c->cx - c->r, c->cy - c->r, c->cx + c->r, c->cy + c->r};
}

void geoArcBoundingBox(const geoArc* arc, geoBox* box) {
  if (std::fabs(arc->end - arc->start) < geoEpsilon) {
    const geoCircle whole{arc->cx, arc->cy, arc->r};
    geoCircleBoundingBox(&whole, box);
    return;
  }
  constexpr double pi = std::numbers::pi;
  geoEmptyBox(box);
  if (geoAngleInRange(arc->start, arc->end, 0)) box->xmax = arc->cx + arc->r;
  if (geoAngleInRange(arc->start, arc->end, pi / 2)) box->ymax = arc->cy + arc->r;
  if (geoAngleInRange(arc->start, arc->end, pi)) box->xmin = arc->cx - arc->r;
  if (geoAngleInRange(arc->start, arc->end, 3 * pi / 2)) box->ymin = arc->cy - arc->r;
  extend(arc->cx + arc->r * std::cos(arc->start), arc->cy + arc->r * std::sin(arc->start), box);
  extend(arc->cx + arc->r * std::cos(arc->end), arc->cy + arc->r * std::sin(arc->end), box);
}

void geoEllipseBoundingBox(const geoEllipse* e, geoBox* box) {
  if (std::fabs(e->rotation) < geoEpsilon) {
    *box = {e->cx - e->a, e->cy - e->b, e->cx + e->a, e->cy + e->b};
    return;
  }
  double w, h;
  halfSizes(*e, &w, &h);
  *box = {e->cx - w, e->cy - h, e->cx + w, e->cy + h};
}

void geoEllipticalArcBoundingBox(const geoEllipticalArc* arc, geoBox* box) {
  geoEmptyBox(box);
  geoExtendBox(&arc->start, box);
  geoExtendBox(&arc->end, box);
  const double c = std::cos(arc->rotation), s = std::sin(arc->rotation);
  const double a = arc->a, b = arc->b;
  // Parameters of largest x and largest y; their opposites give the smallest.
  const double tx = std::atan2(-b * s, a * c), ty = std::atan2(b * c, a * s);
  const double ts[4] = {tx, ty, tx + std::numbers::pi, ty + std::numbers::pi};
  const geoPoint centre{arc->cx, arc->cy};
  for (double t : ts) {
    const double u = a * std::cos(t), v = b * std::sin(t);
    const geoPoint p{arc->cx + u * c - v * s, arc->cy + u * s + v * c};
    if (geoAngleInRange(arc->t0, arc->t1,
                        geoNormalizeAngle(geoAngleToPoint(&centre, &p) - arc->rotation)))
      geoExtendBox(&p, box);
  }
}

void geoShapeBoundingBox(int32_t kind, const void* data, geoBox* box) {
  switch (kind) {
    case 1:
      return geoSegmentBoundingBox(static_cast<const geoSegment*>(data), box);
    case 2:
    case 4:
      return geoCircleBoundingBox(static_cast<const geoCircle*>(data), box);
    case 8:
      return geoArcBoundingBox(static_cast<const geoArc*>(data), box);
    case 16:
    case 32:
      return geoEllipseBoundingBox(static_cast<const geoEllipse*>(data), box);
    case 64:
      return geoEllipticalArcBoundingBox(static_cast<const geoEllipticalArc*>(data), box);
    case 128:
    case 256:
      return geoPointListBoxTo(static_cast<const geoPointList*>(data), box);
    default:
      return;
  }
}

void geoRectangleFromPoints(const geoPoint* a, const geoPoint* b, geoPoint rectangle[5]) {
  geoBox box;
  geoEmptyBox(&box);
  geoExtendBox(a, &box);
  geoExtendBox(b, &box);
  rectangle[0] = {box.xmin, box.ymin};
  rectangle[1] = {box.xmax, box.ymin};
  rectangle[2] = {box.xmax, box.ymax};
  rectangle[3] = {box.xmin, box.ymax};
  rectangle[4] = rectangle[0];
}
