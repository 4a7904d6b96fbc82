// Row bitmaps of the drivers that send or receive rows as bytes: the RCB's
// current row drawn into a bit string (whose bytes then lie in row order,
// leftmost pixel in the most significant bit, 1 black), and a bit string read
// from a file turned back into the RCB's current row.
#pragma once

#include <cstdint>

#include "korvane/bitstring.h"
#include "korvane/rio/rcb.h"

struct rioRowBitmap {
  BitmapString words;  // null until allocated
  int64_t wordCount;
};

// A zeroed bitmap of at least `pixels` pixels (whole words); 0, or -3 recorded.
rioStatus rio_alloc_row_bitmap(RCB* rcb, rioRowBitmap* bitmap, int64_t pixels);
// Releases the bitmap (if any) and clears the record.
void rio_free_row_bitmap(rioRowBitmap* bitmap);

// Clears the bitmap and sets the pixels of the RCB's current row. The row is
// first cut to `width` columns in place (rioNormalizeSline), so a run beyond
// the width, or a list out of order, never reaches past the bitmap; `width`
// must not exceed the bitmap's pixels. Answers the bitmap's bytes.
const uint8_t* rio_draw_row(RCB* rcb, rioRowBitmap* bitmap, int32_t width);

// The bitmap's columns 0 to columns - 1 as the RCB's current row.
void rio_bitmap_to_row(RCB* rcb, const rioRowBitmap* bitmap);

inline uint8_t* rio_row_bytes(const rioRowBitmap* bitmap) {
  return reinterpret_cast<uint8_t*>(bitmap->words);
}
