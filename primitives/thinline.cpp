// One-pixel lines. Row y0 + k of a line with a = |dx| <= dy holds the single
// column x0 + s * floor((k a + floor(dy / 2)) / dy); a shallower line shares
// its a + 1 columns among its dy + 1 rows the same way, so that every column
// from x0 to x1 is drawn on exactly one row. Only the rows inside the picture
// are visited: the accumulators start at the first of them.
#include <algorithm>
#include <cstdlib>

#include "primitives/drawclip.h"
#include "primitives/lines.h"

int DrawThinLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "DrawThinLineTPicture")) return 0;
  return ClipAndDrawThinLineTPicture(picture, x0, y0, x1, y1, colour);
}

int ClipAndDrawThinLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t colour) {
  // A line and its reverse give the same pixels: draw from the upper end.
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y0 == y1) return putClippedSpan(picture, y0, std::min(x0, x1), std::max(x0, x1), colour);
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int64_t a = std::llabs(dx), s = dx < 0 ? -1 : 1;
  const int64_t kFirst = std::max<int64_t>(0, -int64_t(y0));
  const int64_t kLast = std::min<int64_t>(dy, int64_t(picture->rows) - 1 - y0);
  if (kFirst > kLast) return 1;

  if (a <= dy) {
    // Column offset q = floor((k a + floor(dy / 2)) / dy), remainder r.
    const WideInt start = WideInt(kFirst) * a + dy / 2;
    auto q = int64_t(start / dy), r = int64_t(start % dy);
    for (int64_t k = kFirst; k <= kLast; ++k) {
      const int64_t x = x0 + s * q;
      if (!putClippedSpan(picture, y0 + k, x, x, colour)) return 0;
      r += a;
      if (r >= dy) {
        ++q;
        r -= dy;
      }
    }
    return 1;
  }

  // Row k holds offsets j_k .. j_{k+1} - 1 with j_k = floor((k n + floor(m / 2)) / m).
  const int64_t n = a + 1, m = dy + 1;
  const int64_t stepQ = n / m, stepR = n % m;
  const WideInt start = WideInt(kFirst) * n + m / 2;
  auto q = int64_t(start / m), r = int64_t(start % m);
  for (int64_t k = kFirst; k <= kLast; ++k) {
    int64_t next = q + stepQ, nextR = r + stepR;
    if (nextR >= m) {
      ++next;
      nextR -= m;
    }
    const int64_t from = x0 + s * q, to = x0 + s * (next - 1);
    if (!putClippedSpan(picture, y0 + k, std::min(from, to), std::max(from, to), colour)) return 0;
    q = next;
    r = nextR;
  }
  return 1;
}
