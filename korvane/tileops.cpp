// Tile kernels. Boolean kernels are plain word loops the compiler vectorises;
// the horizontal shifts skip white rows and store masks for black ones, since
// both dominate scanned drawings.
#include "korvane/tileops.h"

#include <cstring>

#include "korvane/rowmasks.h"

namespace {

// Pixels c to c + w - 1 of a row word; w = 0 gives 0.
uint32_t span(int32_t c, int32_t w) { return spanMask(uint32_t(c), uint32_t(w)); }

}  // namespace

void OrTile(TPictureTile* destination, const TPictureTile* source) {
  for (int i = 0; i < 32; ++i) destination->row[i] |= source->row[i];
}

void AndTile(TPictureTile* destination, const TPictureTile* source) {
  for (int i = 0; i < 32; ++i) destination->row[i] &= source->row[i];
}

// Each row is read from both sources before it is written, and no row depends on another, so the
// result may overwrite either source.
void AndTilesInto(const TPictureTile* a, const TPictureTile* b, TPictureTile* destination) {
  for (int i = 0; i < 32; ++i) destination->row[i] = a->row[i] & b->row[i];
}

void XorTile(TPictureTile* destination, const TPictureTile* source) {
  for (int i = 0; i < 32; ++i) destination->row[i] ^= source->row[i];
}

void AndNotTile(TPictureTile* destination, const TPictureTile* source) {
  for (int i = 0; i < 32; ++i) destination->row[i] &= ~source->row[i];
}

// Flips all 1024 pixels, so in an edge tile those past the picture's last row or column turn too.
void InvertTile(TPictureTile* tile) {
  for (int i = 0; i < 32; ++i) tile->row[i] = ~tile->row[i];
}

// Eight words at a time: the answer is decided by the first group that fails.
int32_t TileIsWhite(const TPictureTile* tile) {
  for (int g = 0; g < 32; g += 8) {
    uint32_t any = 0;
    for (int i = g; i < g + 8; ++i) any |= tile->row[i];
    if (any != 0) return 0;
  }
  return 1;
}

int32_t TileIsBlack(const TPictureTile* tile) {
  for (int g = 0; g < 32; g += 8) {
    // All ones is the neutral start for AND; one white pixel in the eight rows clears a bit and
    // ends the test.
    uint32_t all = ~0u;
    for (int i = g; i < g + 8; ++i) all &= tile->row[i];
    if (all != ~0u) return 0;
  }
  return 1;
}

void SetTileSpan(TPictureTile* tile, int32_t c, int32_t w, int32_t r, int32_t k) {
  // An empty span (w = 0) gives mask 0, so the OR changes nothing; k = 0 skips the loop.
  const uint32_t m = span(c, w);
  for (int32_t i = r; i < r + k; ++i) tile->row[i] |= m;
}

void ClearTileSpan(TPictureTile* tile, int32_t c, int32_t w, int32_t r, int32_t k) {
  // For w = 0 the complement is all ones and the AND keeps every pixel.
  const uint32_t m = ~span(c, w);
  for (int32_t i = r; i < r + k; ++i) tile->row[i] &= m;
}

// Column 0 is bit 31 only in pixel order, so a mixed row is converted, shifted towards bit 31 and
// converted back; shifting the stored word directly would misplace pixels across bytes on
// little-endian machines.
void ShiftTileLeft(TPictureTile* tile, int32_t n) {
  const uint32_t blackRow = span(0, 32 - n);
  for (uint32_t& word : tile->row) {
    if (word == 0) continue;
    if (word == ~0u) word = blackRow;
    else word = pixelOrderToRowWord(rowWordToPixelOrder(word) << n);
  }
}

void ShiftTileRight(TPictureTile* tile, int32_t n) {
  // With n = 3 a black row keeps columns 3 to 31 and columns 0 to 2 turn white.
  const uint32_t blackRow = span(n, 32 - n);
  for (uint32_t& word : tile->row) {
    if (word == 0) continue;
    if (word == ~0u) word = blackRow;
    else word = pixelOrderToRowWord(rowWordToPixelOrder(word) >> n);
  }
}

void ShiftTileLeftInto(TPictureTile* tile, TPictureTile* left, int32_t n) {
  const uint32_t blackRow = span(0, 32 - n);
  // With n = 3 the pixels leaving columns 0 to 2 arrive in the neighbour's columns 29 to 31.
  const uint32_t blackCarry = span(32 - n, n);
  for (int i = 0; i < 32; ++i) {
    uint32_t word = tile->row[i];
    if (word == 0) continue;
    if (word == ~0u) {
      tile->row[i] = blackRow;
      left->row[i] |= blackCarry;
      continue;
    }
    uint32_t v = rowWordToPixelOrder(word);
    // Needs n of at least 1: n = 0 would shift a 32-bit word by 32, which is undefined.
    uint32_t carry = v >> (32 - n);
    if (carry != 0) left->row[i] |= pixelOrderToRowWord(carry);
    tile->row[i] = pixelOrderToRowWord(v << n);
  }
}

void ShiftTileRightInto(TPictureTile* tile, TPictureTile* right, int32_t n) {
  const uint32_t blackRow = span(n, 32 - n);
  const uint32_t blackCarry = span(0, n);
  // Rows are independent, so the downward order does not affect the result.
  for (int i = 31; i >= 0; --i) {
    uint32_t word = tile->row[i];
    if (word == 0) continue;
    if (word == ~0u) {
      tile->row[i] = blackRow;
      right->row[i] |= blackCarry;
      continue;
    }
    uint32_t v = rowWordToPixelOrder(word);
    // The last n pixels move up to bit 31, the neighbour's column 0; n = 0 is undefined here as
    // well.
    uint32_t carry = v << (32 - n);
    if (carry != 0) right->row[i] |= pixelOrderToRowWord(carry);
    tile->row[i] = pixelOrderToRowWord(v >> n);
  }
}

// Rows overlap, so the moves go in the direction that reads before it writes.
void ShiftTileUp(TPictureTile* tile, int32_t n) {
  if (n <= 0) return;
  // With n = 5, rows 5 to 31 move to 0 to 26 and rows 27 to 31 are cleared below; with n = 32
  // nothing stays and the whole tile is cleared.
  if (n < 32) std::memmove(&tile->row[0], &tile->row[n], size_t(32 - n) * 4);
  std::memset(&tile->row[32 - n], 0, size_t(n) * 4);
}

void ShiftTileDown(TPictureTile* tile, int32_t n) {
  // A negative n would turn into a huge size_t in the calls below.
  if (n <= 0) return;
  if (n < 32) std::memmove(&tile->row[n], &tile->row[0], size_t(32 - n) * 4);
  std::memset(&tile->row[0], 0, size_t(n) * 4);
}

void ShiftTileUpInto(TPictureTile* tile, TPictureTile* above, int32_t n) {
  // The copy must precede the shift, which overwrites or clears these rows. With n = 5, rows 0 to
  // 4 land in the neighbour's rows 27 to 31.
  if (n > 0) std::memcpy(&above->row[32 - n], &tile->row[0], size_t(n) * 4);
  ShiftTileUp(tile, n);
}

void ShiftTileDownInto(TPictureTile* tile, TPictureTile* below, int32_t n) {
  // With n = 5, rows 27 to 31 land in the neighbour's rows 0 to 4, again before the shift destroys
  // them.
  if (n > 0) std::memcpy(&below->row[0], &tile->row[32 - n], size_t(n) * 4);
  ShiftTileDown(tile, n);
}
