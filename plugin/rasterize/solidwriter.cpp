// Solids and traces: the four corners mapped into pixels and filled (or
// outlined when fill is off); two distinct corners are a line, and four that
// cross themselves in drawing order are the two triangles meeting at the
// crossing.
#include <cmath>

#include "geomkit/geopoint.h"

#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"

namespace {

constexpr int kTextFillVariable = 342;

// Whether edges a-b and c-d cross within both; the crossing in x.
bool edgesCross(const G_POINT &a, const G_POINT &b, const G_POINT &c, const G_POINT &d, G_POINT *x) {
  const geoSegment first{a.x, a.y, b.x, b.y}, second{c.x, c.y, d.x, d.y};
  geoPoint p{};
  if (geoLineIntersect(&first, &second, &p) == 0) return false;
  if (geoPointOnSegment(&first, &p) == 0 || geoPointOnSegment(&second, &p) == 0) return false;
  *x = {p.x, p.y};
  return true;
}

// Four corners in drawing order: one quadrilateral, or two triangles when a
// pair of opposite edges crosses.
int burnFourCorners(const G_POINT *s, int fill, int width) {
  G_POINT x{};
  if (edgesCross(s[0], s[1], s[2], s[3], &x)) {
    const G_POINT first[4] = {x, s[1], s[2], x}, second[4] = {s[0], s[3], x, s[0]};
    const int status = BurnVertexList(first, 4, fill, width);
    return status != 0 ? status : BurnVertexList(second, 4, fill, width);
  }
  if (edgesCross(s[1], s[2], s[3], s[0], &x)) {
    const G_POINT first[4] = {s[0], s[1], x, s[0]}, second[4] = {s[2], s[3], x, s[2]};
    const int status = BurnVertexList(first, 4, fill, width);
    return status != 0 ? status : BurnVertexList(second, 4, fill, width);
  }
  const G_POINT ring[5] = {s[0], s[1], s[2], s[3], s[0]};
  return BurnVertexList(ring, 5, fill, width);
}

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
  if (n == 4) return burnFourCorners(points, fill != 0, width);
  points[n++] = points[0];
  return BurnVertexList(points, n, fill != 0, width);
}
