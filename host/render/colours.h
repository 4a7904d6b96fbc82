// The drawing's 256 colour indexes as RGB: 1 to 9 the named colours, 10 to
// 249 twenty-four hues in five shades, each full and pale, 250 to 255 greys.
// Index 7 is white on a dark screen and black on paper: the render draws it
// as black because its background is white.
#pragma once

#include <array>
#include <cstdint>

#include "host/db/pixels.h"

namespace host {

// Entry 0 (by block) and entries past 255 are not colours; aciColour answers
// black for them.
extern const std::array<Rgba, 256> kAciColours;
Rgba aciColour(int index);

} // namespace host
