// The vector-to-raster driver and GRASTER before conversion is built: the
// command answers as a command not built yet; the driver reports that
// nothing was drawn.
#include "plugin/rasterize/rasterize.h"

#include "plugin/shell/commandtable.h"

int RasterizeBurnFlag = 0;

int GRASTER() { return CommandNotBuilt(); }

int RasterizeSelection(int) {
  RasterizeBurnFlag = 0;
  return 0;
}
