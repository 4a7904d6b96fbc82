// Entity records through group-code lists: every kind round-trips, lists
// written the way the plug-in writes them read as expected, bad lists are
// refused with a reason, and POLYLINE/INSERT sequences assemble.
#include "host/db/entgroups.h"
#include "host/db/entmakeseq.h"
#include "host/db/extents.h"
#include "host/db/intersect.h"
#include "host/db/transform.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

using namespace host;

namespace {

// Checks the conversion between entity records and group-code lists in both directions, and the
// builder that joins several lists into one entity. The sample records feed the round trip;
// hand-written lists check reading, the exact refusal texts and the POLYLINE and INSERT sequences.
// Reading reports failure through its return value and a reason string. The last test drives
// reader, writer, builder and geometry calls with seeded random lists.
TextData sampleText() {
  TextData t;
  t.position = {1, 2, 0};
  t.alignmentPoint = {5, 2, 0};
  t.height = 2.5;
  t.text = "A-1";
  t.rotation = 0.3;
  t.widthFactor = 0.8;
  t.oblique = 0.1;
  t.style = "ROMANS";
  t.hAlign = TextHAlign::Center;
  t.vAlign = TextVAlign::Middle;
  return t;
}

// One record for each kind that a single list can carry. Fields mostly differ from their defaults,
// because a field lost in the round trip would otherwise come back equal by chance.
std::vector<EntityData> samples() {
  std::vector<EntityData> v;
  v.push_back(PointData{{1, 2, 3}, 0.5, kZAxis, 0.25});
  v.push_back(LineData{{0, 0, 0}, {10, 5, 0}, 0, kZAxis});
  v.push_back(RayData{{1, 1, 0}, {0, 1, 0}});
  v.push_back(XlineData{{1, 1, 0}, {0.6, 0.8, 0}});
  v.push_back(ArcData{{3, 4, 0}, 2, 0.5, 2.5, 0, kZAxis});
  v.push_back(CircleData{{3, 4, 0}, 7, 1, kZAxis});
  v.push_back(EllipseData{{0, 0, 0}, {4, 0, 0}, 0.5, 0.2, 3.0, kZAxis});
  SplineData s;
  s.degree = 3;
  s.rational = true;
  // Four control points of degree 3 need 4 + 3 + 1 = 8 knots, and a rational spline needs one
  // weight for each control point.
  s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  s.controlPoints = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  s.weights = {1, 0.5, 0.5, 1};
  s.fitPoints = {{0, 0, 0}, {4, 0, 0}};
  s.startTangent = {1, 0, 0};
  v.push_back(s);
  v.push_back(SolidData{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, 0, kZAxis});
  v.push_back(TraceData{{{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}}, 0, kZAxis});
  v.push_back(sampleText());
  MTextData m;
  m.location = {1, 1, 0};
  m.height = 3;
  m.width = 40;
  m.attachment = 5;
  // DXF splits MTEXT contents into chunks of 250 characters, so 600 and a tail give a split text
  // pieces to rejoin in order.
  m.contents = std::string(600, 'x') + "\\Pend";
  m.direction = {0, 1, 0};
  v.push_back(m);
  v.push_back(AttributeDefinitionData{sampleText(), "TAG1", "Give a value", kAttVerify, 8});
  BlockReferenceData b;
  b.blockName = "FRAME";
  b.position = {10, 20, 0};
  b.scale = {2, 3, 1};
  b.rotation = 0.7;
  b.columns = 3;
  b.rows = 2;
  b.columnSpacing = 15;
  b.rowSpacing = 12;
  v.push_back(b);
  // Left without vertices on purpose: they travel in VERTEX lists of their own, so one list could
  // not bring them back.
  Polyline2dData p;
  p.flags = kPolyClosed;
  p.defaultStartWidth = 0.5;
  p.elevation = 2;
  v.push_back(p);
  LwPolylineData lw;
  lw.vertices = {{0, 0, 0.1, 0.2, 0.5}, {5, 0, 0, 0, 0}, {5, 5, 0, 0, -1}};
  lw.closed = true;
  lw.constantWidth = 0.25;
  lw.elevation = 1.5;
  v.push_back(lw);
  HatchData h;
  h.patternName = "ANSI31";
  h.solid = false;
  h.patternAngle = 0.785;
  h.patternScale = 2;
  // The two paths cover both boundary forms: a polyline path with bulges, marked by kPathPolyline,
  // and a path of separate edges, one of each supported type used here.
  HatchPath poly;
  poly.flags = kPathExternal | kPathPolyline;
  poly.polyline = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 1}, {10, 10, 0, 0, 0}};
  HatchPath edges;
  edges.flags = kPathOutermost;
  edges.edges = {HatchLineEdge{{0, 0, 0}, {4, 0, 0}},
                 HatchArcEdge{{4, 2, 0}, 2, -1.5707963, 1.5707963, true},
                 HatchEllipseEdge{{2, 4, 0}, {2, 0, 0}, 0.5, 0, 3.14159, false}};
  edges.sourceObjects = {ObjectId{42}};
  h.paths = {poly, edges};
  h.seedPoints = {{5, 5, 0}};
  v.push_back(h);
  LeaderData l;
  l.vertices = {{0, 0, 0}, {5, 5, 0}, {8, 5, 0}};
  l.hookline = true;
  l.annotation = ObjectId{7};
  v.push_back(l);
  v.push_back(ShapeData{"BOX", {1, 2, 0}, 3, 0.5, 1.2, 0.1, 0, kZAxis});
  v.push_back(ToleranceData{"STANDARD", {4, 4, 0}, "{\\Fgdt;j}%%v0.1", {1, 0, 0}, kZAxis});
  DimensionData d;
  d.kind = DimensionKind::Aligned;
  d.blockName = "*D1";
  d.definitionPoint = {10, 5, 0};
  d.textMidpoint = {5, 6, 0};
  d.extraPoints = {{{0, 0, 0}, {10, 0, 0}, {}, {}}};
  d.measurement = 10;
  v.push_back(d);
  ImageData im;
  im.definition = ObjectId{9};
  im.reactor = ObjectId{10};
  im.origin = {100, 200, 0};
  im.u = {0.5, 0, 0};
  im.v = {0, 0.5, 0};
  im.width = 640;
  im.height = 480;
  im.clipped = true;
  im.clipBoundaryType = 2;
  // The polygon boundary repeats its first point at the end, and the round trip must keep that
  // point.
  im.clipBoundary = {{-0.5, -0.5, 0}, {100, 0, 0}, {50, 80, 0}, {-0.5, -0.5, 0}};
  im.brightness = 60;
  v.push_back(im);
  return v;
}

