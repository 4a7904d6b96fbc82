// Ellipses against lines and points: crossings from the implicit
// coefficients, point tests and tangents in the circle frame.
#include <cmath>

#include "geomkit/geoangle.h"
#include "geomkit/geocircle.h"
#include "geomkit/geoellipse.h"
#include "geomkit/geoellipseparts.h"

using geoellipse::flat;
using geoellipse::ofArc;

namespace {

bool samePoint(const geoPoint& a, const geoPoint& b) {
  return std::fabs(a.x - b.x) < geoEpsilon && std::fabs(a.y - b.y) < geoEpsilon;
}

// Writes the points that pass to the front of out in their old order; places past the returned
// count are not touched.
int keepOnArc(const geoEllipticalArc* arc, const geoPoint* in, int n, geoPoint out[2]) {
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (geoPointOnEllipticalArc(arc, &in[i])) out[kept++] = in[i];
  return kept;
}

// |Q|^2 and min(a, b)^2 of a point in the circle frame.
void frameMeasure(const geoEllipse* ellipse, const geoPoint* p, double* q2, double* m2) {
  geoPoint q;
  geoEllipseToCircleFrame(ellipse, p, &q);
  const double m = ellipse->a < ellipse->b ? ellipse->a : ellipse->b;
  *q2 = q.x * q.x + q.y * q.y;
  *m2 = m * m;
}

}  // namespace

int geoLineEllipseRoots(const geoSegment* line, const geoEllipse* ellipse, geoLineForm* form,
                        geoPoint out[2]) {
  // The coefficients describe an ellipse centred at the origin, so the line is moved there, and
  // place adds the centre back.
  const double ex = line->x1 - ellipse->cx, ey = line->y1 - ellipse->cy;
  const double dx = line->x2 - line->x1, dy = line->y2 - line->y1;
  if (std::fabs(dx) < geoEpsilon && std::fabs(dy) < geoEpsilon) return 0;
  geoEllipseCoeffs co;
  if (!geoEllipseCoefficients(ellipse, &co)) return 0;
  // A nearly vertical line is solved for x, so that the slope dx / dy stays finite. The exchanged
  // coefficients let both forms share the algebra below.
  const bool byX = std::fabs(dx) < geoEpsilon;
  const double s = byX ? dx / dy : dy / dx;
  const double k = byX ? ex - s * ey : ey - s * ex;
  const double l = s - (byX ? co.gp : co.g), f = byX ? co.fp : co.f, e = byX ? co.ep : co.e;
  *form = {byX ? geoLineFormX : geoLineFormY, s, k};
  // Inserting the line into the ellipse equation gives quad u^2 + 2 l k u + k^2 - e = 0 for the
  // free coordinate u. f is negative, so quad is positive. With a = 2, b = 1 and the x axis as
  // line, quad = 0.25 and d = 1, so u is 2 and -2.
  const double quad = l * l - f, lk = l * k;
  const double d = 4 * lk * lk - 4 * (k * k - e) * quad;
  auto place = [&](double u) {
    return byX ? geoPoint{ellipse->cx + s * u + k, ellipse->cy + u}
               : geoPoint{ellipse->cx + u, ellipse->cy + s * u + k};
  };
  // The form has been written by now, so a line that misses still reports it; a degenerate line or
  // a flat ellipse returns earlier and leaves it unset.
  if (d <= -geoEpsilon) return 0;
  if (std::fabs(d) < geoEpsilon) {
    out[0] = place(-lk / quad);
    return 1;
  }
  const double root = std::sqrt(d);
  // As quad is positive, the plus sign gives the larger coordinate: the reverse of the order in
  // geoLineCircleIntersect.
  out[0] = place((-2 * lk + root) / (2 * quad));
  out[1] = place((-2 * lk - root) / (2 * quad));
  return 2;
}

int geoLineEllipseIntersect(const geoSegment* line, const geoEllipse* ellipse, geoPoint out[2]) {
  out[0] = out[1] = {0, 0};
  geoLineForm form;
  const int n = geoLineEllipseRoots(line, ellipse, &form, out);
  // When two crossings merge, out[1] keeps the second point although the count is 1.
  return n == 2 && samePoint(out[0], out[1]) ? 1 : n;
}

