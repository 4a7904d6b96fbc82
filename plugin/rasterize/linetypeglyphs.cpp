// The glyphs of complex linetypes before the shape fonts are read: the place
// of a shape or text is kept free and nothing is drawn in it.
#include "plugin/rasterize/linetypeglyphs.h"

int DrawLinetypeGlyph(const host::LinetypeElement &, const double *, double, double, double) { return 0; }
