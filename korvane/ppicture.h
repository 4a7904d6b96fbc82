// The run-length picture: a 1-bit picture held as sorted, disjoint, non-touching
// black runs per row, with 16-bit coordinates. Raster selection builds one in a
// window, closes its gaps by dilation and erosion, transposes it for steep
// shapes and walks its runs back into a tiled picture. Everything lives on
// rastHeap: the record with its row heads in one block, the runs in a pool.
#pragma once

#include <cstdint>

#include "korvane/rastheap.h"

struct PSlice {
  PSlice* next;   // next run of the same row, null at the end
  int16_t first;  // first black column
  int16_t last;   // last black column, inclusive
};

struct PPicture {
  int16_t rows;
  int16_t columns;
  int16_t iterationRow;  // -1 before the first row
  int16_t empty;         // 1 from allocation or clearing until a run is added
  PSlice* cursor;        // next run of the iteration row, null when used up
  rastPool nodePool;     // PSlice nodes on rastHeap
  PSlice** rowHeads;     // rows entries, in the same block just after the record
};

// Null with code 9 for a size below 1, code 1 when rastHeap has no room.
PPicture* AllocPPicture(int16_t rows, int16_t columns);
void ClearPPicture(PPicture* picture);
void FreePPicture(PPicture* picture);

void RewindPPicture(PPicture* picture);
void SeekPPicture(PPicture* picture, int16_t row);
// The next run in row order and, within a row, column order; null at the end.
PSlice* NextPPictureRun(PPicture* picture, int16_t* first, int16_t* row, int16_t* length);

int32_t BlackPSlice(PPicture* picture, int16_t first, int16_t row, int16_t length);
int32_t WhitePSlice(PPicture* picture, int16_t first, int16_t row, int16_t length);

// The target is a separate, empty picture of the same size. Erosion counts
// pixels beyond the edges as black, so a closing never loses a pixel.
int32_t DilatePPicture(PPicture* source, PPicture* target);
int32_t ErodePPicture(PPicture* source, PPicture* target);
// Source pixel (x, y) becomes target pixel (y, x); the target starts empty.
// Pixels that fall outside a smaller target are dropped.
int32_t MirrorPPicture(PPicture* source, PPicture* target);
