// Test support: synthetic drawings on the reference bitmap model, drawn from
// exact geometry so that selections can be checked against the truth: straight
// bands of a given width, rings and ring arcs, filled boxes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tests/support/bitmap_model.h"

namespace testsupport {

// Sets every pixel whose centre lies within width / 2 of the segment, measured
// across it, and between its two ends (square ends).
inline void drawBand(BitmapModel& m, double x1, double y1, double x2, double y2, double width) {
  const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len, h = width / 2;
  const int64_t xa = std::max<int64_t>(0, int64_t(std::floor(std::min(x1, x2) - h - 1)));
  const int64_t xb = std::min<int64_t>(m.columns - 1, int64_t(std::ceil(std::max(x1, x2) + h + 1)));
  const int64_t ya = std::max<int64_t>(0, int64_t(std::floor(std::min(y1, y2) - h - 1)));
  const int64_t yb = std::min<int64_t>(m.rows - 1, int64_t(std::ceil(std::max(y1, y2) + h + 1)));
  for (int64_t y = ya; y <= yb; ++y)
    for (int64_t x = xa; x <= xb; ++x) {
      const double px = double(x) - x1, py = double(y) - y1;
      const double t = px * ux + py * uy, d = std::fabs(py * ux - px * uy);
      if (t >= 0 && t <= len && d <= h) m.set(uint32_t(x), uint32_t(y), 1);
    }
}

// Sets every pixel whose centre lies within width / 2 of the segment (round
// ends, as a pen of that width draws it).
inline void drawCapsule(BitmapModel& m, double x1, double y1, double x2, double y2,
                        double width) {
  const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy, h = width / 2;
  const int64_t xa = std::max<int64_t>(0, int64_t(std::floor(std::min(x1, x2) - h - 1)));
  const int64_t xb = std::min<int64_t>(m.columns - 1, int64_t(std::ceil(std::max(x1, x2) + h + 1)));
  const int64_t ya = std::max<int64_t>(0, int64_t(std::floor(std::min(y1, y2) - h - 1)));
  const int64_t yb = std::min<int64_t>(m.rows - 1, int64_t(std::ceil(std::max(y1, y2) + h + 1)));
  for (int64_t y = ya; y <= yb; ++y)
    for (int64_t x = xa; x <= xb; ++x) {
      const double px = double(x) - x1, py = double(y) - y1;
      const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
      if (std::hypot(px - t * dx, py - t * dy) <= h) m.set(uint32_t(x), uint32_t(y), 1);
    }
}

// Sets the pixels whose centre lies within width / 2 of the circle and, for an
// arc, whose angle lies from a0 to a1 counterclockwise as seen on the screen
// (the point at angle a being (cx + r cos a, cy - r sin a)).
inline void drawRing(BitmapModel& m, double cx, double cy, double r, double width, double a0 = 0,
                     double a1 = 2 * M_PI) {
  const double h = width / 2, sweep = std::fmod(a1 - a0 + 4 * M_PI, 2 * M_PI);
  const bool full = a1 - a0 >= 2 * M_PI - 1e-12;
  const int64_t xa = std::max<int64_t>(0, int64_t(cx - r - h - 1));
  const int64_t xb = std::min<int64_t>(m.columns - 1, int64_t(cx + r + h + 1));
  const int64_t ya = std::max<int64_t>(0, int64_t(cy - r - h - 1));
  const int64_t yb = std::min<int64_t>(m.rows - 1, int64_t(cy + r + h + 1));
  for (int64_t y = ya; y <= yb; ++y) {
    const double py = cy - double(y);
    // Only the columns near the ring are looked at.
    const double outer = r + h, inner = r - h;
    if (std::fabs(py) > outer) continue;
    const double xo = std::sqrt(outer * outer - py * py);
    const double xi = std::fabs(py) < inner ? std::sqrt(inner * inner - py * py) : -1;
    for (int side : {-1, 1}) {
      const int64_t from = std::max<int64_t>(xa, int64_t(std::floor(cx + (side < 0 ? -xo : std::max(xi, 0.0)))) - 1);
      const int64_t to = std::min<int64_t>(xb, int64_t(std::ceil(cx + (side < 0 ? -std::max(xi, 0.0) : xo))) + 1);
      for (int64_t x = from; x <= to; ++x) {
        const double px = double(x) - cx;
        const double d = std::hypot(px, py);
        if (d < inner || d > outer) continue;
        if (!full) {
          const double a = std::fmod(std::atan2(py, px) - a0 + 4 * M_PI, 2 * M_PI);
          if (a > sweep) continue;
        }
        m.set(uint32_t(x), uint32_t(y), 1);
      }
    }
  }
}

inline void drawBox(BitmapModel& m, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  for (int64_t y = std::max<int64_t>(0, y0); y <= std::min<int64_t>(m.rows - 1, y1); ++y)
    for (int64_t x = std::max<int64_t>(0, x0); x <= std::min<int64_t>(m.columns - 1, x1); ++x)
      m.set(uint32_t(x), uint32_t(y), 1);
}

}  // namespace testsupport
