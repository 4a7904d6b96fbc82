// Test support: a book page scanned near its binding, drawn from exact
// geometry. The dark border above and below the paper dips toward the binding
// (the right side) along a known curve, and the text bars bend with it, the
// bend fading linearly toward the middle row as the paper's curl does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace curvedpage {

struct Page {
  uint32_t rows = 800, columns = 600;
  int32_t topBorder = 60, bottomBorder = 50;  // flat depths
  int32_t topDip = 50, bottomDip = 40;        // extra depth at the right edge
  int32_t curlStart = 300;                    // where the dip begins
  int32_t firstBar = 140, barSpacing = 40, barHeight = 5, lastBar = 640;
  int32_t textLeft = 40, textRight = 560;

  double dip(int32_t x, int32_t full) const {
    if (x < curlStart) return 0;
    const double t = double(x - curlStart) / double(int32_t(columns) - curlStart);
    return full * t * t;
  }
  std::vector<int32_t> bars() const {
    std::vector<int32_t> all;
    for (int32_t y = firstBar; y <= lastBar; y += barSpacing) all.push_back(y);
    return all;
  }
  // The row a flat-page pixel lands on after the curl.
  int32_t curled(int32_t x, int32_t y) const {
    const double middle = rows / 2.0;
    if (y < middle) return int32_t(std::lround(y + dip(x, topDip) * (middle - y) / (middle - topBorder)));
    const double fromBottom = double(rows) - 1 - y;
    return int32_t(std::lround(y - dip(x, bottomDip) * (middle - fromBottom) / (middle - bottomBorder)));
  }
};

// Borders and text bars (word-like dashes 24 on, 8 off); curl false draws the
// same page lying flat.
inline testsupport::BitmapModel draw(const Page& p, bool curl) {
  testsupport::BitmapModel m(p.rows, p.columns);
  for (int32_t x = 0; x < int32_t(p.columns); ++x) {
    const int32_t top = p.topBorder + (curl ? int32_t(std::lround(p.dip(x, p.topDip))) : 0);
    const int32_t bottom = p.bottomBorder + (curl ? int32_t(std::lround(p.dip(x, p.bottomDip))) : 0);
    for (int32_t y = 0; y <= top; ++y) m.set(uint32_t(x), uint32_t(y), 1);
    for (int32_t y = int32_t(p.rows) - 1 - bottom; y < int32_t(p.rows); ++y) m.set(uint32_t(x), uint32_t(y), 1);
    if (x < p.textLeft || x >= p.textRight || (x - p.textLeft) % 32 >= 24) continue;
    for (int32_t bar : p.bars())
      for (int32_t y = bar; y < bar + p.barHeight; ++y)
        m.set(uint32_t(x), uint32_t(curl ? p.curled(x, y) : y), 1);
  }
  return m;
}

// The centre row of the ink within rows [from, to] of the columns [x0, x1),
// from the row projection of that slab; -1 without ink.
inline double inkCentre(const testsupport::BitmapModel& m, int32_t x0, int32_t x1, int32_t from, int32_t to) {
  double sum = 0, count = 0;
  for (int32_t y = std::max(from, 0); y <= std::min(to, int32_t(m.rows) - 1); ++y) {
    int32_t projection = 0;
    for (int32_t x = x0; x < x1; ++x) projection += m.get(uint32_t(x), uint32_t(y));
    sum += double(projection) * y;
    count += projection;
  }
  return count == 0 ? -1 : sum / count;
}

}  // namespace curvedpage
