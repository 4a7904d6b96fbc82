// Selection back ends behind the image API's rastSelect calls: raster segments,
// connected objects, speckles, lines, circles and arcs. Each takes a source
// picture and a selection picture of the same size; coordinates are pixels
// (x the column, y the row), windows inclusive at both ends.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Moves the 8-connected objects of the colour (1 black, 0 white) that contain
// one of the count points (x, y pairs), grown within the window, from the
// source into the selection. 1 when the fill completed, also when no point hit
// an object; 0 on failure, with the source restored and the selection emptied.
int SelectObjectTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1, int32_t colour, int32_t count,
                         const int32_t* points);

// Moves every object of the colour that the polyline through the count
// vertices touches inside the window; 1 when something was selected.
int SelectObjectPolyLinesTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                                  int32_t x1, int32_t y1, int32_t colour, int32_t count,
                                  const int32_t* points);

// Sets in the selection the objects of the colour lying wholly in the window
// whose width and height are both at most size; the source is only read.
int SelectSpecklesTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1, int32_t colour, int32_t size);

// Sets in the selection the objects of the colour lying wholly in the window
// whose larger extent is at least minimum and whose extents are at most maximum
// (outside 0), or the others (outside nonzero).
int SelectWindowObjectsTPicture(TPicture* source, TPicture* selection, int32_t x0,
                                int32_t y0, int32_t x1, int32_t y1, int32_t colour,
                                int32_t minimum, int32_t maximum, int32_t outside);

// Follows the line segment nearest the pick through the window and sets its
// pixels in the selection. 1 selected, 0 nothing (rastLastError 1 when memory
// ran out).
int SelectSegmentTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1, int32_t px, int32_t py);

// Put into the blank selection the source pixels forming the line, circle or arc
// near the one given, leaving out what crosses or touches it, and report the
// fitted figure and its width. endMode 0..2 decides the ends (callers use 0);
// gapClosing 1 closes one-pixel gaps first; width is the expected line width.
int SelectLineTPicture(TPicture* source, TPicture* selection, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t endMode, int32_t gapClosing,
                       int32_t width, int32_t* fitX1, int32_t* fitY1, int32_t* fitX2,
                       int32_t* fitY2, int16_t* fitWidth);

int SelectCircleTPicture(TPicture* source, TPicture* selection, int32_t cx, int32_t cy,
                         int32_t radius, int32_t gapClosing, int32_t width, int32_t* fitX,
                         int32_t* fitY, int16_t* fitRadius, int16_t* fitWidth);

// Three points: start, a point on the arc, end. Collinear points: code 2.
int SelectArcTPicture(TPicture* source, TPicture* selection, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t endMode,
                      int32_t gapClosing, int32_t width, int32_t* fitX1, int32_t* fitY1,
                      int32_t* fitX2, int32_t* fitY2, int32_t* fitX3, int32_t* fitY3,
                      int16_t* fitWidth);
