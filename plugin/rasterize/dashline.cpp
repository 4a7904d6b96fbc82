// Dashed straight segments, and the measures the curve writers share: pixels
// per drawing unit, the chain's scale and the one-pixel chord count.
#include <cmath>

#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/dashwalk.h"
#include "plugin/rasterize/rasterize.h"

// Measured through the active image's own transform, the one every burn
// goes through: the raster state's resolution and units per inch need not
// agree with it (an image attached at another scale).
double PixelsPerDrawingUnit() {
  const double ppu = DrawingLengthToPixel(1.0);
  return ppu > 0 && std::isfinite(ppu) ? ppu : 1.0;
}

double LargerChainScale(const TransformLink *chain) {
  double sx, sy;
  ChainScale(&sx, &sy, chain);
  return std::fmax(std::fabs(sx), std::fabs(sy));
}

int32_t ChordCount(double radius, double sweep) {
  const double s = radius >= 0 ? 1.0 : -1.0;
  const double twice = 2 * std::acos((radius - s) / radius);
  if (!std::isfinite(twice) || twice == 0) return -1;
  const double n = std::floor(1 + sweep / twice);
  if (!(n >= 1)) return 1;
  return n > kMaxChords ? kMaxChords : static_cast<int32_t>(n);
}

int DashLine(const DashPattern *pattern, const double from[2], const double to[2], double width,
             const TransformLink *chain) {
  double a[2] = {from[0], from[1]}, e[2] = {to[0], to[1]};
  TransformPointByChain(a, chain);
  TransformPointByChain(e, chain);
  if (width < 1) width = 1;
  const double dx = e[0] - a[0], dy = e[1] - a[1];
  const double len = std::hypot(dx, dy);
  // The ends are exact; a point between them is the start plus its share of
  // the run.
  const auto at = [&](double t, double *p) {
    if (t <= 0) {
      p[0] = a[0], p[1] = a[1];
    } else if (t >= len) {
      p[0] = e[0], p[1] = e[1];
    } else {
      p[0] = a[0] + dx * (t / len), p[1] = a[1] + dy * (t / len);
    }
  };
  return WalkDashes(pattern, len, 1 / PixelsPerDrawingUnit(), [&](double s, double t) {
    double p[2], q[2];
    at(s, p);
    at(t, q);
    return RasterizeLine(p, q, width, nullptr, 0);
  });
}

int DashLinePoints(const DashPattern *pattern, const double from[2], const double to[2], double width,
                   const TransformLink *chain) {
  const double a[2] = {from[0], from[1]}, e[2] = {to[0], to[1]};
  return DashLine(pattern, a, e, width, chain);
}
