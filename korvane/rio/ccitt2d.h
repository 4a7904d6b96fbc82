// Two-dimensional coding of one row against its reference row (T.4 2-D mode,
// T.6), between run lists and the CCITT bit reader and writer. The row and its
// reference are sline lists read flat: the value at an even index is a change
// from white to black, at an odd index from black to white. Container-free, so
// every driver that carries 2-D coded rows (G4 pages, strips, tiles) uses it.
#pragma once

#include <cstdint>

#include "korvane/rio/ccittbits.h"

// Results of decoding a row; the values are the file layer's statuses.
enum : int32_t {
  CCITT_ROW_DONE = 0,
  CCITT_END_OF_PAGE = -1,   // a code of seven 0 bits: EOL or EOFB
  CCITT_INPUT_ENDED = -10,  // the row needs bits past the end of the input
  CCITT_BAD_DATA = -12,     // no such code, or changing elements out of order
  CCITT_EXTENSION = -13,    // the uncompressed-mode extension
};

// Decodes the next row into `row`, whose room ends at rowEnd; `reference`
// must be preceded by a (0, 0) guard pair. The decoded list is strictly
// ascending within 0 to `columns`, so it never needs more than columns + 3
// values (columns + 2 for an even width); a smaller room fails the row rather
// than being overrun. On every result the row holds a terminated list and the
// reader stands after the last code taken (an EOL is not taken).
int32_t ccittDecode2DRow(ccittBitReader& in, const int32_t* reference, int32_t* row,
                         const int32_t* rowEnd, int32_t columns);

// Codes `row` against `reference` (preceded by its guard pair). Both should be
// normalised lists within the width; values beyond it count as the width and
// a value below its predecessor as equal to it, so any terminated list gives
// a bounded coding.
void ccittEncode2DRow(ccittBitWriter& out, const int32_t* reference, const int32_t* row,
                      int32_t columns);
