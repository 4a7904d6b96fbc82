// Circles and arcs of the geometry kit: circles through three points, angle
// and point tests on arcs, intersections with lines, nearest points and
// tangents. Functions that find points write them consecutively into a
// caller buffer of two points and return how many they wrote.
#pragma once

#include "geomkit/geotypes.h"

// 1 and the circle (arc) through the three points; 0 when they are collinear,
// the output untouched. The arc runs counter-clockwise from p1 through p2 to
// p3, or from p3 through p2 to p1, whichever passes p2.
int geoCircleThrough3Points(const geoPoint* p1, const geoPoint* p2, const geoPoint* p3,
                            geoCircle* out);
int geoArcThrough3Points(const geoPoint* p1, const geoPoint* p2, const geoPoint* p3, geoArc* out);
void geoArcEnds(const geoArc* arc, geoPoint* start, geoPoint* end);
// The point at the middle angle of the arc.
void geoArcMidpoint(const geoArc* arc, geoPoint* out);
// 1 when the angle lies on the arc, both ends included within the tolerance.
// The arc's angles are normalised first; an arc ending at angle 0 (or 2 pi)
// runs from its start angle up to a whole turn.
int geoAngleOnArc(const geoArc* arc, double angle);
// 0 when the angle lies on the arc; else the nearer of the start and end
// angles (geoNearerAngle) is written: 1 for the start, 2 for the end.
int geoClampAngleToArc(const geoArc* arc, double* angle);
int geoPointOnCircle(const geoCircle* circle, const geoPoint* p);
int geoPointOnArc(const geoArc* arc, const geoPoint* p);
// 1 on the circle (squared distances within the tolerance), 2 inside, 3 outside.
int geoPointVsCircle(const geoCircle* circle, const geoPoint* p);
// The crossings of the line with the circle in increasing x (increasing y for
// a vertical line): 0, 1 for a tangent line or 2. A segment of two equal end
// points is no line and meets nothing.
int geoLineCircleIntersect(const geoSegment* line, const geoCircle* circle, geoPoint out[2]);
// The crossings of the line with the circle that lie on the arc, in order.
int geoSegmentArcIntersect(const geoSegment* line, const geoArc* arc, geoPoint out[2]);
// The crossings of the line through p and the centre; 0 when p is the centre.
int geoRadialCircleIntersect(const geoCircle* circle, const geoPoint* p, geoPoint out[2]);
int geoRadialArcIntersect(const geoArc* arc, const geoPoint* p, geoPoint out[2]);
// The nearest point and its squared distance to p; from the centre itself,
// the point (cx + r, cy) of a circle and the start point of an arc.
double geoNearestPointOnCircle(const geoCircle* circle, const geoPoint* p, geoPoint* out);
double geoNearestPointOnArc(const geoArc* arc, const geoPoint* p, geoPoint* out);
// The points where tangents from p touch the circle: p itself when it lies on
// the circle, none from inside.
int geoTangentPoints(const geoCircle* circle, const geoPoint* p, geoPoint out[2]);
int geoArcTangentPoints(const geoArc* arc, const geoPoint* p, geoPoint out[2]);
