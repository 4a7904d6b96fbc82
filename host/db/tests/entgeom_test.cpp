// Extents, transforms and explode of entity records against hand-computed
// values, and transformed curves checked point by point against the map.
#include "host/db/curves.h"
#include "host/db/explode.h"
#include "host/db/extents.h"
#include "host/db/ocs.h"
#include "host/db/transform.h"
#include "host/db/tests/expectnear.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace host;

namespace {

// Checks the geometry functions on plain entity records, without a database. Extents are compared
// with boxes worked out by hand. Transforms are checked by mapping sample points of the source
// record with the matrix and looking for them on the transformed record, with arcPoint and
// ellipsePoint turning stored parameters into world points. Refusals must give an exact reason and
// leave the record alone. Angles are in radians throughout.
constexpr double kPi = 3.14159265358979323846;

// Position and alignment point start out equal. A test that changes the alignment must set
// alignmentPoint itself, because the box is then placed from that point and not from position.
TextData text(const char *s, Point3d at, double h) {
  TextData t;
  t.text = s;
  t.position = t.alignmentPoint = at;
  t.height = h;
  return t;
}

TEST(EntityExtents, HandComputedBoxes) {
  struct Case {
    const char *name;
    EntityData data;
    Point3d min, max;
  };
  // Each character counts as one text height wide, so four characters of height 1 span 4 units,
  // centred on x = 10: 8 to 12. The baseline stays at y = 10.
  TextData centred = text("ABCD", {0, 0, 0}, 1);
  centred.hAlign = TextHAlign::Center;
  centred.alignmentPoint = {10, 10, 0};
  // The box is 2 wide and 1 high before the quarter turn. Afterwards it reaches 2 up and 1 to the
  // left of (1, 1).
  TextData turned = text("AB", {1, 1, 0}, 1);
  turned.rotation = kPi / 2;
  // Two characters of height 2 are 4 wide. Right and top alignment put the whole box to the left
  // of and below the alignment point.
  TextData topRight = text("AB", {0, 0, 0}, 2);
  topRight.hAlign = TextHAlign::Right;
  topRight.vAlign = TextVAlign::Top;
  topRight.alignmentPoint = {0, 0, 0};
  // The %%d code is one character, A is one, and the two bytes after it form one. That makes 3 x 2
  // x 0.5 = 3 units of width.
  TextData wide = text("%%dA\xc3\xa9", {0, 0, 0}, 2); // three characters
  wide.widthFactor = 0.5;
  ImageData image;
  image.definition = ObjectId{1};
  image.origin = {10, 20, 0};
  // The vectors u and v are the size of one pixel, so 100 x 50 pixels cover 50 x 25 units and the
  // far corner is (60, 45).
  image.u = {0.5, 0, 0};
  image.v = {0, 0.5, 0};
  image.width = 100;
  image.height = 50;
  ImageData clipped = image;
  clipped.clipped = true;
  // Pixel rows count down from the top and pixel centres lie on whole numbers, hence the -0.5
  // edges. Twenty rows are 10 units below the top at 45, so y runs from 35 to 45, and ten columns
  // give x from 10 to 15.
  clipped.clipBoundary = {{-0.5, -0.5, 0}, {9.5, 19.5, 0}}; // the top-left 10 x 20 pixels
  MTextData mtext;
  // The \P code breaks the line. The longer line has three characters, so the width is 3; the
  // height is one text height plus one line step, 1 + 1.667 = 2.667, halved about the centre.
  mtext.contents = "AB\\PCDE";
  mtext.height = 1;
  mtext.attachment = 5; // middle centre
  HatchData hatch;
  HatchPath path;
  // A 2 x 2 square whose right side is replaced by a half circle about (2, 1), which pushes the
  // box out to x = 3.
  path.edges = {HatchLineEdge{{0, 0, 0}, {2, 0, 0}},
                HatchArcEdge{{2, 1, 0}, 1, -kPi / 2, kPi / 2, true},
                HatchLineEdge{{2, 2, 0}, {0, 2, 0}}, HatchLineEdge{{0, 2, 0}, {0, 0, 0}}};
  hatch.paths = {path};
  HatchData clockwise = hatch; // the same arc run the other way, angles stored as complements
  // A clockwise edge stores its angles negated. This arc is symmetric about angle 0, so the stored
  // numbers look the same as for the counter-clockwise edge.
  std::get<HatchArcEdge>(clockwise.paths[0].edges[1]) = {{2, 1, 0}, 1, -kPi / 2, kPi / 2, false};
  HatchData left = hatch; // an edge through the left of its circle
  // From 90 to 270 degrees the arc passes x = 1, inside the square, so the box stays 2 wide.
  // Taking the full circle's box would wrongly give 3.
  std::get<HatchArcEdge>(left.paths[0].edges[1]) = {{2, 1, 0}, 1, kPi / 2, 3 * kPi / 2, true};
  // Some expected values need working. With normal -z the plane's x axis points along world -x, so
  // the centre (1, 0) lies at (-1, 0). The turned ellipse has minor axis (-2, 1.5), so its half
  // width is sqrt(9 + 4) and its half height sqrt(16 + 2.25). A bulge of 1 is a counter-clockwise
  // half circle, which from (0, 0) to (2, 0) runs below the chord. The spline's box is that of its
  // control points, not of the curve.
  std::vector<Case> cases = {
      {"point", PointData{{1, 2, 3}}, {1, 2, 3}, {1, 2, 3}},
      {"mtext: lines of 1.667 heights, longest line wide", mtext, {-1.5, -1.3335, 0},
       {1.5, 1.3335, 0}},
      {"hatch", hatch, {0, 0, 0}, {3, 2, 0}},
      {"hatch, clockwise edge", clockwise, {0, 0, 0}, {3, 2, 0}},
      {"hatch, edge on the left", left, {0, 0, 0}, {2, 2, 0}},
      {"line", LineData{{5, 1, 0}, {2, 7, 1}}, {2, 1, 0}, {5, 7, 1}},
      {"quarter arc", ArcData{{1, 1, 0}, 2, 0, kPi / 2}, {1, 1, 0}, {3, 3, 0}},
      {"arc across 0", ArcData{{0, 0, 0}, 1, 3 * kPi / 2, kPi / 2}, {0, -1, 0}, {1, 1, 0}},
      {"arc in -z ocs", ArcData{{1, 0, 0}, 1, 0, kPi / 2, 0, {0, 0, -1}}, {-2, 0, 0}, {-1, 1, 0}},
      {"circle", CircleData{{1, 2, 0}, 3}, {-2, -1, 0}, {4, 5, 0}},
      {"turned ellipse", EllipseData{{0, 0, 0}, {3, 4, 0}, 0.5},
       {-std::sqrt(13.0), -std::sqrt(18.25), 0}, {std::sqrt(13.0), std::sqrt(18.25), 0}},
      {"half ellipse", EllipseData{{0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi}, {-2, 0, 0}, {2, 1, 0}},
      {"bulged lwpolyline", LwPolylineData{{{0, 0, 0, 0, 1}, {2, 0, 0, 0, 0}}}, {0, -1, 0}, {2, 0, 0}},
      {"closed lwpolyline", LwPolylineData{{{0, 0}, {2, 0}, {2, 0, 0, 0, 1}, {2, 2}}, true},
       {0, 0, 0}, {3, 2, 0}},
      {"3-D polyline", Polyline2dData{{{{0, 0, 0}}, {{1, 5, 2}}}, kPoly3d}, {0, 0, 0}, {1, 5, 2}},
      {"text", text("ABC", {1, 1, 0}, 2), {1, 1, 0}, {7, 3, 0}},
      {"centred text", centred, {8, 10, 0}, {12, 11, 0}},
      {"turned text", turned, {0, 1, 0}, {1, 3, 0}},
      {"top-right text", topRight, {-4, -2, 0}, {0, 0, 0}},
      {"codes count once", wide, {0, 0, 0}, {3, 2, 0}},
      {"solid", SolidData{{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 3, 0}}}}, {0, 0, 0}, {4, 3, 0}},
      {"spline control box", SplineData{3, false, false, false, true, {0, 0, 0, 0, 1, 1, 1, 1},
                                        {{0, 0, 0}, {1, 3, 0}, {2, -1, 0}, {3, 0, 0}}},
       {0, -1, 0}, {3, 3, 0}},
      {"image", image, {10, 20, 0}, {60, 45, 0}},
      {"clipped image", clipped, {10, 35, 0}, {15, 45, 0}},
  };
  for (const Case &c : cases) {
    Extents3d e;
    ASSERT_TRUE(entityExtents(c.data, &e)) << c.name;
    expectNear(e.min, c.min, c.name);
    expectNear(e.max, c.max, c.name);
  }
}

