// Where a point, segment, arc or circle lies against a rectangle: 1 inside,
// 2 outside, 3 crossing its border. The vector-to-raster writers ask before
// burning, so that geometry wholly off the raster costs no drawing. The frame
// is y-up (counter-clockwise angles hold); every comparison allows 1e-8.
#pragma once

#include "geomkit/geoshape.h"
#include "geomkit/geotypes.h"
#include "korvane/geometry.h"

// The value every output segment of ClipLineToRect starts as.
constexpr double kClipUnset = 1.7976931348623157e308;

// Arc pieces (geometry-kit nodes of kind 8, each holding a geoArc) chained
// through next. The caller frees the list with FreeClipPieces.
struct ClipPieceList {
  int count;
  geoShape *first;
  geoShape *last;
};

// Bit 8 above ymax, else 4 below ymin; plus 2 right of xmax, else 1 left of
// xmin. A point within 1e-8 of a side is on it.
int RectOutcode(const G_POINT *point, const G_EXTENTS *rect);
int PointRectTest(const G_POINT *point, const G_EXTENTS *rect);
// inside receives the part within the rectangle, outsideFirst and
// outsideSecond the parts beyond it at the first and second end; parts that
// do not exist stay kClipUnset.
int ClipLineToRect(const G_LINE *segment, const G_EXTENTS *rect, G_LINE *inside, G_LINE *outsideFirst,
                   G_LINE *outsideSecond);
// With inside null only the answer is made and nothing is allocated.
// Otherwise, for answer 3, *inside receives the pieces within the rectangle
// and, when both is 1 and outside is not null, *outside those beyond it; the
// lists are null for the other answers. 0 when memory for the lists ran out
// (nothing is left allocated).
int ClipArcToRect(const geoArc *arc, const G_EXTENTS *rect, int both, ClipPieceList **inside,
                  ClipPieceList **outside);
int ClipCircleToRect(const geoCircle *circle, const G_EXTENTS *rect, int both, ClipPieceList **inside,
                     ClipPieceList **outside);
// Frees the header and its nodes; null is accepted.
void FreeClipPieces(ClipPieceList *list);
