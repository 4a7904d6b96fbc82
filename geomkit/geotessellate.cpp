// Tessellation. Successive points come from turning the previous offset (or
// the previous cosine and sine pair) by the step, the rotation computed once.
#include "geomkit/geotessellate.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geomkit/geobox.h"
#include "geomkit/geoellipseparts.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// INT32_MAX is refused because the stored count is n + 1, which would overflow.
bool countable(int32_t n) { return n >= 0 && n < INT32_MAX; }

// The sweep from one angle to the next counter-clockwise; equal angles
// (within the tolerance) are the whole turn.
double sweep(double from, double to) {
  // Without this case equal angles would give a sweep of 0. From 3 pi / 2 to pi / 2 the difference
  // is -pi, and the one turn added below makes it pi.
  if (std::fabs(to - from) < geoEpsilon) return kTurn;
  const double d = to - from;
  return d < 0 ? d + kTurn : d;
}

struct Turner {
  double c, s;
  explicit Turner(double step) : c(std::cos(step)), s(std::sin(step)) {}
  void turn(double* x, double* y) const {
    // The new x waits in nx because the new y still needs the old x.
    const double nx = *x * c - *y * s;
    *y = *x * s + *y * c;
    *x = nx;
  }
};

// The count is stored before the box call, which gets its points from the list alone.
int finish(geoPointList* list, int32_t count) {
  list->count = count;
  list->flag = 0;
  geoPointListBox(list);
  return 1;
}

// n points of the ellipse from parameter t0 on, d apart.
void ellipsePoints(const geoEllipse& e, double t0, double d, int32_t n, geoPoint* out) {
  // The step turns the cosine and sine of the parameter, not the point, since an ellipse's points
  // do not lie at equal turns about its centre.
  const Turner step(d);
  const double rc = std::cos(e.rotation), rs = std::sin(e.rotation);
  double c = std::cos(t0), s = std::sin(t0);
  for (int32_t i = 0; i < n; ++i) {
    out[i] = geoellipse::atParameter(e, rc, rs, c, s);
    step.turn(&c, &s);
  }
}

}  // namespace

int geoTessellateArc(const geoArc* arc, int32_t n, geoPointList* list) {
  if (!countable(n)) return 0;
  geoPoint* out = list->points;
  if (n > 0) {
    const Turner step(sweep(arc->start, arc->end) / n);
    double x = arc->r * std::cos(arc->start), y = arc->r * std::sin(arc->start);
    for (int32_t i = 0; i < n; ++i) {
      out[i] = {arc->cx + x, arc->cy + y};
      step.turn(&x, &y);
    }
  }
  // Taken from the end angle itself, so rounding gathered by the turns does not reach it. For n =
  // 0 it is the only point and lands in out[0].
  out[n] = {arc->cx + arc->r * std::cos(arc->end), arc->cy + arc->r * std::sin(arc->end)};
  return finish(list, n + 1);
}

int geoTessellateCircle(const geoCircle* circle, int32_t n, geoPointList* list) {
  if (!countable(n)) return 0;
  geoPoint* out = list->points;
  if (n > 0) {
    const Turner step(kTurn / n);
    double x = circle->r, y = 0;
    for (int32_t i = 0; i < n; ++i) {
      out[i] = {circle->cx + x, circle->cy + y};
      step.turn(&x, &y);
    }
  }
  // The same sums as for the first point, so the outline closes without a gap.
  out[n] = {circle->cx + circle->r, circle->cy};
  return finish(list, n + 1);
}

int geoTessellateEllipse(const geoEllipse* ellipse, int32_t n, geoPointList* list) {
  if (!countable(n)) return 0;
  if (n > 0) ellipsePoints(*ellipse, 0, kTurn / n, n, list->points);
  list->points[n] = geoellipse::atParameter(*ellipse, 1, 0);
  return finish(list, n + 1);
}

int geoTessellateEllipticalArc(const geoEllipticalArc* arc, int32_t n, geoPointList* list) {
  if (!countable(n)) return 0;
  const geoEllipse e = geoellipse::ofArc(*arc);
  // With n = 0 the total stays 0, which leaves the single point at t0.
  const double total = n > 0 ? sweep(arc->t0, arc->t1) : 0;
  if (n > 0) ellipsePoints(e, arc->t0, total / n, n, list->points);
  // Counted on from t0 rather than read from t1, so a range from 3 pi / 2 to pi / 2 ends at 5 pi /
  // 2.
  const double last = arc->t0 + total;
  list->points[n] = geoellipse::atParameter(e, std::cos(last), std::sin(last));
  return finish(list, n + 1);
}

int geoTessellateEllipticalArc2(const geoEllipticalArc* arc, int32_t n, geoPointList* list) {
  geoPoint* out = list->points;
  // Tested before countable, so the division by n below never meets 0.
  if (n < 2) {
    out[0] = arc->start;
    out[1] = arc->end;
    return finish(list, 2);
  }
  if (!countable(n)) return 0;
  const geoEllipse e = geoellipse::ofArc(*arc);
  const double d = sweep(arc->t0, arc->t1) / n;
  out[0] = arc->start;
  // Fills out[1] to out[n - 1], leaving both ends to the stored points; n = 2 gives one point, at
  // half the sweep.
  ellipsePoints(e, arc->t0 + d, d, n - 1, out + 1);
  out[n] = arc->end;
  return finish(list, n + 1);
}
