// The affine map of each warp triangle, point location in the source and the
// destination plane, and the forward and inverse maps into pixels.
#include "engine/warpmap.h"

#include <algorithm>
#include <cmath>

namespace {

// When the source triangle's det is exactly 0, k is infinite and all six coefficients come out
// infinite or NaN. ComputeWarpAffine does not test for that, so this check is what keeps such maps
// out of use.
bool forwardExists(const WarpTriangle& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.e) && std::isfinite(t.f);
}

// A collapsed destination can leave a to f finite while invdet is infinite, so a triangle may
// serve forward lookups and still be passed over for inverse ones.
bool inverseExists(const WarpTriangle& t) { return forwardExists(t) && std::isfinite(t.invdet); }

bool outsideBox(const WarpPoint& p, WarpPoint* const v[3]) {
  const double minX = std::min({v[0]->x, v[1]->x, v[2]->x});
  const double maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
  const double minY = std::min({v[0]->y, v[1]->y, v[2]->y});
  const double maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
  return p.x < minX || p.x > maxX || p.y < minY || p.y > maxY;
}

// Either winding is accepted, since a destination triangle may be mirrored: the point is out only
// when edges see it on opposite sides. For (0,0), (1,0), (0,1), the point (0.25,0.25) gives 3, 3,
// 3 and is in, while (1,1) gives 3, 2 and is out.
bool insideEdges(const WarpPoint& p, WarpPoint* const v[3]) {
  bool sideTwo = false, sideThree = false;
  for (int32_t i = 0; i < 3; ++i) {
    const WarpPoint &a = *v[i], &b = *v[(i + 1) % 3];
    const int32_t side = WarpSideOfEdge(a.x, a.y, b.x, b.y, p);
    sideTwo |= side == 2;
    sideThree |= side == 3;
  }
  return !(sideTwo && sideThree);
}

template <bool Destination>
bool usable(const WarpTriangle& t) {
  return Destination ? inverseExists(t) : forwardExists(t);
}

// The first match in list order wins, so a point on a shared edge goes to whichever triangle comes
// earlier.
template <bool Destination>
WarpTriangle* findTriangle(const WarpPoint& p, const WarpMesh& mesh, bool* fallback) {
  WarpTriangle* lastInBox = nullptr;
  for (WarpTriangle* t = mesh.head; t; t = t->next) {
    if (!usable<Destination>(*t)) continue;
    WarpPoint* const* v = Destination ? t->dst : t->src;
    if (outsideBox(p, v)) continue;
    if (insideEdges(p, v)) {
      if (fallback) *fallback = false;
      return t;
    }
    lastInBox = t;
  }
  if (fallback) *fallback = lastInBox != nullptr;
  return lastInBox;
}

// The tile's corners, cut to the image, all in one triangle found outright:
// the triangle is convex, so it holds every pixel of the tile.
template <bool Destination>
WarpTriangle* findTileTriangle(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                               const WarpMesh& mesh) {
  const double x0 = double(x) / width, y0 = double(y) / height;
  // The far corner is the tile's outer edge, not its last pixel: at width 100 the tile at x = 96
  // ends at min(128, 100) / 100 = 1.
  const double x1 = double(std::min(x + 32, width)) / width;
  const double y1 = double(std::min(y + 32, height)) / height;
  const WarpPoint corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  WarpTriangle* found = nullptr;
  for (const WarpPoint& corner : corners) {
    bool fallback = false;
    WarpTriangle* t = findTriangle<Destination>(corner, mesh, &fallback);
    // A box-only match proves nothing about the tile's interior, so it is refused. Null can also
    // come back for a tile within one triangle, when a corner on a shared edge is found in the
    // neighbour.
    if (!t || fallback || (found && t != found)) return nullptr;
    found = t;
  }
  return found;
}

bool clampInto(double x, double y, double width, double height, WarpPoint* out) {
  // NaN fails every comparison below and would pass through unclamped, so it has to be caught
  // first.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  *out = {x < 0 ? 0 : x >= width ? width - 1 : x, y < 0 ? 0 : y >= height ? height - 1 : y};
  return true;
}

}  // namespace