TEST(EntityGroups, EveryKindRoundTrips) {
  std::vector<EntityData> all = samples();
  // Fails when a kind is added to the variant without a sample here.
  ASSERT_EQ(all.size(), std::variant_size_v<EntityVariant> - 1); // ATTRIB only inside INSERT
  for (const EntityData &d : all) {
    GroupList list = entityToGroups(d);
    ASSERT_FALSE(list.empty());
    // The type name must be the first group, ahead of the entity's own data.
    EXPECT_EQ(list[0], Group(0, entityTypeName(d)));
    EntityData back;
    std::string why;
    ASSERT_TRUE(groupsToEntity(list, &back, &why)) << entityTypeName(d) << ": " << why;
    EXPECT_TRUE(back == d) << entityTypeName(d);
  }
}

// The lists the plug-in's entity makers build, in their order.
TEST(EntityGroups, PluginMakerListsRead) {
  struct Case {
    GroupList list;
    EntityData want;
  };
  ArcData arc{{1, 2, 0}, 3, 0.5, 1.5, 0, kZAxis};
  TextData text;
  text.position = {4, 5, 0};
  // The list below has no group 11, so text without an alignment takes its alignment point from
  // group 10.
  text.alignmentPoint = {4, 5, 0};
  text.height = 2;
  text.style = "STANDARD";
  text.text = "hello";
  text.rotation = 1.5707964;
  // Layer (8) and colour (62) may stand among the other groups; the records have no place for
  // them, so the expected values leave them out. The circle's radius is the integer 3 and is read
  // as 3.0. The type name may be in lower case. In the last list the 42 belongs to the vertex
  // before it, so the first vertex gets the bulge.
  std::vector<Case> cases = {
      {{{0, "ARC"}, {8, "L1"}, {10, Point3d{1, 2, 0}}, {40, 3.0}, {62, 1}, {50, 0.5}, {51, 1.5}},
       arc},
      {{{0, "CIRCLE"}, {8, "L1"}, {10, Point3d{1, 2, 0}}, {40, 3}},
       CircleData{{1, 2, 0}, 3, 0, kZAxis}},
      {{{0, "LINE"}, {8, "0"}, {10, Point3d{0, 0, 0}}, {11, Point3d{3, 4, 0}}, {62, 7}},
       LineData{{0, 0, 0}, {3, 4, 0}, 0, kZAxis}},
      {{{0, "SOLID"}, {8, "0"}, {10, Point3d{0, 0, 0}}, {11, Point3d{1, 0, 0}},
        {12, Point3d{0, 1, 0}}, {13, Point3d{0, 1, 0}}},
       SolidData{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}}, 0, kZAxis}},
      {{{0, "TEXT"}, {8, "0"}, {10, Point3d{4, 5, 0}}, {40, 2.0}, {7, "STANDARD"}, {1, "hello"},
        {50, 1.5707964}},
       text},
      {{{0, "lwpolyline"}, {10, Point3d{0, 0, 0}}, {42, 1.0}, {10, Point3d{2, 0, 0}}},
       LwPolylineData{{{0, 0, 0, 0, 1}, {2, 0, 0, 0, 0}}, false, false, 0, 0, 0, kZAxis}},
  };
  for (const Case &c : cases) {
    EntityData got;
    std::string why;
    ASSERT_TRUE(groupsToEntity(c.list, &got, &why)) << why;
    EXPECT_TRUE(got == c.want) << entityTypeName(c.want);
  }
}

