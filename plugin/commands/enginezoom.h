// Zooming the engine to a whole raster layer and redrawing it through the
// display callbacks.
#pragma once

#include <cstdint>

// Viewport and canvas of the layer's whole image, then a redraw; the status
// of the bounds query that ends it (0 done).
int32_t ReditZoomLayerExtents(int32_t layer);
int32_t ReditShowLayer(int32_t layer);
