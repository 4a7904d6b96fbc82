// Tessellation: the points, counts, flag and box each rule writes, arcs that
// wrap through 0 or make a whole turn, and segment counts below 1 (one point
// or a refusal, never a division by zero).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "geomkit/geotessellate.h"
#include "geomkit/tests/geocheck.h"

using geocheck::kPi;
using geocheck::near;

namespace {

// Holds the output buffer for one call, with every field set beforehand to a value no test expects
// back, so a refused call can be shown to have written nothing. list.points refers to this
// object's own vector, so a copied List would still write into the buffer of the first one.
struct List {
  std::vector<geoPoint> points;
  geoPointList list{};
  explicit List(size_t room) : points(room, geoPoint{-77, -77}) {
    list.points = points.data();
    list.count = -5;
    list.flag = 7;
  }
  ::testing::AssertionResult is(std::initializer_list<geoPoint> want, double tol = 1e-12) const {
    // The count is compared before any point, so a wrong count is reported as such instead of as a
    // mismatch at some index.
    if (list.count != int32_t(want.size()))
      return ::testing::AssertionFailure() << "count " << list.count << ", want " << want.size();
    if (list.flag != 0) return ::testing::AssertionFailure() << "flag " << list.flag;
    int i = 0;
    for (const geoPoint& w : want) {
      auto r = near(points[i], w.x, w.y, tol);
      if (!r) return r << " at point " << i;
      ++i;
    }
    return ::testing::AssertionSuccess();
  }
};

TEST(GeoTessellate, Circle) {
  // Four segments give five points, a quarter turn apart from angle 0: (1 + 3, 2), then (1, 2 +
  // 3), and so on.
  const geoCircle c{1, 2, 3};
  List l(5);
  ASSERT_EQ(geoTessellateCircle(&c, 4, &l.list), 1);
  EXPECT_TRUE(l.is({{4, 2}, {1, 5}, {-2, 2}, {1, -1}, {4, 2}}));
  EXPECT_EQ(l.points[4].x, 4);  // the last point repeats the first exactly
  EXPECT_EQ(l.points[4].y, 2);
  // The quarter points are the circle's extremes, so the box of the points equals 1 - 3 to 1 + 3
  // in x and 2 - 3 to 2 + 3 in y.
  EXPECT_NEAR(l.list.box.xmin, -2, 1e-12);
  EXPECT_NEAR(l.list.box.ymin, -1, 1e-12);
  EXPECT_NEAR(l.list.box.xmax, 4, 1e-12);
  EXPECT_NEAR(l.list.box.ymax, 5, 1e-12);
}

TEST(GeoTessellate, Arcs) {
  struct Case {
    geoArc arc;
    int32_t n;
    std::vector<geoPoint> want;
  } cases[] = {
      {{0, 0, 1, 0, kPi / 2}, 1, {{1, 0}, {0, 1}}},
      {{0, 0, 1, 0, kPi / 2}, 0, {{0, 1}}},  // the end point alone
      {{0, 0, 2, 3 * kPi / 2, kPi / 2},
       4,  // through angle 0
       {{0, -2},
        {std::sqrt(2.0), -std::sqrt(2.0)},
        {2, 0},
        {std::sqrt(2.0), std::sqrt(2.0)},
        {0, 2}}},
      {{0, 0, 1, kPi, 0}, 2, {{-1, 0}, {0, -1}, {1, 0}}},                            // ending at 0
      {{0, 0, 1, kPi / 2, kPi / 2}, 4, {{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}}},  // whole turn
      {{5, 5, 1, 0, 2 * kPi}, 2, {{6, 5}, {4, 5}, {6, 5}}},
  };
  // The sweep is taken counter-clockwise modulo a whole turn. From 3π/2 to π/2 it is π, so four
  // segments step by π/4 and the second point is at -π/4, which is (√2, -√2) for radius 2. Equal
  // angles mean 2π, not an empty arc.
  for (const Case& c : cases) {
    List l(c.want.size());
    ASSERT_EQ(geoTessellateArc(&c.arc, c.n, &l.list), 1);
    EXPECT_EQ(l.list.count, int32_t(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_TRUE(near(l.points[i], c.want[i].x, c.want[i].y, 1e-12))
          << c.arc.start << " point " << i;
  }
  // The end point is computed, not turned to.
  const geoArc arc{0, 0, 10, 0.1, 2.9};
  List l(1001);
  geoTessellateArc(&arc, 1000, &l.list);
  // Compared without a tolerance: a last point reached by adding up 1000 steps would carry their
  // rounding.
  EXPECT_EQ(l.points[1000].x, 10 * std::cos(2.9));
  EXPECT_EQ(l.points[1000].y, 10 * std::sin(2.9));
}

TEST(GeoTessellate, EllipsesAndEllipticalArcs) {
  // The rotation of π/2 turns the long axis to +y, so parameter t lies at (1 - sin t, 1 + 2 cos
  // t): t = 0 is (1, 3) and t = π/2 is (0, 1).
  const geoEllipse e{1, 1, 2, 1, kPi / 2};
  List l(5);
  ASSERT_EQ(geoTessellateEllipse(&e, 4, &l.list), 1);
  EXPECT_TRUE(l.is({{1, 3}, {0, 1}, {1, -1}, {2, 1}, {1, 3}}));
  EXPECT_NEAR(l.list.box.xmin, 0, 1e-12);
  EXPECT_NEAR(l.list.box.ymax, 3, 1e-12);

  // The stored end points (9, 9) and (8, 8) lie off the curve, which shows whether a form computes
  // its ends or copies them.
  geoEllipticalArc arc{1, 1, 2, 1, kPi / 2, {}, 0, kPi, {9, 9}, {8, 8}};
  List a(3);
  ASSERT_EQ(geoTessellateEllipticalArc(&arc, 2, &a.list), 1);
  EXPECT_TRUE(a.is({{1, 3}, {0, 1}, {1, -1}}));
  arc.t0 = 3 * kPi / 2, arc.t1 = kPi / 2;  // through parameter 0
  ASSERT_EQ(geoTessellateEllipticalArc(&arc, 2, &a.list), 1);
  EXPECT_TRUE(a.is({{2, 1}, {1, 3}, {0, 1}}));
  arc.t1 = arc.t0;  // whole turn
  List w(5);
  ASSERT_EQ(geoTessellateEllipticalArc(&arc, 4, &w.list), 1);
  EXPECT_TRUE(w.is({{2, 1}, {1, 3}, {0, 1}, {1, -1}, {2, 1}}));

  // The second form keeps the stored end points.
  arc.t0 = 0, arc.t1 = kPi;
  List s(4);
  ASSERT_EQ(geoTessellateEllipticalArc2(&arc, 3, &s.list), 1);
  EXPECT_TRUE(s.is({{9, 9},
                    {1 - std::sin(kPi / 3), 1 + 2 * std::cos(kPi / 3)},
                    {1 - std::sin(2 * kPi / 3), 1 + 2 * std::cos(2 * kPi / 3)},
                    {8, 8}}));
  // Below two segments there are no inner points, and this form still writes both stored ends,
  // even for a negative count that the other forms refuse.
  for (int32_t n : {1, 0, -3}) {
    List t(2);
    ASSERT_EQ(geoTessellateEllipticalArc2(&arc, n, &t.list), 1);
    EXPECT_TRUE(t.is({{9, 9}, {8, 8}}));
  }
}

TEST(GeoTessellate, CountsBelowOne) {
  const geoCircle c{1, 2, 3};
  const geoEllipse e{1, 1, 2, 1, kPi / 2};
  const geoEllipticalArc arc{1, 1, 2, 1, kPi / 2, {}, kPi, kPi / 2, {9, 9}, {8, 8}};
  const geoArc circular{0, 0, 1, 1, 2};
  // n = 0: the one point the rule leaves, finite.
  List l(1);
  ASSERT_EQ(geoTessellateCircle(&c, 0, &l.list), 1);
  EXPECT_TRUE(l.is({{4, 2}}));
  // With a single point the box shrinks to it: xmin is 4, not the circle's own -2.
  EXPECT_EQ(l.list.box.xmin, 4);
  ASSERT_EQ(geoTessellateEllipse(&e, 0, &l.list), 1);
  EXPECT_TRUE(l.is({{1, 3}}));
  // Zero segments leave the start here, t = π at (1, -1), while the circular arc below leaves its
  // end, angle 2.
  ASSERT_EQ(geoTessellateEllipticalArc(&arc, 0, &l.list), 1);
  EXPECT_TRUE(l.is({{1, -1}}));
  ASSERT_EQ(geoTessellateArc(&circular, 0, &l.list), 1);
  EXPECT_TRUE(l.is({{std::cos(2), std::sin(2)}}));
  // Negative counts and counts whose n + 1 overflows: refused, list untouched.
  for (int32_t n : {-1, -2, INT32_MIN, INT32_MAX}) {
    // A fresh list for each count, so the starting values checked below cannot come from an
    // earlier pass.
    List r(1);
    EXPECT_EQ(geoTessellateCircle(&c, n, &r.list), 0);
    EXPECT_EQ(geoTessellateArc(&circular, n, &r.list), 0);
    EXPECT_EQ(geoTessellateEllipse(&e, n, &r.list), 0);
    EXPECT_EQ(geoTessellateEllipticalArc(&arc, n, &r.list), 0);
    EXPECT_EQ(r.list.count, -5);
    EXPECT_EQ(r.list.flag, 7);
    EXPECT_EQ(r.points[0].x, -77);
  }
}

}  // namespace
