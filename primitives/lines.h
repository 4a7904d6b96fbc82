// Straight lines: one pixel wide (one pixel per row for steep lines, one run
// per row for shallow ones) and of a given width (the rectangle of that width
// around the segment, square ends, filled as a rhombus band, a parallelogram
// band and a rhombus band). Round caps and joints are the caller's business.
#pragma once

#include <cstdint>

#include "primitives/edgewalk.h"
#include "korvane/tpicture.h"

// Colour 1 sets pixels, 0 clears them. 1 done (also when nothing lies inside
// the picture); 0 refused while journaling (code 3) or no tile was available.
int DrawThinLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t colour);
// The same pixels without the journaling test, each row cut to the picture.
int ClipAndDrawThinLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t colour);
// A width below 1 draws as width 1.
int DrawFatLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t width, int32_t colour);

// Corners of the rectangle around a fat line, in pixels: top (xT, yT), bottom
// (xB, yB), the upper side row yU with the band's columns xUL..xUR there, the
// lower side row yL with xLL..xLR, and the direction (sx, sy) of the two
// parallel sides of the middle band (sy > 0, sx != 0).
struct FatLineGeometry {
  int64_t xT, yT, xB, yB;
  int64_t yU, xUL, xUR;
  int64_t yL, xLL, xLR;
  int64_t sx, sy;
};
// dx = x1 - x0 != 0, dy = y1 - y0 > 0.
void FatLineCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int64_t dx,
                    int64_t dy, FatLineGeometry* out);

struct FillBandEdge {
  EdgeSlope slope;
  int64_t error;
};

// One band of a fat line: rows firstRow..lastRow from the columns left..right,
// both walking down their edge. A fill writes back the columns of the row after
// the last one drawn, firstRow = lastRow + 1 and both errors, so that the next
// band continues the edges.
struct FillBand {
  int64_t left, right;
  int64_t firstRow, lastRow;
  FillBandEdge leftEdge, rightEdge;
};

// Rhombus bands walk each edge with its own slope; parallelogram bands walk
// both with the left edge's slope. The plain fills are meant for bands inside
// the picture and stop a rhombus at its first empty row; the clipping fills
// skip empty rows. Every fill cuts its spans to the picture, and all give the
// same pixels and the same written-back columns. 1, or 0 refused while
// journaling (code 3), for an edge whose dy is not positive (code 8), or when
// no tile was available.
int FillRhombusTPicture(TPicture* picture, FillBand* band, int32_t colour);
int FillParallelogramTPicture(TPicture* picture, FillBand* band, int32_t colour);
int ClipAndFillRhombusTPicture(TPicture* picture, FillBand* band, int32_t colour);
int ClipAndFillParallelogramTPicture(TPicture* picture, FillBand* band, int32_t colour);
