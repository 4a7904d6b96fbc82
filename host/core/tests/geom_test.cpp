// Affine transforms: composition order, inversion and the degenerate case.
#include "host/core/geom.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Checks the transforms by mapping points and comparing coordinates to within 1e-9, since sines
// and cosines of fractions of pi are not exact.
void expectNear(host::Point3d a, host::Point3d b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

TEST(HostGeom, ProductAppliesTheRightFactorFirst) {
  const auto turn = host::Matrix3d::rotationZ(std::numbers::pi / 2, {1, 1, 0});
  const auto shift = host::Matrix3d::translation({10, 0, 0});
  // The turn comes first: (2, 1) goes to (1, 2), and the shift makes it (11, 2).
  expectNear((shift * turn).apply({2, 1, 0}), {11, 2, 0});
  // Shifted first, the point is (12, 1), 11 to the right of the pivot, and the turn puts it 11
  // above, at (1, 12).
  expectNear((turn * shift).apply({2, 1, 0}), {1, 12, 0});
}

TEST(HostGeom, InverseUndoesAnImagePlacement) {
  // An image 2 units per pixel, turned 30 degrees, its origin at (5, -3).
  const double a = std::numbers::pi / 6;
  const auto place = host::Matrix3d::fromAxes({5, -3, 0}, {2 * std::cos(a), 2 * std::sin(a), 0},
                                              {-2 * std::sin(a), 2 * std::cos(a), 0}, {0, 0, 1});
  host::Matrix3d back;
  ASSERT_TRUE(place.inverse(&back));
  expectNear(back.apply(place.apply({7, 11, 0})), {7, 11, 0});
  EXPECT_NEAR(place.scale(), 2, 1e-12);
}

TEST(HostGeom, SingularMapHasNoInverse) {
  // The x and y axes are parallel, so the determinant is exactly 0.
  const auto flat = host::Matrix3d::fromAxes({}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1});
  host::Matrix3d untouched = host::Matrix3d::translation({1, 2, 3});
  EXPECT_FALSE(flat.inverse(&untouched));
  // The origin still maps to (1, 2, 3), so the failed call wrote nothing.
  expectNear(untouched.apply({}), {1, 2, 3});
}

} // namespace
