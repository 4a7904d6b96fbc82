// Geometric tolerance frames and symbols burnt into the raster.
#pragma once

#include "host/app/resbuf.h"
#include "plugin/rasterize/linetypes.h"
#include "plugin/shell/coords.h"

// Burns the tolerance's text in frames from origin in the frame of link,
// the frames with framePattern and the symbols with symbolPattern. 0 done,
// 2 failed (reported).
int RasterizeTolerance(const long *entity, const char *dimensionStyle, const char *text,
                       const DashPattern *framePattern, const DashPattern *symbolPattern, const double origin[2],
                       int width, const TransformLink *link);
