// Writers of the shape, solid and text kinds that the entity walk calls.
// Solids are filled as their corners give them; shapes and shape-font texts
// are stroked from their fonts (shapetext.h); other texts are rendered off
// screen (texthandlers.cpp: 0 done, also outside the raster; 2 failed).
#pragma once

#include "host/app/resbuf.h"
#include "plugin/rasterize/shapetext.h"
#include "plugin/shell/coords.h"

// Solids and traces: four corners (10 to 13) filled when fill is on.
int RasterizeSolid(const resbuf *groups, const TransformLink *chain, int width);
// A shape (kind 6) from the first shape-file style whose font opens.
int RasterizeShapeEntity(const resbuf *groups, const TransformLink *chain, int width);
int RasterizeTextEntity(const long *entity, const TransformLink *chain, int width);
int RasterizeMTextEntity(const long *entity, const TransformLink *chain);
int RasterizeAttributeDefinition(const long *entity, const TransformLink *chain, int width);
int RasterizeBlockAttributes(const long *entity, const TransformLink *chain, int width);