TEST(EntityGroups, BadListsAreRefusedWithAReason) {
  struct Case {
    GroupList list;
    const char *reason;
  };
  // The reasons are compared word for word, so changing a message means changing it here. Numbers
  // convert one way only: an integer is accepted where a real is wanted, as the circle above
  // shows, but 72 refuses 1.0. Counts are checked against the list itself: 91 claims 1000 paths
  // that cannot be there, and 90 claims three vertices where two are given.
  std::vector<Case> cases = {
      {{{8, "0"}}, "group 0 (entity type) is missing"},
      {{{0, 5}}, "group 0 (entity type) must hold a string"},
      {{{0, "WIDGET"}}, "unknown entity type \"WIDGET\""},
      {{{0, "LINE"}, {10, Point3d{}}}, "LINE: group 11 is missing"},
      {{{0, "LINE"}, {10, Point3d{}}, {11, "here"}}, "LINE: group 11 must hold a finite point"},
      {{{0, "CIRCLE"}, {10, Point3d{}}, {40, "3"}}, "CIRCLE: group 40 must hold a finite real"},
      {{{0, "CIRCLE"}, {10, Point3d{}}, {40, -1.0}}, "CIRCLE: group 40 (radius) must be positive"},
      {{{0, "CIRCLE"}, {10, Point3d{}}, {40, 1.0}, {210, Point3d{}}},
       "CIRCLE: group 210 (normal) must not be zero"},
      {{{0, "ARC"}, {10, Point3d{}}, {40, 1.0}, {50, 0.0}}, "ARC: group 51 is missing"},
      {{{0, "TEXT"}, {10, Point3d{}}, {40, 1.0}, {1, "x"}, {72, 1.0}},
       "TEXT: group 72 must hold an integer"},
      {{{0, "TEXT"}, {10, Point3d{}}, {40, 1.0}, {1, "x"}, {72, 1}},
       "TEXT: group 11 (alignment point) is missing"},
      {{{0, "INSERT"}, {10, Point3d{}}}, "INSERT: group 2 is missing"},
      {{{0, "INSERT"}, {2, "B"}, {10, Point3d{}}, {41, 0.0}},
       "INSERT: scale factors (41, 42, 43) must not be zero"},
      {{{0, "LWPOLYLINE"}, {42, 1.0}, {10, Point3d{}}},
       "LWPOLYLINE: group 42 comes before the first vertex (10)"},
      {{{0, "LWPOLYLINE"}, {90, 3}, {10, Point3d{}}, {10, Point3d{1, 0, 0}}},
       "LWPOLYLINE: group 90 (vertex count) does not match the vertices given"},
      {{{0, "SPLINE"}, {71, 3}, {10, Point3d{}}, {10, Point3d{1, 0, 0}}},
       "SPLINE: needs more control points than its degree"},
      {{{0, "SPLINE"}, {11, Point3d{}}}, "SPLINE: needs control points (10) or at least two fit points (11)"},
      {{{0, "HATCH"}, {2, "SOLID"}, {91, 1000}}, "HATCH: group 91 counts more items than the list holds"},
      {{{0, "HATCH"}, {2, "SOLID"}, {91, 1}, {92, 1}, {93, 1}, {72, 4}, {10, Point3d{}}, {11, Point3d{}}},
       "HATCH: boundary edge type (72) 4 is not supported"},
      {{{0, "LEADER"}, {10, Point3d{}}}, "LEADER: needs at least two vertices (10)"},
      {{{0, "IMAGE"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}, {12, Point3d{2, 0, 0}},
        {13, Point3d{10, 10, 0}}, {340, ObjectId{3}}},
       "IMAGE: groups 11 and 12 (pixel vectors) must not be parallel"},
      {{{0, "IMAGE"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}, {12, Point3d{0, 1, 0}},
        {13, Point3d{10, 10, 0}}, {340, ObjectId{3}}, {280, 1}},
       "IMAGE: clipping is on (280) without a clip boundary (14)"},
      {{{0, "IMAGE"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}, {12, Point3d{0, 1, 0}},
        {13, Point3d{10, 10, 0}}, {340, 3}},
       "IMAGE: group 340 must hold an object id"},
      {{{0, "VERTEX"}, {10, Point3d{}}}, "VERTEX: made only after the entity it belongs to"},
  };
  for (const Case &c : cases) {
    // Starts from a known record, so that anything written before a refusal shows up in the
    // comparison below.
    EntityData got = PointData{};
    std::string why;
    EXPECT_FALSE(groupsToEntity(c.list, &got, &why)) << c.reason;
    EXPECT_EQ(why, c.reason);
    EXPECT_TRUE(got == EntityData(PointData{})) << "refusal changed the output";
  }
}

