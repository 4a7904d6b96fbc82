// The command prologue: refuse a raster that is not open, not loaded,
// failed, detached or hidden, and offer activation instead.
#include "plugin/commands/prologue.h"

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"

int RasterIsReady(const RastLayerState *record) {
  return RastLayerUsable(record) != 0 && record->attached != 0 && RastLayerTable.current->hidden != 1 &&
         ZevIsDefLoaded();
}

int RasterIsActive(const RastLayerState *record) {
  if (RasterIsReady(record)) return 1;
  PromptLine(PromptText(786));
  return GACTIVE();
}
