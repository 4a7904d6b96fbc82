// The row mask of a page: the boxes of its character-sized objects, reduced
// by a power of two so that words and paragraphs run together.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

// The boxes of the character-sized objects of level 0 (class 0 or 8), filled
// and reduced by 2^shift in both directions as the toolkit's scaler reduces a
// page-sized picture: output row j the OR of page rows 2^shift j to
// 2^shift (j + 1), then its columns reduced. Made band by band from the
// boxes, so that no page-sized mask is ever held. Null when memory ran out or
// the page is smaller than 2^shift pixels across or down.
TPicture* reducedCharacterBoxes(const scPage* page, int32_t shift);
