// Bi-level test pages for the benchmarks, made here so every run measures the
// same pixels: the common sparse A0 drawing at 400 dpi, a dense A0 page at
// 400 dpi (a scanned sheet of text and hatching), an A4 text page at 300 dpi
// and an A4 page of random noise. Each page is kept both as run lists (what
// the toolkit passes around) and as packed rows of bytes, most significant bit
// first, 1 black (what libtiff takes and gives).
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

// A0 at 400 dpi, the size of the common drawing, laid out as a scanned sheet
// that is mostly text and hatching: a frame, then panels in a 4 x 6 grid, each
// a block of text (character cells of 26 x 40 with strokes 3 to 5 thick) or
// a hatched area (45-degree lines 2 to 4 thick every 10 to 16 pixels, some
// crossed), and scanner specks over the whole sheet. About a fifth of the
// pixels are black and most tiles hold some. Another seed gives another page
// of the same kind; with no specks, the same page without them.
inline Page denseA0(uint32_t seed = 41, int specks = 200000) {
  Page p;
  p.columns = benchdrawing::kColumns;
  p.rows = benchdrawing::kRows;
  const int32_t width = int32_t(p.columns), height = int32_t(p.rows);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> spans(p.rows);
  auto box = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, height); ++y) spans[size_t(y)].emplace_back(x0, x1);
  };
  std::mt19937 rng(seed);
  // The frame, and the panels' borders.
  const int32_t margin = 160, frame = 12;
  box(margin, margin, width - margin, margin + frame);
  box(margin, height - margin - frame, width - margin, height - margin);
  box(margin, margin, margin + frame, height - margin);
  box(width - margin - frame, margin, width - margin, height - margin);
  const int32_t gridColumns = 4, gridRows = 6;
  const int32_t panelWidth = (width - 2 * margin) / gridColumns, panelHeight = (height - 2 * margin) / gridRows;
  std::uniform_int_distribution<int> strokes(2, 5), thick(3, 5), kindOf(0, 3), word(2, 9), gap(10, 16);
  for (int32_t gy = 0; gy < gridRows; ++gy) {
    for (int32_t gx = 0; gx < gridColumns; ++gx) {
      const int32_t left = margin + gx * panelWidth + 60, top = margin + gy * panelHeight + 60;
      const int32_t right = left + panelWidth - 120, bottom = top + panelHeight - 120;
      box(left - 30, bottom + 40, right + 30, bottom + 44);  // rule under the panel
      if ((gx + gy) % 3 != 0) {
        // Text: lines of words, each character a few strokes in a 26 x 40 cell.
        for (int32_t line = top; line + 40 < bottom; line += 58) {
          int32_t x = left;
          int wordsLeft = word(rng);
          while (x + 26 < right) {
            if (wordsLeft-- == 0) {
              x += 26;
              wordsLeft = word(rng);
              continue;
            }
            for (int s = strokes(rng); s > 0; --s) {
              const int32_t t = thick(rng);
              const int k = kindOf(rng);
              if (k == 0) {
                const int32_t cx = x + int32_t(rng() % 21);
                box(cx, line, cx + t, line + 40);
              } else if (k == 1) {
                const int32_t cy = line + int32_t(rng() % 36);
                box(x, cy, x + 24, cy + t);
              } else {
                for (int32_t y = line; y < line + 40; ++y) {
                  const int32_t d = (y - line) * 22 / 40;
                  const int32_t cx = x + (k == 2 ? d : 22 - d);
                  spans[size_t(y)].emplace_back(cx, cx + t);
                }
              }
            }
            x += 29 + int32_t(rng() % 4);
          }
        }
      } else {
        // Hatching: 45-degree lines, crossed in every other area.
        const int32_t step = gap(rng), t = thick(rng) - 1;
        const bool crossed = (gx + gy) % 2 == 0;
        for (int32_t y = top; y < bottom; ++y) {
          auto& row = spans[size_t(y)];
          for (int32_t x = left + ((y - top) % step); x < right; x += step) row.emplace_back(x, std::min(x + t, right));
          if (crossed)
            for (int32_t x = left + (step - 1 - (y - top) % step); x < right; x += step)
              row.emplace_back(x, std::min(x + t, right));
        }
      }
    }
  }
  // Specks of dust and toner, one to four pixels across.
  std::uniform_int_distribution<int32_t> px(0, width - 1), py(0, height - 1), speck(1, 4);
  for (int i = 0; i < specks; ++i) {
    const int32_t x = px(rng), y = py(rng), d = speck(rng);
    box(x, y, x + d, y + d);
  }
  finish(p, spans);
  return p;
}

// The two shared A0 pages by a benchmark's argument, 0 the sparse drawing and
// 1 the dense page, each made once per program.
inline const Page& sharedA0(int64_t which) {
  static const Page drawing = drawingA0();
  static const Page dense = denseA0();
  return which == 0 ? drawing : dense;
}

inline const char* sharedA0Name(int64_t which) { return which == 0 ? "A0 drawing" : "A0 dense"; }

// An A4-sized window (2,480 x 3,508) of a dense page, for benchmarks whose
// peers take minutes on a whole A0 sheet: three panels of text and one of
// hatching meet in it, about a fifth of its pixels black.
inline Page denseWindow(const Page& dense) {
  constexpr int32_t left = 3000, top = 4000;
  Page p;
  p.columns = 2480;
  p.rows = 3508;
  p.runs.resize(p.rows);
  for (uint32_t r = 0; r < p.rows; ++r) {
    Row& out = p.runs[r];
    for (const int32_t* run = dense.runs[top + r].data(); run[0] != -1; run += 2) {
      const int32_t a = std::max(run[0] - left, 0), b = std::min(run[1] - left, int32_t(p.columns));
      if (a < b) out.insert(out.end(), {a, b});
    }
    out.insert(out.end(), {-1, -1});
  }
  pack(p);
  return p;
}

inline Page denseA4() { return denseWindow(sharedA0(1)); }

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
