// Test support: an edit of the active picture through the engine, a line
// drawn as the raster draw commands draw (into the selection image, then
// merged into the picture and redrawn).
#pragma once

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/facade.h"

namespace imagetest {

inline int drawEngineLine(double x0, double y0, double x1, double y1, int32_t width) {
  int32_t black = 1;
  if (RasterEdit(REDIT_BEGIN_RASTERIZE, &black) != 0) return host::RTERROR;
  reditLine line{};
  line.source = {x0, y0, x1, y1};
  line.width = width;
  const int32_t drawn = RasterEdit(REDIT_LINE, &line);
  const int32_t merged = RasterEdit(REDIT_END_RASTERIZE, nullptr);
  return drawn == 0 && merged == 0 ? host::RTNORM : host::RTERROR;
}

} // namespace imagetest
