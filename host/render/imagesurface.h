// A pixel buffer as a cairo surface, reduced by a whole factor when the
// image has more pixels than the render shows (a scan drawn small): a
// reduced bitonal pixel is set when any pixel of its block is, so thin lines
// survive; other models take the block's middle pixel. Only the part of the
// reduced picture that shows is made, so a view of a corner of a large scan
// costs what the view costs, not what the scan does.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "host/db/pixels.h"

namespace host {

// A rectangle of the reduced picture, in reduced pixels.
struct SurfaceRegion {
  int x = 0, y = 0, width = 0, height = 0;
};

// The whole reduced picture.
SurfaceRegion wholeReduced(const PixelBuffer &pixels, int reduction);

// Memory a caller that draws often (a window's view) keeps between frames,
// so each frame's surface reuses pages instead of faulting in fresh ones.
struct SurfaceScratch {
  std::vector<uint32_t> pixels;
};

// Null when the surface cannot be made or the region is empty or not inside
// the reduced picture. Pixel (0, 0) of the surface is the region's corner.
// Bitonal set pixels take colour, clear ones are transparent; the other
// models keep their own colours. With scratch, the surface's pixels live in
// it and are valid until the scratch is used again.
cairo_surface_t *imageSurface(const PixelBuffer &pixels, int reduction, Rgba colour, const SurfaceRegion &region,
                              SurfaceScratch *scratch = nullptr);

} // namespace host
