// The opening every raster command shares: is a raster active and editable,
// and if not, let the user activate one.
#pragma once

struct RastLayerState;

// 1 when record is usable, attached, the current raster is shown and the
// active image's definition is loaded; otherwise text 786 is shown and the
// image activation runs, whose result is returned.
int RasterIsActive(const RastLayerState *record);
// The same test without a word to the user and without the activation, for
// callers that must not prompt (the point filter).
int RasterIsReady(const RastLayerState *record);
