// The glyph matrix of a placement, the product of a pair of points with it,
// and where an arc of a glyph lies and how it reaches a sink.
#include <cmath>
#include <utility>

#include "plugin/rasterize/glyphwalk.h"

namespace {

// The two rows of a are taken as points, so a becomes a times b, and with row vectors b acts after
// whatever a already does.
void multiply(double a[4], const double b[4]) {
  double rows[4] = {a[0], a[1], a[2], a[3]};
  TransformPoints2x2(rows, b, a);
}

} // namespace

void TransformPoints2x2(const double in[4], const double m[4], double out[4]) {
  // The inputs are copied before the first write, which is what lets out be in. The matrix must be
  // a different array, since m is still read after out[0] is set.
  const double x0 = in[0], y0 = in[1], x1 = in[2], y1 = in[3];
  out[0] = x0 * m[0] + y0 * m[2];
  out[1] = x0 * m[1] + y0 * m[3];
  out[2] = x1 * m[0] + y1 * m[2];
  out[3] = x1 * m[1] + y1 * m[3];
}

void GlyphMatrix(double matrix[4], const GlyphRecord *r) {
  matrix[0] = r->widthFactor, matrix[1] = 0, matrix[2] = 0, matrix[3] = 1;
  // The slant follows the width factor, so it is not widened itself: with factor 2 and a slant of
  // 45 degrees, (1, 1) goes to (2, 1) and then to (3, 1).
  const double oblique[4] = {1, 0, std::tan(r->oblique), 1};
  multiply(matrix, oblique);
  if (r->backward) {
    const double mirror[4] = {-1, 0, 0, 1};
    multiply(matrix, mirror);
  }
  if (r->upsideDown) {
    const double mirror[4] = {1, 0, 0, -1};
    multiply(matrix, mirror);
  }
  // Rotation comes last, so the mirrors act along the text's own axes. (1, 0) goes to (c, s), a
  // counter-clockwise turn.
  const double c = std::cos(r->rotation), s = std::sin(r->rotation);
  const double turn[4] = {c, s, -s, c};
  multiply(matrix, turn);
}

void GlyphArcGeometry(GlyphPen *pen, double start, double end, double radius, const double matrix[4],
                      double centre[2], double mappedCentre[2]) {
  // The pen stands on the circle at the start angle, so the centre lies one radius back: pen (5,
  // 0), radius 5 and start 0 give (0, 0), and an end of 90 degrees puts the move's end at (0, 5).
  centre[0] = pen->x - radius * std::cos(start);
  centre[1] = pen->y - radius * std::sin(start);
  mappedCentre[0] = centre[0] * matrix[0] + centre[1] * matrix[2];
  mappedCentre[1] = centre[0] * matrix[1] + centre[1] * matrix[3];
  pen->toX = centre[0] + radius * std::cos(end);
  pen->toY = centre[1] + radius * std::sin(end);
}

int StrokeGlyphArc(GlyphSink &sink, GlyphPen *pen, double start, double end, double radius, const double matrix[4],
                   const double origin[2], double rotation, bool penDown, int direction, double centre[2],
                   double mappedCentre[2]) {
  GlyphArcGeometry(pen, start, end, radius, matrix, centre, mappedCentre);
  if (penDown) {
    const double at[2] = {mappedCentre[0] + origin[0], mappedCentre[1] + origin[1]};
    double a = start + rotation, b = end + rotation;
    // Sinks take arcs counter-clockwise, so a clockwise arc from 90 to 0 degrees is handed over as
    // 0 to 90; the pen still finishes at the 0 degree end.
    if (direction < 0) std::swap(a, b);
    if (sink.arc(at, radius, a, b) == 2) return 2;
  }
  pen->x = pen->toX, pen->y = pen->toY;
  return 0;
}
