// Bit strings over rastHeap: row words in tile bit order. Shifts and run
// conversions work on the pixel-order reading of each word (pixel 0 in bit 31),
// where a move across pixels is an ordinary integer shift.
#include "korvane/bitstring.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/rowmasks.h"
#include "korvane/tpicture.h"

namespace {

void setPixels(uint32_t* word, uint32_t mask, bool black) {
  if (black) *word |= mask;
  else *word &= ~mask;
}

}  // namespace

int32_t IntSqrtRound(int32_t n) {
  uint64_t a = n < 0 ? uint64_t(-int64_t(n)) : uint64_t(n);
  if (a <= 1) return int32_t(a);
  uint64_t r = (a + 1) / 2;
  for (uint64_t next = (r + a / r) / 2; next < r; next = (r + a / r) / 2) r = next;
  // a >= (r + 1/2)^2, compared exactly in integers.
  return int32_t(100 * a >= (10 * r + 5) * (10 * r + 5) ? r + 1 : r);
}

int32_t BitmapStringWords(int32_t n) {
  if (n <= 0) return 0;
  return n / 32 + (n % 32 != 0 ? 1 : 0);
}

BitmapString AllocBitmapString(int32_t words) {
  void* block = words < 0 ? nullptr : heap_alloc_zeroed(words == 0 ? 1 : uint64_t(words), 4);
  if (block == nullptr) {
    rastFail(RAST_ERR_NOMEM, "AllocBitmapString");
    return nullptr;
  }
  return static_cast<BitmapString>(block);
}

int FreeBitmapString(BitmapString string) { return HeapFree(rastHeap, 0, string); }

void FillBitmapString(BitmapString string, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i) string[i] = uint32_t(value);
}

void CopyBitmapString(const uint32_t* source, BitmapString destination, int32_t n) {
  if (n > 0) std::memmove(destination, source, size_t(n) * 4);
}

void OrBitmapString(BitmapString destination, const uint32_t* source, int32_t n) {
  for (int32_t i = 0; i < n; ++i) destination[i] |= source[i];
}

void ShiftBitmapString(BitmapString string, int32_t n, int32_t shift) {
  auto s = int16_t(uint16_t(uint32_t(shift) & 0xFFFF));
  if (s < 0) ShiftLeftBitmapString(string, n, uint16_t(-int32_t(s)));
  else if (s > 0) ShiftRightBitmapString(string, n, uint16_t(s));
}

// Counts of 32 or more move whole words as well: a sound meaning for what the
// sub-word callers never ask.
void ShiftLeftBitmapString(BitmapString string, int32_t n, uint16_t count) {
  if (count == 0 || n <= 0) return;
  const int32_t q = count / 32;
  const uint32_t s = count % 32;
  for (int32_t i = 0; i < n; ++i) {
    int32_t from = i + q;
    uint32_t hi = from < n ? string[from] : 0;
    if (s == 0) {
      string[i] = hi;
      continue;
    }
    uint32_t lo = from + 1 < n ? string[from + 1] : 0;
    if ((hi | lo) == 0) {
      string[i] = 0;
      continue;
    }
    uint32_t v = (rowWordToPixelOrder(hi) << s) | (rowWordToPixelOrder(lo) >> (32 - s));
    string[i] = pixelOrderToRowWord(v);
  }
}

void ShiftRightBitmapString(BitmapString string, int32_t n, uint16_t count) {
  if (count == 0 || n <= 0) return;
  const int32_t q = count / 32;
  const uint32_t s = count % 32;
  for (int32_t i = n - 1; i >= 0; --i) {
    int32_t from = i - q;
    uint32_t lo = from >= 0 ? string[from] : 0;
    if (s == 0) {
      string[i] = lo;
      continue;
    }
    uint32_t hi = from - 1 >= 0 ? string[from - 1] : 0;
    if ((hi | lo) == 0) {
      string[i] = 0;
      continue;
    }
    uint32_t v = (rowWordToPixelOrder(lo) >> s) | (rowWordToPixelOrder(hi) << (32 - s));
    string[i] = pixelOrderToRowWord(v);
  }
}

