// Spline faceting with every allocation failed in turn: the faceting answers
// false and frees what it took (the leak checker watches), and never throws.
#include "tests/support/failing_new.h"

#include <vector>

#include "plugin/rasterize/facetspline.h"
#include "plugin/shell/tests/shellsession.h"

TEST(FacetSplineOomTest, EveryFailedAllocationEndsTheFacetingCleanly) {
  shelltest::PluginSession s("");
  host::SplineData sp;
  sp.degree = 3;
  sp.knots = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
  sp.controlPoints = {{0, 0}, {1, 3}, {2, -2}, {3, 3}, {4, -1}, {5, 2}, {6, 0}};
  const auto facet = [&](std::vector<host::Point3d> *points) {
    FacetSplineChordal f;
    return f.InitFacetSpline(&sp, 0.001, 10000) && f.GetFacetPoints(points);
  };
  std::vector<host::Point3d> whole;
  testsupport::allocationsLeft = -1;
  const unsigned long long before = testsupport::bytesAsked;
  ASSERT_TRUE(facet(&whole));
  ASSERT_GT(whole.size(), 8u);
  // Count the allocations of one faceting, then fail each in turn.
  long count = 0;
  {
    testsupport::allocationsLeft = 1L << 40;
    std::vector<host::Point3d> points;
    facet(&points);
    count = (1L << 40) - testsupport::allocationsLeft.load();
    testsupport::allocationsLeft = -1;
  }
  ASSERT_GT(count, 8);
  EXPECT_GT(testsupport::bytesAsked, before);
  for (long n = 0; n < count; ++n) {
    std::vector<host::Point3d> points;
    testsupport::allocationsLeft = n;
    bool ok = true;
    EXPECT_NO_THROW(ok = facet(&points)) << n;
    testsupport::allocationsLeft = -1;
    EXPECT_FALSE(ok) << n;
  }
}
