// Test support: seeded synthetic drawings with their truth (lines of widths 1
// to 12 at any angle, rectangles, circles, arcs, T, X and L junctions, filled
// arrowheads and dots), and the distances that match vectors to that truth.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/drawings.h"

namespace testsupport {

struct TrueEntity {
  enum Kind { Line, Arc, Circle, Triangle, Dot } kind;
  double width;
  // line: x1 y1 x2 y2; arc: cx cy r a0 a1 (radians, counter-clockwise on
  // screen); circle: cx cy r; triangle: three x y pairs; dot: cx cy r.
  std::vector<double> v;
};

struct Drawing {
  BitmapModel page;
  std::vector<TrueEntity> truth;
  Drawing(uint32_t rows, uint32_t columns) : page(rows, columns) {}
};

inline void fillTriangle(BitmapModel& m, const double* p) {
  const double minX = std::min({p[0], p[2], p[4]}), maxX = std::max({p[0], p[2], p[4]});
  const double minY = std::min({p[1], p[3], p[5]}), maxY = std::max({p[1], p[3], p[5]});
  auto side = [](double ax, double ay, double bx, double by, double x, double y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  };
  for (int64_t y = std::max<int64_t>(0, int64_t(minY)); y <= std::min<int64_t>(m.rows - 1, int64_t(maxY) + 1); ++y)
    for (int64_t x = std::max<int64_t>(0, int64_t(minX)); x <= std::min<int64_t>(m.columns - 1, int64_t(maxX) + 1); ++x) {
      const double a = side(p[0], p[1], p[2], p[3], double(x), double(y));
      const double b = side(p[2], p[3], p[4], p[5], double(x), double(y));
      const double c = side(p[4], p[5], p[0], p[1], double(x), double(y));
      if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) m.set(uint32_t(x), uint32_t(y), 1);
    }
}

inline void draw(Drawing& d, const TrueEntity& e) {
  const auto& v = e.v;
  switch (e.kind) {
    case TrueEntity::Line: drawCapsule(d.page, v[0], v[1], v[2], v[3], e.width); break;
    case TrueEntity::Arc: drawRing(d.page, v[0], v[1], v[2], e.width, v[3], v[4]); break;
    case TrueEntity::Circle: drawRing(d.page, v[0], v[1], v[2], e.width); break;
    case TrueEntity::Triangle: fillTriangle(d.page, v.data()); break;
    case TrueEntity::Dot: drawCapsule(d.page, v[0], v[1], v[0], v[1], 2 * v[2]); break;
  }
  d.truth.push_back(e);
}

