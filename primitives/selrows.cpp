// Row reading for selection: black runs come from the picture core's run
// reader; white runs are its gaps; run ends are found a tile word at a time.
#include "primitives/selrows.h"

#include <algorithm>
#include <bit>

#include "korvane/rowaccess.h"

uint32_t selPixelWord(const TPicture* picture, uint32_t row, uint32_t tileColumn) {
  const uint64_t w = *tpictureWord(picture, row >> 5, tileColumn);
  if (tileWordIsWhite(w)) return 0;
  if (tileWordIsBlack(w)) return ~0u;
  return rowWordToPixelOrder(tileWordTile(w)->row[row & 31]);
}

int32_t selReadRuns(const TPicture* picture, uint32_t row, int32_t first, int32_t last,
                    int32_t colour, int32_t* list) {
  GetSlineTPicture(picture, row, list, uint32_t(first), uint32_t(last), nullptr);
  int32_t runs = 0;
  while (list[2 * runs] != -1) ++runs;
  if (colour == 1) return runs;

  // Gap g lies before run g at the latest, so it can overwrite values already
  // read; the gaps alternate with the runs, so the list has room for them.
  int32_t gaps = 0, gapStart = first;
  for (int32_t i = 0; i < runs; ++i) {
    const int32_t s = list[2 * i], e = list[2 * i + 1];
    if (s > gapStart) {
      list[2 * gaps] = gapStart;
      list[2 * gaps + 1] = s;
      ++gaps;
    }
    gapStart = e;
  }
  if (gapStart <= last) {
    list[2 * gaps] = gapStart;
    list[2 * gaps + 1] = last + 1;
    ++gaps;
  }
  list[2 * gaps] = list[2 * gaps + 1] = -1;
  return gaps;
}

int32_t selRunStart(const TPicture* picture, uint32_t row, int32_t x, int32_t limit,
                    int32_t colour) {
  const uint32_t flip = colour == 1 ? 0u : ~0u;
  for (;;) {
    const int32_t j = x & 31;
    // Bit 0 is pixel j, bit 1 pixel j - 1, ...: the run leftwards is the count
    // of trailing ones. On entering a further word, n = 0 ends the run there.
    const uint32_t v = (selPixelWord(picture, row, uint32_t(x) >> 5) ^ flip) >> (31 - j);
    const int32_t n = std::countr_one(v);
    if (n <= j) return std::max(x - n + 1, limit);
    if (x - j <= limit) return limit;
    x -= j + 1;
  }
}

int32_t selRunEnd(const TPicture* picture, uint32_t row, int32_t x, int32_t limit,
                  int32_t colour) {
  const uint32_t flip = colour == 1 ? 0u : ~0u;
  while (x <= limit) {
    const int32_t j = x & 31;
    const uint32_t v = (selPixelWord(picture, row, uint32_t(x) >> 5) ^ flip) << j;
    const int32_t n = std::countl_one(v);
    if (n < 32 - j) return std::min(x + n, limit + 1);
    x += 32 - j;
  }
  return limit + 1;
}
