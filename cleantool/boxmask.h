// Reduced masks of object boxes: the row masks of a page and the character
// mask of its object levels, made without a full-size picture of the boxes.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

// A box of pixels, both corners included.
struct scBox {
  int32_t xmin, ymin, xmax, ymax;
};

// The boxes filled on a white picture the size of `like` and reduced by
// 2^rowShift down and 2^columnShift across (0: kept) as the toolkit's scaler
// reduces a picture: output row j the OR of rows 2^rowShift j to
// 2^rowShift (j + 1) (row j alone when kept), then its columns reduced; the
// picture has the scaler's size and like's resolution. Made band by band
// from the boxes, so that no full-size mask is ever held. Boxes must lie
// inside the picture; empty ones count for nothing. Null when memory ran out
// or the picture is smaller than one reduced pixel.
TPicture* reducedBoxMask(const TPicture* like, const scBox* boxes, int32_t count, int32_t rowShift,
                         int32_t columnShift);

// The row mask: the boxes of the character-sized objects of level 0 (class 0
// or 8) reduced by 2^shift both ways.
TPicture* reducedCharacterBoxes(const scPage* page, int32_t shift);
