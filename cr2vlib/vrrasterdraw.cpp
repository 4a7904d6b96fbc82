// Shapes drawn into the run-length raster: discs by a midpoint circle, thick
// lines, thick arcs by a digital-differential walk, boxes and convex polygons.
// Mode 1 adds, mode 0 erases.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrraster.h"

namespace {

// The disc's pending pair of spans, drawn once the half-width changes.
struct DiscSpans {
  // The two spans lie distance rows below and above row; firstSpan is 1 while nothing is pending.
  int32_t column, distance, row, length;
  int firstSpan;
};
DiscSpans discState{0, 0, 0, 0, 1};

// A negative coordinate turns into a large 16-bit one, which the run operations refuse: column -3
// becomes 65533, outside a raster of 1000 columns. A length of 0 is refused as well, which the
// disc's first pending pair relies on.
void span(int mode, VrRaster* raster, int32_t x, int32_t y, int32_t n) {
  if (mode == 1) VrRasterAddRun(raster, uint16_t(x), uint16_t(y), uint16_t(n));
  else VrRasterEraseRun(raster, uint16_t(x), uint16_t(y), uint16_t(n));
}

void drawPending(int mode, VrRaster* raster) {
  const DiscSpans& p = discState;
  span(mode, raster, p.column, p.row + p.distance, p.length);
  span(mode, raster, p.column, p.row - p.distance, p.length);
}

}  // namespace

// Each pass draws the rows i above and below the centre and notes the mirrored pair at distance f.
// Spans are 2 * f wide, from x0 - f to x0 + f - 1. Diameter 4 gives rows y0 - 2 to y0 + 2 with
// widths 2, 4, 4, 4, 2.
int VrRasterDisc(int mode, VrRaster* raster, int32_t x0, int32_t y0, int32_t c) {
  if (raster == nullptr) return 0;
  if (c < 2) {
    span(mode, raster, x0, y0, 1);
    return 1;
  }
  int32_t count = c / 2, d = -count, i = -1, e = -2;
  discState.firstSpan = 1;
  while (i + 1 < count) {
    // After this step d equals i * i + count * (count - 1) - r * r - 1, with i the row now drawn
    // and r the starting half-width; once it is positive the half-width shrinks by one.
    d += e + 1;
    const int32_t f = d > 0 ? count - 1 : count;
    span(mode, raster, x0 - f, y0 + i + 1, 2 * f);
    // While f stays the same, each new pending pair covers the one before, so only the widest is
    // drawn.
    if (!discState.firstSpan && discState.distance != f) drawPending(mode, raster);
    i += 1;
    discState = {x0 - i, f, y0, 2 * i, 0};
    span(mode, raster, x0 - f, y0 - i, 2 * f);
    e += 2;
    if (d > 0) {
      d -= 2 * count - 2;
      count = f;
    }
  }
  if (!discState.firstSpan) drawPending(mode, raster);
  discState = {0, 0, 0, 0, 1};
  return 1;
}

int VrRasterBox(int mode, VrRaster* raster, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2) {
  // The corners are inclusive and must come in ascending order; rows below the raster are left to
  // the run check.
  if (raster == nullptr || y1 >= int32_t(raster->rows) || y2 < y1 || x2 < x1) return 0;
  for (int32_t y = y1; y <= y2; ++y) span(mode, raster, x1, y, x2 - x1 + 1);
  return 1;
}

int VrRasterConvexPolygon(int mode, VrRaster* raster, const int16_t* v, int32_t count) {
  if (raster == nullptr || v == nullptr || count < 1 || count > VR_RASTER_MAX_POLYGON) return 0;
  struct Edge {
    int32_t x1, y1, x2, y2;
  };
  Edge edges[VR_RASTER_MAX_POLYGON];
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t m = (k + 1) % count;
    Edge ed{v[2 * k], v[2 * k + 1], v[2 * m], v[2 * m + 1]};
    // Edges are turned to run downward so that the row test and the interpolation need only one
    // direction.
    if (ed.y1 >= ed.y2) ed = {ed.x2, ed.y2, ed.x1, ed.y1};
    edges[k] = ed;
    top = std::min(top, ed.y1);
    bottom = std::max(bottom, ed.y2);
  }
  for (int32_t row = top; row <= bottom; ++row) {
    int32_t lo = INT32_MAX, hi = INT32_MIN, crossings = 0;
    for (int32_t k = 0; k < count; ++k) {
      const Edge& ed = edges[k];
      // A level edge has no single crossing and would divide by zero; its neighbours supply its
      // two ends. A polygon lying entirely on one row therefore draws nothing.
      if (ed.y1 == ed.y2 || row < ed.y1 || row > ed.y2) continue;
      const int32_t x = ed.x1 + (ed.x2 - ed.x1) * (row - ed.y1) / (ed.y2 - ed.y1);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      ++crossings;
    }
    if (crossings >= 2) span(mode, raster, lo, row, hi - lo + 1);
  }
  return 1;
}

