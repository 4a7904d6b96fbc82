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
// first made a valid run list of the RCB's width in place (rioNormalizeSline:
// a row as readers and the picture export make it stays as it is), so no run
// reaches past a bitmap of `columns` pixels. Answers the bitmap's bytes.
const uint8_t* rio_draw_row(RCB* rcb, rioRowBitmap* bitmap);

// The same for a bitmap narrower than the row: the row's runs are cut to
// `width` pixels in `scratch` (room for rioSlineValues(width) values), so the
// RCB's row, which a reader of a copy may still code against, keeps them.
const uint8_t* rio_draw_row_cut(RCB* rcb, rioRowBitmap* bitmap, int32_t width, int32_t* scratch);

// The bitmap's columns 0 to columns - 1 as the RCB's current row.
void rio_bitmap_to_row(RCB* rcb, const rioRowBitmap* bitmap);

inline uint8_t* rio_row_bytes(const rioRowBitmap* bitmap) {
  return reinterpret_cast<uint8_t*>(bitmap->words);
}