TEST(EntityGroups, PolylineSequenceAssembles) {
  ComplexEntityBuilder b;
  EntityData out;
  std::string why;
  using Step = ComplexEntityBuilder::Step;
  GroupList header{{0, "POLYLINE"}, {8, "L"}, {62, 3}, {38, 0.0}, {66, 1}};
  EXPECT_EQ(b.feed(header, &out, &why), Step::Pending);
  // The header comes back exactly as fed, with the layer and colour that the assembled record does
  // not hold.
  EXPECT_EQ(b.header(), header);
  for (double x : {0.0, 5.0, 9.0})
    EXPECT_EQ(b.feed({{0, "VERTEX"}, {8, "L"}, {10, Point3d{x, 1, 0}}}, &out, &why), Step::Pending);
  // Only SEQEND completes the entity; until then each call answers Pending.
  EXPECT_EQ(b.feed({{0, "SEQEND"}}, &out, &why), Step::Complete);
  ASSERT_TRUE(std::holds_alternative<Polyline2dData>(out));
  const auto &p = std::get<Polyline2dData>(out);
  ASSERT_EQ(p.vertices.size(), 3u);
  EXPECT_EQ(p.vertices[2].position, (Point3d{9, 1, 0}));
  // Completion clears the builder, so it is ready for another sequence.
  EXPECT_FALSE(b.pending());

  // Written back: header, three vertices, SEQEND.
  EXPECT_EQ(subEntityCount(out), 3u);
  EXPECT_EQ(entityToGroups(out)[1], Group(66, 1));
  EXPECT_EQ(subEntityToGroups(out, 1)[1], Group(10, Point3d{5, 1, 0}));
  // Index 3 is one past the three vertices and gives the closing SEQEND. Anything beyond is empty,
  // so a caller can step through the indices until it gets an empty list.
  EXPECT_EQ(subEntityToGroups(out, 3), (GroupList{{0, "SEQEND"}}));
  EXPECT_TRUE(subEntityToGroups(out, 4).empty());
}