// Figures placed in cells of a grid so that they do not touch one another,
// each cell holding one figure or one junction group.
inline Drawing seededDrawing(unsigned seed, uint32_t rows = 1200, uint32_t columns = 1600) {
  Drawing d(rows, columns);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const double cell = 200, margin = 20;
  for (double cy = 0; cy + cell <= rows; cy += cell)
    for (double cx = 0; cx + cell <= columns; cx += cell) {
      const double x0 = cx + margin, y0 = cy + margin, span = cell - 2 * margin;
      const double mx = cx + cell / 2, my = cy + cell / 2;
      const double w = 1 + std::floor(unit(rng) * 12);
      const double a = unit(rng) * M_PI;
      const double half = span / 2 - w;
      switch (int(unit(rng) * 7)) {
        case 0:  // line at any angle
          draw(d, {TrueEntity::Line, w, {mx - half * std::cos(a), my - half * std::sin(a),
                                         mx + half * std::cos(a), my + half * std::sin(a)}});
          break;
        case 1: {  // circle
          const double r = 3 + unit(rng) * (half - 3);
          draw(d, {TrueEntity::Circle, std::min(w, r), {mx, my, r}});
          break;
        }
        case 2: {  // arc of 60 to 300 degrees
          const double r = 20 + unit(rng) * (half - 20), a0 = unit(rng) * 2 * M_PI;
          draw(d, {TrueEntity::Arc, std::min(w, r / 3), {mx, my, r, a0, a0 + (1 + 4 * unit(rng)) * M_PI / 3}});
          break;
        }
        case 3: {  // T: a bar and a stem meeting its middle
          draw(d, {TrueEntity::Line, w, {x0, my, x0 + span, my}});
          draw(d, {TrueEntity::Line, w, {mx, my, mx, y0 + span}});
          break;
        }
        case 4: {  // X
          draw(d, {TrueEntity::Line, w, {x0, y0, x0 + span, y0 + span}});
          draw(d, {TrueEntity::Line, w, {x0, y0 + span, x0 + span, y0}});
          break;
        }
        case 5: {  // L, then a rectangle of four lines
          if (unit(rng) < 0.5) {
            draw(d, {TrueEntity::Line, w, {x0, y0, x0, y0 + span}});
            draw(d, {TrueEntity::Line, w, {x0, y0 + span, x0 + span, y0 + span}});
          } else {
            const double x1 = x0 + span, y1 = y0 + span * 0.6;
            draw(d, {TrueEntity::Line, w, {x0, y0, x1, y0}});
            draw(d, {TrueEntity::Line, w, {x1, y0, x1, y1}});
            draw(d, {TrueEntity::Line, w, {x1, y1, x0, y1}});
            draw(d, {TrueEntity::Line, w, {x0, y1, x0, y0}});
          }
          break;
        }
        default: {  // a line ending in a filled arrowhead, and a dot beside it
          const double ex = mx + half * std::cos(a), ey = my + half * std::sin(a);
          const double sx = mx - half * std::cos(a), sy = my - half * std::sin(a);
          const double lw = std::min(w, 4.0), len = 30, hw = 10;
          const double bx = ex - len * std::cos(a), by = ey - len * std::sin(a);
          draw(d, {TrueEntity::Line, lw, {sx, sy, bx, by}});
          draw(d, {TrueEntity::Triangle, 0, {ex, ey, bx - hw * std::sin(a), by + hw * std::cos(a),
                                              bx + hw * std::sin(a), by - hw * std::cos(a)}});
          draw(d, {TrueEntity::Dot, 0, {x0 + 10, y0 + 10, 3 + unit(rng) * 5}});
          break;
        }
      }
    }
  return d;
}

// Distance from a point to a segment.
inline double segmentDistance(double px, double py, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(px - x1 - t * dx, py - y1 - t * dy);
}

// Distance from a point to a true line, circle or arc (its centre line).
inline double figureDistance(const TrueEntity& e, double px, double py) {
  const auto& v = e.v;
  switch (e.kind) {
    case TrueEntity::Line: return segmentDistance(px, py, v[0], v[1], v[2], v[3]);
    case TrueEntity::Circle: return std::fabs(std::hypot(px - v[0], py - v[1]) - v[2]);
    case TrueEntity::Arc: {
      const double a = std::fmod(std::atan2(v[1] - py, px - v[0]) - v[3] + 4 * M_PI, 2 * M_PI);
      if (a <= v[4] - v[3]) return std::fabs(std::hypot(px - v[0], py - v[1]) - v[2]);
      const double ex0 = v[0] + v[2] * std::cos(v[3]), ey0 = v[1] - v[2] * std::sin(v[3]);
      const double ex1 = v[0] + v[2] * std::cos(v[4]), ey1 = v[1] - v[2] * std::sin(v[4]);
      return std::min(std::hypot(px - ex0, py - ey0), std::hypot(px - ex1, py - ey1));
    }
    default: return 1e9;
  }
}

// Points every `step` pixels along the centre line of a true line, circle or arc.
inline std::vector<std::pair<double, double>> figureSamples(const TrueEntity& e, double step) {
  std::vector<std::pair<double, double>> out;
  const auto& v = e.v;
  if (e.kind == TrueEntity::Line) {
    const double len = std::hypot(v[2] - v[0], v[3] - v[1]);
    const int n = std::max(1, int(len / step));
    for (int i = 0; i <= n; ++i)
      out.push_back({v[0] + (v[2] - v[0]) * i / n, v[1] + (v[3] - v[1]) * i / n});
  } else if (e.kind == TrueEntity::Circle || e.kind == TrueEntity::Arc) {
    const double a0 = e.kind == TrueEntity::Arc ? v[3] : 0;
    const double a1 = e.kind == TrueEntity::Arc ? v[4] : 2 * M_PI;
    const int n = std::max(4, int((a1 - a0) * v[2] / step));
    for (int i = 0; i <= n; ++i) {
      const double a = a0 + (a1 - a0) * i / n;
      out.push_back({v[0] + v[2] * std::cos(a), v[1] - v[2] * std::sin(a)});
    }
  }
  return out;
}

}  // namespace testsupport
