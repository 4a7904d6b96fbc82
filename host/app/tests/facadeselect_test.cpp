// Picks, selection sets and the typed command call of modules: filtered sets
// (the or-grouping included), entities named in answers, and the host's
// ERASE, TRIM, EXTEND, ROTATE and CHANGE run with entities and sets handed
// over as values, checked against geometry worked by hand.
#include <cmath>
#include <numbers>

#include "host/app/tests/apptest.h"

#include "host/app/facadeselect.h"
#include "host/db/entlist.h"

using apptest::modelSpace;
using apptest::ScriptedSession;
using host::LineData;
using host::Point3d;

namespace {

host::ObjectId add(host::Database &db, host::EntityData data) {
  host::ObjectId id;
  EXPECT_EQ(db.appendEntity(std::make_unique<host::Entity>(std::move(data)), db.modelSpaceId(), &id), host::Es::Ok);
  return id;
}

host::ObjectId addLine(host::Database &db, Point3d a, Point3d b) { return add(db, LineData{a, b}); }

// Falls back to a line of zeros when the entity doesn't open or isn't a line, so the caller's
// comparison fails without reading through a null pointer.
LineData lineOf(host::Database &db, host::ObjectId id) {
  auto ent = db.open<host::Entity>(id, host::OpenMode::ForRead);
  EXPECT_TRUE(ent);
  const auto *line = ent ? std::get_if<LineData>(&ent->data()) : nullptr;
  return line ? *line : LineData{};
}

void expectNear(Point3d a, Point3d b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

// Builds an entity name straight from the id: the id in the first long and 0 in the second.
void name(host::ObjectId id, ads_name out) {
  out[0] = static_cast<long>(id.value);
  out[1] = 0;
}

// A drawing of a line, an arc, a circle and a solid.
struct Drawing {
  // The entities are added in a fixed order, so two drawings built this way give them the same
  // ids. The tests that write ids into a script depend on that.
  explicit Drawing(const std::string &script = "") : s(script) {
    line = addLine(s.db(), {0, 0, 0}, {10, 0, 0});
    arc = add(s.db(), host::ArcData{{20, 0, 0}, 2, 0, std::numbers::pi});
    circle = add(s.db(), host::CircleData{{30, 0, 0}, 3});
    // The last corner is repeated, which makes the solid a triangle.
    solid = add(s.db(), host::SolidData{{{{0, 10, 0}, {5, 10, 0}, {0, 15, 0}, {0, 15, 0}}}});
  }
  ScriptedSession s;
  host::ObjectId line, arc, circle, solid;
};

// Reads a set through the module calls, in the set's own order. The count starts at -1, so a
// failed length call skips the loop.
std::vector<host::ObjectId> members(const ads_name ss) {
  std::vector<host::ObjectId> out;
  std::int32_t n = -1;
  EXPECT_EQ(acedSSLength(ss, &n), host::RTNORM);
  for (std::int32_t i = 0; i < n; ++i) {
    ads_name e;
    EXPECT_EQ(acedSSName(ss, i, e), host::RTNORM);
    out.push_back(host::ObjectId{static_cast<std::uint64_t>(e[0])});
  }
  return out;
}

} // namespace

TEST(FacadeSelect, AllWithAnOrFilterTakesArcsAndCirclesOnly) {
  Drawing d;
  // The -4 groups bracket the two types so that either one matches. The line and the solid are
  // left out.
  resbuf *filter = acutBuildList(-4, "<or", host::RTDXF0, "ARC", host::RTDXF0, "CIRCLE", -4, "or>", 0);
  ASSERT_NE(filter, nullptr);
  ads_name ss;
  ASSERT_EQ(acedSSGet("X", nullptr, nullptr, filter, ss), host::RTNORM);
  EXPECT_EQ(members(ss), (std::vector<host::ObjectId>{d.arc, d.circle}));
  ads_name more;
  ads_name line;
  name(d.line, line);
  // The entity is added to the given set itself: the count is read from ss, not from the set
  // returned in more.
  EXPECT_EQ(acedSSAdd(line, ss, more), host::RTNORM);
  EXPECT_EQ(members(ss).size(), 3u);
  EXPECT_EQ(acedSSFree(ss), host::RTNORM);
  // A set that has been freed is no longer known, so freeing it a second time is refused.
  EXPECT_EQ(acedSSFree(ss), host::RTERROR);
  ads_name none;
  resbuf *text = acutBuildList(host::RTDXF0, "TEXT", 0);
  // A filter that matches nothing gives an error, not an empty set, so there is no set to free
  // here.
  EXPECT_EQ(acedSSGet("X", nullptr, nullptr, text, none), host::RTERROR);
  acutRelRb(text);
  acutRelRb(filter);
}

TEST(FacadeSelect, AnsweredNamesPickAndSelectUnknownNamesAreRefused) {
  // The script has to be written before its drawing exists, so the ids are read from a first
  // drawing built the same way.
  Drawing probe;
  const std::string circle = "#" + std::to_string(probe.circle.value);
  // The pick refuses #999, asks again and takes the circle with its point. The selection then
  // refuses #999, takes the arc and the circle, and ends at the empty line.
  Drawing d("#999\n" + circle + ",33,0\n#999\n#" + std::to_string(probe.arc.value) + "\n" + circle + "\n\n");
  ads_name e;
  ads_point at;
  ASSERT_EQ(acedEntSel("Pick: ", e, at), host::RTNORM);
  EXPECT_EQ(e[0], static_cast<long>(d.circle.value));
  EXPECT_EQ(at[0], 33.0);
  EXPECT_NE(d.s.out.find("No such object."), std::string::npos);
  ads_name ss;
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), host::RTNORM);
  // The refused name neither ends the selection nor leaves a member behind.
  EXPECT_EQ(members(ss), (std::vector<host::ObjectId>{d.arc, d.circle}));
  acedSSFree(ss);
}

