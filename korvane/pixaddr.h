// Single pixels of a tiled picture, named by a pixel address (tile, row in the
// tile and a one-bit column mask, so that a walk from pixel to pixel needs no
// division) or by a point in doubles; with the word and mask helpers the tile
// code shares. Column masks are in pixel order (column 0 in bit 31); stored row
// words are in tile bit order and meet a mask only after SwapTileWord.
#pragma once

#include <cstdint>

#include "korvane/geometry.h"
#include "korvane/tpicture.h"

struct TPixelAddress {
  uint32_t tileColumn;
  uint32_t tileRow;
  uint32_t rowInTile;   // 0 to 31
  uint32_t columnMask;  // one bit: bit 31 is column 0 of the tile, bit 0 column 31
};

// The word with its four bytes in reverse order.
int32_t SwapTileWord(int32_t word);
// The ceiling of x for 0 <= x < 2^32: x truncated (low 32 bits), plus 1 when x lies above it.
uint32_t CeilToInt(double x);
// 0 for bit 31 alone, 31 for bit 0 alone (and for 0).
uint32_t MaskToBitIndex(uint32_t mask);
// The pixel-order mask of column n mod 32.
uint32_t BitIndexToMask(uint32_t n);
// 1 when a lies to the right of b or below it.
int32_t ComparePixelAddress(TPixelAddress a, TPixelAddress b);
// which 0: a in row 0; 1: a in the limit's row; 2: a in column 0; 3: a in the
// limit's column; other values: 1.
int32_t PixelAddressAtBorder(TPixelAddress a, TPixelAddress limit, int32_t which);
// 1 when the directory word is the marker of the colour (0 white, 1 black);
// another colour is code 18.
int32_t TileIsColour(uint64_t word, int32_t colour);

// Points are truncated toward zero. Pixels outside the picture read as white,
// and setting one is refused with code 8. The setters keep the undo journal
// when it is on.
int32_t GetPixelAtAddress(const TPicture* picture, TPixelAddress address);
// Colour 0 clears, 1 sets, another colour is code 18.
int32_t SetPixelAtAddress(TPicture* picture, TPixelAddress address, int32_t colour);
int32_t GetPixelTPicture(const TPicture* picture, const G_POINT* point);
// Colour 1 sets, any other clears; a marker tile becomes a stored tile first.
int32_t SetPixelTPicture(TPicture* picture, const G_POINT* point, int32_t colour);
double SquareDouble(double x);