// Rays and construction lines have no finite box, and a block reference's box depends on the
// block's contents, which its record does not hold. The shared box must stay invalid through all
// three refusals.
TEST(EntityExtents, KindsWithoutTheirOwn) {
  Extents3d e;
  EXPECT_FALSE(entityExtents(RayData{}, &e));
  EXPECT_FALSE(entityExtents(XlineData{}, &e));
  EXPECT_FALSE(entityExtents(BlockReferenceData{}, &e));
  EXPECT_FALSE(e.valid);
}

TEST(EntityExtents, BlockReferenceArray) {
  BlockReferenceData ref;
  ref.position = {100, 0, 0};
  ref.rotation = kPi / 2;
  ref.scale = {2, 2, 1};
  ref.columns = 3;
  // Spacing is not multiplied by the block's scale of 2, so the last cell starts 20 up and ends at
  // 22.
  ref.columnSpacing = 10; // along the turned x axis: up
  // The base point (1, 1) is subtracted first, which puts the block's box at 0..1 by 0..2. The
  // last value marks the box as valid.
  Extents3d block{{1, 1, 0}, {2, 3, 0}, true};
  Extents3d e;
  ASSERT_TRUE(blockReferenceExtents(ref, {1, 1, 0}, block, &e));
  // Block (0..1, 0..2) scaled 2 and turned: x -4..0, y 0..2; cells up by 0, 10, 20.
  expectNear(e.min, {96, 0, 0}, "min");
  expectNear(e.max, {100, 22, 0}, "max");
}

