// Bounding boxes and shape nodes: the empty box and the tolerance of
// extension, each figure's box (arcs through the axes, ending at 0, whole
// turns; rotated and flat ellipses; elliptical arcs), the kinds of shape
// nodes with the room of their data blocks, and freeing long chains.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geomkit/geobox.h"
#include "geomkit/geoshape.h"
#include "geomkit/tests/geocheck.h"

using geocheck::kPi;

namespace {

::testing::AssertionResult boxIs(const geoBox& b, double xmin, double ymin, double xmax,
                                 double ymax, double tol = 1e-12) {
  // The comparisons include equality, so a tolerance of 0 asks for exact bounds, and a NaN bound
  // fails whatever the tolerance.
  if (std::fabs(b.xmin - xmin) <= tol && std::fabs(b.ymin - ymin) <= tol &&
      std::fabs(b.xmax - xmax) <= tol && std::fabs(b.ymax - ymax) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "box (" << b.xmin << ", " << b.ymin << ", " << b.xmax << ", " << b.ymax << ")";
}

TEST(GeoBoxes, EmptyAndExtend) {
  geoBox b;
  geoEmptyBox(&b);
  // The empty box is inverted, its lower bounds at the top of the double range and its upper ones
  // at the bottom, so the first point replaces all four.
  EXPECT_EQ(b.xmin, 1.7976931348623157e308);
  EXPECT_EQ(b.xmax, -1.7976931348623157e308);
  // The offsets 5e-9 and 2e-8 lie on either side of the 1e-8 tolerance, so the second point must
  // leave the box alone and the third must move it.
  const geoPoint p{3, 4}, within{3 + 5e-9, 4 - 5e-9}, beyond{3 + 2e-8, 4 - 2e-8};
  geoExtendBox(&p, &b);
  EXPECT_TRUE(boxIs(b, 3, 4, 3, 4, 0));
  geoExtendBox(&within, &b);
  EXPECT_TRUE(boxIs(b, 3, 4, 3, 4, 0));
  geoExtendBox(&beyond, &b);
  // Only the upper x and the lower y move, because the third point lies right of and below the
  // first.
  EXPECT_TRUE(boxIs(b, 3, 4 - 2e-8, 3 + 2e-8, 4, 0));

  geoPoint points[] = {{1, 1}, {-2, 5}, {4, -3}};
  geoPointList list{{}, 3, 9, points};
  geoPointListBox(&list);
  EXPECT_TRUE(boxIs(list.box, -2, -3, 4, 5, 0));
  geoBox separate;
  // With a count of 2 the point (4, -3) drops out, which shows in the separate box. The list's own
  // box must still hold the bounds of all three points.
  list.count = 2;
  geoPointListBoxTo(&list, &separate);
  EXPECT_TRUE(boxIs(separate, -2, 1, 1, 5, 0));
  EXPECT_TRUE(boxIs(list.box, -2, -3, 4, 5, 0));
}

// Points apart by fractions of the tolerance: the bulk form moves a bound
// exactly where the point-by-point form does.
TEST(GeoBoxes, ExtendingByManyPointsIsExtendingByEach) {
  // The coordinates lie on a grid of 0.4e-8: two steps apart (0.8e-8) is within the tolerance,
  // three steps (1.2e-8) is beyond it. Which bounds move then depends on the order of the points,
  // so the bulk form has to follow the same order.
  geocheck::Figures f(31);
  std::vector<geoPoint> points;
  for (int i = 0; i < 5000; ++i)
    points.push_back({3 + 0.4e-8 * int(f.uniform(-30, 30)), -2 + 0.4e-8 * int(f.uniform(-30, 30))});
  // The three starts give different first points and lengths of 5000, 4999 and 4983.
  for (size_t start : {0, 1, 17}) {
    geoBox bulk, each;
    geoEmptyBox(&bulk);
    geoEmptyBox(&each);
    geoExtendBoxByPoints(points.data() + start, int32_t(points.size() - start), &bulk);
    for (size_t i = start; i < points.size(); ++i) geoExtendBox(&points[i], &each);
    EXPECT_TRUE(boxIs(bulk, each.xmin, each.ymin, each.xmax, each.ymax, 0));
  }
  geoBox untouched{1, 2, 3, 4};
  // A count of 0 must leave the box as it was.
  geoExtendBoxByPoints(points.data(), 0, &untouched);
  EXPECT_TRUE(boxIs(untouched, 1, 2, 3, 4, 0));
}

TEST(GeoBoxes, Segments) {
  // The first two cases are one segment in both directions and share a box. The third expects a
  // lower x bound 5e-9 above the upper one, so the bounds must be compared as they come, not
  // sorted.
  struct Case {
    geoSegment s;
    geoBox b;
  } cases[] = {
      {{3, 1, 0, 5}, {0, 1, 3, 5}},
      {{0, 5, 3, 1}, {0, 1, 3, 5}},
      {{2, 2, 2 + 5e-9, 2 - 5e-9},
       {2 + 5e-9, 2 - 5e-9, 2, 2}},  // within the tolerance: x2 is taken as the lower
  };
  for (const Case& c : cases) {
    geoBox b;
    geoSegmentBoundingBox(&c.s, &b);
    EXPECT_TRUE(boxIs(b, c.b.xmin, c.b.ymin, c.b.xmax, c.b.ymax, 0));
  }
}

TEST(GeoBoxes, CirclesAndArcs) {
  geoBox b;
  const geoCircle c{1, 2, 3};
  geoCircleBoundingBox(&c, &b);
  EXPECT_TRUE(boxIs(b, -2, -1, 4, 5, 0));
  // An arc's box needs its two ends and each axis direction it passes. The arc from 0.1 to 0.2
  // passes none, so its ends alone set the box: the cosine falls along it, giving the lower x at
  // the end, while the sine rises, giving the lower y at the start.
  struct Case {
    geoArc arc;
    geoBox b;
  } cases[] = {
      {{0, 0, 1, 0, kPi}, {-1, 0, 1, 1}},                // upper half
      {{0, 0, 1, 3 * kPi / 2, kPi / 2}, {0, -1, 1, 1}},  // right half, through 0
      {{0, 0, 1, kPi, 0}, {-1, -1, 1, 0}},               // lower half, ending at 0
      {{0, 0, 1, kPi, 2 * kPi}, {-1, -1, 1, 0}},
      {{2, 2, 1, 0.1, 0.2},
       {2 + std::cos(0.2), 2 + std::sin(0.1), 2 + std::cos(0.1), 2 + std::sin(0.2)}},
      {{1, 2, 3, 1, 1}, {-2, -1, 4, 5}},  // equal angles: the whole circle
      {{1, 2, 3, 0, 2 * kPi}, {-2, -1, 4, 5}},
  };
  for (const Case& k : cases) {
    geoArcBoundingBox(&k.arc, &b);
    EXPECT_TRUE(boxIs(b, k.b.xmin, k.b.ymin, k.b.xmax, k.b.ymax))
        << k.arc.start << " " << k.arc.end;
  }
}

TEST(GeoBoxes, EllipsesAndEllipticalArcs) {
  // Half the width of the 2 by 1 ellipse turned by pi / 4: the root of 4 cos^2 + 1 sin^2, which is
  // 2 + 0.5.
  const double w = std::sqrt(2.5);
  struct Case {
    geoEllipse e;
    geoBox b;
  } cases[] = {
      {{1, 1, 2, 1, 0}, {-1, 0, 3, 2}},
      {{1, 1, 2, 1, kPi / 2}, {0, -1, 2, 3}},
      {{0, 0, 2, 1, kPi / 4}, {-w, -w, w, w}},
      {{0, 0, 2, 0, kPi / 2}, {0, -2, 0, 2}},  // flat
      {{0, 0, 2, 0, 0.3},
       {-2 * std::cos(0.3), -2 * std::sin(0.3), 2 * std::cos(0.3), 2 * std::sin(0.3)}},
  };
  for (const Case& c : cases) {
    geoBox b;
    geoEllipseBoundingBox(&c.e, &b);
    EXPECT_TRUE(boxIs(b, c.b.xmin, c.b.ymin, c.b.xmax, c.b.ymax)) << c.e.rotation;
    // The whole elliptical arc, its stored ends at parameter 0, has the same box.
    const double c0 = std::cos(c.e.rotation), s0 = std::sin(c.e.rotation);
    // At parameter 0 the cosine is 1 and the sine 0, so the point lies a along the rotation
    // direction.
    const geoPoint end{c.e.cx + c.e.a * c0, c.e.cy + c.e.a * s0};
    const geoEllipticalArc whole{c.e.cx, c.e.cy, c.e.a,   c.e.b, c.e.rotation,
                                 {},     0,      2 * kPi, end,   end};
    geoBox wb;
    geoEllipticalArcBoundingBox(&whole, &wb);
    EXPECT_TRUE(boxIs(wb, c.b.xmin, c.b.ymin, c.b.xmax, c.b.ymax)) << c.e.rotation;
  }
  // Upper half of a wide ellipse: stored ends (2, 0) and (-2, 0), and the top.
  const geoEllipticalArc upper{0, 0, 2, 1, 0, {}, 0, kPi, {2, 0}, {-2, 0}};
  geoBox b;
  geoEllipticalArcBoundingBox(&upper, &b);
  // The lower y is 0, not -1, because the bottom of the ellipse is outside the range.
  EXPECT_TRUE(boxIs(b, -2, 0, 2, 1));
  // Turned by a quarter, the polar range is read from the rotation direction.
  const geoEllipticalArc turned{0, 0, 2, 1, kPi / 2, {}, 0, kPi, {0, 2}, {0, -2}};
  // The range 0 to pi counted from a rotation of pi / 2 covers the directions pi / 2 to 3 pi / 2,
  // the left half: x runs from -1 to 0 and y over the whole of the long axis.
  geoEllipticalArcBoundingBox(&turned, &b);
  EXPECT_TRUE(boxIs(b, -1, -2, 0, 2));
}

TEST(GeoBoxes, ShapeBoxesAndRectangle) {
  const geoSegment s{3, 1, 0, 5};
  const geoCircle c{1, 2, 3};
  const geoArc a{0, 0, 1, 0, kPi};
  const geoEllipse e{1, 1, 2, 1, 0};
  const geoEllipticalArc ea{0, 0, 2, 1, 0, {}, 0, kPi, {2, 0}, {-2, 0}};
  geoPoint pts[] = {{1, 1}, {-2, 5}};
  const geoPointList pl{{}, 2, 0, pts};
  // Kinds that share a record, such as 2 and 4 or 16 and 32, must give the same box.
  struct Case {
    int32_t kind;
    const void* data;
    geoBox b;
  } cases[] = {
      {1, &s, {0, 1, 3, 5}},    {2, &c, {-2, -1, 4, 5}},   {4, &c, {-2, -1, 4, 5}},
      {8, &a, {-1, 0, 1, 1}},   {16, &e, {-1, 0, 3, 2}},   {32, &e, {-1, 0, 3, 2}},
      {64, &ea, {-2, 0, 2, 1}}, {128, &pl, {-2, 1, 1, 5}}, {256, &pl, {-2, 1, 1, 5}},
      {512, &s, {7, 7, 7, 7}},  {2048, &s, {7, 7, 7, 7}},  {3, &s, {7, 7, 7, 7}},
  };
  for (const Case& k : cases) {
    // The sevens show whether the box was written: kinds 512, 2048 and 3 must leave them in place.
    geoBox b{7, 7, 7, 7};
    geoShapeBoundingBox(k.kind, k.data, &b);
    EXPECT_TRUE(boxIs(b, k.b.xmin, k.b.ymin, k.b.xmax, k.b.ymax)) << k.kind;
  }
  const geoPoint p{3, -1}, q{-2, 4};
  geoPoint r[5];
  geoRectangleFromPoints(&p, &q, r);
  // The corners run counter-clockwise from the lower left, whichever opposite corners are given,
  // and the fifth repeats the first to close the outline.
  const geoPoint want[5] = {{-2, -1}, {3, -1}, {3, 4}, {-2, 4}, {-2, -1}};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(geocheck::near(r[i], want[i].x, want[i].y, 0)) << i;
}

TEST(GeoShapes, KindsAndRoom) {
  // The sizes repeat those of dataWords in geoshape.cpp, so a change to either table needs the
  // other.
  struct Case {
    int32_t kind;
    int words;
  } cases[] = {{1, 4},   {2, 9},   {4, 9},   {16, 9},   {32, 9},    {8, 15},
               {64, 15}, {128, 6}, {256, 6}, {512, 15}, {1024, 15}, {2048, 10}};
  for (const Case& c : cases) {
    geoShape* node = geoNewShape(c.kind);
    ASSERT_NE(node, nullptr) << c.kind;
    EXPECT_EQ(node->kind, c.kind);
    EXPECT_EQ(node->next, nullptr);
    // Every word of the block is there (the sanitizer sees a short block) and zeroed.
    auto* words = static_cast<double*>(node->data);
    // Each word is read before it is written, so the zero check sees the block as allocated.
    for (int i = 0; i < c.words; ++i) {
      EXPECT_EQ(words[i], 0);
      words[i] = i;
    }
    geoFreeShapeList(node);
    void* data = geoNewShapeData(c.kind);
    ASSERT_NE(data, nullptr);
    // Writing the last word checks the room of a block allocated without a node.
    static_cast<double*>(data)[c.words - 1] = 1;
    geoFreeShapeData(c.kind, data);
  }
  // The refused kinds include sums of listed ones, such as 3 and 5, and 4096, the next power of
  // two after the last.
  for (int32_t kind : {0, 3, 5, 2047, 4096, -1}) {
    EXPECT_EQ(geoNewShape(kind), nullptr) << kind;
    EXPECT_EQ(geoNewShapeData(kind), nullptr) << kind;
  }
  geoFreeShapeList(nullptr);
}

TEST(GeoShapes, LongChainsAreFreed) {
  geoShape* first = nullptr;
  // Freeing by recursion would need a call frame for each of the 300000 nodes. The kinds
  // alternate, so blocks of 4 and 10 words are mixed along the chain.
  for (int i = 0; i < 300000; ++i) {
    geoShape* node = geoNewShape(i % 2 ? 1 : 2048);
    ASSERT_NE(node, nullptr);
    // Each node goes in front of the chain, so building it needs no walk to the end.
    node->next = first;
    first = node;
  }
  geoFreeShapeList(first);
}

}  // namespace
