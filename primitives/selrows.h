// Row reading shared by the selection back ends: the runs of either colour in
// a column range, a run followed sideways a tile word at a time, and single
// pixels, all straight from the tile directory.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// The row's 32 pixels of one tile column with pixel 0 in bit 31.
uint32_t selPixelWord(const TPicture* picture, uint32_t row, uint32_t tileColumn);

inline int32_t selPixel(const TPicture* picture, int32_t x, int32_t y) {
  return int32_t(selPixelWord(picture, uint32_t(y), uint32_t(x) >> 5) >> (31 - (x & 31))) & 1;
}

// The runs of the colour (1 black; 0 the white gaps) within columns first..last
// (inclusive, inside the picture) as a run list; the list holds
// (last - first + 1) + 3 values. Returns the number of runs.
int32_t selReadRuns(const TPicture* picture, uint32_t row, int32_t first, int32_t last,
                    int32_t colour, int32_t* list);

// Where the run of the colour through column x (which has the colour) begins
// going left, not before limit, and ends going right (exclusive), not after
// limit (so at most limit + 1).
int32_t selRunStart(const TPicture* picture, uint32_t row, int32_t x, int32_t limit,
                    int32_t colour);
int32_t selRunEnd(const TPicture* picture, uint32_t row, int32_t x, int32_t limit,
                  int32_t colour);
