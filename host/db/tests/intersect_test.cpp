// Intersections table and the image pixel-to-model map both ways.
#include "host/db/imagegeom.h"
#include "host/db/intersect.h"
#include "host/db/tests/expectnear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace host;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Point3d> sorted(std::vector<Point3d> v) {
  // Points whose x differs by no more than 1e-9 are ordered by y, so (4, -3) and (4, 3) keep their
  // order even when rounding makes their x values differ slightly. This works as an ordering as
  // long as x values are either clearly apart or practically equal.
  std::sort(v.begin(), v.end(), [](Point3d a, Point3d b) {
    return std::abs(a.x - b.x) > 1e-9 ? a.x < b.x : a.y < b.y;
  });
  return v;
}

TEST(Intersections, Table) {
  struct Case {
    const char *name;
    EntityData a, b;
    Extend extend;
    std::vector<Point3d> want;
  };
  // With this radius the line y = 1 crosses the circle at x = -1 and x = 1, since 1 + 1 = 2.
  const double r2 = std::sqrt(2.0);
  LwPolylineData square{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true};
  // A bulge is the tangent of a quarter of the arc's angle, so -1 is a half turn, clockwise from
  // (-2, 0) over the top to (2, 0). At y = 1 it is crossed at x = ±sqrt(4 - 1), and y = -1 misses
  // it.
  LwPolylineData dome{{{-2, 0, 0, 0, -1}, {2, 0}}}; // half circle above, centre (0, 0), radius 2
  // Extend says which of the two entities may run past its ends. The line from (0, 0) to (1, 1)
  // would meet the other one at (2, 2), beyond its own end, so extending the first finds the point
  // and extending the second does not. Two circles of radius 5 with centres 8 apart meet at x = 4,
  // y = ±3. An arc facing -z has its x axis reversed, but from 0 to pi it still covers the upper
  // half, so (4, 3) stays.
  std::vector<Case> cases = {
      {"crossing lines", LineData{{0, 0, 0}, {4, 4, 0}}, LineData{{0, 4, 0}, {4, 0, 0}}, Extend::None,
       {{2, 2, 0}}},
      {"lines apart", LineData{{0, 0, 0}, {1, 1, 0}}, LineData{{0, 4, 0}, {4, 0, 0}}, Extend::None, {}},
      {"first extended", LineData{{0, 0, 0}, {1, 1, 0}}, LineData{{0, 4, 0}, {4, 0, 0}},
       Extend::First, {{2, 2, 0}}},
      {"second extended is not enough", LineData{{0, 0, 0}, {1, 1, 0}},
       LineData{{0, 4, 0}, {4, 0, 0}}, Extend::Second, {}},
      {"parallel", LineData{{0, 0, 0}, {1, 0, 0}}, LineData{{0, 1, 0}, {1, 1, 0}}, Extend::Both, {}},
      {"touching ends", LineData{{0, 0, 0}, {1, 0, 0}}, LineData{{1, 0, 0}, {1, 5, 0}}, Extend::None,
       {{1, 0, 0}}},
      {"ray", RayData{{0, 1, 0}, {1, 0, 0}}, LineData{{3, -5, 0}, {3, 5, 0}}, Extend::None, {{3, 1, 0}}},
      {"ray pointing away", RayData{{0, 1, 0}, {-1, 0, 0}}, LineData{{3, -5, 0}, {3, 5, 0}},
       Extend::None, {}},
      {"construction line", XlineData{{0, 0, 0}, {0, 1, 0}}, CircleData{{0, 0, 0}, 2}, Extend::None,
       {{0, -2, 0}, {0, 2, 0}}},
      {"line through circle", LineData{{-5, 1, 0}, {5, 1, 0}}, CircleData{{0, 0, 0}, r2},
       Extend::None, {{-1, 1, 0}, {1, 1, 0}}},
      {"tangent line", LineData{{-5, 2, 0}, {5, 2, 0}}, CircleData{{0, 0, 0}, 2}, Extend::None,
       {{0, 2, 0}}},
      {"line and upper arc", LineData{{-5, 1, 0}, {5, 1, 0}}, ArcData{{0, 0, 0}, r2, 0, kPi / 2},
       Extend::None, {{1, 1, 0}}},
      {"line and lower arc", LineData{{-5, 1, 0}, {5, 1, 0}}, ArcData{{0, 0, 0}, r2, kPi, 2 * kPi},
       Extend::None, {}},
      {"arc extended to its circle", LineData{{-5, 1, 0}, {5, 1, 0}},
       ArcData{{0, 0, 0}, r2, kPi, 2 * kPi}, Extend::Second, {{-1, 1, 0}, {1, 1, 0}}},
      {"short line stops inside", LineData{{0, 1, 0}, {0.5, 1, 0}}, CircleData{{0, 0, 0}, r2},
       Extend::None, {}},
      {"two circles", CircleData{{0, 0, 0}, 5}, CircleData{{8, 0, 0}, 5}, Extend::None,
       {{4, -3, 0}, {4, 3, 0}}},
      {"circles touching", CircleData{{0, 0, 0}, 1}, CircleData{{2, 0, 0}, 1}, Extend::None,
       {{1, 0, 0}}},
      {"concentric", CircleData{{0, 0, 0}, 1}, CircleData{{0, 0, 0}, 2}, Extend::None, {}},
      {"arc and circle", ArcData{{0, 0, 0}, 5, 0, kPi}, CircleData{{8, 0, 0}, 5}, Extend::None,
       {{4, 3, 0}}},
      {"arc facing -z", ArcData{{0, 0, 0}, 5, 0, kPi, 0, {0, 0, -1}}, CircleData{{8, 0, 0}, 5},
       Extend::None, {{4, 3, 0}}},
      {"square and diagonal", square, LineData{{-1, -1, 0}, {5, 5, 0}}, Extend::None,
       {{0, 0, 0}, {4, 4, 0}}},
      {"square closing side", square, LineData{{-1, 2, 0}, {1, 2, 0}}, Extend::None, {{0, 2, 0}}},
      {"bulged polyline", dome, LineData{{-5, 1, 0}, {5, 1, 0}}, Extend::None,
       {{-std::sqrt(3.0), 1, 0}, {std::sqrt(3.0), 1, 0}}},
      {"bulged polyline below", dome, LineData{{-5, -1, 0}, {5, -1, 0}}, Extend::None, {}},
      {"polylines", square, LwPolylineData{{{2, -1}, {2, 5}}}, Extend::None, {{2, 0, 0}, {2, 4, 0}}},
      {"3-D polyline", Polyline2dData{{{{0, 0, 0}}, {{4, 0, 0}}}, kPoly3d},
       LineData{{1, -1, 0}, {1, 1, 0}}, Extend::None, {{1, 0, 0}}},
      {"z from the first", LineData{{0, 0, 7}, {4, 4, 7}}, LineData{{0, 4, 0}, {4, 0, 0}},
       Extend::None, {{2, 2, 7}}},
  };
  for (const Case &c : cases) {
    std::vector<Point3d> got;
    std::string why;
    // Finding no crossing is still a success with an empty list; false is kept for entities that
    // cannot be handled, and then why holds the reason.
    ASSERT_TRUE(intersectEntities(c.a, c.b, c.extend, &got, &why)) << c.name << ": " << why;
    got = sorted(got);
    std::vector<Point3d> want = sorted(c.want);
    // The sizes must agree before the loop indexes both lists. The check also catches repeated
    // points: the diagonal passes through corners shared by two sides of the square, and each
    // corner has to come back once.
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) expectNear(got[i], want[i], c.name);
  }
}

