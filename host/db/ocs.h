// The object coordinate system of a planar entity, from its normal by the
// drawing format's arbitrary-axis rule, and the small vector helpers the
// entity geometry shares.
#pragma once

#include "host/core/geom.h"

namespace host {

// Unit vector of v; v itself when it is zero.
Vector3d normalized(Vector3d v);

// The OCS axes of a normal: x, y and the unit normal.
struct OcsAxes {
  Vector3d x, y, z;
};
OcsAxes ocsAxes(Vector3d normal);

// OCS coordinates to world coordinates, and back.
Matrix3d ocsToWorld(Vector3d normal);
Matrix3d worldToOcs(Vector3d normal);

// The angle of a world direction measured in the OCS of a normal.
double ocsAngle(Vector3d normal, Vector3d worldDirection);
// A world direction at an OCS angle.
Vector3d ocsDirection(Vector3d normal, double angle);

} // namespace host