int geoSegmentEllipseIntersect(const geoSegment* line, const geoEllipticalArc* arc,
                               geoPoint out[2]) {
  const geoEllipse e = ofArc(*arc);
  geoPoint found[2];
  return keepOnArc(arc, found, geoLineEllipseIntersect(line, &e, found), out);
}

int geoRadialEllipseIntersect(const geoEllipse* ellipse, const geoPoint* p, geoPoint out[2]) {
  // Without a distance between p and the centre there is no direction for the line.
  if (samePoint(*p, {ellipse->cx, ellipse->cy})) return 0;
  const geoSegment line{p->x, p->y, ellipse->cx, ellipse->cy};
  return geoLineEllipseIntersect(&line, ellipse, out);
}

int geoRadialEllipticalArcIntersect(const geoEllipticalArc* arc, const geoPoint* p,
                                    geoPoint out[2]) {
  const geoEllipse e = ofArc(*arc);
  geoPoint found[2];
  return keepOnArc(arc, found, geoRadialEllipseIntersect(&e, p, found), out);
}

// Lengths rather than their squares are compared, as for a circle: squares
// of drawing-sized lengths round by more than the tolerance, which would turn
// away the ellipse's own crossing points.
int geoPointOnEllipse(const geoEllipse* ellipse, const geoPoint* p) {
  double q2, m2;
  frameMeasure(ellipse, p, &q2, &m2);
  return std::fabs(std::sqrt(m2) - std::sqrt(q2)) < geoEpsilon;
}

int geoPointVsEllipse(const geoEllipse* ellipse, const geoPoint* p) {
  double q2, m2;
  frameMeasure(ellipse, p, &q2, &m2);
  // Unlike geoPointOnEllipse this compares squares, so the band counted as "on" narrows for larger
  // ellipses and the two can disagree about a point near the outline.
  if (std::fabs(q2 - m2) < geoEpsilon) return 1;
  return q2 < m2 ? 2 : 3;
}

int geoPointOnEllipticalArc(const geoEllipticalArc* arc, const geoPoint* p) {
  const geoEllipse e = ofArc(*arc);
  if (!geoPointOnEllipse(&e, p)) return 0;
  const geoPoint c{arc->cx, arc->cy};
  // The arc's range is measured from the rotation direction. The difference can be negative and
  // the range test does not reduce it, so it is normalised again: direction 0 with rotation pi/2
  // gives 3 pi/2.
  const double polar = geoNormalizeAngle(geoAngleToPoint(&c, p) - arc->rotation);
  return geoAngleInRange(arc->t0, arc->t1, polar);
}

int geoEllipseTangentPoints(const geoEllipse* ellipse, const geoPoint* p, geoPoint out[2]) {
  // A flat ellipse has no inverse scaling to bring the touching points back.
  if (flat(*ellipse)) return 0;
  geoPoint q;
  geoCircle frame;
  geoEllipseToCircleFrame(ellipse, p, &q);
  geoEllipseFrameCircle(ellipse, &frame);
  // Moving, turning and scaling along an axis keep tangents tangent, so the circle's touching
  // points map back to the ellipse's. With a = 2, b = 1 and p = (4, 0) from the centre, the frame
  // has p at (2, 0) and touching points (0.5, ±0.866), which return as (1, ±0.866).
  const int n = geoTangentPoints(&frame, &q, out);
  for (int i = 0; i < n; ++i) geoCircleFrameToEllipse(ellipse, &out[i]);
  return n;
}

int geoEllipticalArcTangentPoints(const geoEllipticalArc* arc, const geoPoint* p, geoPoint out[2]) {
  const geoEllipse e = ofArc(*arc);
  geoPoint found[2];
  // Both touching points are found on the full ellipse first; the arc may keep two, one or none.
  return keepOnArc(arc, found, geoEllipseTangentPoints(&e, p, found), out);
}
