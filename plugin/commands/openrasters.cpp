// The table of open rasters; empty, so the template is current.
#include "plugin/commands/openrasters.h"

#include "plugin/commands/layerstate.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

RastLayerTableType RastLayerTable = {0, 0, &RasterSettings};

void PrintRasterExtents() {
  const RastLayerState *state = RastLayerTable.current ? RastLayerTable.current : &RasterSettings;
  PrintText(PromptText(75), state->extents[0], state->extents[1], state->extents[2], state->extents[3]);
}
