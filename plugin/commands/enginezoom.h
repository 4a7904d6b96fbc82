// Zooming the engine to a whole raster layer and redrawing it through the
// display callbacks.
#pragma once

#include <cstdint>

// The layer's whole image (last pixel inclusive) onto a canvas of that
// size at that offset.
void ReditZoomLayer(int32_t layer, int32_t columns, int32_t rows, int32_t xOffset, int32_t yOffset);
// Viewport and canvas of the layer's whole image, then a redraw; the status
// of the bounds query that ends it (0 done).
int32_t ReditZoomLayerExtents(int32_t layer);
int32_t ReditShowLayer(int32_t layer);
