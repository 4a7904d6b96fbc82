// Bi-level test pages for the file-format benchmarks, made here so every run
// measures the same pixels: a sparse A0 drawing at 400 dpi, an A4 text page
// at 300 dpi and an A4 page of random noise. Each page is kept both as run
// lists (what the toolkit passes around) and as packed rows of bytes, most
// significant bit first, 1 black (what libtiff takes and gives).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace benchpages {

using Row = std::vector<int32_t>;  // runs ended by (-1, -1)

struct Page {
  uint32_t rows = 0, columns = 0;
  std::vector<Row> runs;
  std::vector<uint8_t> packed;  // rows of (columns + 7) / 8 bytes

  size_t stride() const { return (columns + 7) / 8; }
  uint64_t pixels() const { return uint64_t(rows) * columns; }
};

// Joins sorted spans into runs and fills the packed rows from them.
inline void finish(Page& p, std::vector<std::vector<std::pair<int32_t, int32_t>>>& spans) {
  p.runs.assign(p.rows, Row());
  p.packed.assign(p.stride() * p.rows, 0);
  for (uint32_t r = 0; r < p.rows; ++r) {
    auto& s = spans[r];
    std::sort(s.begin(), s.end());
    Row& out = p.runs[r];
    for (auto [a, b] : s) {
      a = std::max(a, 0);
      b = std::min(b, int32_t(p.columns));
      if (a >= b) continue;
      if (!out.empty() && a <= out.back())
        out.back() = std::max(out.back(), b);
      else
        out.insert(out.end(), {a, b});
    }
    uint8_t* bytes = p.packed.data() + p.stride() * r;
    for (size_t i = 0; i < out.size(); i += 2)
      for (int32_t x = out[i]; x < out[i + 1]; ++x) bytes[x >> 3] |= uint8_t(0x80 >> (x & 7));
    out.insert(out.end(), {-1, -1});
  }
}

// A0 at 400 dpi: 3000 lines of 1 to 8 pixels, mostly horizontal and vertical.
inline Page drawingA0() {
  Page p;
  p.columns = 13244;
  p.rows = 18728;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> spans(p.rows);
  std::mt19937 rng(20240229);
  std::uniform_real_distribution<double> px(0, p.columns - 1), py(0, p.rows - 1), len(20, 1000),
      angle(0, 6.283185307179586);
  std::uniform_int_distribution<int> width(1, 8), kind(0, 2);
  for (int i = 0; i < 3000; ++i) {
    double x0 = px(rng), y0 = py(rng), l = len(rng);
    double a = kind(rng) == 0 ? angle(rng) : (kind(rng) == 0 ? 0.0 : 1.5707963267948966);
    double x1 = x0 + l * std::cos(a), y1 = y0 + l * std::sin(a);
    int w = width(rng);
    double ya = std::min(y0, y1), yb = std::max(y0, y1);
    int r0 = std::max(0, int(ya) - w / 2), r1 = std::min(int(p.rows) - 1, int(yb) + (w - 1) / 2);
    for (int r = r0; r <= r1; ++r) {
      double ta = yb > ya ? std::clamp((r - 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
      double tb = yb > ya ? std::clamp((r + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 1.0;
      double xa = x0 + ta * (x1 - x0), xb = x0 + tb * (x1 - x0);
      int c0 = int(std::min(xa, xb)) - w / 2;
      int c1 = int(std::max(xa, xb)) + (w + 1) / 2 + 1;
      spans[r].emplace_back(c0, c1);
    }
  }
  finish(p, spans);
  return p;
}

// A4 at 300 dpi: 60 lines of text, each character a 20 x 30 cell of a few
// strokes 2 to 4 pixels thick, words separated by spaces.
inline Page textA4() {
  Page p;
  p.columns = 2480;
  p.rows = 3508;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> spans(p.rows);
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> strokes(2, 5), thick(2, 4), coin(0, 3), word(2, 9);
  for (int line = 0; line < 60; ++line) {
    int top = 200 + line * 52;
    int x = 240;
    int left = word(rng);
    while (x + 20 < int(p.columns) - 240) {
      if (left-- == 0) {
        x += 20;
        left = word(rng);
        continue;
      }
      for (int s = strokes(rng); s > 0; --s) {
        int t = thick(rng);
        int k = coin(rng);
        if (k == 0) {  // vertical stroke
          int cx = x + int(rng() % 16);
          for (int y = top; y < top + 30; ++y) spans[y].emplace_back(cx, cx + t);
        } else if (k == 1) {  // horizontal stroke
          int cy = top + int(rng() % 27);
          for (int y = cy; y < cy + t; ++y) spans[y].emplace_back(x, x + 18);
        } else {  // diagonal stroke
          for (int y = top; y < top + 30; ++y) {
            int cx = x + (k == 2 ? (y - top) * 17 / 30 : 17 - (y - top) * 17 / 30);
            spans[y].emplace_back(cx, cx + t);
          }
        }
      }
      x += 22 + int(rng() % 4);
    }
  }
  finish(p, spans);
  return p;
}

// A4 at 300 dpi, every pixel black or white with even odds: the worst case.
inline Page noiseA4() {
  Page p;
  p.columns = 2480;
  p.rows = 3508;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> spans(p.rows);
  std::mt19937_64 rng(3);
  for (uint32_t r = 0; r < p.rows; ++r) {
    uint64_t bits = 0;
    for (uint32_t x = 0; x < p.columns; ++x) {
      if (x % 64 == 0) bits = rng();
      if ((bits >> (x % 64)) & 1) spans[r].emplace_back(int32_t(x), int32_t(x + 1));
    }
  }
  finish(p, spans);
  return p;
}

}  // namespace benchpages
