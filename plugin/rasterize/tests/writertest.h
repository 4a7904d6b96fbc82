// Test support for the burning writers: a blank scan attached and active
// (100 pixels per drawing unit, drawing y up), writers run between the
// engine's rasterize calls, the picture read back, and pixel checks along
// lines and circles.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/commands/enginecalls.h"
#include "plugin/commands/tests/edittest.h"

namespace writertest {

using testsupport::BitmapModel;
inline constexpr double kScale = edittest::kScale;

struct Burn {
  Burn(uint32_t width, uint32_t height, const std::string &name)
      : edit(BitmapModel(height, width), name, "") {
    edit.run();
  }
  // The picture after the writers ran inside one rasterize bracket.
  BitmapModel burn(const std::function<void()> &writers) {
    EXPECT_EQ(ReditBeginRasterize(), 0);
    writers();
    EXPECT_EQ(ReditEndRasterize(), 0);
    return edit.engine();
  }
  // Pixel position (column, row) of a drawing point.
  double column(double x) const { return x * kScale; }
  double row(double y) const { return edit.height - y * kScale; }
  edittest::EditSession edit;
};

// Whether any pixel within radius of (x, y) is set.
inline bool inkNear(const BitmapModel &m, double x, double y, int radius = 0) {
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = cx + dx, py = cy + dy;
      if (px >= 0 && py >= 0 && px < static_cast<int>(m.columns) && py < static_cast<int>(m.rows) &&
          m.get(static_cast<uint32_t>(px), static_cast<uint32_t>(py)))
        return true;
    }
  return false;
}

inline size_t inkCount(const BitmapModel &m) {
  size_t n = 0;
  for (uint8_t p : m.pixels) n += p;
  return n;
}

// Intervals of a run (distances or angles) that should be inked.
struct Interval {
  double from, to;
};

// Samples a path at steps of one pixel: each sample more than margin pixels
// (along the path) from every interval end must be inked exactly when it lies
// inside an interval. at(s) gives the pixel point at path position s. A
// closed path's start is also its end.
inline std::string checkIntervals(const BitmapModel &m, double length, const std::vector<Interval> &inked,
                                  const std::function<void(double, double *)> &at, bool closed = false,
                                  double margin = 3.5) {
  std::string errors;
  int reported = 0;
  for (double s = 0.5; s < length; s += 1.0) {
    bool inside = false, nearEnd = closed && (s < margin || length - s < margin);
    for (const Interval &i : inked) {
      if (s >= i.from && s <= i.to) inside = true;
      if (std::fabs(s - i.from) < margin || std::fabs(s - i.to) < margin) nearEnd = true;
    }
    if (nearEnd) continue;
    double p[2];
    at(s, p);
    if (inkNear(m, p[0], p[1], 1) != inside && ++reported <= 6)
      errors += " at " + std::to_string(s) + (inside ? " (want ink)" : " (want none)");
  }
  return errors;
}

} // namespace writertest
