// Row access to tiled pictures: rows written and read as run lists, spans,
// columns and row words. These are the innermost loops of file input and
// output, drawing and scaling: whole words of 0 or all ones are handled without
// looking at their pixels, partial words with mask tables, and the run decoder
// turns each byte of a word where the colour changes into run bounds through a
// 256-entry table.
#include "korvane/rowaccess.h"

#include <algorithm>
#include <array>
#include <bit>

#include "korvane/rowmasks.h"
#include "korvane/sline.h"

namespace {

// A byte of a row's change mask (pixel i at bit 7 - i set where pixel i
// differs from its left neighbour) as the columns, 0 to 7, of its run bounds.
struct ByteBounds {
  uint8_t count;
  uint8_t at[8];
};

constexpr std::array<ByteBounds, 256> kByteBounds = [] {
  std::array<ByteBounds, 256> t{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint8_t i = 0; i < 8; ++i)
      if (b & (0x80u >> i)) t[b].at[t[b].count++] = i;
  return t;
}();

// Row word k of the tile behind a directory word; markers need no storage.
inline uint32_t rowWordOf(uint64_t word, uint32_t k) {
  uint64_t base = tileWordBase(word);
  if (base == TILE_WHITE) return 0;
  if (base == TILE_BLACK) return ~0u;
  return tileWordTile(base)->row[k];
}

inline uint32_t endMask(uint32_t last) { return ~kFromColumnMask[(last & 31) + 1]; }

// The tile a write of this colour may change in place. A marker of the other
// colour becomes a stored tile of its colour; a marker of the same colour needs
// no change (tile null). False on failure. A marker already recorded in the
// journal keeps its mark: the new tile belongs to the current state only, and
// dropping the mark would let a later journaled write record the tile twice.
inline bool tileToWrite(TPicture* p, uint64_t* word, bool set, TPictureTile** tile) {
  uint64_t base = tileWordBase(*word);
  if (base == TILE_WHITE || base == TILE_BLACK) {
    *tile = nullptr;
    if (set == (base == TILE_BLACK)) return true;
    *tile = AllocTPictureTile(p, set ? 0u : ~0u);
    if (*tile == nullptr) return false;
    *word = tileWordFor(*tile) | (*word & TILE_JOURNALED);
    return true;
  }
  *tile = tileWordTile(base);
  return true;
}

inline bool applyMask(TPicture* p, uint64_t* word, uint32_t k, uint32_t mask, bool set) {
  TPictureTile* tile;
  if (!tileToWrite(p, word, set, &tile)) return false;
  if (tile != nullptr) {
    if (set) tile->row[k] |= mask;
    else tile->row[k] &= ~mask;
  }
  return true;
}

// Columns s to e - 1 (s < e) of row word k across the directory row.
bool writeSpan(TPicture* p, uint64_t* dirRow, uint32_t k, uint32_t s, uint32_t e, bool set) {
  uint64_t* word = dirRow + (s >> 5);
  uint32_t j = s & 31;
  uint32_t length = e - s;
  if (length <= 32 - j) return applyMask(p, word, k, spanMask(j, length), set);
  if (!applyMask(p, word++, k, kFromColumnMask[j], set)) return false;
  length -= 32 - j;
  for (; length >= 32; length -= 32)
    if (!applyMask(p, word++, k, ~0u, set)) return false;
  return length == 0 || applyMask(p, word, k, ~kFromColumnMask[length], set);
}

}  // namespace

int PutSlineTPicture(TPicture* picture, uint32_t row, const int32_t* runs, int32_t colour) {
  uint64_t* dirRow = picture->rowPointers[row >> 5];
  uint32_t k = row & 31;
  bool set = colour == 1;
  for (;; runs += 2) {
    uint32_t s = uint32_t(runs[0]);  // the end pair and negative starts stop here
    if (s >= picture->columns) break;
    uint32_t e = runs[1] < 0 ? 0 : std::min(uint32_t(runs[1]), picture->columns);
    if (e <= s) continue;  // an empty run writes nothing
    if (!writeSpan(picture, dirRow, k, s, e, set)) return 0;
  }
  return 1;
}

int FillSpanTPicture(TPicture* picture, uint32_t row, int32_t first, int32_t last,
                     int32_t colour) {
  if (first < 0 || last < first) return 1;
  return writeSpan(picture, picture->rowPointers[row >> 5], row & 31, uint32_t(first),
                   uint32_t(last) + 1, colour == 1)
             ? 1
             : 0;
}