// A point on an arc record in world coordinates.
Point3d arcPoint(const ArcData &a, double angle) {
  // The centre is stored in the arc's own plane coordinates, so it is mapped to world, and the
  // angle is measured from that plane's x axis.
  return ocsToWorld(a.normal).apply(a.center) + a.radius * ocsDirection(a.normal, angle);
}

// The parameter t is not the angle seen from the centre. The minor axis is not stored: major (4,
// 0, 0) with ratio 0.5 and normal +z gives minor (0, 2, 0).
Point3d ellipsePoint(const EllipseData &e, double t) {
  Vector3d minor = e.ratio * cross(normalized(e.normal), e.majorAxis);
  return e.center + std::cos(t) * e.majorAxis + std::sin(t) * minor;
}

// Sets only the x and y factors. A negative factor mirrors, and a zero makes the map singular.
Matrix3d scaling(double sx, double sy) {
  Matrix3d m;
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  return m;
}

TEST(EntityTransform, ArcsFollowTheMapPointByPoint) {
  ArcData arc{{2, 1, 0}, 3, 0.2, 1.9};
  std::vector<Matrix3d> maps = {Matrix3d::rotationZ(kPi / 3, {1, 1, 0}),
                                Matrix3d::scaling(2.5, {4, 0, 0}),
                                scaling(-1, 1) /* mirror in the y axis */,
                                Matrix3d::translation({5, -2, 0}) * scaling(1, -1)};
  for (const Matrix3d &m : maps) {
    EntityData d = arc;
    std::string why;
    ASSERT_TRUE(transformEntity(d, m, &why)) << why;
    const ArcData &out = std::get<ArcData>(d);
    EXPECT_EQ(out.normal, kZAxis) << "a flat mirror keeps the arc facing up";
    // The same set of points: both ends (in some order) and the middle.
    Point3d s = m.apply(arcPoint(arc, arc.startAngle)), e = m.apply(arcPoint(arc, arc.endAngle));
    Point3d mid = m.apply(arcPoint(arc, (arc.startAngle + arc.endAngle) / 2));
    // Reads handedness from the diagonal alone, which is enough for these maps: the 60 degree turn
    // gives 0.25 and the mirrors give -1. A mirror combined with a quarter turn would give 0 and
    // need the full determinant.
    bool mirrored = m.m[0][0] * m.m[1][1] < 0;
    // Arcs run counter-clockwise from start to end, so a mirror, which reverses direction, must
    // swap the two ends.
    expectNear(arcPoint(out, out.startAngle), mirrored ? e : s, "start");
    expectNear(arcPoint(out, out.endAngle), mirrored ? s : e, "end");
    // The ends alone would also fit the complementary arc; the mapped middle tells the two apart.
    // Measuring its angle directly in world x and y works because the normal was found to be +z.
    double a = std::atan2(mid.y - out.center.y, mid.x - out.center.x);
    EXPECT_TRUE(angleOnArc(a, out.startAngle, out.endAngle));
    EXPECT_NEAR(mid.distanceTo(out.center), out.radius, 1e-9);
  }
}

