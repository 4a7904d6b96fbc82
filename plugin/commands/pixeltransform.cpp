// The raster frame's reset, at start-up and before the configuration is read
// again.
#include "plugin/commands/pixeltransform.h"

#include "plugin/shell/coords.h"

void ResetPixelTransform() {
  const double origin[2] = {0.0, 0.0};
  SetRasterFrame(1.0, origin);
}