TEST(Intersections, RefusedKinds) {
  std::vector<Point3d> got;
  std::string why;
  EXPECT_FALSE(intersectEntities(TextData{}, LineData{}, Extend::None, &got, &why));
  EXPECT_EQ(why, "intersections are not available for this kind of entity");
  // The circle's normal lies along x, which tips it out of the xy plane; the message then starts
  // with the kind that caused the refusal.
  EXPECT_FALSE(intersectEntities(LineData{}, CircleData{{}, 1, 0, {1, 0, 0}}, Extend::None, &got, &why));
  EXPECT_EQ(why, "CIRCLE: intersections need a normal along z");
}

TEST(Intersections, TwoLineForm) {
  Point3d p;
  // With false the pairs of points stand for endless lines, which meet at (2, 2). With true they
  // are segments, and the first one stops at (1, 1), short of that point.
  ASSERT_TRUE(intersectLines({0, 0, 0}, {1, 1, 0}, {0, 4, 0}, {4, 0, 0}, false, &p));
  EXPECT_NEAR(p.x, 2, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
  EXPECT_FALSE(intersectLines({0, 0, 0}, {1, 1, 0}, {0, 4, 0}, {4, 0, 0}, true, &p));
  // Parallel lines have no common point even when they are endless.
  EXPECT_FALSE(intersectLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, &p));
}