TEST(EntityTransform, UnevenScaleMakesCirclesAndArcsEllipses) {
  // The rightmost factor applies first: x is stretched by 3, then the result is turned by 0.4.
  // Radius 2 therefore gives semi-axes 6 and 2.
  Matrix3d m = Matrix3d::rotationZ(0.4) * scaling(3, 1);
  EntityData circle = CircleData{{1, 1, 0}, 2};
  EntityData arc = ArcData{{1, 1, 0}, 2, 0.3, 2.0};
  std::string why;
  ASSERT_TRUE(transformEntity(circle, m, &why)) << why;
  ASSERT_TRUE(transformEntity(arc, m, &why)) << why;
  const auto &ec = std::get<EllipseData>(circle);
  EXPECT_NEAR(ec.majorAxis.length(), 6, 1e-9);
  EXPECT_NEAR(ec.ratio, 1.0 / 3, 1e-9);
  EXPECT_EQ(ec.startParam, 0);
  EXPECT_NEAR(ec.endParam, kTwoPi, 1e-12);
  const auto &ea = std::get<EllipseData>(arc);
  EXPECT_NEAR(ea.normal.z, 1, 1e-12);
  ArcData src{{1, 1, 0}, 2, 0.3, 2.0};
  expectNear(ellipsePoint(ea, ea.startParam), m.apply(arcPoint(src, 0.3)), "start");
  expectNear(ellipsePoint(ea, ea.endParam), m.apply(arcPoint(src, 2.0)), "end");
  // Parameters may start at another value than the arc's angles, but equal steps in both must
  // reach the same points, since this map does not mirror.
  for (double t = 0.3; t < 2.0; t += 0.17)
    expectNear(ellipsePoint(ea, ea.startParam + (t - 0.3)), m.apply(arcPoint(src, t)), "inside");
}

TEST(EntityTransform, MirroredTextRunsBackwardsInPlace) {
  TextData t = text("AB", {2, 1, 0}, 1);
  t.rotation = 0.3;
  EntityData d = t;
  std::string why;
  Matrix3d mirror = scaling(-1, 1);
  ASSERT_TRUE(transformEntity(d, mirror, &why)) << why;
  const TextData &out = std::get<TextData>(d);
  // Bit 2 of generation means the text runs backwards.
  EXPECT_EQ(out.generation & 2, 2);
  expectNear(out.position, {-2, 1, 0}, "position");
  // The glyph frame maps as the mirror does: P + R(rotation) diag(gx, 1) local.
  auto glyph = [](const TextData &x, double lx, double ly) {
    // Backwards text flips local x before the rotation. Mirroring the direction at 0.3 in the y
    // axis therefore needs rotation -0.3 together with the flip, not a half turn more.
    double gx = (x.generation & 2) ? -1 : 1;
    double c = std::cos(x.rotation), s = std::sin(x.rotation);
    return Point3d{x.position.x + c * gx * lx - s * ly, x.position.y + s * gx * lx + c * ly, 0};
  };
  for (auto [lx, ly] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{2.0, 0.5}})
    expectNear(glyph(out, lx, ly), mirror.apply(glyph(t, lx, ly)), "glyph frame");
  // Mirrored twice is the original.
  ASSERT_TRUE(transformEntity(d, mirror, &why));
  const TextData &back = std::get<TextData>(d);
  EXPECT_EQ(back.generation, 0);
  // The remainder drops whole turns, so 0.3 plus a full turn also passes.
  EXPECT_NEAR(std::remainder(back.rotation - 0.3, kTwoPi), 0, 1e-12);
}

