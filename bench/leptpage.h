// One page held both as a tiled picture and as a leptonica PIX, built from
// the same pixels, so that a benchmark compares like with like.
#pragma once

#include <leptonica/allheaders.h>

#include <cstdint>
#include <vector>

#include "bench/a0_drawing.h"
#include "bench/pages.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace benchdrawing {

struct Page {
  TPicture* picture = nullptr;
  PIX* pix = nullptr;
};

// Both forms of one page from its row words (tile bit order).
inline Page pageFromWords(const std::vector<std::vector<uint32_t>>& rows) {
  Page p;
  p.picture = AllocTPicture(kRows, kColumns);
  p.pix = pixCreate(int32_t(kColumns), int32_t(kRows), 1);
  const int32_t wpl = pixGetWpl(p.pix);
  l_uint32* data = pixGetData(p.pix);
  const uint32_t tail = kColumns % 32;
  for (uint32_t y = 0; y < kRows; ++y) {
    std::vector<uint32_t> row = rows[y];
    if (tail) row.back() &= pixelOrderToRowWord(~(~0u >> tail));
    PutWordsTPicture(p.picture, y, 0, row.data(), int32_t(row.size()));
    for (size_t i = 0; i < row.size(); ++i)
      data[size_t(y) * size_t(wpl) + i] = rowWordToPixelOrder(row[i]);
  }
  return p;
}

// Both forms of one of the shared pages, from its runs and its packed rows.
inline Page pageFrom(const benchpages::Page& page) {
  Page p;
  p.picture = AllocTPicture(page.rows, page.columns);
  p.pix = pixCreate(int32_t(page.columns), int32_t(page.rows), 1);
  const int32_t wpl = pixGetWpl(p.pix);
  l_uint32* words = pixGetData(p.pix);
  for (uint32_t r = 0; r < page.rows; ++r) {
    PutSlineTPicture(p.picture, r, page.runs[r].data(), 1);
    const uint8_t* packed = page.packed.data() + page.stride() * r;
    for (size_t b = 0; b < page.stride(); ++b)
      words[size_t(r) * size_t(wpl) + b / 4] |= l_uint32(packed[b]) << (24 - 8 * (b % 4));
  }
  return p;
}

}  // namespace benchdrawing
