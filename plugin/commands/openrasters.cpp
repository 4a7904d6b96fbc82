// The table of open rasters; empty, so the template is current.
#include "plugin/commands/openrasters.h"

#include "plugin/commands/layerstate.h"

RastLayerTableType RastLayerTable = {0, 0, &RasterSettings};
