// The benchmarks' common input: a sparse A0 drawing at 400 dpi, 13,244 x 18,728
// pixels, made of 3,000 random straight lines (lengths 20 to 1,000 pixels,
// widths 1 to 8, two thirds horizontal or vertical, fixed seed), as the run
// list of every row.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace benchdrawing {

constexpr uint32_t kColumns = 13244;  // 841 mm at 400 dpi
constexpr uint32_t kRows = 18728;     // 1189 mm at 400 dpi
constexpr int kLines = 3000;

using Row = std::vector<int32_t>;  // runs ended by (-1, -1)

// Random straight lines of widths 1 to 8 pixels, as the runs of every row; a
// seed of its own gives another drawing of the same kind.
inline std::vector<Row> makeDrawing(uint32_t seed = 20240229) {
  std::vector<std::vector<std::pair<int32_t, int32_t>>> spans(kRows);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> px(0, kColumns - 1), py(0, kRows - 1), len(20, 1000),
      angle(0, 6.283185307179586);
  std::uniform_int_distribution<int> width(1, 8), kind(0, 2);
  for (int i = 0; i < kLines; ++i) {
    double x0 = px(rng), y0 = py(rng), l = len(rng);
    // Drawings are mostly horizontal and vertical lines.
    double a = kind(rng) == 0 ? angle(rng) : (kind(rng) == 0 ? 0.0 : 1.5707963267948966);
    double x1 = x0 + l * std::cos(a), y1 = y0 + l * std::sin(a);
    int w = width(rng);
    double ya = std::min(y0, y1), yb = std::max(y0, y1);
    int r0 = std::max(0, int(ya) - w / 2), r1 = std::min(int(kRows) - 1, int(yb) + (w - 1) / 2);
    for (int r = r0; r <= r1; ++r) {
      // The line's columns on this row, widened by the pen.
      double ta = yb > ya ? std::clamp((r - 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
      double tb = yb > ya ? std::clamp((r + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 1.0;
      double xa = x0 + ta * (x1 - x0), xb = x0 + tb * (x1 - x0);
      int c0 = std::max(0, int(std::min(xa, xb)) - w / 2);
      int c1 = std::min(int(kColumns), int(std::max(xa, xb)) + (w + 1) / 2 + 1);
      if (c0 < c1) spans[r].emplace_back(c0, c1);
    }
  }
  std::vector<Row> rows(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    auto& s = spans[r];
    std::sort(s.begin(), s.end());
    Row& out = rows[r];
    for (auto [a, b] : s) {
      if (!out.empty() && a <= out.back()) out.back() = std::max(out.back(), b);
      else out.insert(out.end(), {a, b});
    }
    out.insert(out.end(), {-1, -1});
  }
  return rows;
}

inline const std::vector<Row>& drawing() {
  static const std::vector<Row> rows = makeDrawing();
  return rows;
}

}  // namespace benchdrawing
