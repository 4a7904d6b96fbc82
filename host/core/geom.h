// Points, vectors and affine transforms in drawing space.
// The host's geometry is three-dimensional like the drawings it stores, but
// everything the plug-in draws lies in planes parallel to xy; the transform is
// a full 3x4 affine map so that image entities (origin, u, v) and UCS changes
// are one multiplication each.
#pragma once

#include <array>
#include <cmath>

namespace host {

struct Vector3d {
  double x = 0, y = 0, z = 0;
  friend Vector3d operator+(Vector3d a, Vector3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3d operator-(Vector3d a, Vector3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3d operator*(double k, Vector3d a) { return {k * a.x, k * a.y, k * a.z}; }
  friend bool operator==(Vector3d, Vector3d) = default;
  double length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Point3d {
  double x = 0, y = 0, z = 0;
  friend Point3d operator+(Point3d p, Vector3d v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
  friend Point3d operator-(Point3d p, Vector3d v) { return {p.x - v.x, p.y - v.y, p.z - v.z}; }
  friend Vector3d operator-(Point3d a, Point3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend bool operator==(Point3d, Point3d) = default;
  double distanceTo(Point3d o) const { return (o - *this).length(); }
};

inline double dot(Vector3d a, Vector3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3d cross(Vector3d a, Vector3d b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Affine map p' = L p + t, rows of L with t in the last column.
struct Matrix3d {
  std::array<std::array<double, 4>, 3> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

  static Matrix3d translation(Vector3d t);
  static Matrix3d scaling(double k, Point3d about = {});
  static Matrix3d rotationZ(double radians, Point3d about = {});
  // The map sending the unit axes to (x, y, z) and the origin to o.
  static Matrix3d fromAxes(Point3d o, Vector3d x, Vector3d y, Vector3d z);

  Point3d apply(Point3d p) const;
  Vector3d applyVector(Vector3d v) const;
  // this after other: (a * b).apply(p) == a.apply(b.apply(p)).
  friend Matrix3d operator*(const Matrix3d &a, const Matrix3d &b);
  double determinant() const;
  // False, and *out untouched, when the map is singular.
  bool inverse(Matrix3d *out) const;
  // The uniform scale of a similarity map (length of the mapped x axis).
  double scale() const;
};

} // namespace host
