// A pixel buffer as a cairo surface, reduced by a whole factor when the
// image has more pixels than the render shows (a scan drawn small): a
// reduced bitonal pixel is set when any pixel of its block is, so thin lines
// survive; other models take the block's middle pixel.
#pragma once

#include <cairo.h>

#include "host/db/pixels.h"

namespace host {

// Null when the surface cannot be made. Bitonal set pixels take colour,
// clear ones are transparent; the other models keep their own colours.
cairo_surface_t *imageSurface(const PixelBuffer &pixels, int reduction, Rgba colour);

} // namespace host
