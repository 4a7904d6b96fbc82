// Pixel get and put by bits per pixel, on a definition's pixels or on one
// row buffer, for the colour tools. A 1-bit pixel reads as PixelForeground
// when set and PixelBackground when clear.
#include <cstring>

#include "plugin/images/display.h"

// Each pixel depth has its own small functions, and the accessor constructors at the end store the
// set that fits a bit count, so a caller picks the depth once and then goes through get and put.
// The row functions take the start of one row and a pixel index; the context functions take a
// pixel buffer with x and y and go through its row or bit calls. Nothing here compares x or y with
// a width or height, so the caller keeps them in range.
const uint32_t PixelForeground = 0xFF000000u;
const uint32_t PixelBackground = 0xFFFFFFFFu;

namespace {

// Copies the bytes instead of casting the pointer, so p needs no four-byte alignment; the value
// has the machine's byte order.
uint32_t word(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void setWord(uint8_t *p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

uint32_t rowGet1(const RowPixelAccessor *, const uint8_t *row, int x) {
  return (row[x >> 3] & (0x80 >> (x & 7))) ? PixelForeground : PixelBackground;
}
// What a 1-bit row's mapped read gives is the byte holding the pixel.
uint32_t rowMapped1(const RowPixelAccessor *, const uint8_t *row, int x, const uint32_t *) { return row[x]; }
void rowPut1(const RowPixelAccessor *, uint8_t *row, int x, uint32_t value) {
  // The leftmost pixel is the top bit: x = 10 gives byte 10 >> 3 = 1 and bit 0x80 >> 2 = 0x20.
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  // Only the exact foreground value sets the bit; a near black such as 0xFF000001 clears it.
  if (value == PixelForeground)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= static_cast<uint8_t>(~bit);
}

uint32_t rowGet8(const RowPixelAccessor *, const uint8_t *row, int x) { return row[x]; }
uint32_t rowMapped8(const RowPixelAccessor *a, const uint8_t *row, int x, const uint32_t *palette) {
  // The raw index comes back unless the accessor was made with a palette and the caller passes
  // one, which then needs an entry for each index in the row.
  return a->palette && palette != nullptr ? palette[row[x]] : row[x];
}
void rowPut8(const RowPixelAccessor *, uint8_t *row, int x, uint32_t value) { row[x] = static_cast<uint8_t>(value); }

uint32_t rowGet32(const RowPixelAccessor *, const uint8_t *row, int x) { return word(row + 4 * x); }
uint32_t rowMapped32(const RowPixelAccessor *a, const uint8_t *row, int x, const uint32_t *palette) {
  const uint32_t v = word(row + 4 * x);
  return a->palette && palette != nullptr ? palette[v] : v;
}
void rowPut32(const RowPixelAccessor *, uint8_t *row, int x, uint32_t value) { setWord(row + 4 * x, value); }

// Three-byte pixels are read as the low three bytes of a word with an opaque
// top byte; a word stride would read past the row's end.
uint32_t rowGet24(const RowPixelAccessor *, const uint8_t *row, int x) {
  const uint8_t *p = row + 3 * x;
  // Bytes 0x10, 0x20, 0x30 give 0xFF302010; rowPut24 writes the same order and drops the top byte.
  return 0xFF000000u | uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
uint32_t rowMapped24(const RowPixelAccessor *a, const uint8_t *row, int x, const uint32_t *) {
  return rowGet24(a, row, x);
}
void rowPut24(const RowPixelAccessor *, uint8_t *row, int x, uint32_t value) {
  uint8_t *p = row + 3 * x;
  p[0] = uint8_t(value), p[1] = uint8_t(value >> 8), p[2] = uint8_t(value >> 16);
}

uint32_t ctxGet1(const ContextPixelAccessor *, const host::PixelBuffer *b, int x, int y) {
  return b->bit(x, y) ? PixelForeground : PixelBackground;
}
void ctxPut1(const ContextPixelAccessor *, host::PixelBuffer *b, int x, int y, uint32_t value) {
  b->setBit(x, y, value == PixelForeground);
}
uint32_t ctxGet8(const ContextPixelAccessor *, const host::PixelBuffer *b, int x, int y) { return b->row(y)[x] & 0xFFu; }
void ctxPut8(const ContextPixelAccessor *, host::PixelBuffer *b, int x, int y, uint32_t value) {
  b->row(y)[x] = static_cast<uint8_t>(value);
}
uint32_t ctxGet32(const ContextPixelAccessor *, const host::PixelBuffer *b, int x, int y) {
  return word(b->row(y) + 4 * x);
}
void ctxPut32(const ContextPixelAccessor *, host::PixelBuffer *b, int x, int y, uint32_t value) {
  setWord(b->row(y) + 4 * x, value);
}
uint32_t ctxGet24(const ContextPixelAccessor *, const host::PixelBuffer *b, int x, int y) {
  // The row version does not use its accessor argument, so null will do.
  return rowGet24(nullptr, b->row(y), x);
}
void ctxPut24(const ContextPixelAccessor *, host::PixelBuffer *b, int x, int y, uint32_t value) {
  rowPut24(nullptr, b->row(y), x, value);
}

} // namespace

RowPixelAccessor::RowPixelAccessor(int bitsPerPixel, bool hasPalette)
    : bits(bitsPerPixel), palette(hasPalette ? 1 : 0) {
  if (bits == 1) {
    get = rowGet1, getMapped = rowMapped1, put = rowPut1;
  } else if (bits == 8) {
    get = rowGet8, getMapped = rowMapped8, put = rowPut8;
  } else if (bits == 24) {
    get = rowGet24, getMapped = rowMapped24, put = rowPut24;
  } else {
    // A depth other than 1, 8 and 24 lands here and is handled as four bytes a pixel.
    get = rowGet32, getMapped = rowMapped32, put = rowPut32;
  }
}

RowPixelAccessor::RowPixelAccessor(host::PixelModel model)
    : RowPixelAccessor(host::PixelBuffer::bitsPerPixel(model), model == host::PixelModel::Palette8) {}

ContextPixelAccessor::ContextPixelAccessor(int bitsPerPixel, int /*ignored*/) : bits(bitsPerPixel) {
  if (bits == 1) {
    get = ctxGet1, put = ctxPut1;
  } else if (bits == 8) {
    get = ctxGet8, put = ctxPut8;
  } else if (bits == 24) {
    get = ctxGet24, put = ctxPut24;
  } else {
    get = ctxGet32, put = ctxPut32;
  }
}
