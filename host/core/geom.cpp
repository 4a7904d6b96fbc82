// Affine transform arithmetic for the host's drawing space.
#include "host/core/geom.h"

namespace host {

// Builds, combines and inverts affine maps held as three rows of four numbers, with the
// translation in the last column and the fourth row 0 0 0 1 implied. The factories start from the
// identity and overwrite only what differs. Points take the translation and vectors do not, a
// difference inverse relies on to turn the translation back.
Matrix3d Matrix3d::translation(Vector3d t) {
  Matrix3d r;
  r.m[0][3] = t.x;
  r.m[1][3] = t.y;
  r.m[2][3] = t.z;
  return r;
}

Matrix3d Matrix3d::scaling(double k, Point3d about) {
  Matrix3d r;
  for (int i = 0; i < 3; ++i) r.m[i][i] = k;
  // This offset keeps the point about in place: with k = 3 and about.x = 2 it is -4, and 2 maps to
  // 6 - 4 = 2.
  r.m[0][3] = about.x * (1 - k);
  r.m[1][3] = about.y * (1 - k);
  r.m[2][3] = about.z * (1 - k);
  return r;
}

Matrix3d Matrix3d::rotationZ(double radians, Point3d about) {
  const double c = std::cos(radians), s = std::sin(radians);
  Matrix3d r;
  // The last column is about minus its rotated self, so the pivot stays put. A quarter turn about
  // (1, 1) gives offsets 2 and 0, which sends (2, 1) to (1, 2).
  r.m[0] = {c, -s, 0, about.x - c * about.x + s * about.y};
  r.m[1] = {s, c, 0, about.y - s * about.x - c * about.y};
  return r;
}

Matrix3d Matrix3d::fromAxes(Point3d o, Vector3d x, Vector3d y, Vector3d z) {
  Matrix3d r;
  // The axes become columns, so each row gathers one coordinate of all three.
  r.m[0] = {x.x, y.x, z.x, o.x};
  r.m[1] = {x.y, y.y, z.y, o.y};
  r.m[2] = {x.z, y.z, z.z, o.z};
  return r;
}

Point3d Matrix3d::apply(Point3d p) const {
  auto row = [&](int i) { return m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3]; };
  return {row(0), row(1), row(2)};
}

Vector3d Matrix3d::applyVector(Vector3d v) const {
  auto row = [&](int i) { return m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z; };
  return {row(0), row(1), row(2)};
}

Matrix3d operator*(const Matrix3d &a, const Matrix3d &b) {
  Matrix3d r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Only the last column picks up a's own translation, the effect of the implied fourth row.
      double s = j == 3 ? a.m[i][3] : 0;
      for (int k = 0; k < 3; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

double Matrix3d::determinant() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Matrix3d::inverse(Matrix3d *out) const {
  const double d = determinant();
  // Only an exact zero or a non-finite determinant is refused; a nearly singular map is still
  // inverted.
  if (d == 0 || !std::isfinite(d)) return false;
  // Working in a local copy lets out point to this very matrix.
  Matrix3d r;
  r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
  r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  // From p' = L p + t follows p = L⁻¹ p' - L⁻¹ t, so the 3x3 part must be filled in before this
  // step.
  const Vector3d t = r.applyVector({m[0][3], m[1][3], m[2][3]});
  r.m[0][3] = -t.x;
  r.m[1][3] = -t.y;
  r.m[2][3] = -t.z;
  *out = r;
  return true;
}

// Only the x axis is measured, so the result describes the whole map only when all axes are scaled
// alike. A mirrored map still gives a positive number.
double Matrix3d::scale() const { return applyVector({1, 0, 0}).length(); }

} // namespace host
