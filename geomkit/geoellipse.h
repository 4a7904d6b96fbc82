// Ellipses and elliptical arcs of the geometry kit: the frame in which an
// ellipse becomes a circle, its implicit coefficients, crossings with lines,
// point tests, tangents and nearest points. The point of parameter t is
// C + a cos t (cos r, sin r) + b sin t (-sin r, cos r) for the rotation r.
//
// An ellipse whose shorter semi-axis is below the tolerance has no inside and
// no circle frame: it meets no line, has no tangents, and its coefficients
// are refused (0) rather than infinite.
#pragma once

#include <cstdint>

#include "geomkit/geotypes.h"

// Which coordinate a line was solved for: y = s x + k (geoLineFormY) or
// x = s y + k (geoLineFormX), relative to the ellipse's centre.
enum : int32_t { geoLineFormY = 0, geoLineFormX = 1 };
struct geoLineForm {
  int32_t form;
  double s, k;
};

// 1 and the nine coefficients; 0 with all of them 0 for a flat ellipse.
int geoEllipseCoefficients(const geoEllipse* ellipse, geoEllipseCoeffs* out);
// p moved by -C, turned by -r, and the longer axis scaled down to the shorter.
void geoEllipseToCircleFrame(const geoEllipse* ellipse, const geoPoint* p, geoPoint* out);
// The inverse, in place. A flat ellipse has no inverse scaling: the point is
// only turned and moved.
void geoCircleFrameToEllipse(const geoEllipse* ellipse, geoPoint* p);
// Centre (0, 0), radius min(a, b).
void geoEllipseFrameCircle(const geoEllipse* ellipse, geoCircle* out);
// The parameter of the ellipse point at the polar angle phi (from the
// rotation direction), and back; both in [0, 2 pi) and in phi's quadrant.
void geoPolarToParamAngle(const geoEllipse* ellipse, double phi, double* t);
void geoParamToPolarAngle(const geoEllipse* ellipse, double t, double* phi);
// The arc's image in the circle frame (its angles read as polar angles).
void geoEllipticalArcInCircleFrame(const geoEllipticalArc* arc, geoArc* out);
// The points at parameters t0 and t1; 1.
int geoEllipticalArcEnds(const geoEllipticalArc* arc, geoPoint* start, geoPoint* end);

// The crossings of the line with the ellipse, the one with the larger free
// coordinate first (x for the y form, y for the x form), and the form the
// line was solved in.
int geoLineEllipseRoots(const geoSegment* line, const geoEllipse* ellipse, geoLineForm* form,
                        geoPoint out[2]);
// The output zeroed first, then the roots; two that coincide count as one.
int geoLineEllipseIntersect(const geoSegment* line, const geoEllipse* ellipse, geoPoint out[2]);
// The crossings that lie on the arc (angles read as polar angles), in order.
int geoSegmentEllipseIntersect(const geoSegment* line, const geoEllipticalArc* arc,
                               geoPoint out[2]);
// The crossings of the line through p and the centre; 0 when p is the centre.
int geoRadialEllipseIntersect(const geoEllipse* ellipse, const geoPoint* p, geoPoint out[2]);
int geoRadialEllipticalArcIntersect(const geoEllipticalArc* arc, const geoPoint* p,
                                    geoPoint out[2]);
// 1 when p lies on the ellipse: its distance from the centre in the circle
// frame is min(a, b) within the tolerance.
int geoPointOnEllipse(const geoEllipse* ellipse, const geoPoint* p);
// 1 on, 2 inside, 3 outside, judged in the circle frame.
int geoPointVsEllipse(const geoEllipse* ellipse, const geoPoint* p);
int geoPointOnEllipticalArc(const geoEllipticalArc* arc, const geoPoint* p);
int geoEllipseTangentPoints(const geoEllipse* ellipse, const geoPoint* p, geoPoint out[2]);
int geoEllipticalArcTangentPoints(const geoEllipticalArc* arc, const geoPoint* p, geoPoint out[2]);
// The nearest point of the ellipse (arc) and its squared distance to p. From
// the centre: the end of the shorter axis in the rotation direction (or
// across it when a >= b).
double geoNearestPointOnEllipse(const geoEllipse* ellipse, const geoPoint* p, geoPoint* out);
double geoNearestPointOnEllipticalArc(const geoEllipticalArc* arc, const geoPoint* p,
                                      geoPoint* out);
// The ellipse points at the polar angles t0 and t1 from the rotation
// direction; 1, or 0 for a flat ellipse.
int geoEllipticalArcEndsByAngle(const geoEllipticalArc* arc, geoPoint* start, geoPoint* end);
void geoEllipticalArcMidpoint(const geoEllipticalArc* arc, geoPoint* out);