TEST(EntityGroups, InsertSequenceAssemblesAttributes) {
  ComplexEntityBuilder b;
  EntityData out;
  std::string why;
  using Step = ComplexEntityBuilder::Step;
  // Group 66 set to 1 announces that attributes follow, which keeps the INSERT pending.
  EXPECT_EQ(b.feed({{0, "INSERT"}, {2, "B"}, {10, Point3d{}}, {66, 1}}, &out, &why), Step::Pending);
  EXPECT_EQ(b.feed({{0, "ATTRIB"}, {10, Point3d{}}, {40, 1.0}, {1, "v"}, {2, "T"}}, &out, &why),
            Step::Pending);
  EXPECT_EQ(b.feed({{0, "SEQEND"}}, &out, &why), Step::Complete);
  const auto &r = std::get<BlockReferenceData>(out);
  ASSERT_EQ(r.attributes.size(), 1u);
  EXPECT_EQ(r.attributes[0].tag, "T");
  GroupList att = subEntityToGroups(out, 0);
  EntityData back = PointData{};
  EXPECT_EQ(att[0], Group(0, "ATTRIB"));
  EXPECT_FALSE(groupsToEntity(att, &back, &why)); // only inside its INSERT
}

TEST(EntityGroups, BrokenSequencesAreRefusedAndDropped) {
  ComplexEntityBuilder b;
  EntityData out;
  std::string why;
  using Step = ComplexEntityBuilder::Step;
  EXPECT_EQ(b.feed({{0, "SEQEND"}}, &out, &why), Step::Refused);
  EXPECT_EQ(why, "SEQEND: no POLYLINE or INSERT is pending");
  // An entity that needs no further lists is finished at once, and the refused SEQEND before it
  // left nothing behind.
  EXPECT_EQ(b.feed({{0, "LINE"}, {10, Point3d{}}, {11, Point3d{1, 1, 0}}}, &out, &why), Step::Single);
  EXPECT_EQ(b.feed({{0, "POLYLINE"}, {66, 1}}, &out, &why), Step::Pending);
  // The intruding LINE is refused along with the pending POLYLINE; it is not made in its place.
  EXPECT_EQ(b.feed({{0, "LINE"}, {10, Point3d{}}, {11, Point3d{1, 1, 0}}}, &out, &why), Step::Refused);
  EXPECT_EQ(why, "a pending POLYLINE takes only VERTEX lists or SEQEND; the pending entity is dropped");
  EXPECT_FALSE(b.pending());
  EXPECT_EQ(b.feed({{0, "POLYLINE"}, {66, 1}}, &out, &why), Step::Pending);
  EXPECT_EQ(b.feed({{0, "VERTEX"}, {10, "x"}}, &out, &why), Step::Refused);
  EXPECT_EQ(why, "VERTEX: group 10 must hold a finite point; the pending entity is dropped");
  // The bad VERTEX dropped its POLYLINE, so this SEQEND has nothing left to close.
  EXPECT_EQ(b.feed({{0, "SEQEND"}}, &out, &why), Step::Refused);
}

} // namespace

