// Spline faceting against the spline evaluated here by de Boor's scheme: the
// first parameters from the knots, chords accepted up to the tolerance, the
// faceted polyline within the tolerance of the curve, parallel tangents, and
// the node limit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "plugin/rasterize/facetspline.h"
#include "plugin/shell/tests/shellsession.h"

namespace {

using host::Point3d;

host::SplineData spline(int degree, std::vector<double> knots, std::vector<Point3d> points,
                        std::vector<double> weights = {}) {
  host::SplineData s;
  s.degree = degree;
  s.knots = std::move(knots);
  s.controlPoints = std::move(points);
  s.weights = std::move(weights);
  s.rational = !s.weights.empty();
  return s;
}

// De Boor's scheme written out again for the test: the point at t of a
// rational B-spline.
Point3d deBoor(const host::SplineData &s, double t) {
  const int p = s.degree;
  const int n = static_cast<int>(s.controlPoints.size()) - 1;
  int k = p;
  while (k < n && !(t < s.knots[k + 1])) ++k;
  std::vector<std::array<double, 4>> d(p + 1);
  for (int j = 0; j <= p; ++j) {
    const Point3d &c = s.controlPoints[j + k - p];
    const double w = s.weights.empty() ? 1 : s.weights[j + k - p];
    d[j] = {c.x * w, c.y * w, c.z * w, w};
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const double den = s.knots[j + 1 + k - r] - s.knots[j + k - p];
      const double a = den == 0 ? 0 : (t - s.knots[j + k - p]) / den;
      for (int c = 0; c < 4; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  return {d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]};
}

double toPolyline(const Point3d &q, const std::vector<Point3d> &poly) {
  double best = 1e300;
  for (size_t i = 1; i < poly.size(); ++i) best = std::min(best, DistanceToSegment(q, poly[i - 1], poly[i]));
  return best;
}

// Accepts every chord: the points are the first parameter list.
class Unrefined : public FacetSpline {
protected:
  bool chordTest(const SplineNode *, const SplineNode *, double *, double *error) const override {
    *error = 0;
    return true;
  }
};

class FacetSplineTest : public ::testing::Test {
protected:
  shelltest::PluginSession s{""};
};

} // namespace

TEST_F(FacetSplineTest, AClampedCubicStartsFromItsKnotsWithTheKnotBelowEachUsedOnePassedOver) {
  const double a = 0.2, b = 0.5, c = 0.7;
  const auto sp = spline(3, {0, 0, 0, 0, a, b, c, 1, 1, 1, 1},
                         {{0, 0}, {1, 2}, {2, -1}, {3, 2}, {4, 0}, {5, 1}, {6, 0}});
  Unrefined f;
  ASSERT_TRUE(f.InitFacetSpline(&sp, 0.001, 10000));
  std::vector<Point3d> points;
  ASSERT_TRUE(f.GetFacetPoints(&points));
  ASSERT_EQ(points.size(), 4u);
  const double params[4] = {0, a, c, 1};
  for (int i = 0; i < 4; ++i) {
    const Point3d want = deBoor(sp, params[i]);
    EXPECT_NEAR(points[i].x, want.x, 1e-12) << i;
    EXPECT_NEAR(points[i].y, want.y, 1e-12) << i;
  }
}

TEST_F(FacetSplineTest, AStraightSplineNeedsNoRefinement) {
  const auto sp = spline(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}});
  FacetSplineChordal f;
  ASSERT_TRUE(f.InitFacetSpline(&sp, 0.001, 10000));
  std::vector<Point3d> points;
  ASSERT_TRUE(f.GetFacetPoints(&points));
  EXPECT_EQ(points.size(), 3u);
  EXPECT_EQ(f.largestError(), 0.0);
}

