// Lines of a given width. Vertical and horizontal ones are rectangles; any
// other is the rectangle of that width around the segment, its corners found
// in 1/16 pixel units, filled as three bands of rows: a rhombus from the top
// corner to the upper side row, a parallelogram between the two long sides,
// and a rhombus down to the bottom corner. The edges of the bands walk on from
// band to band. Products are formed in 64 or 128 bits, so long or wide lines
// cannot wrap around, and only the rows inside the picture are visited.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "primitives/drawclip.h"
#include "primitives/fill.h"
#include "primitives/lines.h"
#include "korvane/bitstring.h"

namespace {

// From 1/16 pixel to pixels, halves away from zero.
int64_t sixteenthsToPixel(int64_t p) { return p >= 0 ? (p + 8) / 16 : (p - 8) / 16; }

FillBandEdge freshBandEdge(int64_t dx, int64_t dy) {
  FillBandEdge e{makeEdgeSlope(dx, dy), 0};
  e.error = freshEdgeError(e.slope);
  return e;
}

// The rectangle columns left..right of rows top..bottom, cut to the picture.
int fillClippedRectangle(TPicture* picture, int64_t left, int64_t top, int64_t right,
                         int64_t bottom, int32_t colour) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, int64_t(picture->columns) - 1);
  bottom = std::min<int64_t>(bottom, int64_t(picture->rows) - 1);
  if (left > right || top > bottom) return 1;
  return FillRectangleTPicture(picture, int32_t(left), int32_t(top), int32_t(right),
                               int32_t(bottom), colour);
}

enum class BandShape { rhombus, parallelogram };

// Draws the band's rows that lie in the picture; the rows above it and below
// it are walked over in one jump each. `stopWhenEmpty`: a rhombus whose span
// closes has no further rows to draw.
int fillBand(TPicture* picture, FillBand* band, int32_t colour, BandShape shape,
             bool stopWhenEmpty) {
  const EdgeSlope& leftSlope = band->leftEdge.slope;
  const EdgeSlope& rightSlope =
      shape == BandShape::rhombus ? band->rightEdge.slope : band->leftEdge.slope;
  int64_t row = band->firstRow;
  const int64_t last = band->lastRow;
  auto walk = [&](int64_t rows) {
    if (rows == 1) {
      advanceEdge(leftSlope, &band->left, &band->leftEdge.error);
      advanceEdge(rightSlope, &band->right, &band->rightEdge.error);
    } else {
      advanceEdgeRows(leftSlope, rows, &band->left, &band->leftEdge.error);
      advanceEdgeRows(rightSlope, rows, &band->right, &band->rightEdge.error);
    }
  };
  if (row < 0) {
    const int64_t above = std::min<int64_t>(last + 1, 0) - row;
    if (above > 0) walk(above);
    row += std::max<int64_t>(above, 0);
  }
  const int64_t lastVisible = std::min<int64_t>(last, int64_t(picture->rows) - 1);
  bool stopped = false;
  for (; row <= lastVisible; ++row) {
    if (band->right < band->left) {
      if (stopWhenEmpty) {
        stopped = true;
        break;
      }
    } else if (!putClippedSpan(picture, row, band->left, band->right, colour)) {
      return 0;
    }
    walk(1);
  }
  if (!stopped && row <= last) walk(last - row + 1);
  band->firstRow = last + 1;
  return 1;
}

int bandFill(TPicture* picture, FillBand* band, int32_t colour, BandShape shape, bool plain,
             const char* name) {
  if (drawRefusedWhileJournaling(picture, name)) return 0;
  if (band->leftEdge.slope.dy <= 0 || band->rightEdge.slope.dy <= 0) {
    rastFail(RAST_ERR_BAD_VALUE, name);
    return 0;
  }
  return fillBand(picture, band, colour, shape, plain && shape == BandShape::rhombus);
}

}  // namespace

int FillRhombusTPicture(TPicture* picture, FillBand* band, int32_t colour) {
  return bandFill(picture, band, colour, BandShape::rhombus, true, "FillRhombusTPicture");
}

int FillParallelogramTPicture(TPicture* picture, FillBand* band, int32_t colour) {
  return bandFill(picture, band, colour, BandShape::parallelogram, true,
                  "FillParallelogramTPicture");
}

int ClipAndFillRhombusTPicture(TPicture* picture, FillBand* band, int32_t colour) {
  return bandFill(picture, band, colour, BandShape::rhombus, false, "ClipAndFillRhombusTPicture");
}

int ClipAndFillParallelogramTPicture(TPicture* picture, FillBand* band, int32_t colour) {
  return bandFill(picture, band, colour, BandShape::parallelogram, false,
                  "ClipAndFillParallelogramTPicture");
}

void FatLineCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int64_t dx,
                    int64_t dy, FatLineGeometry* g) {
  const int64_t X0 = 16 * int64_t(x0), Y0 = 16 * int64_t(y0);
  const int64_t X1 = 16 * int64_t(x1), Y1 = 16 * int64_t(y1);
  const int64_t H = 8 * int64_t(width);
  int64_t len;
  double S;
  if (std::llabs(dx) < 32767 && std::llabs(dy) < 32767) {
    const int64_t s = dx * dx + dy * dy;
    len = IntSqrtRound(int32_t(s));
    S = double(s);
  } else {
    S = double(dx) * double(dx) + double(dy) * double(dy);
    len = int64_t(std::sqrt(S));
  }
  const auto u = int64_t(WideInt(H) * dy / len);
  const auto v = int64_t(WideInt(H) * dx / len);
  const double Q = S / (double(dx) * double(dy));
  const int64_t D = saturateToInt64(WideInt(2 * H) * len / dy);
  const int64_t C = truncToInt64(16.0 * double(dy) * Q);

  struct P {
    int64_t x, y;
  };
  P T, K, R, B;
  int64_t yU, xUL, xUR, yL, xLL, xLR;
  if (dx > 0) {
    T = {X0 + u, Y0 - v};
    K = {X0 - u, Y0 + v};
    R = {X1 + u, Y1 - v};
    B = {X1 - u, Y1 + v};
    g->sx = dx;
    g->sy = dy;
    if (K.y < R.y) {
      yU = K.y, xUL = K.x, xUR = K.x + D;
      yL = R.y, xLR = R.x, xLL = R.x - D;
    } else if (K.y > R.y) {
      yU = R.y, xUR = R.x, xUL = R.x - C;
      yL = K.y, xLL = K.x, xLR = K.x + C;
      g->sx = -dy;
      g->sy = dx;
    } else {
      yU = yL = K.y, xUL = xLL = K.x, xUR = xLR = R.x;
    }
  } else {
    T = {X0 - u, Y0 + v};
    R = {X0 + u, Y0 - v};
    K = {X1 - u, Y1 + v};
    B = {X1 + u, Y1 - v};
    g->sx = dx;
    g->sy = dy;
    if (K.y > R.y) {
      yU = R.y, xUR = R.x, xUL = R.x - D;
      yL = K.y, xLL = K.x, xLR = K.x + D;
    } else if (K.y < R.y) {
      yU = K.y, xUL = K.x, xUR = K.x - C;
      yL = R.y, xLR = R.x, xLL = R.x + C;
      g->sx = dy;
      g->sy = -dx;
    } else {
      yU = yL = K.y, xUL = xLL = K.x, xUR = xLR = R.x;
    }
  }
  g->xT = sixteenthsToPixel(T.x);
  g->yT = sixteenthsToPixel(T.y);
  g->xB = sixteenthsToPixel(B.x);
  g->yB = sixteenthsToPixel(B.y);
  g->yU = sixteenthsToPixel(yU);
  g->xUL = sixteenthsToPixel(xUL);
  g->xUR = sixteenthsToPixel(xUR);
  g->yL = sixteenthsToPixel(yL);
  g->xLL = sixteenthsToPixel(xLL);
  g->xLR = sixteenthsToPixel(xLR);
}

int DrawFatLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t width, int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "DrawFatLineTPicture")) return 0;
  if (width < 1) width = 1;
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0, h = width / 2;
  const int64_t columns = picture->columns, rows = picture->rows;
  if (dx == 0) return fillClippedRectangle(picture, x0 - h, y0, x0 - h + width - 1, y1, colour);
  if (dy == 0) {
    if (x1 < x0) std::swap(x0, x1);
    return fillClippedRectangle(picture, x0, y0 - h, x1, y0 - h + width - 1, colour);
  }

  FatLineGeometry g;
  FatLineCorners(x0, y0, x1, y1, width, dx, dy, &g);
  if ((g.xUR < 0 && g.xLR < 0) || (g.xUL > columns - 1 && g.xLL > columns - 1) || g.yB < 0 ||
      g.yT > rows - 1)
    return 1;

  FillBand band{};
  band.left = band.right = g.xT;
  band.firstRow = g.yT;
  if (g.sx < 0) {
    band.leftEdge = freshBandEdge(g.sx, g.sy);
    band.rightEdge = freshBandEdge(g.sy, -g.sx);
  } else {
    band.leftEdge = freshBandEdge(-g.sy, g.sx);
    band.rightEdge = freshBandEdge(g.sx, g.sy);
  }

  // Band 1: from the top corner to the upper side row.
  band.lastRow = g.yU - 1;
  if (band.lastRow < band.firstRow) {
    band.left = g.xUL;
    band.right = g.xUR;
  } else {
    const bool clip = g.xUL < 0 || g.xUR > columns - 1 || g.yT < 0 || band.lastRow > rows - 1;
    if (!(clip ? ClipAndFillRhombusTPicture : FillRhombusTPicture)(picture, &band, colour)) return 0;
  }

  // Band 2: between the long sides; one edge starts afresh from its corner.
  band.lastRow = g.yL - 1;
  if (g.sx < 0) {
    band.rightEdge = {band.leftEdge.slope, freshEdgeError(band.leftEdge.slope)};
    band.right = g.xUR;
  } else {
    band.leftEdge = {band.rightEdge.slope, freshEdgeError(band.rightEdge.slope)};
    band.left = g.xUL;
  }
  if (band.firstRow <= band.lastRow) {
    const bool clip = band.left < 0 || band.right > columns - 1 || g.xLL < 0 ||
                      g.xLR > columns - 1 || band.firstRow < 0 || band.lastRow > rows - 1;
    if (!(clip ? ClipAndFillParallelogramTPicture : FillParallelogramTPicture)(picture, &band,
                                                                                colour))
      return 0;
  }

  // Band 3: down to the bottom corner.
  band.lastRow = g.yB;
  if (g.sx < 0) {
    band.leftEdge = freshBandEdge(g.sy, -g.sx);
    band.left = g.xLL;
  } else {
    band.rightEdge = freshBandEdge(-g.sy, g.sx);
    band.right = g.xLR;
  }
  if (band.firstRow <= band.lastRow) {
    const bool clip = band.left < 0 || band.right > columns - 1 || band.firstRow < 0 ||
                      g.yB > rows - 1;
    if (!(clip ? ClipAndFillRhombusTPicture : FillRhombusTPicture)(picture, &band, colour)) return 0;
  }
  return 1;
}
