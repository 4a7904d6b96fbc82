// Circles, rings and ring arcs scan-converted into horizontal spans, and the
// integer geometry of arcs and circles through three points. Angles are
// radians counterclockwise as seen on the screen: the point at angle a of the
// circle (cx, cy, r) is (cx + r cos a, cy - r sin a).
#pragma once

#include <cstdint>

#include "korvane/geometry.h"
#include "korvane/tpicture.h"

// Colour 1 sets pixels, any other value clears them. Each returns 1 when
// drawn (or when the shape lies wholly outside the picture), 0 when refused
// while journaling (code 3) or when a span could not be written (code 1).
// A negative radius draws nothing.
int DrawFilledCircleTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius,
                             int32_t colour);
// The pixels of the filled circle of that radius that have a horizontal or
// vertical neighbour outside it.
int DrawThinCircleTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius,
                           int32_t colour);
// The ring of the given width centred on the radius; a width below 1 draws as 1.
int DrawCircleTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius, int32_t width,
                       int32_t colour);
// The ring of the given width from the start to the end angle, both within
// 0 .. 2 pi (others are refused with code 8). Equal angles, and 0 to 2 pi,
// draw nothing.
int DrawFatArcTPicture(TPicture* picture, int32_t cx, int32_t cy, int32_t radius, int32_t width,
                       double startAngle, double endAngle, int32_t colour);

// Start, middle and end point of the arc, truncated toward zero; always 1.
int arcThreePoints(const G_ARC* arc, int32_t* startX, int32_t* startY, int32_t* middleX,
                   int32_t* middleY, int32_t* endX, int32_t* endY);
// Centre and truncated radius of the circle through three points; 0 with all
// three outputs 0 when the points are collinear.
int circleThroughThreePoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                             int32_t y3, int32_t* centreX, int32_t* centreY, int32_t* radius);
// The box of the arc running counterclockwise on the screen from the start to
// the end point about the centre; equal points give the whole circle's box.
void arcBoundingBox(int32_t startX, int32_t startY, int32_t endX, int32_t endY, int32_t centreX,
                    int32_t centreY, int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax,
                    int32_t radius);
