// Bi-level test pages for the file-format benchmarks, made here so every run
// measures the same pixels: the common sparse A0 drawing at 400 dpi, an A4
// text page at 300 dpi and an A4 page of random noise. Each page is kept both as run
// lists (what the toolkit passes around) and as packed rows of bytes, most
// significant bit first, 1 black (what libtiff takes and gives).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/a0_drawing.h"

namespace benchpages {

using Row = std::vector<int32_t>;  // runs ended by (-1, -1)

struct Page {
  uint32_t rows = 0, columns = 0;
  std::vector<Row> runs;
  std::vector<uint8_t> packed;  // rows of (columns + 7) / 8 bytes

  size_t stride() const { return (columns + 7) / 8; }
  uint64_t pixels() const { return uint64_t(rows) * columns; }
};

// Fills the packed rows from the run lists.
inline void pack(Page& p) {
  p.packed.assign(p.stride() * p.rows, 0);
  for (uint32_t r = 0; r < p.rows; ++r) {
    uint8_t* bytes = p.packed.data() + p.stride() * r;
    const Row& runs = p.runs[r];
    for (size_t i = 0; runs[i] != -1; i += 2)
      for (int32_t x = runs[i]; x < runs[i + 1]; ++x) bytes[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
}

// Joins each row's spans (clipped to the width) into runs, then packs them.
inline void finish(Page& p, std::vector<std::vector<std::pair<int32_t, int32_t>>>& spans) {
  p.runs.assign(p.rows, Row());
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
    out.insert(out.end(), {-1, -1});
  }
  pack(p);
}

// The benchmarks' common A0 drawing at 400 dpi.
inline Page drawingA0() {
  Page p;
  p.columns = benchdrawing::kColumns;
  p.rows = benchdrawing::kRows;
  p.runs = benchdrawing::drawing();
  pack(p);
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