// Builds an image of 100 by 50 pixels whose bottom-left corner is at (10, 20); u and v are the
// model steps for one pixel across and one pixel up.
ImageData image(Vector3d u, Vector3d v) {
  ImageData im;
  im.definition = ObjectId{1};
  im.origin = {10, 20, 0};
  im.u = u;
  im.v = v;
  im.width = 100;
  im.height = 50;
  return im;
}

TEST(ImagePixels, TopLeftPixelOriginWithModelYUp) {
  struct Case {
    const char *name;
    ImageData im;
    Point3d pixel, model;
  };
  ImageData straight = image({0.5, 0, 0}, {0, 0.5, 0});
  ImageData turned = image({0, 0.5, 0}, {-0.5, 0, 0}); // a quarter turn counter-clockwise
  // Pixel y runs down from the top while v points up, so a model point is origin + x * u + (height
  // - y) * v. For the turned pixel (10, 20) that is (10, 20) + 10 * (0, 0.5) + 30 * (-0.5, 0) =
  // (-5, 25).
  std::vector<Case> cases = {
      {"top-left corner", straight, {0, 0, 0}, {10, 45, 0}},
      {"bottom-left corner", straight, {0, 50, 0}, {10, 20, 0}},
      {"bottom-right corner", straight, {100, 50, 0}, {60, 20, 0}},
      {"first pixel's centre", straight, {0.5, 0.5, 0}, {10.25, 44.75, 0}},
      {"turned top-left", turned, {0, 0, 0}, {-15, 20, 0}},
      {"turned top-right", turned, {100, 0, 0}, {-15, 70, 0}},
      {"turned bottom-left", turned, {0, 50, 0}, {10, 20, 0}},
      {"turned pixel", turned, {10, 20, 0}, {-5, 25, 0}},
  };
  for (const Case &c : cases) {
    Matrix3d toModel = imagePixelToModel(c.im), toPixel;
    ASSERT_TRUE(imageModelToPixel(c.im, &toPixel));
    expectNear(toModel.apply(c.pixel), c.model, c.name, 1e-12);
    // The way back starts from the expected model point and not from the forward result, so errors
    // that cancel each other out in the two maps would still show.
    expectNear(toPixel.apply(c.model), c.pixel, c.name, 1e-12);
  }
  // The corner list begins with the top-left pixel corner, the same point as in the table above.
  EXPECT_EQ(imageCorners(turned)[0], (Point3d{-15, 20, 0}));
  Matrix3d none;
  // When u and v are parallel the whole image falls on one line, and no inverse map exists.
  EXPECT_FALSE(imageModelToPixel(image({1, 0, 0}, {2, 0, 0}), &none));
}

TEST(ImagePixels, ClipBoundaryIsInPixelCentres) {
  ImageData im = image({0.5, 0, 0}, {0, 0.5, 0});
  im.clipped = true;
  im.clipBoundaryType = 2;
  // Clip points count from pixel centres, so -0.5 is the outer edge of the first pixel. Adding a
  // half gives pixel corners: (99.5, -0.5) becomes (100, 0), which maps to (10 + 100 * 0.5, 20 +
  // 50 * 0.5) = (60, 45).
  im.clipBoundary = {{-0.5, -0.5, 0}, {99.5, -0.5, 0}, {-0.5, 49.5, 0}, {-0.5, -0.5, 0}};
  std::vector<Point3d> b = imageBoundaryModel(im);
  ASSERT_EQ(b.size(), 3u); // the closing repeat is dropped
  EXPECT_EQ(b[0], (Point3d{10, 45, 0}));
  EXPECT_EQ(b[1], (Point3d{60, 45, 0}));
  EXPECT_EQ(b[2], (Point3d{10, 20, 0}));
}

} // namespace
