// Placing and stroking glyphs of shape fonts: the placement of a text or
// shape, its 2 x 2 matrix, the pen record, the interpreter of the glyph byte
// codes, and the text codes (%%d, %%c, \U+XXXX ...) turned into glyph
// numbers. The tolerance writer and complex linetypes use the same calls.
#pragma once

#include "plugin/rasterize/shapefont.h"
#include "plugin/shell/coords.h"

// Placement of a text or shape. Angles in radians.
struct GlyphRecord {
  double x = 0, y = 0;
  double rotation = 0;
  double widthFactor = 1;
  double height = 0;
  double oblique = 0;
  int backward = 0, upsideDown = 0;
  int horizontal = 0, vertical = 0; // justification, read but not used
};

// Current point and end of the move in progress, glyph space (font units
// times the scale).
struct GlyphPen {
  double x = 0, y = 0, toX = 0, toY = 0;
};

// Codes of DecodeTextCodes beyond plain characters.
enum : int {
  kGlyphOverline = 2001,
  kGlyphUnderline = 2002,
  kGlyphDegree = 5000,
  kGlyphPlusMinus = 5001,
  kGlyphDiameter = 5002
};

// Subshapes nested deeper than this abandon the glyph (as do more than a
// few thousand subshape calls in one glyph).
inline constexpr int kMaxSubshapeDepth = 16;

// Row-vector matrix m0 m1 / m2 m3: x' = x m0 + y m2, y' = x m1 + y m3.
// diag(width factor, 1) x oblique x backward x upside down x rotation.
void GlyphMatrix(double matrix[4], const GlyphRecord *record);
// Both points of in (x0 y0 x1 y1) by the matrix into out (may be in).
void TransformPoints2x2(const double in[4], const double matrix[4], double out[4]);

// The pen's move mapped by the matrix, shifted by origin and burnt. 0 or 2.
int DrawGlyphSegment(const GlyphPen *pen, const double matrix[4], const double origin[2], double width,
                     const TransformLink *chain);
// An arc of radius (drawing units) from the pen's current point, start to
// end angle (radians, glyph space): the centre into centre, mapped into
// mappedCentre, the pen's move end to the arc's end; burnt only with
// penUp 0, angles turned by rotation and swapped when direction < 0 (equal
// angles burn a circle). 0 or 2.
int DrawGlyphArc(double centre[2], GlyphPen *pen, double start, double end, double radius,
                 const double matrix[4], double mappedCentre[2], int penUp, double rotation,
                 const double origin[2], double width, const TransformLink *chain, int direction);

// Burns the glyph whose byte codes are codes[0 .. length): 0 drawn, 2
// failed or abandoned (reported). scale is shared with nested glyphs;
// rotation is added to arc angles; vertical 1 for vertical text.
int InterpretGlyph(ShapeFont *font, const unsigned char *codes, int length, const double origin[2],
                   const double matrix[4], GlyphPen *pen, double *scale, double rotation, int vertical,
                   const TransformLink *chain, double width);

// The text's characters and codes into codes (room for 4 per byte + 4
// bytes); the count. UTF-8 characters give their code points.
int DecodeTextCodes(int *codes, const char *text);
// The character starting at text (NUL-terminated) and its bytes into size:
// a well-formed UTF-8 sequence gives its code point, any other byte itself.
int TextCharacterAt(const char *text, int *size);
// Four characters read as hexadecimal, or 0 when one is not a hex digit.
int HexDigitsValue(const int digits[4]);
