// Helpers of the geometry kit's tests: point comparison with a tolerance and
// seeded random figures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "geomkit/geotypes.h"

namespace geocheck {

constexpr double kPi = std::numbers::pi;

inline ::testing::AssertionResult near(const geoPoint& got, double x, double y, double tol) {
  if (std::fabs(got.x - x) <= tol && std::fabs(got.y - y) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << got.x << ", " << got.y << ") is not (" << x << ", " << y << ") within " << tol;
}

inline double dist(const geoPoint& a, const geoPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Figures of a drawing: coordinates up to +-1000, sizes from 1 to 500.
struct Figures {
  std::mt19937_64 rng;
  explicit Figures(uint64_t seed) : rng(seed) {}
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  }
  geoPoint point() { return {uniform(-1000, 1000), uniform(-1000, 1000)}; }
  double size() { return uniform(1, 500); }
  double angle() { return uniform(0, 2 * kPi); }
  geoSegment segment() {
    const geoPoint a = point(), b = point();
    return {a.x, a.y, b.x, b.y};
  }
  geoCircle circle() {
    const geoPoint c = point();
    return {c.x, c.y, size()};
  }
  geoArc arc() {
    const geoPoint c = point();
    return {c.x, c.y, size(), angle(), angle()};
  }
  geoEllipse ellipse() {
    const geoPoint c = point();
    return {c.x, c.y, size(), size(), angle()};
  }
  // A line through a point near the figure, so that most lines cross it.
  geoSegment lineNear(const geoPoint& c, double reach) {
    const double a = angle(), d = uniform(-reach, reach);
    const geoPoint p{c.x - d * std::sin(a), c.y + d * std::cos(a)};
    const double l = uniform(1, 100);
    return {p.x, p.y, p.x + l * std::cos(a), p.y + l * std::sin(a)};
  }
};

}  // namespace geocheck
