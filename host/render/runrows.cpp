// Bitonal rows to run lists and back, a byte at a time where a byte is all
// clear or all set.
#include "host/render/runrows.h"

#include <algorithm>

namespace host::codec {

void runsToRow(const int32_t *runs, uint8_t *row, int width) {
  for (; runs[0] >= 0; runs += 2) {
    const int start = std::max(0, runs[0]), end = std::min(width, runs[1]);
    for (int x = start; x < end;) {
      if ((x & 7) == 0 && x + 8 <= end) {
        row[x >> 3] = 0xff;
        x += 8;
      } else {
        row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        ++x;
      }
    }
  }
}

void rowToRuns(const uint8_t *row, int width, int32_t *runs) {
  auto set = [row](int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
  int x = 0;
  for (;;) {
    while (x < width && !set(x)) x += (x & 7) == 0 && row[x >> 3] == 0 ? 8 : 1;
    if (x >= width) break;
    const int start = x;
    while (x < width && set(x)) x += (x & 7) == 0 && row[x >> 3] == 0xff ? 8 : 1;
    *runs++ = start;
    *runs++ = std::min(x, width);
  }
  runs[0] = runs[1] = -1;
}

} // namespace host::codec