// Must run on each triangle before any lookup: newTriangle zeroes the coefficients, and zeros are
// finite, so an uncomputed triangle would count as usable.
void ComputeWarpAffine(WarpTriangle* t) {
  const double x1 = t->src[0]->x, y1 = t->src[0]->y, x2 = t->src[1]->x, y2 = t->src[1]->y;
  const double x3 = t->src[2]->x, y3 = t->src[2]->y;
  t->det = x1 * (y2 - y3) - y1 * (x2 - x3) + (x2 * y3 - x3 * y2);
  const double k = 1 / t->det;
  // Solves p*x + q*y + r = v at the three source vertices. With sources (0,0), (1,0), (0,1) and
  // values 0, 0.5, 0, det is 1 and the result is p = 0.5, q = 0, r = 0.
  auto solve = [&](double v1, double v2, double v3, double* p, double* q, double* r) {
    *p = k * ((y2 - y3) * v1 + (y3 - y1) * v2 + (y1 - y2) * v3);
    *q = k * ((x3 - x2) * v1 + (x1 - x3) * v2 + (x2 - x1) * v3);
    *r = k * ((x2 * y3 - x3 * y2) * v1 + (x3 * y1 - x1 * y3) * v2 + (x1 * y2 - x2 * y1) * v3);
  };
  solve(t->dst[0]->x, t->dst[1]->x, t->dst[2]->x, &t->a, &t->b, &t->c);
  solve(t->dst[0]->y, t->dst[1]->y, t->dst[2]->y, &t->d, &t->e, &t->f);
  t->invdet = 1 / (t->a * t->e - t->b * t->d);
}

int32_t WarpSideOfEdge(double x1, double y1, double x2, double y2, const WarpPoint& p) {
  const double s = (p.x - x1) * (y2 - y1) - (x2 - x1) * (p.y - y1);
  // s is distance from the line times edge length, so short edges tolerate more: at length 0.01,
  // points within 1e-6 count as on the line.
  if (std::fabs(s) < 1e-8) return 1;
  return s > 0 ? 2 : 3;
}

WarpTriangle* FindSourceWarpTriangle(const WarpPoint& p, const WarpMesh& mesh, bool* fallback) {
  return findTriangle<false>(p, mesh, fallback);
}

WarpTriangle* FindDestWarpTriangle(const WarpPoint& p, const WarpMesh& mesh, bool* fallback) {
  return findTriangle<true>(p, mesh, fallback);
}

bool WarpSourceTriangleHolds(const WarpTriangle& t, const WarpPoint& p) {
  return usable<false>(t) && !outsideBox(p, t.src) && insideEdges(p, t.src);
}

bool WarpDestTriangleHolds(const WarpTriangle& t, const WarpPoint& p) {
  return usable<true>(t) && !outsideBox(p, t.dst) && insideEdges(p, t.dst);
}

WarpTriangle* FindSourceTileTriangle(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                     const WarpMesh& mesh) {
  return findTileTriangle<false>(x, y, width, height, mesh);
}

WarpTriangle* FindDestTileTriangle(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                   const WarpMesh& mesh) {
  return findTileTriangle<true>(x, y, width, height, mesh);
}

bool WarpMapForward(const WarpPoint& p, const WarpTriangle& t, double width, double height,
                    WarpPoint* out) {
  return clampInto((t.a * p.x + t.b * p.y + t.c) * width, (t.d * p.x + t.e * p.y + t.f) * height,
                   width, height, out);
}

bool WarpMapInverse(const WarpPoint& p, const WarpTriangle& t, double width, double height,
                    WarpPoint* out) {
  // The constant terms undo the translation. With a = 0.5, c = 0.25, e = 1 and the rest 0, invdet
  // is 2 and p.x = 0.75 gives 2 * (0.75 - 0.25) = 1, which clampInto then turns into width - 1.
  const double x = t.invdet * (t.e * p.x - t.b * p.y + t.b * t.f - t.c * t.e) * width;
  const double y = t.invdet * (t.a * p.y - t.d * p.x + t.c * t.d - t.a * t.f) * height;
  return clampInto(x, y, width, height, out);
}
