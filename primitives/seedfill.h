// The seed fill behind object selection, shared by the point and polyline
// selections: moves the 8-connected objects of the colour (1 or 0) containing
// the points, within the window (inside the picture), from the source into the
// selection. 1 done; 0 on failure, with the source restored and the selection
// emptied (the selection is blank on entry).
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

int seed_fill_objects(TPicture* source, TPicture* selection, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, int32_t colour, int32_t count, const int32_t* points);
