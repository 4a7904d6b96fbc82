// The opening every raster command shares: is a raster active and editable,
// and if not, let the user activate one.
#pragma once

struct RastLayerState;

// 1 when record is usable, attached, the current raster is shown and the
// active image's definition is loaded; otherwise text 786 is shown and the
// image activation runs, whose result is returned.
int RasterIsActive(const RastLayerState *record);
