// Test support: digital strokes generated from analytic shapes (segments,
// arcs, polylines) as 8-connected pixel paths, reduced to the vertex lists a
// vectorizer hands to the partition, and plain distances to the true shapes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace strokes {

struct Pt {
  int x, y;
  bool operator==(const Pt&) const = default;
};

using Path = std::vector<Pt>;

inline bool adjacent(Pt a, Pt b) {
  return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && !(a == b);
}

// Appends a digital segment from a to b, a itself only when the path is empty.
inline void appendSegment(Path& path, Pt a, Pt b) {
  const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  for (int t = path.empty() ? 0 : 1; t <= n; ++t) {
    const double f = n == 0 ? 0 : double(t) / n;
    path.push_back({int(std::lround(a.x + (b.x - a.x) * f)), int(std::lround(a.y + (b.y - a.y) * f))});
  }
}

inline Path segment(Pt a, Pt b) {
  Path p;
  appendSegment(p, a, b);
  return p;
}

inline Path polyline(const std::vector<Pt>& corners) {
  Path p;
  for (size_t i = 0; i + 1 < corners.size(); ++i) appendSegment(p, corners[i], corners[i + 1]);
  return p;
}

// The pixels nearest to the arc about (cx, cy) from angle a0 to a1 (radians,
// y downwards), in small angle steps, without repeats or needless corners.
inline Path arc(double cx, double cy, double r, double a0, double a1) {
  Path raw;
  const int steps = int(std::ceil(std::fabs(a1 - a0) * r * 4)) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + (a1 - a0) * i / steps;
    Pt p{int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a)))};
    if (raw.empty() || !(raw.back() == p)) raw.push_back(p);
  }
  Path thin;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A pixel whose two neighbours touch each other is a corner a thinned
    // centre line would not hold.
    if (!thin.empty() && i + 1 < raw.size() && adjacent(thin.back(), raw[i + 1])) continue;
    thin.push_back(raw[i]);
  }
  return thin;
}

// A closed ring: the circle's pixels, back to the first.
inline Path ring(double cx, double cy, double r) {
  Path p = arc(cx, cy, r, 0, 2 * M_PI);
  while (p.size() > 1 && (p.back() == p.front() || adjacent(p[p.size() - 2], p.front())))
    p.pop_back();
  p.push_back(p.front());
  return p;
}

inline int direction(Pt a, Pt b) {
  static const int table[3][3] = {{5, 6, 7}, {4, -1, 0}, {3, 2, 1}};
  return table[b.y - a.y + 1][b.x - a.x + 1];
}

struct Vertices {
  std::vector<uint16_t> x, y;
  int32_t n() const { return int32_t(x.size()); }
  Pt at(int i) const { return {x[i], y[i]}; }
};

// A vertex wherever the chain code changes direction, then the last pixel;
// a path that returns to its first vertex ends at the pixel before.
inline Vertices vertices(const Path& path) {
  Vertices v;
  int previous = -2;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const int d = direction(path[i], path[i + 1]);
    if (d != previous) {
      v.x.push_back(uint16_t(path[i].x));
      v.y.push_back(uint16_t(path[i].y));
    }
    previous = d;
  }
  Pt last = path.back();
  if (path.size() > 1 && !v.x.empty() && last == v.at(0)) last = path[path.size() - 2];
  v.x.push_back(uint16_t(last.x));
  v.y.push_back(uint16_t(last.y));
  return v;
}

inline double distToLine(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(px - ax, py - ay);
  return std::fabs((px - ax) * dy - (py - ay) * dx) / len;
}

inline double distToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double t = len2 == 0 ? 0 : ((px - ax) * dx + (py - ay) * dy) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace strokes