TEST(EntityTransform, RefusalsLeaveTheRecord) {
  struct Case {
    EntityData data;
    Matrix3d map;
    const char *reason;
  };
  HatchData hatch;
  HatchPath path;
  path.edges = {HatchArcEdge{{0, 0, 0}, 1, 0, kPi}};
  hatch.paths = {path};
  // Collapses x to 0, so the map cannot be inverted.
  Matrix3d singular = scaling(0, 1);
  std::vector<Case> cases = {
      {text("A", {}, 1), scaling(2, 1), "TEXT: text cannot be scaled unevenly"},
      {BlockReferenceData{"B"}, scaling(1, 3), "INSERT: a block reference cannot be scaled unevenly"},
      {LwPolylineData{{{0, 0, 0, 0, 0.5}, {1, 0}}}, scaling(2, 1),
       "LWPOLYLINE: bulges and widths cannot be scaled unevenly"},
      {hatch, scaling(-1, 1), "HATCH: curved edges cannot be mirrored"},
      {LineData{}, singular, "LINE: the map is singular"},
  };
  for (const Case &c : cases) {
    EntityData d = c.data;
    std::string why;
    EXPECT_FALSE(transformEntity(d, c.map, &why)) << c.reason;
    EXPECT_EQ(why, c.reason);
    // The record is compared whole, so a refusal found halfway through may not leave part of it
    // transformed.
    EXPECT_TRUE(d == c.data);
  }
}

TEST(EntityTransform, TurnedHatchKeepsItsEdges) {
  HatchData h;
  HatchPath path;
  path.edges = {HatchLineEdge{{0, 0, 0}, {2, 0, 0}},
                HatchArcEdge{{2, 1, 0}, 1, -kPi / 2, kPi / 2, true},
                HatchArcEdge{{2, 1, 0}, 1, -kPi / 2, kPi / 2, false},
                HatchEllipseEdge{{0, 1, 0}, {0, 1, 0}, 0.5, 0, kPi, true}};
  h.paths = {path};
  h.patternAngle = 0.1;
  EntityData d = h;
  std::string why;
  // The map takes (x, y) to (-2y, 2x), which gives the expected points: the line end (2, 0) goes
  // to (0, 4) and the arc centre (2, 1) to (-2, 4).
  ASSERT_TRUE(transformEntity(d, Matrix3d::rotationZ(kPi / 2) * Matrix3d::scaling(2), &why)) << why;
  const HatchData &out = std::get<HatchData>(d);
  const auto &edges = out.paths[0].edges;
  const auto &line = std::get<HatchLineEdge>(edges[0]);
  expectNear(line.end, {0, 4, 0}, "line end");
  const auto &ccw = std::get<HatchArcEdge>(edges[1]);
  expectNear(ccw.center, {-2, 4, 0}, "arc centre");
  EXPECT_NEAR(ccw.radius, 2, 1e-12);
  EXPECT_NEAR(ccw.startAngle, 0, 1e-12);
  EXPECT_NEAR(ccw.endAngle, kPi, 1e-12);
  const auto &cw = std::get<HatchArcEdge>(edges[2]); // complements turn the other way
  // Negated storage makes a quarter turn subtract: -90 and 90 degrees become -180 and 0.
  EXPECT_NEAR(cw.startAngle, -kPi, 1e-12);
  EXPECT_NEAR(cw.endAngle, 0, 1e-12);
  const auto &el = std::get<HatchEllipseEdge>(edges[3]);
  expectNear(el.center, {-2, 0, 0}, "ellipse centre");
  expectNear(Point3d{} + el.majorAxis, {-2, 0, 0}, "major axis");
  EXPECT_NEAR(out.patternScale, 2, 1e-12);
  EXPECT_NEAR(out.patternAngle, 0.1 + kPi / 2, 1e-12);
  Extents3d e;
  ASSERT_TRUE(entityExtents(d, &e));
  // The ellipse's minor axis becomes (0, -1) about the centre (-2, 0), hence -1. The top is the
  // arc centre at 4 plus radius 2.
  expectNear(e.min, {-4, -1, 0}, "turned box min"); // the half ellipse reaches below
  expectNear(e.max, {0, 6, 0}, "turned box max");
}

TEST(EntityTransform, MirroredPolylineTurnsItsBulges) {
  EntityData d = LwPolylineData{{{0, 0, 0, 0, 1}, {2, 0, 0, 0, 0}}};
  std::string why;
  ASSERT_TRUE(transformEntity(d, scaling(1, -1), &why));
  Extents3d e;
  ASSERT_TRUE(entityExtents(d, &e));
  // The same record has the box (0, -1) to (2, 0) in HandComputedBoxes, so the turned bulge is
  // checked through its shape.
  expectNear(e.min, {0, 0, 0}, "min"); // the half circle below is now above
  expectNear(e.max, {2, 1, 0}, "max");
}

