// Test support for writers that burn strokes: the same lines, circles and
// arcs drawn by cairo in the pixels of a burn (100 per unit, y up), and the
// comparison of two pictures within one pixel.
#pragma once

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/rasterize/tests/writertest.h"

namespace strokedrawing {

using testsupport::BitmapModel;

struct Line {
  double x0, y0, x1, y1;
};
struct Circle {
  double cx, cy, r;
};
// Counter-clockwise from start to end (radians, drawing y up).
struct Arc {
  double cx, cy, r, start, end;
};

inline BitmapModel cairoStrokes(const writertest::Burn &b, const std::vector<Line> &lines,
                                const std::vector<Circle> &circles, double width,
                                const std::vector<Arc> &arcs = {},
                                cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(b.edit.width),
                                                        static_cast<int>(b.edit.height));
  cairo_t *cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, cap);
  for (const Line &l : lines) {
    cairo_move_to(cr, b.column(l.x0), b.row(l.y0));
    cairo_line_to(cr, b.column(l.x1), b.row(l.y1));
    cairo_stroke(cr);
  }
  for (const Circle &c : circles) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.column(c.cx), b.row(c.cy), c.r * writertest::kScale, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // Rows grow downwards, so a counter-clockwise arc of the drawing is a
  // clockwise one of the surface.
  for (const Arc &a : arcs) {
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, b.column(a.cx), b.row(a.cy), a.r * writertest::kScale, -a.start, -a.end);
    cairo_stroke(cr);
  }
  cairo_surface_flush(surface);
  BitmapModel m(b.edit.height, b.edit.width);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, data[y * static_cast<uint32_t>(stride) + x] >= 128);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return m;
}

// Ink of a that has no ink of b within one pixel, first few named.
inline std::string strays(const BitmapModel &a, const BitmapModel &b) {
  size_t n = 0;
  std::string first;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x)
      if (a.get(x, y) && !writertest::inkNear(b, x + 0.5, y + 0.5, 1) && ++n <= 6)
        first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  return n == 0 ? "" : std::to_string(n) + " pixels:" + first;
}

inline void expectSameStrokes(const BitmapModel &ours, const BitmapModel &cairo) {
  EXPECT_GT(writertest::inkCount(ours), 200u);
  EXPECT_EQ(strays(ours, cairo), "") << "burnt where cairo did not draw";
  EXPECT_EQ(strays(cairo, ours), "") << "cairo drew where nothing was burnt";
}

} // namespace strokedrawing
