// Single-line text drawn with shape fonts, stroke by stroke: the entity
// writer the walk calls for a text whose style has no TrueType face, the
// string writer it and the other text writers share, and the tests that
// choose between strokes and the off-screen text renderer.
#pragma once

#include "host/app/resbuf.h"
#include "plugin/rasterize/glyphs.h"
#include "plugin/shell/coords.h"

// A text entity (kind 7) from its group list (starting at its type group):
// its style's fonts, colour and pen. depth is not used. 0 done, 2 failed.
int RasterizeShapeFontText(int depth, int kind, const resbuf *groups, const TransformLink *chain, int width,
                           int penSwitch, int walkColour, int rasterFlag);
// The multibyte text in the font (and big font, when named) placed by
// record; text is not used. 0 done, 2 failed (reported).
int RasterizeShapeFontString(const char *text, const char *multibyte, const char *bigFont, const char *font,
                             const GlyphRecord *record, int vertical, const TransformLink *chain, int width);
// As RasterizeShapeFontString; the pen's position along the text after
// the last glyph (drawing units) into advance.
int RasterizeShapeFontAdvance(const char *multibyte, const char *bigFont, const char *font,
                              const GlyphRecord *record, int vertical, const TransformLink *chain, int width,
                              double *advance);
// 0 when the entity is a single-line text whose style names a TrueType
// face, 1 otherwise.
int UsesShapeFont(const ads_name entity);
// The text fill variable (filled outline fonts when non-zero).
int OutlineTextSetting();
