// The raster point filter: attached when an image becomes active, detached
// when it stops being active. Snapping itself comes with the raster snaps.
#include "plugin/commands/pointfilter.h"

int AttachRasterPointFilter() { return 1; }

int DetachRasterPointFilter() { return 1; }
