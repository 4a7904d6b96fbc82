// Where a single-line text sits: the anchor its alignment measures from, the
// box's offsets from it, and the span of aligned and fitted texts. Shared by
// the extents estimate and the renderer so both put a text in one place.
#pragma once

#include "host/db/entitydata.h"

namespace host {

struct TextPlacement {
  Point3d anchor;
  double width = 0;    // along the baseline, after an aligned or fitted span
  double height = 0;   // cap height, scaled with an aligned span
  double rotation = 0; // of the baseline
  double x0 = 0, y0 = 0; // lower-left corner of the box from the anchor
  double stretch = 1;  // span over natural width for aligned and fitted texts
};

// naturalWidth: the text's width at its own height and width factor.
TextPlacement placeText(const TextData &t, double naturalWidth);

} // namespace host