namespace {

// One run of pixels start to end (exclusive, start < end) set or cleared word
// by word.
void paintRun(BitmapString string, uint32_t start, uint32_t end, bool black) {
  uint32_t w = start / 32;
  const uint32_t c = start % 32;
  if (end - start <= 32 - c) {
    setPixels(&string[w], spanMask(c, end - start), black);
    return;
  }
  setPixels(&string[w], kFromColumnMask[c], black);
  const uint32_t lastWord = end / 32;
  const uint32_t fill = black ? ~0u : 0u;
  for (++w; w < lastWord; ++w) string[w] = fill;
  if (end % 32 != 0) setPixels(&string[lastWord], ~kFromColumnMask[end % 32], black);
}

}  // namespace

void SlineToBitmapString(BitmapString string, const int32_t* sline, int32_t colour) {
  const bool black = colour == 1;
  for (const int32_t* p = sline; p[0] != -1; p += 2)
    if (p[1] > p[0]) paintRun(string, uint32_t(p[0]), uint32_t(p[1]), black);
}

// A run that ends within the 64 pixels of its first word and the next one is
// ORed into a register copy of that pair of words, which is then stored
// whole: no branch on the run's length or place to mispredict on rows of
// short runs, and no read of memory, so one run never waits for the store of
// the one before. The pair moves on by a shift as the runs do; it always
// equals the words in memory, which a long run paints directly. A run past
// the string or empty never takes the pair's path (or ORs nothing there).
void SlineToRowBitmapString(BitmapString string, int32_t n, const int32_t* sline) {
  if (n <= 0) return;
  std::memset(string, 0, size_t(n) * 4);
  const uint32_t limit = uint32_t(n) * 32;
  const uint32_t lastWord = uint32_t(n) - 1;
  uint32_t cur = 0;   // the pair is words cur and cur + 1
  uint64_t pair = 0;  // in pixel order, word cur in the high half
  for (const int32_t* p = sline; p[0] != -1; p += 2) {
    const uint32_t start = uint32_t(p[0]);
    const uint32_t w = start / 32;
    const uint32_t reach = uint32_t(p[1]) - w * 32;
    if (reach - 1 < 64 && w < lastWord && w >= cur) {
      const uint32_t step = w - cur;
      pair = step > 1 ? 0 : pair << (32 * step);
      pair |= (~0ull >> (start % 32)) & (~0ull << (64 - reach));
      // Both words in one store: byte-swapped, the pair's halves swap too.
      const uint64_t words =
          std::endian::native == std::endian::little ? __builtin_bswap64(pair) : pair;
      std::memcpy(&string[w], &words, 8);
      cur = w;
      continue;
    }
    const uint32_t end = std::min(uint32_t(p[1]), limit);
    if (end <= start) continue;
    paintRun(string, start, end, true);
    if (lastWord == 0) continue;
    cur = std::min((end - 1) / 32, lastWord - 1);
    pair = uint64_t(rowWordToPixelOrder(string[cur])) << 32 | rowWordToPixelOrder(string[cur + 1]);
  }
}

// Colour changes are found a word at a time: bit k of the change mask is set
// where pixel k differs from the pixel before it, and the changes alternate
// between run starts and run ends.
void BitmapStringToSline(const uint32_t* string, int32_t* sline, uint32_t first, uint32_t last) {
  int32_t* out = sline;
  if (last >= first) {
    bool open = false;
    const uint32_t firstWord = first / 32;
    const uint32_t lastWord = last / 32;
    for (uint32_t w = firstWord; w <= lastWord; ++w) {
      uint32_t v = string[w];
      if (w == firstWord) v &= kFromColumnMask[first % 32];
      if (w == lastWord) v &= ~kFromColumnMask[last % 32 + 1];
      v = rowWordToPixelOrder(v);
      const uint32_t carried = open ? 0x80000000u : 0u;
      if (v == (open ? ~0u : 0u)) continue;
      uint32_t changes = v ^ ((v >> 1) | carried);
      const int32_t base = int32_t(w * 32);
      while (changes != 0) {
        int k = std::countl_zero(changes);
        *out++ = base + k;
        open = !open;
        changes &= ~(0x80000000u >> k);
      }
    }
    if (open) *out++ = int32_t(last + 1);
  }
  out[0] = -1;
  out[1] = -1;
}
