// Circular-arc helpers shared by extents, intersections and explode: arcs of
// bulged polyline segments and counter-clockwise angle ranges.
#pragma once

#include "host/core/geom.h"

namespace host {

inline constexpr double kTwoPi = 6.283185307179586476925286766559;

// The arc a bulged segment makes, counter-clockwise in the segment's plane
// (z of p0) from startAngle to endAngle. bulge = tan(included angle / 4),
// positive when the segment turns counter-clockwise; bulge must not be 0.
struct BulgeArc {
  Point3d center;
  double radius = 0, startAngle = 0, endAngle = 0;
};
BulgeArc bulgeToArc(Point3d p0, Point3d p1, double bulge);

// The counter-clockwise sweep from start to end, in (0, 2 pi].
double ccwSweep(double start, double end);
// Whether angle a lies on the counter-clockwise range start..end, with a
// tolerance in radians.
bool angleOnArc(double a, double start, double end, double tolerance = 1e-9);

} // namespace host
