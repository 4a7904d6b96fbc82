// Merging one raster layer's picture into another's, for the plug-in's raster
// editing commands. Layers shown on different canvases or at different
// resolutions are left alone; pictures of different sizes are refused rather
// than merged over their common part.
#include "engine/engineops.h"
#include "engine/handoffs.h"
#include "korvane/boolean.h"

namespace {

// The current layer's record names its picture only at the end of each call.
rastImage layerImage(const reditLayer* layer) {
  return layer == engine.layers.current ? engine.current : layer->image;
}

bool sameView(const reditLayer* a, const reditLayer* b) {
  return a->canvasColumns == b->canvasColumns && a->canvasRows == b->canvasRows &&
         a->columnDPI == b->columnDPI && a->rowDPI == b->rowDPI;
}

}  // namespace

int32_t orLayerImages(int32_t a, int32_t b) {
  const reditLayer* target = findLayer(a);
  const reditLayer* source = findLayer(b);
  if (!target || !source) return REDIT_ST_NO_IMAGE;
  rastImage into = layerImage(target), from = layerImage(source);
  if (!into || !from) return REDIT_ST_NO_IMAGE;
  if (!sameView(target, source) || into == from) return REDIT_OK;
  if (rastGetImageWidth(into) != rastGetImageWidth(from) ||
      rastGetImageHeight(into) != rastGetImageHeight(from))
    return REDIT_ST_SIZE;
  // Disabling resets the journals: the merge's tiles are taken first, so that
  // a merge that cannot have them leaves both journals as they were.
  if (!TPictureReserveCombine(into, from, TPICTURE_OR)) return REDIT_ST_NO_MEMORY;
  rastUndoDisableImage(into);
  rastUndoDisableImage(from);
  rastOrImage(into, from, 0);
  rastUndoEnableImage(into);
  rastUndoEnableImage(from);
  return REDIT_OK;
}
