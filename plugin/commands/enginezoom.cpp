// The engine calls that show a whole layer: its size, the zoom that maps it
// one to one onto the canvas, the redraw, and the bounds.
#include "plugin/commands/enginezoom.h"

#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "engine/rasteredit.h"

int32_t ReditZoomLayerExtents(int32_t layer) {
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  reditLayerZoom zoom{};
  zoom.viewport = {0, 0, status.width, status.height};
  zoom.canvasNrows = static_cast<int32_t>(status.height);
  zoom.canvasNcols = static_cast<int32_t>(status.width);
  zoom.layernum = layer;
  RasterEdit(REDIT_LAYER_ZOOM, &zoom);
  RasterEdit(REDIT_REDRAW, nullptr);
  reditBounds bounds{};
  return RasterEdit(REDIT_BOUNDS, &bounds);
}

void ReditZoomLayer(int32_t layer, int32_t columns, int32_t rows, int32_t xOffset, int32_t yOffset) {
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  reditLayerZoom zoom{};
  zoom.viewport = {0, 0, status.width - 1, status.height - 1};
  zoom.canvasNrows = rows;
  zoom.canvasNcols = columns;
  zoom.canvasOffsx = xOffset;
  zoom.canvasOffsy = yOffset;
  zoom.layernum = layer;
  RasterEdit(REDIT_LAYER_ZOOM, &zoom);
}

int32_t ReditShowLayer(int32_t layer) { return ReditZoomLayerExtents(layer); }
