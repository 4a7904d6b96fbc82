// Arbitrary-axis rule: the OCS x axis is the world y (for normals near the z
// axis) or z axis crossed with the normal.
#include "host/db/ocs.h"

#include <cmath>

namespace host {

Vector3d normalized(Vector3d v) {
  double len = v.length();
  return len > 0 ? (1 / len) * v : v;
}

OcsAxes ocsAxes(Vector3d normal) {
  Vector3d n = normalized(normal);
  constexpr double kNear = 1.0 / 64;
  Vector3d ax = std::abs(n.x) < kNear && std::abs(n.y) < kNear ? cross({0, 1, 0}, n)
                                                                : cross({0, 0, 1}, n);
  ax = normalized(ax);
  return {ax, normalized(cross(n, ax)), n};
}

Matrix3d ocsToWorld(Vector3d normal) {
  OcsAxes a = ocsAxes(normal);
  return Matrix3d::fromAxes({}, a.x, a.y, a.z);
}

Matrix3d worldToOcs(Vector3d normal) {
  OcsAxes a = ocsAxes(normal);
  Matrix3d r;
  r.m[0] = {a.x.x, a.x.y, a.x.z, 0};
  r.m[1] = {a.y.x, a.y.y, a.y.z, 0};
  r.m[2] = {a.z.x, a.z.y, a.z.z, 0};
  return r;
}

double ocsAngle(Vector3d normal, Vector3d d) {
  OcsAxes a = ocsAxes(normal);
  return std::atan2(dot(d, a.y), dot(d, a.x));
}

Vector3d ocsDirection(Vector3d normal, double angle) {
  OcsAxes a = ocsAxes(normal);
  return std::cos(angle) * a.x + std::sin(angle) * a.y;
}

} // namespace host
