// Tapering polyline segments: quadrilaterals filled in pixels, dashed along
// the segment when the linetype has dashes, wedges closing the joint with the
// quadrilateral before, and a one-pixel line where the whole shape is
// thinner than a pixel.
#include <cmath>
#include <numbers>

#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/dashwalk.h"
#include "plugin/rasterize/polylines.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/walkservices.h"

// Draws a segment whose width changes along its length. TaperedSegment carries the centre line and
// both widths through the transform chain, then hands TaperedQuad the whole segment or one piece
// per dash. TaperedQuad converts to pixels and leaves its end edge in JointMemory, from which the
// next joined call fills the gap at the bend. Segments must therefore come in drawing order and
// share one previousEndWidth.
JointMemoryRecord JointMemory = {};

namespace {

constexpr double kTiny = 1e-8;

double squaredDistance(const G_POINT &a, const G_POINT &b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

G_POINT pixel(double x, double y) {
  double p[2] = {x, y};
  WcsToPixel(p);
  return {p[0], p[1]};
}

} // namespace

// The corners go round as start plus, start minus, end minus, end plus, so the outline does not
// cross itself. From (0,0) to (10,0) with widths 2 and 4 and the side pointing up they are (0,1),
// (0,-1), (10,-2), (10,2) before the change to pixels. An end without width gives a single corner.
int TaperedQuad(const double start[2], const double end[2], double startWidth, double endWidth, double sideAngle,
                int joint, double *previousEndWidth) {
  const double ux = std::cos(sideAngle), uy = std::sin(sideAngle);
  G_POINT corners[5];
  int count = 0;
  const bool wideStart = startWidth >= kTiny, wideEnd = endWidth >= kTiny;
  if (wideStart) {
    const double h = startWidth / 2;
    corners[count++] = pixel(start[0] + h * ux, start[1] + h * uy);
    corners[count++] = pixel(start[0] - h * ux, start[1] - h * uy);
  } else {
    corners[count++] = pixel(start[0], start[1]);
  }
  const int endAt = count;
  if (wideEnd) {
    const double h = endWidth / 2;
    corners[count++] = pixel(end[0] - h * ux, end[1] - h * uy);
    corners[count++] = pixel(end[0] + h * ux, end[1] + h * uy);
  } else {
    corners[count++] = pixel(end[0], end[1]);
  }
  corners[count++] = corners[0];
  const bool filled = !(std::fabs(start[0] - end[0]) < kTiny && std::fabs(start[1] - end[1]) < kTiny);

  // Two triangles run from the old end centre to the old and new corners, one on each side.
  // Filling both avoids working out which way the line bends. This must come before JointMemory is
  // overwritten below.
  if (joint && startWidth != 0 && *previousEndWidth != 0 && JointMemory.quad) {
    const G_POINT centre{JointMemory.centre[0], JointMemory.centre[1]};
    const G_POINT minusSide[4] = {centre, {JointMemory.minus[0], JointMemory.minus[1]}, corners[1], centre};
    const G_POINT plusSide[4] = {centre, {JointMemory.plus[0], JointMemory.plus[1]}, corners[0], centre};
    if (BurnVertexList(minusSide, 4, 1, 1) == 2 || BurnVertexList(plusSide, 4, 1, 1) == 2) return 2;
  }

  *previousEndWidth = endWidth;
  JointMemory.quad = 0;
  if (endWidth != 0) {
    const G_POINT c = pixel(end[0], end[1]);
    JointMemory = {1, {c.x, c.y}, {corners[endAt].x, corners[endAt].y}, {corners[endAt + 1].x, corners[endAt + 1].y}};
  }

  // A zero-width end counts as thin, but both ends must be under a pixel: widths of 0.6 and 0.8
  // pixels give a line, 0.6 and 3 a quadrilateral.
  const bool thin = wideStart ? squaredDistance(corners[0], corners[1]) < 1 &&
                                    (!wideEnd || squaredDistance(corners[endAt], corners[endAt + 1]) < 1)
                              : !wideEnd || squaredDistance(corners[endAt], corners[endAt + 1]) < 1;
  if (thin) {
    const G_POINT a = pixel(start[0], start[1]), b = pixel(end[0], end[1]);
    const double from[2] = {a.x, a.y}, to[2] = {b.x, b.y};
    return RasterizeLine(from, to, 1, nullptr, 1);
  }
  return BurnVertexList(corners, count, filled ? 1 : 0, 1);
}

int TaperedSegment(const double start[2], const double end[2], double startWidth, double endWidth, int joint,
                   const DashPattern *pattern, const TransformLink *chain, double *previousEndWidth) {
  const double side = std::atan2(end[1] - start[1], end[0] - start[0]) + std::numbers::pi / 2;
  const double ux = std::cos(side), uy = std::sin(side);
  double a[2] = {start[0], start[1]}, e[2] = {end[0], end[1]};
  // A point on the side edge goes through the chain with its centre point, so the widths take on
  // the chain's scale: width 2 under a scale of 3 has its half go from 1 to 3, and w0 becomes 6.
  double as[2] = {start[0] + startWidth / 2 * ux, start[1] + startWidth / 2 * uy};
  double es[2] = {end[0] + endWidth / 2 * ux, end[1] + endWidth / 2 * uy};
  TransformPointByChain(a, chain);
  TransformPointByChain(e, chain);
  TransformPointByChain(as, chain);
  TransformPointByChain(es, chain);
  const double startHalf = std::hypot(as[0] - a[0], as[1] - a[1]);
  const double endHalf = std::hypot(es[0] - e[0], es[1] - e[1]);
  // The direction is measured after the transform, so it follows a mirrored or turned chain. A
  // start without width has no direction, and the end supplies it.
  const double sideAngle = startHalf >= kTiny ? std::atan2(as[1] - a[1], as[0] - a[0])
                                              : std::atan2(es[1] - e[1], es[0] - e[0]);
  const double w0 = 2 * startHalf, w1 = 2 * endHalf;
  if (!DashPatternUsable(pattern)) return TaperedQuad(a, e, w0, w1, sideAngle, joint, previousEndWidth);

  const double dx = e[0] - a[0], dy = e[1] - a[1];
  const double len = std::hypot(dx, dy);
  const double sa[2] = {std::cos(sideAngle), std::sin(sideAngle)};
  const double edge[4] = {a[0] + w0 / 2 * sa[0], a[1] + w0 / 2 * sa[1], e[0] + w1 / 2 * sa[0], e[1] + w1 / 2 * sa[1]};
  // Pinning both ends gives the exact end points and also keeps a zero len from reaching the
  // division.
  const auto at = [&](double t, double *p) {
    if (t <= 0) {
      p[0] = a[0], p[1] = a[1];
    } else if (t >= len) {
      p[0] = e[0], p[1] = e[1];
    } else {
      p[0] = a[0] + dx * (t / len), p[1] = a[1] + dy * (t / len);
    }
  };
  const auto widthAt = [&](double t, const double *p) {
    if (t <= 0) return w0;
    if (t >= len) return w1;
    return TwiceDistanceToLine(p, edge, sa);
  };
  // Dashes pass joint 0, so no wedge is drawn between them or to the segment before. Each dash
  // still updates previousEndWidth and JointMemory, which leaves the last one drawn as the
  // neighbour of the next segment.
  return WalkDashes(pattern, len, 1 / PixelsPerDrawingUnit(), [&](double s, double t) {
    double p[2], q[2];
    at(s, p);
    at(t, q);
    return TaperedQuad(p, q, widthAt(s, p), widthAt(t, q), sideAngle, 0, previousEndWidth);
  });
}
