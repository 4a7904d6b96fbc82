// Single-line text in shape fonts, drawn glyph by glyph.
#include "plugin/rasterize/shapetext.h"

int RasterizeShapeFontText(int, int, const resbuf *, const TransformLink *, int, int, int, int) { return 0; }
int RasterizeShapeFontString(const char *, const char *, const char *, const char *, const GlyphRecord *, int,
                             const TransformLink *, int) {
  return 0;
}
int UsesShapeFont(const ads_name) { return 1; }