TEST(EntityTransform, MirroredInsertGetsNegativeXScale) {
  BlockReferenceData ref;
  ref.blockName = "B";
  ref.position = {3, 4, 0};
  ref.rotation = 0.5;
  EntityData d = ref;
  Matrix3d mirror = scaling(-1, 1);
  std::string why;
  ASSERT_TRUE(transformEntity(d, mirror, &why)) << why;
  const auto &out = std::get<BlockReferenceData>(d);
  // Only the x scale is checked directly. The three points below do not lie on one line, so
  // together they fix the new rotation and position too.
  EXPECT_EQ(out.scale.x, -1);
  // Any block point lands where the mirror puts it.
  for (Point3d p : {Point3d{1, 0, 0}, Point3d{0, 1, 0}, Point3d{2, 5, 0}})
    expectNear(blockTransform(out, {}).apply(p), mirror.apply(blockTransform(ref, {}).apply(p)),
               "block point");
}

TEST(EntityExplode, PolylineToLinesAndArcs) {
  LwPolylineData lw;
  // The segments are a line, a half circle from (4, 0) to (4, 2), a zero-length step and the
  // closing line back to the origin.
  lw.vertices = {{0, 0}, {4, 0, 0, 0, 1}, {4, 2}, {4, 2}};
  lw.closed = true;
  lw.constantWidth = 0.5;
  std::vector<EntityData> parts;
  std::string why;
  ASSERT_TRUE(explodePolyline(lw, &parts, &why)) << why;
  ASSERT_EQ(parts.size(), 3u); // the zero-length segment is left out
  EXPECT_TRUE(parts[0] == EntityData(LineData{{0, 0, 0}, {4, 0, 0}}));
  const auto &arc = std::get<ArcData>(parts[1]);
  expectNear(arc.center, {4, 1, 0}, "centre");
  EXPECT_NEAR(arc.radius, 1, 1e-12);
  EXPECT_NEAR(arc.startAngle, -kPi / 2, 1e-12);
  EXPECT_NEAR(arc.endAngle, kPi / 2, 1e-12);
  EXPECT_TRUE(parts[2] == EntityData(LineData{{4, 2, 0}, {0, 0, 0}}));
  EXPECT_FALSE(explodePolyline(LineData{}, &parts, &why));
  EXPECT_EQ(why, "LINE: not a polyline");
}

TEST(EntityExplode, BlockReferenceMapsItsEntities) {
  BlockReferenceData ref;
  ref.blockName = "B";
  ref.position = {10, 0, 0};
  ref.rotation = kPi / 2;
  ref.scale = {2, 2, 2};
  std::vector<EntityData> block = {LineData{{1, 1, 0}, {2, 1, 0}}, CircleData{{1, 1, 0}, 1},
                                   text("T", {1, 2, 0}, 1)};
  std::vector<EntityData> parts;
  std::string why;
  // The base point (1, 1) lands on the insertion point, and (x, y) goes to (10 - 2(y - 1), 2(x -
  // 1)). The text at (1, 2) therefore ends up at (8, 0).
  ASSERT_TRUE(explodeBlockReference(ref, {1, 1, 0}, block, &parts, &why)) << why;
  ASSERT_EQ(parts.size(), 3u);
  const auto &line = std::get<LineData>(parts[0]);
  expectNear(line.start, {10, 0, 0}, "line start");
  expectNear(line.end, {10, 2, 0}, "line end");
  EXPECT_NEAR(std::get<CircleData>(parts[1]).radius, 2, 1e-12);
  const auto &t = std::get<TextData>(parts[2]);
  expectNear(t.position, {8, 0, 0}, "text");
  EXPECT_NEAR(t.height, 2, 1e-12);
  EXPECT_NEAR(t.rotation, kPi / 2, 1e-12);

  ref.scale = {2, 1, 1}; // the text cannot follow: nothing comes out
  parts.clear();
  EXPECT_FALSE(explodeBlockReference(ref, {}, block, &parts, &why));
  // The line and the circle could be mapped, but one entity that cannot follow refuses the whole
  // explode.
  EXPECT_TRUE(parts.empty());
  // An even scale again, so that the second row is the only reason left to refuse.
  ref.scale = {1, 1, 1};
  ref.rows = 2;
  EXPECT_FALSE(explodeBlockReference(ref, {}, block, &parts, &why));
  EXPECT_EQ(why, "INSERT: an array of block references cannot be exploded");
}

} // namespace
