// Solids and traces: the four corners mapped into pixels and filled (or
// outlined when fill is off); two distinct corners are a line.
#include <cmath>

#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"

namespace {

constexpr int kTextFillVariable = 342;

} // namespace

int RasterizeSolid(const resbuf *groups, const TransformLink *chain, int width) {
  int fill = 1;
  GetSysvarInt(PromptText(kTextFillVariable), &fill);
  // Corners 10, 11, 12, 13 run round the figure as 0, 1, 3, 2.
  double corners[4][2] = {};
  bool seen[4] = {};
  for (const resbuf *rb = groups; rb != nullptr; rb = rb->rbnext) {
    const int slot = rb->restype == 10 ? 0 : rb->restype == 11 ? 1 : rb->restype == 12 ? 3 : rb->restype == 13 ? 2 : -1;
    if (slot < 0 || seen[slot]) continue;
    seen[slot] = true;
    corners[slot][0] = rb->resval.rpoint[0];
    corners[slot][1] = rb->resval.rpoint[1];
  }
  G_POINT points[5];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (!seen[i]) continue;
    double p[2] = {corners[i][0], corners[i][1]};
    TransformPointByChain(p, chain);
    WcsToPixel(p);
    if (n > 0 && std::fabs(p[0] - points[n - 1].x) < 1e-8 && std::fabs(p[1] - points[n - 1].y) < 1e-8) continue;
    points[n++] = {p[0], p[1]};
  }
  if (n > 1 && std::fabs(points[0].x - points[n - 1].x) < 1e-8 && std::fabs(points[0].y - points[n - 1].y) < 1e-8) --n;
  if (n < 2) return 0;
  if (n == 2) {
    const double from[2] = {points[0].x, points[0].y}, to[2] = {points[1].x, points[1].y};
    return BurnSegment(from, to, width);
  }
  points[n++] = points[0];
  return BurnVertexList(points, n, fill != 0, width);
}