int VrRasterThickLine(int mode, VrRaster* raster, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, int32_t w) {
  if (raster == nullptr) return 0;
  if (w < 2) {
    const int32_t m = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    // Adding 0.499 makes the later truncation round to the nearest pixel. From (0,0) to (4,2)
    // there are 4 steps, and y runs 0, 0, 1, 1, 2.
    float x = float(x1) + 0.499f, y = float(y1) + 0.499f;
    const float sx = m == 0 ? 0.0f : float(x2 - x1) / float(m);
    const float sy = m == 0 ? 0.0f : float(y2 - y1) / float(m);
    for (int32_t k = 0; k <= m; ++k) {
      span(mode, raster, int32_t(x), int32_t(y), 1);
      x += sx;
      y += sy;
    }
    return 1;
  }
  VrRasterDisc(mode, raster, x1, y1, w);
  VrRasterDisc(mode, raster, x2, y2, w);
  const int32_t h = std::max(1, w / 2);
  if (y1 == y2) {
    VrRasterBox(mode, raster, std::min(x1, x2), y1 - h, std::max(x1, x2), y2 + h);
  } else if (x1 == x2) {
    VrRasterBox(mode, raster, x1 - h, std::min(y1, y2), x2 + h, std::max(y1, y2));
  } else {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const int64_t length = std::max<int64_t>(1, int64_t(std::sqrt(dx * dx + dy * dy)));
    // Twice the offset across the line, made even by rounding away from zero and then halved. From
    // (100,100) to (130,140) with w = 5, px = -160 / 50 = -3 becomes -4 and py = 120 / 50 = 2, so
    // u = -2 and v = 1.
    int64_t px = -2 * int64_t(y2 - y1) * (w / 2) / length;
    int64_t py = 2 * int64_t(x2 - x1) * (w / 2) / length;
    if (px % 2 != 0) px += px > 0 ? 1 : -1;
    if (py % 2 != 0) py += py > 0 ? 1 : -1;
    const int32_t u = int32_t(px / 2), v = int32_t(py / 2);
    // The corners go round the rectangle in order, as the polygon needs. They are passed as signed
    // 16-bit values, so the coordinates with the offset added must fit that range.
    const int16_t corners[8] = {int16_t(x1 + u), int16_t(y1 + v), int16_t(x2 + u),
                                int16_t(y2 + v), int16_t(x2 - u), int16_t(y2 - v),
                                int16_t(x1 - u), int16_t(y1 - v)};
    VrRasterConvexPolygon(mode, raster, corners, 4);
  }
  return 1;
}

int VrRasterThickArc(int mode, VrRaster* raster, int32_t cx, int32_t cy, int32_t xe,
                     int32_t ye, int32_t xs, int32_t ys, int32_t w) {
  if (raster == nullptr) return 0;
  // The walk turns toward increasing angle, so the sweep is measured from the
  // start direction round to the end direction that way.
  const double a = Angle_between_vectors({cx, cy}, {xe, ye}, {xs, ys});
  const int64_t dist = std::abs(int64_t(ys) - cy) + std::abs(int64_t(xs) - cx);
  // One step turns by 16 / (51.2 * dist) radians, so a radian takes 3.2 * dist steps. A quarter
  // turn starting 100 pixels straight right of the centre takes 503.
  const int64_t steps = int64_t(a * 3.2 * double(dist) + 0.5);
  if (steps < 0) return 1;
  const int64_t v = int64_t(51.2 * double(dist) + 0.5);
  // Starting half full rounds the moves to the nearest pixel and keeps the first disc on the start
  // point.
  int64_t acc1 = int64_t(double(v) * 0.5), acc2 = acc1;
  int32_t x = xs, y = ys, lastX = -10, lastY = -10;
  for (int64_t k = 0; k <= steps; ++k) {
    acc1 += std::abs(16 * (int64_t(cy) - y));
    if (acc1 > v) {
      acc1 -= v;
      x += int64_t(cy) - y >= 1 ? 1 : -1;
    }
    acc2 += std::abs(16 * (int64_t(x) - cx));
    if (acc2 > v) {
      acc2 -= v;
      y += int64_t(x) - cx >= 1 ? 1 : -1;
    }
    // Many steps move neither coordinate, and the same disc would otherwise be drawn again.
    if (x != lastX || y != lastY) {
      VrRasterDisc(mode, raster, x, y, w);
      lastX = x;
      lastY = y;
    }
  }
  return 1;
}