int PutColumnSlineTPicture(TPicture* picture, uint32_t column, const int32_t* runs,
                           int32_t colour) {
  if (colour != 0 && colour != 1) return 1;
  bool set = colour == 1;
  uint32_t mask = kPixelMask[column & 31];
  uint32_t tileColumn = column >> 5;
  for (; runs[0] != -1; runs += 2) {
    if (runs[0] < 0 || runs[1] <= runs[0]) continue;
    uint32_t s = uint32_t(runs[0]), e = uint32_t(runs[1]);
    while (s < e) {
      uint32_t tileEnd = std::min(e, (s | 31) + 1);
      TPictureTile* tile;
      if (!tileToWrite(picture, picture->rowPointers[s >> 5] + tileColumn, set, &tile)) return 0;
      if (tile != nullptr)
        for (uint32_t k = s & 31, kEnd = k + (tileEnd - s); k < kEnd; ++k) {
          if (set) tile->row[k] |= mask;
          else tile->row[k] &= ~mask;
        }
      s = tileEnd;
    }
  }
  return 1;
}

namespace {

// Turns row words into run bounds, column after column: every change of
// colour writes the next bound, so starts and ends alternate by themselves.
class RunWriter {
 public:
  explicit RunWriter(int32_t* out) : out_(out) {}

  void white(uint32_t base) {
    if (open_) *out_++ = int32_t(base);
    open_ = false;
  }
  void black(uint32_t base) {
    if (!open_) *out_++ = int32_t(base);
    open_ = true;
  }
  void word(uint32_t w, uint32_t base) {
    if (w == 0) return white(base);
    if (w == ~0u) return black(base);
    // Only the bytes where the colour changes are decoded.
    uint32_t pixels = rowWordToPixelOrder(w);
    uint32_t changes = pixels ^ ((pixels >> 1) | (open_ ? 0x80000000u : 0));
    open_ = (pixels & 1) != 0;
    while (changes != 0) {
      uint32_t shift = uint32_t(std::countl_zero(changes)) & ~7u;
      const ByteBounds& c = kByteBounds[(changes << shift) >> 24];
      int32_t column = int32_t(base + shift);
      for (uint32_t i = 0; i < c.count; ++i) *out_++ = column + c.at[i];
      changes &= ~(0xFF000000u >> shift);
    }
  }
  bool open() const { return open_; }
  int32_t* out() const { return out_; }
  void close(uint32_t end) {
    if (open_) *out_++ = int32_t(end);
    open_ = false;
  }

 private:
  int32_t* out_;
  bool open_ = false;
};

}  // namespace

void GetSlineTPicture(const TPicture* picture, uint32_t row, int32_t* runs, uint32_t first,
                      uint32_t last, int32_t** lastBound) {
  const uint64_t* dirRow = picture->rowPointers[row >> 5];
  uint32_t k = row & 31;
  uint32_t t0 = first >> 5, t1 = last >> 5;
  RunWriter writer(runs);
  uint32_t w = rowWordOf(dirRow[t0], k) & kFromColumnMask[first & 31];
  if (t0 < t1) {
    writer.word(w, t0 << 5);
    for (uint32_t t = t0 + 1; t < t1; ++t) {
      uint64_t word = dirRow[t];
      if (word <= TILE_JOURNALED) {
        // Long white stretches cost one compare per tile.
        writer.white(t << 5);
        while (t + 1 < t1 && dirRow[t + 1] <= TILE_JOURNALED) ++t;
        continue;
      }
      writer.word(rowWordOf(word, k), t << 5);
    }
    w = rowWordOf(dirRow[t1], k);
  }
  writer.word(w & endMask(last), t1 << 5);
  writer.close(last + 1);
  int32_t* out = writer.out();
  if (lastBound != nullptr) *lastBound = out == runs ? runs + 1 : out - 1;
  out[0] = -1;
  out[1] = -1;
}

int PixelIsWhiteTPicture(const TPicture* picture, int32_t x, int32_t y) {
  uint32_t ux = uint32_t(x), uy = uint32_t(y);
  uint32_t w = rowWordOf(picture->rowPointers[uy >> 5][ux >> 5], uy & 31);
  return (w & kPixelMask[ux & 31]) == 0 ? 1 : 0;
}

namespace {

// dx * dx + dy * dy for differences of int32 values, which can pass 2^63: a
// sum that large is held just below INT64_MAX, so that a pixel however far
// away still beats the starting INT64_MAX.
int64_t squaredDistance(int64_t dx, int64_t dy) {
  constexpr int64_t kFar = INT64_MAX - 1;
  constexpr int64_t kMaxRoot = 3037000499;  // floor(sqrt(INT64_MAX))
  if (dx > kMaxRoot || dx < -kMaxRoot || dy > kMaxRoot || dy < -kMaxRoot) return kFar;
  int64_t sum;
  if (__builtin_add_overflow(dx * dx, dy * dy, &sum)) return kFar;
  return std::min(sum, kFar);
}

}  // namespace

