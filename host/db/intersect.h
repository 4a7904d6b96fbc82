// Intersections of curves in the drawing plane, as the platform's
// intersection calls give them.
//
// Kinds: line, ray, construction line, arc, circle, light polyline and 2-D
// polyline (their straight and bulged segments, the closing one included).
// The work is done in the xy plane (the plug-in's drawings are flat: planar
// kinds must have a normal along z); each point's z is taken from the first
// curve. Extending: a line or ray becomes its infinite line, an arc its
// circle; polylines are not extended. Points closer than 1e-9 of the
// drawing's size are reported once. Tangent contacts count as one point.
#pragma once

#include "host/db/entitydata.h"

#include <string>
#include <vector>

namespace host {

enum class Extend { None, First, Second, Both };

// The points where a and b meet, appended to *out. False with the reason for
// a kind that is not a curve here or a curve out of the xy plane.
bool intersectEntities(const EntityData &a, const EntityData &b, Extend extend,
                       std::vector<Point3d> *out, std::string *why);

// The two-line form (acdbInters): the lines through p1-p2 and p3-p4, within
// both segments when onSegments. False for parallel lines or a crossing off
// the segments. z comes from the first line.
bool intersectLines(Point3d p1, Point3d p2, Point3d p3, Point3d p4, bool onSegments,
                    Point3d *out);

} // namespace host
