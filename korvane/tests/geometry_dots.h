// Test support for rotations: a picture of isolated dots, and how far the
// dots of a rotated picture lie from where another picture or the exact
// rotation puts them, once both sets are aligned on their centroids (the
// pictures' frames differ by margins that do not matter here).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace geomtest {

struct Dot {
  double x, y;
};

// Dots every `step` pixels, far enough apart that a rotation keeps them apart.
inline testsupport::BitmapModel dotGrid(uint32_t rows, uint32_t columns, uint32_t stepX,
                                        uint32_t stepY) {
  testsupport::BitmapModel m(rows, columns);
  for (uint32_t y = 3; y < rows; y += stepY)
    for (uint32_t x = 2; x < columns; x += stepX) m.set(x, y, 1);
  return m;
}

inline std::vector<Dot> blackDots(const testsupport::BitmapModel& m) {
  std::vector<Dot> d;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) d.push_back({double(x), double(y)});
  return d;
}

// The dots turned counter-clockwise as displayed (rows grow downwards) by angle.
inline std::vector<Dot> turnedDots(const std::vector<Dot>& d, double angle) {
  std::vector<Dot> out;
  const double c = std::cos(angle), s = std::sin(angle);
  for (const Dot& p : d) out.push_back({p.x * c + p.y * s, -p.x * s + p.y * c});
  return out;
}

// The largest distance (in x or y, whichever is larger) from a dot of `a` to
// the nearest dot of `b`, both sets moved to their centroids.
inline double farthestDot(const std::vector<Dot>& a, const std::vector<Dot>& b) {
  auto centroid = [](const std::vector<Dot>& d) {
    Dot c{0, 0};
    for (const Dot& p : d) c.x += p.x, c.y += p.y;
    return Dot{c.x / double(d.size()), c.y / double(d.size())};
  };
  const Dot ca = centroid(a), cb = centroid(b);
  double worst = 0;
  for (const Dot& p : a) {
    double best = INFINITY;
    for (const Dot& q : b)
      best = std::min(best, std::max(std::fabs(p.x - ca.x - (q.x - cb.x)),
                                     std::fabs(p.y - ca.y - (q.y - cb.y))));
    worst = std::max(worst, best);
  }
  return worst;
}

}  // namespace geomtest