TEST(FacadeSelect, NestedPickTakesANamedEntityAtItsPoint) {
  Drawing probe;
  Drawing d("#" + std::to_string(probe.arc.value) + ",21,1\n");
  ads_name e;
  ads_point at;
  double xform[4][4];
  ASSERT_EQ(acedNEntSelP("Pick: ", e, at, 0, xform, nullptr), host::RTNORM);
  EXPECT_EQ(e[0], static_cast<long>(d.arc.value));
  EXPECT_EQ(at[0], 21.0);
  EXPECT_EQ(at[1], 1.0);
  // The arc lies directly in model space and not inside a block, so the transform is the identity.
  EXPECT_EQ(xform[0][0], 1.0);
  EXPECT_EQ(xform[3][3], 1.0);
  // A given point picks what lies there, without a question.
  ads_point on = {10, 0, 0};
  // With the flag at 1 the given point is used as the pick. (10,0) is the end of the drawing's
  // line. The transform and the list of containers may be left out.
  ASSERT_EQ(acedNEntSelP(nullptr, e, on, 1, nullptr, nullptr), host::RTNORM);
  EXPECT_EQ(e[0], static_cast<long>(d.line.value));
}

TEST(FacadeSelect, EraseTakesASetAsAValue) {
  Drawing d;
  ads_name ss;
  resbuf *filter = acutBuildList(host::RTDXF0, "SOLID", 0);
  ASSERT_EQ(acedSSGet("X", nullptr, nullptr, filter, ss), host::RTNORM);
  acutRelRb(filter);
  // The set is passed as one value where a user would pick objects, and the empty string ends the
  // selection. The command doesn't free the set, so the caller does that afterwards.
  resbuf *cmd = acutBuildList(host::RTSTR, "_.erase", host::RTPICKS, ss, host::RTSTR, "", 0);
  ASSERT_EQ(acedCmdS(cmd), host::RTNORM);
  acutRelRb(cmd);
  acedSSFree(ss);
  EXPECT_EQ(modelSpace(d.s.db()).size(), 3u);
  auto solid = d.s.db().open<host::Entity>(d.solid, host::OpenMode::ForRead);
  EXPECT_FALSE(solid);
}

