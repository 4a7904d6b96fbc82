// Ellipse frames, implicit coefficients and the conversions between polar
// angles and parameters.
#include "geomkit/geoellipse.h"

#include <cmath>

#include "geomkit/geoangle.h"
#include "geomkit/geoellipseparts.h"

using geoellipse::flat;

int geoEllipseCoefficients(const geoEllipse* ellipse, geoEllipseCoeffs* out) {
  // Refused before anything is divided by w2, the squared half-width.
  if (flat(*ellipse)) {
    *out = {};
    return 0;
  }
  const double a = ellipse->a, b = ellipse->b;
  const double c = std::cos(ellipse->rotation), s = std::sin(ellipse->rotation);
  const double a2 = a * a, b2 = b * b, w2 = a2 * c * c + b2 * s * s;
  // Relative to the centre the ellipse is (y - g x)^2 = f x^2 + e. With a = 2, b = 1 and no
  // rotation that is y^2 = 1 - x^2/4.
  const double g = (a2 - b2) * s * c / w2;
  const double ab = a * b / w2, f = -ab * ab, e = a2 * b2 / w2;
  // Scaling by this factor gives the same equation with x and y exchanged, for lines solved for x.
  // f is negative, so the divisor is positive.
  const double big = 1 / (g * g - f);
  *out = {a2, b2, w2, g, big * g, f, big * big * f, e, big * e};
  return 1;
}

void geoEllipseToCircleFrame(const geoEllipse* ellipse, const geoPoint* p, geoPoint* out) {
  const double c = std::cos(ellipse->rotation), s = std::sin(ellipse->rotation);
  const double x = p->x - ellipse->cx, y = p->y - ellipse->cy;
  geoPoint q{x * c + y * s, y * c - x * s};
  // The longer axis is the divisor, and the test on b avoids 0/0 when both are zero. With a = 4
  // and b = 2, (4, 0) becomes (2, 0), on the circle of radius 2.
  if (ellipse->a > ellipse->b)
    q.x *= ellipse->b / ellipse->a;
  else if (ellipse->b > 0)
    q.y *= ellipse->a / ellipse->b;
  *out = q;
}

void geoCircleFrameToEllipse(const geoEllipse* ellipse, geoPoint* p) {
  // The steps of geoEllipseToCircleFrame are undone in reverse, so the scaling must come before
  // the turn, while the coordinates still follow the axes.
  if (ellipse->a > ellipse->b) {
    if (ellipse->b > 0) p->x *= ellipse->a / ellipse->b;
  } else if (ellipse->a > 0) {
    p->y *= ellipse->b / ellipse->a;
  }
  const double c = std::cos(ellipse->rotation), s = std::sin(ellipse->rotation);
  *p = {ellipse->cx + p->x * c - p->y * s, ellipse->cy + p->x * s + p->y * c};
}

void geoEllipseFrameCircle(const geoEllipse* ellipse, geoCircle* out) {
  *out = {0, 0, ellipse->a < ellipse->b ? ellipse->a : ellipse->b};
}

// atan2 with both semi-axes keeps the quadrant of the angle itself, so the
// result needs no correction near pi/2 and 3 pi/2, and a flat ellipse gives a
// finite answer.
void geoPolarToParamAngle(const geoEllipse* ellipse, double phi, double* t) {
  *t = geoNormalizeAngle(std::atan2(ellipse->a * std::sin(phi), ellipse->b * std::cos(phi)));
}

// The semi-axes change places against geoPolarToParamAngle, which makes the two inverse to each
// other. With a = 2 and b = 1, parameter pi/4 has a polar angle of about 0.464.
void geoParamToPolarAngle(const geoEllipse* ellipse, double t, double* phi) {
  *phi = geoNormalizeAngle(std::atan2(ellipse->b * std::sin(t), ellipse->a * std::cos(t)));
}

void geoEllipticalArcInCircleFrame(const geoEllipticalArc* arc, geoArc* out) {
  const geoEllipse e = geoellipse::ofArc(*arc);
  geoCircle frame;
  geoEllipseFrameCircle(&e, &frame);
  *out = {frame.cx, frame.cy, frame.r, 0, 0};
  // In the circle frame the parameter of a point is its polar angle, so the converted values serve
  // directly as bounds of the circular arc.
  geoPolarToParamAngle(&e, arc->t0, &out->start);
  geoPolarToParamAngle(&e, arc->t1, &out->end);
}

int geoEllipticalArcEnds(const geoEllipticalArc* arc, geoPoint* start, geoPoint* end) {
  // t0 and t1 are read as parameters here, whereas geoEllipticalArcInCircleFrame reads them as
  // polar angles.
  const geoEllipse e = geoellipse::ofArc(*arc);
  *start = geoellipse::atParameter(e, std::cos(arc->t0), std::sin(arc->t0));
  *end = geoellipse::atParameter(e, std::cos(arc->t1), std::sin(arc->t1));
  return 1;
}
