// Point comparison with a tolerance for the entity geometry tests.
#pragma once

#include "host/core/geom.h"

#include <gtest/gtest.h>

#include <string>

inline void expectNear(host::Point3d a, host::Point3d b, const std::string &what,
                       double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}
