// What the render draws on, in model coordinates after every block
// transform: thin lines, filled areas, dots, text runs and images. One
// canvas measures (the drawing's extents), the other paints with cairo, and
// both see the same calls, so what is measured is what is painted.
#pragma once

#include <string>
#include <vector>

#include "host/core/geom.h"
#include "host/db/pixels.h"

namespace host {

// A line of text: origin on the baseline at the start, xAxis one em along
// the baseline (width factor and mirroring included), yAxis one em up
// (obliquing included).
struct TextRun {
  std::string text;
  Point3d origin;
  Vector3d xAxis, yAxis;
};

class Canvas {
public:
  virtual ~Canvas() = default;
  // A line through the points, one device pixel wide.
  virtual void polyline(const std::vector<Point3d> &points, bool closed, Rgba colour) = 0;
  // The area inside the rings by the even-odd rule; with outline its edge is
  // drawn too, so that an area thinner than a pixel still shows.
  virtual void area(const std::vector<std::vector<Point3d>> &rings, Rgba colour, bool outline) = 0;
  virtual void dot(Point3d p, Rgba colour) = 0;
  virtual void text(const TextRun &run, Rgba colour) = 0;
  // The canvas's font: the advance of a text and its cap height, in ems. A
  // drawing's text height is the cap height.
  virtual double advanceEm(const std::string &text) const;
  virtual double capHeightEm() const;
  // The pixels placed by pixelToModel (pixel (0, 0) the top-left corner, y
  // down), shown only inside the clip polygon (pixel coordinates; empty for
  // the whole image). Bitonal set pixels take the colour, clear ones none.
  virtual void image(const PixelBuffer &pixels, const Matrix3d &pixelToModel, const std::vector<Point3d> &clip,
                     Rgba colour) = 0;
};

// The advance of the text in ems of the render's font.
double textAdvanceEm(const std::string &text);
// The font's cap height in ems: a drawing's text height is its cap height.
inline constexpr double kCapHeightEm = 0.729;

} // namespace host
