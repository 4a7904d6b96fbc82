// Shapes in vector-to-raster conversion, not built yet: they draw nothing
// and answer done, so a drawing with shapes still burns its lines.
#include "plugin/rasterize/laterwriters.h"

int RasterizeShapeEntity(const resbuf *, const TransformLink *, int) { return 0; }