// The tangents of the quadratic (0,0) (1,1) (2,0) meet at (1,1), one unit
// from the chord: a tolerance of exactly 1 takes the single chord.
TEST_F(FacetSplineTest, AnErrorEqualToTheToleranceIsAccepted) {
  const auto sp = spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}});
  FacetSplineChordal exact, tighter;
  std::vector<Point3d> points;
  ASSERT_TRUE(exact.InitFacetSpline(&sp, 1.0, 10000));
  ASSERT_TRUE(exact.GetFacetPoints(&points));
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(exact.largestError(), 1.0);
  ASSERT_TRUE(tighter.InitFacetSpline(&sp, 0.999, 10000));
  ASSERT_TRUE(tighter.GetFacetPoints(&points));
  EXPECT_GT(points.size(), 2u);
}

struct CurveCase {
  const char *name;
  host::SplineData data;
};

// Every point of the curve lies within the tolerance of the faceted
// polyline, and every faceted point lies on the curve.
TEST_F(FacetSplineTest, TheFacetsStayWithinTheToleranceOfTheCurve) {
  const double w = std::sqrt(0.5);
  const std::vector<CurveCase> cases{
      {"wavy cubic",
       spline(3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4},
              {{0, 0}, {1, 3}, {2, -2}, {3, 3}, {4, -1}, {5, 2}, {6, 0}})},
      {"rational quarter circles",
       spline(2, {0, 0, 0, 1, 1, 2, 2, 2}, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}, {1, w, 1, w, 1})},
      // Parallel end tangents: (0,3) and (0,-3).
      {"parallel tangents", spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}})},
  };
  for (const CurveCase &c : cases) {
    FacetSplineChordal f;
    ASSERT_TRUE(f.InitFacetSpline(&c.data, 0.001, 10000)) << c.name;
    std::vector<Point3d> points;
    ASSERT_TRUE(f.GetFacetPoints(&points)) << c.name;
    EXPECT_GT(points.size(), 8u) << c.name;
    const double first = c.data.knots[c.data.degree], last = c.data.knots[c.data.controlPoints.size()];
    double worst = 0;
    for (int k = 0; k <= 4000; ++k) worst = std::max(worst, toPolyline(deBoor(c.data, first + (last - first) * k / 4000), points));
    EXPECT_LE(worst, 0.001) << c.name;
    // Each faceted point is a point of the curve: near the dense samples.
    for (const Point3d &p : points) {
      double nearest = 1e300;
      for (int k = 0; k <= 20000; ++k) {
        const Point3d q = deBoor(c.data, first + (last - first) * k / 20000);
        nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
      }
      EXPECT_LT(nearest, 0.002) << c.name;
    }
  }
}

TEST_F(FacetSplineTest, ASplineNeedingMoreNodesThanTheLimitStopsWithTheShareDone) {
  const auto sp = spline(3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4},
                         {{0, 0}, {1, 3}, {2, -2}, {3, 3}, {4, -1}, {5, 2}, {6, 0}});
  FacetSplineChordal f;
  ASSERT_TRUE(f.InitFacetSpline(&sp, 0.000001, 20));
  std::vector<Point3d> points;
  EXPECT_FALSE(f.GetFacetPoints(&points));
  EXPECT_TRUE(points.empty());
  EXPECT_NE(s.out.find("more than 20 points"), std::string::npos) << s.out;
}

TEST_F(FacetSplineTest, DataThatMakeNoSplineAreRefused) {
  const std::vector<host::SplineData> bad{
      spline(3, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}),                    // too few knots
      spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {1, 0, 1}),         // a weight of 0
      spline(2, {0, 0, 0, 0, 0, 0}, {{0, 0}, {1, 1}, {2, 0}}),                    // no domain
      spline(0, {0, 1}, {{0, 0}}),                                                // degree 0
  };
  for (const host::SplineData &sp : bad) {
    FacetSplineChordal f;
    EXPECT_FALSE(f.InitFacetSpline(&sp, 0.001, 100));
  }
  EXPECT_NE(s.out.find("Problems extracting Nurbs Data"), std::string::npos);
}
