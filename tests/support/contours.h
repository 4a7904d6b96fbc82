// Test support: seeded synthetic contour maps with their truth (smooth closed
// rings and open curves across the page, widths 1 to 4, some crossing, some
// broken by a small gap), and the symmetric Hausdorff distance between a
// delivered polyline and a true curve, both sampled densely.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/drawings.h"

namespace testsupport {

struct Pt2 {
  double x, y;
};
using Curve = std::vector<Pt2>;

struct ContourMap {
  BitmapModel page;
  std::vector<Curve> curves;  // the true centre lines, densely sampled
  std::vector<double> widths;
  ContourMap(uint32_t rows, uint32_t columns) : page(rows, columns) {}
};

// Draws the curve with a round pen, leaving out the stretch of arc length
// [gapFrom, gapTo) of the centre line.
inline void drawCurve(BitmapModel& page, const Curve& c, double width, double gapFrom = -1,
                      double gapTo = -1) {
  double s = 0;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const double step = std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y);
    const bool hidden = s + step > gapFrom && s < gapTo;
    if (!hidden) drawCapsule(page, c[i].x, c[i].y, c[i + 1].x, c[i + 1].y, width);
    s += step;
  }
}

inline double curveLength(const Curve& c) {
  double s = 0;
  for (size_t i = 0; i + 1 < c.size(); ++i) s += std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y);
  return s;
}

// Points every `step` pixels along the polyline through the points.
inline Curve densify(const Curve& c, double step = 0.25) {
  Curve out;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const double len = std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y);
    const int n = std::max(1, int(len / step));
    for (int k = 0; k < n; ++k)
      out.push_back({c[i].x + (c[i + 1].x - c[i].x) * k / n, c[i].y + (c[i + 1].y - c[i].y) * k / n});
  }
  if (!c.empty()) out.push_back(c.back());
  return out;
}

// Distance from p to the polyline through the points.
inline double distanceToPolyline(Pt2 p, const Curve& c) {
  double best = INFINITY;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const double dx = c[i + 1].x - c[i].x, dy = c[i + 1].y - c[i].y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - c[i].x) * dx + (p.y - c[i].y) * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.x - c[i].x - t * dx, p.y - c[i].y - t * dy));
  }
  if (c.size() == 1) best = std::hypot(p.x - c[0].x, p.y - c[0].y);
  return best;
}

// The largest distance from a point of a (sampled every `step` pixels) to b.
inline double directedHausdorff(const Curve& a, const Curve& b, double step = 0.5) {
  double worst = 0;
  for (const Pt2& p : densify(a, step)) worst = std::max(worst, distanceToPolyline(p, b));
  return worst;
}

inline double hausdorff(const Curve& a, const Curve& b) {
  return std::max(directedHausdorff(a, b), directedHausdorff(b, a));
}

// Two rings in the two halves of the page and three open curves across it,
// each of them crossing both rings twice; the middle curve, 4 pixels wide,
// has a gap of `gap` pixels between the ends of its drawn strokes. The curve
// numbered `leaveOut` (rings first) is made but neither drawn nor kept, so
// the others stay as the seed gives them.
inline ContourMap seededContourMap(unsigned seed, double gap, uint32_t rows = 560,
                                   uint32_t columns = 800, int leaveOut = -1) {
  ContourMap m(rows, columns);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  auto width = [&] { return 1 + std::floor(unit(rng) * 4); };
  for (int ring = 0; ring < 2; ++ring) {
    const double cx = columns * (ring == 0 ? 0.27 : 0.73) + (unit(rng) - 0.5) * 30;
    const double cy = rows * 0.5 + (unit(rng) - 0.5) * 30;
    const double r = 125 + unit(rng) * 25;
    const double a2 = 0.04 + 0.06 * unit(rng), a3 = 0.03 + 0.05 * unit(rng);
    const double p2 = unit(rng) * 2 * M_PI, p3 = unit(rng) * 2 * M_PI;
    Curve c;
    for (int k = 0; k <= 720; ++k) {
      const double t = 2 * M_PI * (k % 720) / 720;
      const double rr = r * (1 + a2 * std::cos(2 * t + p2) + a3 * std::cos(3 * t + p3));
      c.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
    }
    const double w = width();
    if (ring == leaveOut) continue;
    drawCurve(m.page, c, w);
    m.curves.push_back(c);
    m.widths.push_back(w);
  }
  // The open curves run side by side, so that each crosses the rings but
  // never runs along another curve.
  const double amp = 6 + unit(rng) * 6, phase = unit(rng) * 2 * M_PI;
  const double tilt = (unit(rng) - 0.5) * 0.1;
  for (int line = 0; line < 3; ++line) {
    const double y0 = rows * (0.35 + 0.15 * line);
    Curve c;
    for (double x = 20; x <= columns - 20; x += 1)
      c.push_back({x, y0 + tilt * (x - columns / 2.0) +
                          amp * std::sin(2 * M_PI * x / (columns * 0.8) + phase)});
    // The broken curve is drawn 4 pixels wide: the spatial joining bridges
    // gaps in proportion to the widths of the two ends.
    const double w = line == 1 && gap > 0 ? 4 : width();
    if (2 + line == leaveOut) continue;
    if (line == 1 && gap > 0) {
      // The strokes end w / 2 beyond the hidden stretch of the centre line.
      const double mid = curveLength(c) * 0.5;
      drawCurve(m.page, c, w, mid - (gap + w) / 2, mid + (gap + w) / 2);
    } else {
      drawCurve(m.page, c, w);
    }
    m.curves.push_back(c);
    m.widths.push_back(w);
  }
  return m;
}

}  // namespace testsupport
