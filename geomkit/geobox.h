// Axis-aligned bounding boxes of points, point lists and every figure of the
// geometry kit, and the closed rectangle record of a box.
#pragma once

#include <cstdint>

#include "geomkit/geotypes.h"

void geoEmptyBox(geoBox* box);
// Moves a bound out to the point when the point lies beyond it by at least
// the tolerance.
void geoExtendBox(const geoPoint* p, geoBox* box);
void geoExtendBoxByPoints(const geoPoint* points, int32_t n, geoBox* box);
// The list's own box (geoPointListBox) or a separate one (geoPointListBoxTo)
// made empty and extended by the list's points.
void geoPointListBox(geoPointList* list);
void geoPointListBoxTo(const geoPointList* list, geoBox* box);
void geoSegmentBoundingBox(const geoSegment* segment, geoBox* box);
void geoCircleBoundingBox(const geoCircle* circle, geoBox* box);
// An arc of equal start and end angles is the whole circle and gets its box.
void geoArcBoundingBox(const geoArc* arc, geoBox* box);
void geoEllipseBoundingBox(const geoEllipse* ellipse, geoBox* box);
// The stored start and end points and the extreme points of the ellipse whose
// polar angles (from the rotation direction) lie in the arc's range.
void geoEllipticalArcBoundingBox(const geoEllipticalArc* arc, geoBox* box);
// The box of a shape node's data block; kinds without geometry leave the box
// untouched.
void geoShapeBoundingBox(int32_t kind, const void* data, geoBox* box);
// (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax), (xmin, ymin) of the
// box of a and b.
void geoRectangleFromPoints(const geoPoint* a, const geoPoint* b, geoPoint rectangle[5]);
