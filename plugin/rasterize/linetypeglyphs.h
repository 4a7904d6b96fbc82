// Shapes and text that a complex linetype places along a line, stroked from
// the shape font of the element's style.
#pragma once

#include "host/db/symtab.h"

// 1 when the style's font opens (reported when it does not).
int LinetypeFontOpens(host::ObjectId style);
// Draws the element's shape or text with its origin at the drawing point
// origin, turned by angle, scale the linetype's scale, pen width in pixels.
// 0 when done, 2 when the font or glyph is missing (reported).
int DrawLinetypeGlyph(const host::LinetypeElement &element, const double origin[2], double angle, double scale,
                      double width);
