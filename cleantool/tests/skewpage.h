// Test support: synthetic scanned pages drawn from exact geometry: rows of
// character-sized blocks and long rules, turned about the page centre by a
// known angle (positive: rows descend to the right), and the row-projection
// measure that tells a level page from a skewed one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace skewpage {

struct Box {
  double x0, y0, x1, y1;  // straight-page corners, x1 and y1 excluded
};

// Fills every pixel whose centre, turned back by the angle about the page
// centre, falls inside one of the boxes.
inline testsupport::BitmapModel drawTurned(uint32_t rows, uint32_t columns,
                                           const std::vector<Box>& boxes, double angle) {
  testsupport::BitmapModel m(rows, columns);
  const double cx = columns / 2.0, cy = rows / 2.0, c = std::cos(angle), s = std::sin(angle);
  for (const Box& b : boxes) {
    double lox = 1e9, loy = 1e9, hix = -1e9, hiy = -1e9;
    for (double u : {b.x0, b.x1})
      for (double v : {b.y0, b.y1}) {
        const double x = cx + (u - cx) * c - (v - cy) * s, y = cy + (u - cx) * s + (v - cy) * c;
        lox = std::min(lox, x), hix = std::max(hix, x), loy = std::min(loy, y), hiy = std::max(hiy, y);
      }
    const int x0 = std::max(0, int(std::floor(lox)) - 1), x1 = std::min(int(columns), int(hix) + 2);
    const int y0 = std::max(0, int(std::floor(loy)) - 1), y1 = std::min(int(rows), int(hiy) + 2);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const double px = x + 0.5 - cx, py = y + 0.5 - cy;
        const double u = cx + px * c + py * s, v = cy - px * s + py * c;
        if (u >= b.x0 && u < b.x1 && v >= b.y0 && v < b.y1) m.set(uint32_t(x), uint32_t(y), 1);
      }
  }
  return m;
}

// Text-like rows for a 200 dpi page: blocks 9 to 15 pixels wide, most 22
// high and some 30 (ascenders), 6 pixels apart, words 20 apart, rows 46 apart.
inline std::vector<Box> textRows(uint32_t rows, uint32_t columns, unsigned seed,
                                 int32_t margin = 150) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> width(9, 15), word(3, 8), tall(0, 5);
  std::vector<Box> boxes;
  for (int32_t base = margin + 30; base + 30 < int32_t(rows) - margin; base += 46) {
    int32_t x = margin, left = word(rng);
    while (x + 16 < int32_t(columns) - margin) {
      const int32_t w = width(rng), h = tall(rng) == 0 ? 30 : 22;
      boxes.push_back({double(x), double(base - h), double(x + w), double(base)});
      x += w + 6;
      if (--left == 0) {
        x += 14;
        left = word(rng);
      }
    }
  }
  return boxes;
}

// Image rows without a black pixel between first and last: many on a level
// page of text rows, few on a skewed one.
inline int32_t blankRows(const testsupport::BitmapModel& m, uint32_t first, uint32_t last) {
  int32_t blank = 0;
  for (uint32_t y = first; y <= last; ++y) {
    bool any = false;
    for (uint32_t x = 0; x < m.columns && !any; ++x) any = m.get(x, y) != 0;
    blank += any ? 0 : 1;
  }
  return blank;
}

}  // namespace skewpage
