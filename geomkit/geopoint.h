// Points, segments and lines of the geometry kit. A segment passed "as a
// line" stands for the infinite line through its two end points.
#pragma once

#include "geomkit/geotypes.h"

void geoMidpoint(const geoPoint* a, const geoPoint* b, geoPoint* out);
// a or b, whichever is nearer to (farther from) p; a when the distances differ
// by less than the tolerance.
geoPoint geoNearerEnd(const geoPoint* a, const geoPoint* b, const geoPoint* p);
geoPoint geoFartherPoint(const geoPoint* a, const geoPoint* b, const geoPoint* p);
// 1 when |p - s1| + |p - s2| - |s1 - s2| lies within the tolerance of 0.
int geoPointOnSegment(const geoSegment* segment, const geoPoint* p);
// The foot of the perpendicular from p on the segment's line; returns the
// squared distance from p to it.
double geoPerpendicularFoot(const geoSegment* segment, const geoPoint* p, geoPoint* foot);
// The nearest point of the segment itself; returns its squared distance to p.
double geoNearestPointOnSegment(const geoSegment* segment, const geoPoint* p, geoPoint* out);
// 0 when p lies on the segment; otherwise p becomes the nearer end, and the
// result is 1 for the first end point, 2 for the second.
int geoClampToSegment(const geoSegment* segment, geoPoint* p);
// 1 on the line, 2 above it, 3 below it (v = py - m px - q, exactly 0 on the
// line). For a vertical segment, where neither side is above, the left side
// (smaller x) counts as above; a segment of two equal points answers 1.
int geoSideOfLine(const geoSegment* segment, const geoPoint* p);
// 1 on the line within the tolerance, 2 right of the direction s1 to s2, 3 left.
int geoSideOfDirectedLine(const geoSegment* segment, const geoPoint* p);
// 1 and the crossing of the two lines; 0 when they are parallel (slopes within
// the tolerance, two vertical lines included) or either has no direction (its
// two end points are equal).
int geoLineIntersect(const geoSegment* l1, const geoSegment* l2, geoPoint* out);