// TRIM and EXTEND against a line, an arc and a circle, the line to change
// handed over with the point it was picked at.
TEST(FacadeSelect, TrimAndExtendTakeAnEntityPickedAtAPoint) {
  // The pick point decides which end changes. TRIM removes the side that was picked: (5,-3) lies
  // below the limit, so the start moves up to (5,0). EXTEND moves the end nearer the pick: (5,3)
  // is 1 from the start and 3 from the end, so the start moves.
  struct Case {
    const char *command;
    Point3d a, b, pick;
    int limit; // 0 the line, 1 the arc, 2 the circle
    Point3d wantA, wantB;
  };
  // x = 21 is 1 from the centre and the radius is 2, so the height is sqrt(4 - 1).
  const double s3 = std::sqrt(3.0);
  const Case cases[] = {
      // The line (0,0)-(10,0) as limit: the part below it goes.
      {"_trim", {5, -4, 0}, {5, 4, 0}, {5, -3, 0}, 0, {5, 0, 0}, {5, 4, 0}},
      {"_extend", {5, 2, 0}, {5, 6, 0}, {5, 3, 0}, 0, {5, 0, 0}, {5, 6, 0}},
      // The arc of radius 2 about (20,0), upper half: x = 21 meets it at y = sqrt(3).
      {"_trim", {21, 0.5, 0}, {21, 5, 0}, {21, 4, 0}, 1, {21, 0.5, 0}, {21, s3, 0}},
      {"_extend", {21, 3, 0}, {21, 5, 0}, {21, 3.5, 0}, 1, {21, s3, 0}, {21, 5, 0}},
      // The circle of radius 3 about (30,0): y = 0 from 35 extends to 33.
      {"_extend", {35, 0, 0}, {40, 0, 0}, {36, 0, 0}, 2, {33, 0, 0}, {40, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.limit));
    Drawing d;
    // The line is added after the four shared entities, so their ids stay as they were.
    const host::ObjectId changed = addLine(d.s.db(), c.a, c.b);
    ads_name limit, line;
    name(c.limit == 0 ? d.line : c.limit == 1 ? d.arc : d.circle, limit);
    name(changed, line);
    const double pick[3] = {c.pick.x, c.pick.y, c.pick.z};
    // The first empty string ends the choice of limits and the last one ends the command. RTLB and
    // RTLE join the entity and its point into one answer; without them they would be two separate
    // answers.
    resbuf *cmd = acutBuildList(host::RTSTR, c.command, host::RTENAME, limit, host::RTSTR, "", host::RTLB,
                                host::RTENAME, line, host::RT3DPOINT, pick, host::RTLE, host::RTSTR, "", 0);
    ASSERT_EQ(acedCmdS(cmd), host::RTNORM) << d.s.out;
    acutRelRb(cmd);
    const LineData got = lineOf(d.s.db(), changed);
    expectNear(got.start, c.wantA);
    expectNear(got.end, c.wantB);
  }
}

// ROTATE with a reference: the line from (0,0) to (10,1) turned about its
// middle so that its direction becomes 0 degrees.
TEST(FacadeSelect, RotateByReferenceTurnsALineOntoADirection) {
  ScriptedSession s("");
  const Point3d a{0, 0, 0}, b{10, 1, 0};
  const host::ObjectId id = addLine(s.db(), a, b);
  ads_name line;
  name(id, line);
  const double mid[3] = {5, 0.5, 0}, pa[3] = {0, 0, 0}, pb[3] = {10, 1, 0};
  // After the selection and the base point, _R asks for a reference. The two points give the
  // present direction, atan2(1, 10), and the final 0.0 is the direction wanted, so the line turns
  // by the difference.
  resbuf *cmd = acutBuildList(host::RTSTR, "_rotate", host::RTENAME, line, host::RTSTR, "", host::RT3DPOINT, mid,
                              host::RTSTR, "_R", host::RT3DPOINT, pa, host::RT3DPOINT, pb, host::RTREAL, 0.0, 0);
  ASSERT_EQ(acedCmdS(cmd), host::RTNORM) << s.out;
  acutRelRb(cmd);
  // Turning keeps the length, sqrt(101), so each end lies about 5.025 from the middle. The line
  // runs from about (-0.025, 0.5) to (10.025, 0.5).
  const double half = std::hypot(10.0, 1.0) / 2;
  const LineData got = lineOf(s.db(), id);
  expectNear(got.start, {5 - half, 0.5, 0});
  expectNear(got.end, {5 + half, 0.5, 0});
}

