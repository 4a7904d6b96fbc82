// The reading of a glyph's byte codes, apart from what is done with the
// strokes: the burning interpreter and the tests' recorder are both sinks
// of the same walk. Drawing-space geometry reaches the sink; positions,
// scale, the position stack and subshapes are the walk's.
#pragma once

#include "plugin/rasterize/glyphs.h"

class GlyphSink {
public:
  virtual ~GlyphSink() = default;
  // A pen-down move, ends in the drawing. 0 or 2.
  virtual int segment(const double from[2], const double to[2]) = 0;
  // A counter-clockwise arc of an octant or fractional arc code (equal
  // angles: a circle). 0 or 2.
  virtual int arc(const double centre[2], double radius, double start, double end) = 0;
  // A counter-clockwise arc of a bulge code. 0 or 2.
  virtual int bulge(const double centre[2], double radius, double start, double end) = 0;
  // The glyph's end: normal (code 0 or the end of its bytes) or abandoned.
  // The answer of a normal end is the glyph's.
  virtual int end(bool normal) = 0;
  // A subshape's byte codes, lent until its end; null when missing
  // (reported).
  virtual const unsigned char *fetch(int number, int *length) = 0;
  // A message by catalogue number (the glyph is then abandoned).
  virtual void report(int message) = 0;
};

// What the walk needs of the font.
struct GlyphFontFacts {
  bool unicode = false;
  double above = 0, below = 0;
};

// Catalogue numbers the walk reports.
inline constexpr int kGlyphStackFull = 446, kGlyphStackEmpty = 447, kGlyphNestedTooDeep = 458;

// Walks codes[0 .. length); depth 0 for a glyph of its own. 0 drawn, 2
// failed or abandoned.
int WalkGlyph(GlyphSink &sink, const GlyphFontFacts &font, const unsigned char *codes, int length,
              const double origin[2], const double matrix[4], GlyphPen *pen, double *scale, double rotation,
              int vertical, int depth);

// The arc from the pen's current point: centre (glyph space) and its
// mapped form; the pen's move end set to the arc's end.
void GlyphArcGeometry(GlyphPen *pen, double start, double end, double radius, const double matrix[4],
                      double centre[2], double mappedCentre[2]);
// The arc of GlyphArcGeometry handed to the sink when the pen is down, its
// angles turned by rotation and swapped when direction < 0; the pen then
// moves to the arc's end. 0, or 2 when the sink failed.
int StrokeGlyphArc(GlyphSink &sink, GlyphPen *pen, double start, double end, double radius, const double matrix[4],
                   const double origin[2], double rotation, bool penDown, int direction, double centre[2],
                   double mappedCentre[2]);
