// Texts rendered off screen in vector-to-raster conversion, not built yet:
// they draw nothing and answer done, so a drawing with text still burns its
// lines. Shapes and shape-font texts are stroked (shapetext.cpp).
#include "plugin/rasterize/laterwriters.h"

int RasterizeTextEntity(const long *, const TransformLink *, int) { return 0; }
int RasterizeMTextEntity(const long *, const TransformLink *) { return 0; }
int RasterizeAttributeDefinition(const long *, const TransformLink *, int) { return 0; }
int RasterizeBlockAttributes(const long *, const TransformLink *, int) { return 0; }