TEST(FacadeSelect, ChangeSetsTheElevationOfALightPolyline) {
  ScriptedSession s("");
  host::LwPolylineData pl;
  // The vertices have only x and y. The height is a single value for the whole polyline, and that
  // is what the command changes.
  pl.vertices.push_back({0, 0});
  pl.vertices.push_back({5, 5});
  const host::ObjectId id = add(s.db(), pl);
  ads_name e;
  name(id, e);
  // Two empty strings have different tasks: the first ends the selection, the second ends the
  // questions about properties.
  resbuf *cmd = acutBuildList(host::RTSTR, "_.change", host::RTENAME, e, host::RTSTR, "", host::RTSTR, "_P",
                              host::RTSTR, "_E", host::RTREAL, 105.0, host::RTSTR, "", 0);
  ASSERT_EQ(acedCmdS(cmd), host::RTNORM) << s.out;
  acutRelRb(cmd);
  auto ent = s.db().open<host::Entity>(id, host::OpenMode::ForRead);
  ASSERT_TRUE(ent);
  EXPECT_EQ(std::get<host::LwPolylineData>(ent->data()).elevation, 105.0);
}

TEST(FacadeSelect, TypedListsThatCannotBeTypedAreRefused) {
  ScriptedSession s("");
  // A command list has to start with the command's name, and a number can't be one.
  resbuf *noName = acutBuildList(host::RTREAL, 1.0, 0);
  EXPECT_EQ(acedCmdS(noName), host::RTERROR);
  acutRelRb(noName);
  const double p[3] = {1, 1, 0};
  // The bracketed pair holds a point but no entity, so it can't be turned into a pick.
  resbuf *halfPair = acutBuildList(host::RTSTR, "_trim", host::RTLB, host::RT3DPOINT, p, host::RTLE, 0);
  EXPECT_EQ(acedCmdS(halfPair), host::RTERROR);
  acutRelRb(halfPair);
}

TEST(FacadeSelect, IntersectionAndAngle) {
  // The first two segments are the diagonals of a square of side 4 and cross at its middle, (2,2).
  // The third is upright at x = 10, from y = 0 to y = 1.
  const double a[3] = {0, 0, 0}, b[3] = {4, 4, 0}, c[3] = {0, 4, 0}, d[3] = {4, 0, 0}, e[3] = {10, 0, 0},
               f[3] = {10, 1, 0};
  ads_point r;
  ASSERT_EQ(acdbInters(a, b, c, d, 1, r), host::RTNORM);
  EXPECT_DOUBLE_EQ(r[0], 2.0);
  EXPECT_DOUBLE_EQ(r[1], 2.0);
  // With 1 the crossing must lie on both segments. The lines meet at (10,10), beyond the ends of
  // both, so there is none. With 0 they count as endless lines and the same pair succeeds.
  EXPECT_EQ(acdbInters(a, b, e, f, 1, r), host::RTNONE);
  EXPECT_EQ(acdbInters(a, b, e, f, 0, r), host::RTNORM);
  EXPECT_DOUBLE_EQ(acutAngle(a, b), std::numbers::pi / 4);
  EXPECT_DOUBLE_EQ(acutAngle(a, f) , std::atan2(1.0, 10.0));
  // Angles run from 0 up to a full turn, with no negative values: the direction back from (4,4) is
  // 5 pi / 4, where atan2 would give -3 pi / 4.
  EXPECT_DOUBLE_EQ(acutAngle(b, a), 5 * std::numbers::pi / 4);
}