void FindClosestInSline(int32_t x, int32_t y, int32_t row, const int32_t* runs, int32_t* outX,
                        int32_t* outY, int64_t* best) {
  int64_t dy = int64_t(row) - y;
  auto take = [&](int64_t d, int32_t cx) {
    if (d < *best) {
      *best = d;
      *outX = cx;
      *outY = row;
    }
  };
  for (; runs[0] != -1; runs += 2) {
    int32_t s = runs[0], e = runs[1];
    if (s >= x) {
      take(squaredDistance(int64_t(s) - x, dy), s);
      return;
    }
    if (x >= e - 1) {
      take(squaredDistance(int64_t(e) - 1 - x, dy), e - 1);
    } else {
      take(squaredDistance(0, dy), x);
    }
  }
}

int FindClosestBlackPixelTPicture(const TPicture* picture, int32_t x, int32_t y, int32_t* outX,
                                  int32_t* outY) {
  int32_t* runs = alloc_sline(picture->columns);
  if (runs == nullptr) return 0;
  int64_t best = INT64_MAX;
  for (uint32_t r = 0; r < picture->rows; ++r) {
    if (squaredDistance(0, int64_t(r) - y) >= best) continue;  // nothing here can be nearer
    GetSlineTPicture(picture, r, runs, 0, picture->columns - 1, nullptr);
    FindClosestInSline(x, y, int32_t(r), runs, outX, outY, &best);
  }
  free_sline(runs);
  return best < INT64_MAX ? 1 : 0;
}

void GetWordsTPicture(const TPicture* picture, uint32_t row, uint32_t first, uint32_t last,
                      rastWordOffset* offsets, uint32_t* words) {
  const uint64_t* dirRow = picture->rowPointers[row >> 5];
  uint32_t k = row & 31;
  uint32_t t0 = first >> 5, count = (last >> 5) - t0 + 1;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t w = dirRow[t0 + i];
    if (tileWordIsWhite(w)) continue;
    if (offsets != nullptr) *offsets++ = rastWordOffset(4 * i);
    words[i] = rowWordOf(w, k);
  }
  if (offsets != nullptr) *offsets = -1;
  if ((first & 31) != 0) words[0] &= kFromColumnMask[first & 31];
  if ((last & 31) != 31) words[count - 1] &= endMask(last);
}

void GetShiftedWordsTPicture(const TPicture* picture, uint32_t row, uint32_t first, uint32_t last,
                             rastWordOffset* offsets, uint32_t* words, int32_t shift) {
  if (shift < 0)
    GetWordsShiftedLeftTPicture(picture, row, first, last, offsets, words, -shift);
  else if (shift == 0)
    GetWordsTPicture(picture, row, first, last, offsets, words);
  else
    GetWordsShiftedRightTPicture(picture, row, first, last, offsets, words, shift);
}

void GetWordsShiftedRightTPicture(const TPicture* picture, uint32_t row, uint32_t first,
                                  uint32_t last, rastWordOffset* offsets, uint32_t* words,
                                  int32_t shift) {
  const uint64_t* dirRow = picture->rowPointers[row >> 5];
  uint32_t k = row & 31, n = uint32_t(shift);
  uint32_t s0 = first >> 5, s1 = last >> 5;
  uint32_t d0 = (first + n) >> 5, d1 = (last + n) >> 5;
  // Destination tile column t holds source word t moved right plus the carry
  // of source word t - 1; in pixel order a move right is a shift down.
  uint32_t carry = 0;
  uint32_t* out = words;
  for (uint32_t t = s0; t <= s1; ++t) {
    uint32_t m = rowWordToPixelOrder(rowWordOf(dirRow[t], k));
    uint32_t value = (m >> n) | carry;
    carry = m << (32 - n);
    if (t >= d0) *out++ = pixelOrderToRowWord(value);
  }
  if (d1 > s1) *out++ = pixelOrderToRowWord(carry);
  uint32_t count = d1 - d0 + 1;
  words[0] &= kFromColumnMask[(first + n) & 31];
  words[count - 1] &= endMask(last + n);
  if (offsets != nullptr) list_nonzero_words(words, offsets, count);
}

