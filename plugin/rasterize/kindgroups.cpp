// Group lists of lines and curves read into their records.
#include "plugin/rasterize/kindgroups.h"

#include <cmath>
#include <numbers>

#include "plugin/rasterize/entitywalk.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// Parameters beyond a turn by more than this are brought back.
constexpr double kTurnSlack = 6.383185307179586;

// The slack is 0.1 above a full turn, so an end of exactly 2 pi stays as it is instead of folding
// to 0, which would empty a full ellipse. Negative values pass unchanged.
double reduced(double t) {
  while (t > kTurnSlack) t -= kTurn;
  return t;
}

} // namespace

LineGroups ReadLineGroups(const resbuf *groups) {
  LineGroups g{nullptr, {0, 0}, {0, 0}, 1.0, 0};
  for (const resbuf *rb = groups; rb != nullptr; rb = rb->rbnext) {
    // A group that occurs twice overwrites its earlier value, so the last one counts. Only x and y
    // of the points are kept.
    switch (rb->restype) {
    case 6: g.linetype = rb->resval.rstring; break;
    case 10: g.first[0] = rb->resval.rpoint[0], g.first[1] = rb->resval.rpoint[1]; break;
    case 11: g.second[0] = rb->resval.rpoint[0], g.second[1] = rb->resval.rpoint[1]; break;
    case 48: g.linetypeScale = rb->resval.rreal; break;
    case 62: g.colour = rb->resval.rint; break;
    default: break;
    }
  }
  return g;
}

void ReadArcGroups(const resbuf *groups, CurveGroups *out) {
  *out = CurveGroups{};
  for (const resbuf *rb = groups; rb != nullptr; rb = rb->rbnext) {
    switch (rb->restype) {
    case 6: out->linetype = rb->resval.rstring; break;
    case 10: out->shape.centreX = rb->resval.rpoint[0], out->shape.centreY = rb->resval.rpoint[1]; break;
    case 40: out->shape.radius = rb->resval.rreal; break;
    case 50: out->shape.startAngle = rb->resval.rreal; break;
    case 51: out->shape.endAngle = rb->resval.rreal; break;
    case 62: out->colour = rb->resval.rint; break;
    default: break;
    }
  }
}

void ReadEllipseGroups(const resbuf *groups, CurveGroups *out) {
  *out = CurveGroups{};
  // Without 41 and 42 the ellipse is full; without 40 the ratio and so the second radius are 0.
  double start = 0, end = kTurn, ratio = 0, axis[2] = {0, 0}, z = 1;
  for (const resbuf *rb = groups; rb != nullptr; rb = rb->rbnext) {
    switch (rb->restype) {
    case 6: out->linetype = rb->resval.rstring; break;
    case 10: out->shape.centreX = rb->resval.rpoint[0], out->shape.centreY = rb->resval.rpoint[1]; break;
    case 11: axis[0] = rb->resval.rpoint[0], axis[1] = rb->resval.rpoint[1]; break;
    case 40: ratio = rb->resval.rreal; break;
    case 41: start = reduced(rb->resval.rreal); break;
    case 42: end = reduced(rb->resval.rreal); break;
    case 62: out->colour = rb->resval.rint; break;
    case 210: z = rb->resval.rpoint[2]; break;
    default: break;
    }
  }
  // Done after the loop, so 210 may stand before or after the parameters in the list.
  if (z < 0) {
    // Seen from the other side the curve runs backwards, so each parameter t becomes 2 pi - t and
    // the two change places: 0 to pi/2 becomes 3 pi/2 to 2 pi. Both are worked out before either
    // is overwritten.
    const double s = kTurn - end, e = kTurn - start;
    start = reduced(s), end = reduced(e);
  }
  // An axis of (3, 4) with ratio 0.5 gives radii 5 and 2.5 and a rotation of about 53.1 degrees.
  out->shape.radius = std::hypot(axis[0], axis[1]);
  out->shape.radius2 = out->shape.radius * ratio;
  out->shape.rotation = std::atan2(axis[1], axis[0]);
  out->shape.startAngle = start;
  out->shape.endAngle = end;
}

int KindPenWidth(const KindCall *call, int colour) {
  // Colour 0 is what the readers leave when the list has no group 62, so such entities keep the
  // call's width.
  if (call->penSwitch && colour != 0) return PenPixelWidth(call->width, colour, call->rasterFlag);
  return call->width;
}
