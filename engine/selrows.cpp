// Row reading for selection: black runs come from the picture core's run
// reader; white runs are its gaps; run ends are found a tile word at a time.
#include "engine/selrows.h"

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

  // The gaps alternate with the runs, so there is at most one more of them and
  // the list has room for it; build them from the back to work in place.
  const bool leading = runs == 0 || list[0] > first;
  const bool trailing = runs == 0 || list[2 * runs - 1] <= last;
  const int32_t gaps = runs == 0 ? 1 : runs - 1 + (leading ? 1 : 0) + (trailing ? 1 : 0);
  int32_t out = 2 * gaps;
  list[out] = list[out + 1] = -1;
  int32_t next = last + 1;  // where the gap being built ends
  for (int32_t i = runs - 1; i >= 0; --i) {
    const int32_t s = list[2 * i], e = list[2 * i + 1];
    if (e < next) {
      out -= 2;
      list[out] = e;
      list[out + 1] = next;
    }
    next = s;
  }
  if (next > first) {
    out -= 2;
    list[out] = first;
    list[out + 1] = next;
  }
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
