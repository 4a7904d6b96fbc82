// Axis-parallel rectangle fill of tiled pictures: border tiles are written a
// span mask at a time, interior tiles become whole-tile markers.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Sets (nonzero colour) or clears (0) columns x0..x1 of rows y0..y1, both
// inclusive. The part outside the picture is ignored; an empty rectangle
// changes nothing. 1 done; 0 refused while journaling (code 3) or when no tile
// was available (code 1).
int FillRectangleTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t colour);

// One tile's share of a rectangle: columns c..c+n-1 of rows r..r+k-1 of the
// tile behind `word`, set (nonzero colour) or cleared. A marker of the target
// colour is left alone; one of the other colour becomes a stored tile first.
// 1, or 0 when no tile was available.
int FillTileRect(TPicture* picture, uint64_t* word, int32_t c, int32_t n, int32_t r, int32_t k,
                 int32_t colour);
