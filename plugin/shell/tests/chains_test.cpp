// Placement chains with their 65535-pixel limit, arc points and the small
// helpers that need no drawing.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "plugin/shell/coords.h"

namespace {

// Checks, against values worked out by hand, how a linked chain of placement steps changes points,
// scales, angles, circles and arcs. Tests build steps with link() and join them by setting next to
// another local object, which has to live as long as the chain is used. The shape functions return
// 1 while the shape stays circular, 2 when it has become an ellipse and 0 when a result passes the
// limit. Results are written into the caller's own object, also when the call fails.
constexpr double kPi = std::numbers::pi;

// The arguments are the two scales, the angle in radians, the offset and the pivot. The null at
// the end is next, so a new link ends its chain until a test sets it.
TransformLink link(double sx, double sy, double angle = 0, double ox = 0, double oy = 0, double px = 0,
                   double py = 0) {
  return TransformLink{sx, sy, angle, ox, oy, px, py, nullptr};
}

TEST(Chains, PointLimitIsInclusiveAndHasNoLowerBound) {
  struct Case {
    double x, y;
    int valid;
  } cases[] = {{65535.0, 0, 1}, {0, 65535.0, 1}, {65535.5, 0, 0}, {0, 65535.5, 0}, {-1e9, -1e9, 1}};
  for (const Case &c : cases) {
    // With scale 1, no angle and a point at the origin, the result is the offset itself, so each
    // case tests exactly its own x and y against the limit.
    TransformLink l = link(1, 1, 0, c.x, c.y);
    double p[2] = {0, 0};
    EXPECT_EQ(TransformPointByChain(p, &l), c.valid) << c.x << "," << c.y;
    // The point is changed either way.
    EXPECT_EQ(p[0], c.x);
    EXPECT_EQ(p[1], c.y);
  }
}

TEST(Chains, LinksApplyInOrderWithPivotAndHeldBackScale) {
  // First: scale 2 then offset; second: about pivot (10, 0), turned a
  // quarter, scaled 3 after the turn, offsets carrying the whole move.
  TransformLink second = link(3, 3, kPi / 2, 100, 200, 10, 1e-9);
  TransformLink first = link(2, 2, 0, 5, 0);
  first.next = &second;
  double p[2] = {4, 1};
  ASSERT_EQ(TransformPointByChain(p, &first), 1);
  // After the first link: (13, 2). Second: u = 3, v = 2 * 3 (no y pivot);
  // turned: (-6, 3); x scaled 3 after: (-18, 3); plus offsets.
  EXPECT_NEAR(p[0], 82, 1e-12);
  EXPECT_NEAR(p[1], 203, 1e-12);
  double q[2] = {7, 8};
  EXPECT_EQ(TransformPointByChain(q, nullptr), 1);
  EXPECT_EQ(q[0], 7);
  EXPECT_EQ(q[1], 8);
}

TEST(Chains, ScaleAndRotationOfAChain) {
  TransformLink b = link(-3, 0.5, 0.25);
  TransformLink a = link(2, 4, 0.5);
  a.next = &b;
  double sx, sy;
  ChainScale(&sx, &sy, &a);
  // Scales multiply along the chain with their signs: 2 * -3 = -6 and 4 * 0.5 = 2.
  EXPECT_EQ(sx, -6);
  EXPECT_EQ(sy, 2);
  ChainScale(&sx, &sy, nullptr);
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(sy, 1);
  double angle = 0.1;
  EXPECT_NEAR(ChainRotate(&angle, &a), 0.85, 1e-12);
  EXPECT_NEAR(angle, 0.85, 1e-12);
  // The first link's mirror turns every link the other way.
  TransformLink m2 = link(1, 1, 0.25);
  TransformLink m1 = link(-1, 1, 0.5);
  m1.next = &m2;
  angle = 0.1;
  // 0.1 - 0.5 - 0.25 = -0.65. The returned angle is brought into the range of one turn, here by
  // adding 2 pi.
  EXPECT_NEAR(ChainRotate(&angle, &m1), 2 * kPi - 0.65, 1e-12);
  EXPECT_NEAR(angle, -0.65, 1e-12); // the sum stays in the argument
}

TEST(Chains, MirroredArcsKeepTheirSweep) {
  struct Case {
    double sx, sy, start, end;
  } cases[] = {{-1, 1, kPi / 2, kPi}, {1, -1, 3 * kPi / 2, 0}, {-1, -1, kPi, 3 * kPi / 2}};
  for (const Case &c : cases) {
    TransformLink l = link(c.sx, c.sy);
    ArcShape arc{10, 10, 5, 0, 0, kPi / 2, 0};
    EXPECT_EQ(TransformArcShape(&arc, &l), 1);
    EXPECT_NEAR(arc.startAngle, c.start, 1e-12) << c.sx << " " << c.sy;
    EXPECT_NEAR(arc.endAngle, c.end, 1e-12) << c.sx << " " << c.sy;
    EXPECT_EQ(arc.radius, 5);
    EXPECT_EQ(arc.centreX, 10 * c.sx);
    EXPECT_EQ(arc.centreY, 10 * c.sy);
  }
}

TEST(Chains, UnequalScalesMakeAnEllipse) {
  TransformLink l = link(2, 3, 7.0);
  ArcShape circle{1, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(TransformCircleShape(&circle, &l), 2);
  EXPECT_EQ(circle.radius, 2);
  EXPECT_EQ(circle.radius2, 3);
  // The angle of 7.0 is more than a full turn and is stored reduced by one.
  EXPECT_NEAR(circle.rotation, 7.0 - 2 * kPi, 1e-12);
  // The second radius keeps its sign.
  TransformLink flip = link(2, -3);
  ArcShape arc{0, 0, 1, 0, 0.5, 1.0, 0};
  EXPECT_EQ(TransformArcShape(&arc, &flip), 2);
  EXPECT_EQ(arc.radius2, -3);
  EXPECT_EQ(arc.radius, 2);
}

TEST(Chains, NullChainLeavesShapesAlone) {
  const ArcShape before{3, 4, 5, 0, 1, 2, 0};
  ArcShape a = before, c = before;
  EXPECT_EQ(TransformArcShape(&a, nullptr), 1);
  EXPECT_EQ(TransformCircleShape(&c, nullptr), 1);
  for (const ArcShape *s : {&a, &c}) {
    EXPECT_EQ(s->centreX, 3);
    EXPECT_EQ(s->radius, 5);
    EXPECT_EQ(s->startAngle, 1);
    EXPECT_EQ(s->endAngle, 2);
  }
}

TEST(Chains, ResultsBeyondTheLimitFail) {
  // A centre, a radius and a second radius past the limit, each alone.
  TransformLink far = link(1, 1, 0, 70000, 0);
  ArcShape a{0, 0, 1, 0, 0, 1, 0};
  EXPECT_EQ(TransformCircleShape(&a, &far), 0);
  TransformLink big = link(70000, 70000);
  ArcShape b{0, 0, 1, 0, 0, 1, 0};
  EXPECT_EQ(TransformCircleShape(&b, &big), 0);
  TransformLink tall = link(1, 70000);
  ArcShape c{0, 0, 1, 0, 0, 1, 0};
  EXPECT_EQ(TransformCircleShape(&c, &tall), 0);
  ArcShape d{0, 0, 1, 0, 0.25, 1, 0};
  EXPECT_EQ(TransformArcShape(&d, &tall), 0);
  // The angles were turned before the test failed.
  TransformLink turnedFar = link(1, 1, 0.5, 70000, 0);
  ArcShape e{0, 0, 1, 0, 0.25, 1, 0};
  EXPECT_EQ(TransformArcShape(&e, &turnedFar), 0);
  // 0.25 + 0.5 = 0.75: after a result of 0 the caller's shape can no longer be taken as unchanged.
  EXPECT_NEAR(e.startAngle, 0.75, 1e-12);
}

TEST(Arcs, EndAndMiddlePoints) {
  struct Case {
    double start, end, middle;
  } cases[] = {{0, kPi / 2, kPi / 4}, {3 * kPi / 2, kPi / 2, 0}, {1, 1, 1 + kPi}, {kPi, kPi / 2, 7 * kPi / 4}};
  for (const Case &c : cases) {
    const ArcRec arc{2, 3, 4, c.start, c.end};
    double s[2], m[2], e[2];
    EXPECT_EQ(ArcPoints(&arc, s, m, e), 1);
    EXPECT_NEAR(s[0], 2 + 4 * std::cos(c.start), 1e-12);
    EXPECT_NEAR(s[1], 3 + 4 * std::sin(c.start), 1e-12);
    EXPECT_NEAR(e[0], 2 + 4 * std::cos(c.end), 1e-12);
    EXPECT_NEAR(m[0], 2 + 4 * std::cos(c.middle), 1e-12) << c.start << " " << c.end;
    EXPECT_NEAR(m[1], 3 + 4 * std::sin(c.middle), 1e-12) << c.start << " " << c.end;
  }
}

TEST(Helpers, HexDigitsAndRasterFrame) {
  EXPECT_EQ(ParseHex4("00FF"), 0x00FF);
  EXPECT_EQ(ParseHex4("1A2B"), 0x1A2B);
  // The top bit is set here; the value must stay positive and not turn into a negative 16-bit
  // number.
  EXPECT_EQ(ParseHex4("9999"), 0x9999);
  const double origin[2] = {12.5, -3};
  // The frame is kept between calls, and this test leaves its values in place.
  SetRasterFrame(0.25, origin);
  double scale = 0, back[2] = {0, 0};
  GetRasterFrame(&scale, back);
  EXPECT_EQ(scale, 0.25);
  EXPECT_EQ(back[0], 12.5);
  EXPECT_EQ(back[1], -3);
}

} // namespace
