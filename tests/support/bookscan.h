// Test support: synthetic scans of open books drawn from exact geometry: one
// or two white page rectangles on a black scanner background, the dark band
// of the binding between them with white noise in it, rows of text-like
// blocks on the pages (some touching the page edge), all turned by a small
// angle about the scan's centre. The truth is kept beside the picture: which
// black pixels are background, which are text, the page corners and the
// gutter's centre line, turned as drawn.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace bookscan {

struct Rect {
  double x0, y0, x1, y1;  // straight-scan corners, x1 and y1 excluded
};

struct Point {
  double x, y;
};

struct Spec {
  uint32_t columns = 2200, rows = 1700;
  int32_t dpi = 200;
  std::vector<Rect> pages = {{110, 95, 1055, 1600}, {1145, 95, 2085, 1600}};
  double angle = 0.006;         // radians, positive: turned clockwise as displayed
  double gutterNoise = 0.03;    // white specks in the gutter band
  int touching = 6;             // text blocks per page touching a page edge
  bool background = true;       // black around the pages
  // The scanner's black area: the whole scan, or (margin > 0) a rectangle
  // that far inside the scan's edges turned by its own angle about the
  // centre, as when the lid or the book sits askew.
  double backgroundMargin = 0, backgroundAngle = 0;
  size_t textPages = 2;  // pages after these stay blank
  unsigned seed = 1;
};

struct Scan {
  testsupport::BitmapModel image, border, text;
  std::vector<std::vector<Point>> corners;  // per page: top-left, top-right, bottom-right, bottom-left
  Point gutterTop{0, 0}, gutterBottom{0, 0};  // the gutter's centre line at the pages' top and bottom
  Scan(uint32_t rows, uint32_t columns)
      : image(rows, columns), border(rows, columns), text(rows, columns) {}
};

class Turn {
 public:
  Turn(const Spec& s) : cx_(s.columns / 2.0), cy_(s.rows / 2.0), c_(std::cos(s.angle)), s_(std::sin(s.angle)) {}
  Point forward(Point p) const {
    return {cx_ + (p.x - cx_) * c_ - (p.y - cy_) * s_, cy_ + (p.x - cx_) * s_ + (p.y - cy_) * c_};
  }
  Point back(Point p) const {
    return {cx_ + (p.x - cx_) * c_ + (p.y - cy_) * s_, cy_ - (p.x - cx_) * s_ + (p.y - cy_) * c_};
  }

 private:
  double cx_, cy_, c_, s_;
};

inline bool inside(const Rect& r, Point p) { return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1; }

// Text rows of blocks 9 to 15 pixels wide, 22 or 30 high, in the page with
// a margin; `touching` extra blocks start right at the page's left or right
// edge, so that they join the background.
inline std::vector<Rect> pageText(const Rect& page, int touching, std::mt19937& rng) {
  std::uniform_int_distribution<int> width(9, 15), word(3, 8), tall(0, 5);
  std::vector<Rect> boxes;
  const double margin = 90;
  for (double base = page.y0 + margin + 30; base + 30 < page.y1 - margin; base += 46) {
    double x = page.x0 + margin;
    int left = word(rng);
    while (x + 16 < page.x1 - margin) {
      const int w = width(rng), h = tall(rng) == 0 ? 30 : 22;
      boxes.push_back({x, base - h, x + w, base});
      x += w + 6;
      if (--left == 0) {
        x += 14;
        left = word(rng);
      }
    }
  }
  const double step = (page.y1 - page.y0 - 2 * margin) / std::max(touching, 1);
  for (int k = 0; k < touching; ++k) {
    const double y = page.y0 + margin + k * step;
    if (k % 2 == 0) boxes.push_back({page.x0, y, page.x0 + 14, y + 24});
    else boxes.push_back({page.x1 - 14, y, page.x1, y + 24});
  }
  return boxes;
}

inline Scan drawScan(const Spec& spec) {
  Scan scan(spec.rows, spec.columns);
  const Turn turn(spec);
  std::mt19937 rng(spec.seed);
  std::bernoulli_distribution speck(spec.gutterNoise);
  std::vector<Rect> text;
  for (size_t k = 0; k < spec.pages.size() && k < spec.textPages; ++k) {
    const auto t = pageText(spec.pages[k], spec.touching, rng);
    text.insert(text.end(), t.begin(), t.end());
  }
  double gutterLeft = 0, gutterRight = 0;
  if (spec.pages.size() == 2) {
    gutterLeft = spec.pages[0].x1;
    gutterRight = spec.pages[1].x0;
  }
  Spec lid = spec;
  lid.angle = spec.backgroundAngle;
  const Turn lidTurn(lid);
  for (uint32_t y = 0; y < spec.rows; ++y)
    for (uint32_t x = 0; x < spec.columns; ++x) {
      const Point s = turn.back({x + 0.5, y + 0.5});
      bool onPage = false;
      for (const Rect& p : spec.pages) onPage = onPage || inside(p, s);
      if (onPage || !spec.background) continue;
      if (spec.backgroundMargin > 0) {
        const Point b = lidTurn.back({x + 0.5, y + 0.5});
        const double m = spec.backgroundMargin;
        if (b.x < m || b.y < m || b.x >= spec.columns - m || b.y >= spec.rows - m) continue;
      }
      const bool inGutter = s.x >= gutterLeft && s.x < gutterRight && s.y >= spec.pages[0].y0 &&
                            s.y < spec.pages[0].y1;
      if (inGutter && speck(rng)) continue;
      scan.image.set(x, y, 1);
      scan.border.set(x, y, 1);
    }
  for (const Rect& b : text) {
    double lox = 1e9, loy = 1e9, hix = -1e9, hiy = -1e9;
    for (double u : {b.x0, b.x1})
      for (double v : {b.y0, b.y1}) {
        const Point q = turn.forward({u, v});
        lox = std::min(lox, q.x), hix = std::max(hix, q.x);
        loy = std::min(loy, q.y), hiy = std::max(hiy, q.y);
      }
    const int x0 = std::max(0, int(lox) - 1), x1 = std::min(int(spec.columns), int(hix) + 2);
    const int y0 = std::max(0, int(loy) - 1), y1 = std::min(int(spec.rows), int(hiy) + 2);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (!inside(b, turn.back({x + 0.5, y + 0.5})) || scan.border.get(x, y)) continue;
        scan.image.set(x, y, 1);
        scan.text.set(x, y, 1);
      }
  }
  for (const Rect& p : spec.pages)
    scan.corners.push_back({turn.forward({p.x0, p.y0}), turn.forward({p.x1, p.y0}),
                            turn.forward({p.x1, p.y1}), turn.forward({p.x0, p.y1})});
  if (spec.pages.size() == 2) {
    const double mid = (gutterLeft + gutterRight) / 2;
    scan.gutterTop = turn.forward({mid, spec.pages[0].y0});
    scan.gutterBottom = turn.forward({mid, spec.pages[0].y1});
  }
  return scan;
}

// The x of the line through a and b at height y.
inline double xAt(Point a, Point b, double y) {
  return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
}

}  // namespace bookscan