namespace {

// Seeded random lists of the codes the kinds use, with values of every kind
// (huge, negative, non-finite): each is refused with a reason or read into a
// record that writes back to the same record, and the record's geometry
// calls run on it.
TEST(EntityGroups, RandomListsAreReadOrRefusedCleanly) {
  // VERTEX, ATTRIB and SEQEND are included for the builder, which can use them inside a sequence.
  const char *types[] = {"POINT", "LINE", "RAY", "XLINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE",
                         "SOLID", "TRACE", "TEXT", "MTEXT", "ATTDEF", "INSERT", "POLYLINE",
                         "LWPOLYLINE", "HATCH", "LEADER", "SHAPE", "TOLERANCE", "DIMENSION",
                         "IMAGE", "VERTEX", "ATTRIB", "SEQEND"};
  const int codes[] = {1,  2,  3,  7,  10, 11, 12, 13, 14, 38, 39, 40, 41, 42, 43, 44, 45, 50,
                       51, 52, 66, 70, 71, 72, 73, 74, 75, 76, 77, 78, 90, 91, 92, 93, 97, 98,
                       210, 211, 280, 281, 330, 340, 360};
  // A fixed seed gives the same lists on every run, so a failure can be repeated.
  std::uint64_t state = 12345;
  auto next = [&](std::uint64_t n) {
    // A linear congruential generator that relies on unsigned arithmetic wrapping at 64 bits. The
    // low bits of such a generator repeat quickly, so the shift uses only the upper 31.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint64_t>((state >> 33) % n);
  };
  auto number = [&]() -> double {
    const double special[] = {0, 1, -1, 0.5, 3, 1e300, -1e300, NAN, INFINITY};
    // One draw in three is an extreme value. The rest run from -10 to 14.875 in steps of 1/8,
    // which a double holds exactly.
    return next(3) == 0 ? special[next(9)] : static_cast<double>(next(200)) / 8 - 10;
  };
  int accepted = 0;
  ComplexEntityBuilder builder;
  for (int round = 0; round < 12000; ++round) {
    GroupList list{{0, types[next(std::size(types))]}};
    size_t n = next(24);
    for (size_t i = 0; i < n; ++i) {
      int code = codes[next(std::size(codes))];
      switch (next(6)) {
      // Small integers from -2 to 9 hit valid flags, types and counts as well as negative ones.
      case 0: list.emplace_back(code, static_cast<int>(next(12)) - 2); break;
      // Both values are beyond 32 bits, to test counts and flags that would be cut short or
      // overflow.
      case 1: list.emplace_back(code, static_cast<std::int64_t>(next(2) ? INT64_MAX : 1000000000000)); break;
      case 2: list.emplace_back(code, number()); break;
      // Braces fix the evaluation order from left to right, so the draws, and with them the lists,
      // do not depend on the compiler. Three points in four are flat.
      case 3: list.emplace_back(code, Point3d{number(), number(), next(4) ? 0 : number()}); break;
      case 4: list.emplace_back(code, "S"); break;
      default: list.emplace_back(code, ObjectId{next(5)}); break;
      }
    }
    EntityData data;
    std::string why;
    EntityData made;
    // The builder lives across rounds and so meets lists in random sequences. Its answer is not
    // checked, and it writes to a separate record to keep the reader's result apart.
    builder.feed(list, &made, &why);
    if (!groupsToEntity(list, &data, &why)) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    ++accepted;
    EntityData back;
    ASSERT_TRUE(groupsToEntity(entityToGroups(data), &back, &why)) << why;
    // A NaN never equals itself, so one let into a compared field would fail here too.
    EXPECT_TRUE(back == data) << entityTypeName(data);
    Extents3d e;
    // The results of this and the next calls are ignored; an accepted record, however odd, must
    // only get through them without a crash or a hang.
    entityExtents(data, &e);
    // The transform works on a copy, so the intersection below still sees the record as it was
    // read.
    EntityData moved = data;
    transformEntity(moved, Matrix3d::rotationZ(0.3) * Matrix3d::scaling(2), &why);
    std::vector<Point3d> points;
    intersectEntities(data, LineData{{-5, -5, 0}, {5, 5, 0}}, Extend::Both, &points, &why);
  }
  // Guards against a run that passes because nearly everything was refused and the checks on
  // accepted records hardly ran.
  EXPECT_GT(accepted, 100);
}

} // namespace
