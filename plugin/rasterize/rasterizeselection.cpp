// The vector-to-raster driver and GRASTER before conversion is built: the
// command answers as a command not built yet; the driver and the single-shape
// writers report that nothing was drawn.
#include "plugin/rasterize/rasterize.h"

#include "plugin/shell/commandtable.h"

int RasterizeBurnFlag = 0;

int GRASTER() { return CommandNotBuilt(); }

int RasterizeSelection(int) {
  RasterizeBurnFlag = 0;
  return 0;
}

int RasterizeLine(const double *, const double *, double, const TransformLink *, int) { return 2; }
int RasterizeArc(const ArcShape *, double) { return 2; }
int RasterizeCircle(const ArcShape *, double) { return 2; }