void GetWordsShiftedLeftTPicture(const TPicture* picture, uint32_t row, uint32_t first,
                                 uint32_t last, rastWordOffset* offsets, uint32_t* words,
                                 int32_t shift) {
  const uint64_t* dirRow = picture->rowPointers[row >> 5];
  uint32_t k = row & 31, n = uint32_t(shift);
  uint32_t s0 = first >> 5, s1 = last >> 5;
  uint32_t d0 = (first - n) >> 5, d1 = (last - n) >> 5;
  // Destination tile column t holds source word t moved left plus the carry
  // of source word t + 1, filled from the last word backwards.
  uint32_t carry = 0;
  for (uint32_t t = s1 + 1; t-- > s0;) {
    uint32_t m = rowWordToPixelOrder(rowWordOf(dirRow[t], k));
    uint32_t value = (m << n) | carry;
    carry = m >> (32 - n);
    if (t <= d1) words[t - d0] = pixelOrderToRowWord(value);
  }
  if (d0 < s0) words[0] = pixelOrderToRowWord(carry);
  uint32_t count = d1 - d0 + 1;
  words[0] &= kFromColumnMask[(first - n) & 31];
  words[count - 1] &= endMask(last - n);
  if (offsets != nullptr) list_nonzero_words(words, offsets, count);
}

void GetBandWordsTPicture(const TPicture* picture, uint32_t firstRow, uint32_t lastRow,
                          uint32_t first, uint32_t last, rastWordOffset* offsets,
                          uint32_t* words) {
  uint32_t t0 = first >> 5, count = (last >> 5) - t0 + 1;
  uint32_t r0 = firstRow >> 5, r1 = lastRow >> 5;
  bool oneTileRow = r0 == r1;
  rastWordOffset* off = offsets;
  for (uint32_t tr = r0; tr <= r1; ++tr) {
    const uint64_t* dirRow = picture->rowPointers[tr];
    uint32_t k0 = tr == r0 ? firstRow & 31 : 0;
    uint32_t k1 = tr == r1 ? lastRow & 31 : 31;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t base = tileWordBase(dirRow[t0 + i]);
      if (base == TILE_WHITE) continue;
      if (oneTileRow && off != nullptr && words[i] == 0) *off++ = rastWordOffset(4 * i);
      if (base == TILE_BLACK) {
        words[i] = ~0u;
        continue;
      }
      const TPictureTile* tile = tileWordTile(base);
      uint32_t acc = 0;
      for (uint32_t k = k0; k <= k1; ++k) acc |= tile->row[k];
      words[i] |= acc;
    }
  }
  if (off != nullptr) {
    if (oneTileRow) *off = -1;
    else list_nonzero_words(words, off, count);
  }
  if ((first & 31) != 0) words[0] &= kFromColumnMask[first & 31];
  if ((last & 31) != 31) words[count - 1] &= endMask(last);
}

void list_nonzero_words(const uint32_t* words, rastWordOffset* offsets, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (words[i] != 0) *offsets++ = rastWordOffset(4 * i);
  *offsets = -1;
}

int PutWordsTPicture(TPicture* picture, uint32_t row, uint32_t wordColumn, const uint32_t* words,
                     int32_t count) {
  uint64_t* word = picture->rowPointers[row >> 5] + wordColumn;
  uint32_t k = row & 31;
  for (int32_t i = 0; i < count; ++i, ++word) {
    uint64_t base = tileWordBase(*word);
    TPictureTile* tile;
    if (base == TILE_WHITE || base == TILE_BLACK) {
      uint32_t fill = base == TILE_BLACK ? ~0u : 0u;
      if (words[i] == fill) continue;
      tile = AllocTPictureTile(picture, fill);
      if (tile == nullptr) return 0;
      *word = tileWordFor(tile) | (*word & TILE_JOURNALED);
    } else {
      tile = tileWordTile(base);
    }
    tile->row[k] = words[i];
  }
  return 1;
}

int OrWordsTPicture(TPicture* picture, uint32_t row, uint32_t wordColumn, const uint32_t* words,
                    int32_t count) {
  uint64_t* dirRow = picture->rowPointers[row >> 5] + wordColumn;
  uint32_t k = row & 31;
  for (int32_t i = 0; i < count; ++i)
    if (words[i] != 0 && !applyMask(picture, dirRow + i, k, words[i], true)) return 0;
  return 1;
}

const uint32_t* AndWordsTPicture(const TPicture* picture, uint32_t row, uint32_t wordColumn,
                                 const uint32_t* source, uint32_t* out) {
  const uint64_t* word = picture->rowPointers[row >> 5] + wordColumn;
  uint32_t k = row & 31;
  for (; *source != 0; ++source, ++out, ++word) *out |= *source & rowWordOf(*word, k);
  return source;
}

void AndWordTPicture(const TPicture* picture, uint32_t row, uint32_t wordColumn, uint32_t source,
                     uint32_t* out) {
  *out |= source & rowWordOf(picture->rowPointers[row >> 5][wordColumn], row & 31);
}
