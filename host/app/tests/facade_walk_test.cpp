// The calls an entity walk makes of the drawing: table searches (a block's
// first entity, a layer's colour and linetype, a linetype's elements), the
// next entity inside a block's list, extended data by application, the
// erase toggle, and EXPLODE run from a module on a dimension and on hatches.
#include <cmath>
#include <map>
#include <set>

#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/resbuf.h"
#include "host/db/symtab.h"

using apptest::ScriptedSession;

namespace {

// Converts without releasing: the caller still owns the chain and must free it with acutRelRb. The
// tests read the returned groups after that release.
host::GroupList groupsOf(const resbuf *rb) {
  host::GroupList list;
  EXPECT_TRUE(host::resbufToGroups(rb, &list));
  return list;
}

// The record is moved into the database, so later changes have to go through the returned id.
host::ObjectId addBlock(host::Database &db, const std::string &name, host::Point3d origin) {
  auto b = std::make_unique<host::BlockRecord>(name);
  b->origin = origin;
  host::ObjectId id;
  EXPECT_EQ(db.addRecord(host::TableKind::Block, std::move(b), &id), host::Es::Ok);
  return id;
}

// The default 256 leaves the new entity's colour untouched. Any other value is set after the
// append, by opening the stored entity for writing.
host::ObjectId addLine(host::Database &db, host::ObjectId block, host::Point3d a, host::Point3d b, int colour = 256) {
  host::LineData line;
  line.start = a, line.end = b;
  auto ent = std::make_unique<host::Entity>(host::EntityData(line));
  host::ObjectId id;
  EXPECT_EQ(db.appendEntity(std::move(ent), block, &id), host::Es::Ok);
  if (colour != 256) db.open<host::Entity>(id, host::OpenMode::ForWrite)->setColorIndex(colour);
  return id;
}

host::ObjectId append(host::Database &db, const host::EntityData &data) {
  host::ObjectId id;
  EXPECT_EQ(db.appendEntity(std::make_unique<host::Entity>(data), db.modelSpaceId(), &id), host::Es::Ok);
  return id;
}

// Copies both longs of the name, since an ads_name is an array and can't be returned by value.
// Callers pass their own ads_name as the output.
void nameOf(host::ObjectId id, long *out) {
  ads_name name{};
  EXPECT_EQ(acdbGetAdsName(name, id), host::Es::Ok);
  out[0] = name[0], out[1] = name[1];
}

// Runs EXPLODE on one entity the way a module does, by its name.
int explodeByName(host::ObjectId id) {
  // The entity is typed as # and its id in decimal. The string has to stay alive until the command
  // returns, because the token array only holds a pointer into it. The empty token after it ends
  // the selection.
  const std::string token = "#" + std::to_string(id.value);
  const char *tokens[] = {"_EXPLODE", token.c_str(), ""};
  return acedCommandS(tokens, 3);
}

// Keeps only the lines, in model space order, so a hatch or dimension that is still there doesn't
// change the counts the tests make.
std::vector<host::LineData> modelLines(host::Database &db) {
  std::vector<host::LineData> out;
  for (const host::EntityData &d : apptest::modelSpace(db))
    if (const auto *l = std::get_if<host::LineData>(&d)) out.push_back(*l);
  return out;
}

// Builds an unfilled hatch over a square whose lower left corner is (at, at). Only four corners
// are listed, and the edge back to the first is implied. Angle, spacing and doubling keep their
// defaults until a test sets them.
host::HatchData squareHatch(double size, double at = 0) {
  host::HatchData h;
  h.solid = false;
  h.patternName = "_USER";
  h.patternType = 0;
  host::HatchPath path;
  path.flags = host::kPathExternal | host::kPathPolyline;
  path.polyline = {{at, at}, {at + size, at}, {at + size, at + size}, {at, at + size}};
  h.paths.push_back(path);
  return h;
}

} // namespace

TEST(FacadeWalk, BlockSearchGivesBaseAndFirstEntityAndNextStopsAtTheListEnd) {
  ScriptedSession s("");
  const host::ObjectId bolt = addBlock(s.db(), "BOLT", {1, 2, 0});
  const host::ObjectId a = addLine(s.db(), bolt, {0, 0, 0}, {1, 0, 0});
  const host::ObjectId b = addLine(s.db(), bolt, {0, 0, 0}, {0, 1, 0});
  // The erased line is last in the block's list, so the walk has to pass over it and still notice
  // that the list has ended.
  const host::ObjectId gone = addLine(s.db(), bolt, {0, 0, 0}, {1, 1, 0});
  ASSERT_EQ(s.db().erase(gone), host::Es::Ok);
  // This gives model space an entity that a walk running past the end of the block could wrongly
  // return.
  addLine(s.db(), s.db().modelSpaceId(), {5, 5, 0}, {6, 6, 0});

  // Table and record names are given in lower case here and are still found, while group 2 returns
  // the name as it was stored.
  resbuf *rb = acdbTblSearch("block", "bolt", 0);
  ASSERT_NE(rb, nullptr);
  const host::GroupList list = groupsOf(rb);
  acutRelRb(rb);
  // Group -2 holds the id of the block's first entity, which is where a module starts its walk.
  ASSERT_NE(host::findGroup(list, -2), nullptr);
  EXPECT_EQ(host::findGroup(list, -2)->asId(), a);
  EXPECT_EQ(host::findGroup(list, 10)->asPoint(), (host::Point3d{1, 2, 0}));
  EXPECT_EQ(host::findGroup(list, 2)->asString(), "BOLT");

  ads_name name{}, next{};
  nameOf(a, name);
  ASSERT_EQ(acdbEntNext(name, next), host::RTNORM);
  // The first long of an entity name carries the object's id, so the two can be compared directly.
  EXPECT_EQ(static_cast<uint64_t>(next[0]), b.value);
  // The erased line is skipped, and the block's list ends there: the walk
  // does not run on into model space.
  EXPECT_EQ(acdbEntNext(next, name), host::RTERROR);

  // A missing record and an unknown table name both give a null list.
  EXPECT_EQ(acdbTblSearch("BLOCK", "NUT", 0), nullptr);
  EXPECT_EQ(acdbTblSearch("TABLES", "BOLT", 0), nullptr);
}

TEST(FacadeWalk, LayerAndLinetypeRecordsReadAsLists) {
  ScriptedSession s("");
  auto layer = std::make_unique<host::LayerRecord>("WALLS");
  layer->color = 3;
  layer->off = true;
  layer->linetype = "DASHES";
  auto lt = std::make_unique<host::LinetypeRecord>("DASHES");
  // Positive elements are dashes, negative ones are gaps and zero is a dot.
  lt->pattern = {{0.5}, {-0.25}, {0}};
  ASSERT_EQ(s.db().addRecord(host::TableKind::Linetype, std::move(lt)), host::Es::Ok);
  ASSERT_EQ(s.db().addRecord(host::TableKind::Layer, std::move(layer)), host::Es::Ok);

  resbuf *rb = acdbTblSearch("LAYER", "walls", 0);
  ASSERT_NE(rb, nullptr);
  host::GroupList list = groupsOf(rb);
  acutRelRb(rb);
  EXPECT_EQ(host::findGroup(list, 62)->asInt(), -3); // off: negative
  EXPECT_EQ(host::findGroup(list, 6)->asString(), "DASHES");

  ads_name record{};
  // The name found for a table record is read with acdbEntGet, the same call that reads entities.
  ASSERT_EQ(acdbTblObjName("LTYPE", "Dashes", record), host::RTNORM);
  rb = acdbEntGet(record);
  ASSERT_NE(rb, nullptr);
  list = groupsOf(rb);
  acutRelRb(rb);
  EXPECT_EQ(host::findGroup(list, 73)->asInt(), 3);
  // The pattern length adds the sizes of the elements without their signs: 0.5 + 0.25 + 0 = 0.75.
  // A signed sum would give 0.25. The elements themselves keep their signs in the 49 groups.
  EXPECT_DOUBLE_EQ(host::findGroup(list, 40)->asReal(), 0.75);
  std::vector<double> elements;
  for (const host::Group &g : list)
    if (g.code == 49) elements.push_back(g.asReal());
  EXPECT_EQ(elements, (std::vector<double>{0.5, -0.25, 0}));
  EXPECT_EQ(acdbTblObjName("LTYPE", "NONE", record), host::RTERROR);
}

TEST(FacadeWalk, EntGetXKeepsTheNamedApplications) {
  ScriptedSession s("");
  // Both applications are entered in the table before the entity that carries their data is made.
  for (const char *app : {"KVONE", "KVTWO"})
    ASSERT_EQ(s.db().addRecord(host::TableKind::AppId, std::make_unique<host::AppIdRecord>(app)), host::Es::Ok);
  const double centre[3] = {1, 1, 0};
  // RTDXF0 stands in for group code 0, because a plain 0 ends the argument list. After -3, each
  // 1001 names an application and the 1000 that follows is its string.
  resbuf *made = acutBuildList(host::RTDXF0, "CIRCLE", 10, centre, 40, 1.0, -3, 1001, "KVONE", 1000, "one", 1001,
                               "KVTWO", 1000, "two", 0);
  ASSERT_EQ(acdbEntMake(made), host::RTNORM);
  acutRelRb(made);
  ads_name last{};
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  // The star keeps both applications, a name keeps just its own, and an unknown name keeps none.
  // In each case the entity's ordinary groups still come back.
  struct Case {
    const char *apps;
    std::vector<std::string> kept;
  } cases[] = {{"*", {"KVONE", "KVTWO"}}, {"KVTWO", {"KVTWO"}}, {"NONE", {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.apps);
    resbuf *apps = acutBuildList(host::RTSTR, c.apps, 0);
    resbuf *got = acdbEntGetX(last, apps);
    acutRelRb(apps);
    ASSERT_NE(got, nullptr);
    const host::GroupList list = groupsOf(got);
    acutRelRb(got);
    std::vector<std::string> kept;
    for (const host::Group &g : list)
      if (g.code == 1001) kept.push_back(g.asString());
    EXPECT_EQ(kept, c.kept);
    // With no application kept, the -3 group is left out altogether, not returned empty.
    EXPECT_EQ(host::findGroup(list, -3) != nullptr, !c.kept.empty());
    EXPECT_EQ(host::findGroup(list, 40)->asReal(), 1.0);
  }
}

TEST(FacadeWalk, EntDelErasesThenRestoresExactly) {
  ScriptedSession s("");
  const host::ObjectId line = addLine(s.db(), s.db().modelSpaceId(), {0, 0, 0}, {3, 4, 0}, 5);
  ads_name name{}, first{};
  nameOf(line, name);
  resbuf *before = acdbEntGet(name);
  const host::GroupList was = groupsOf(before);
  acutRelRb(before);
  // Two rounds show that the toggle can be repeated: the same name erases, restores, erases and
  // restores again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(acdbEntDel(name), host::RTNORM);
    EXPECT_EQ(acdbEntGet(name), nullptr);
    // The line is the only entity in the drawing, so a walk from the start finds nothing while it
    // is erased.
    EXPECT_EQ(acdbEntNext(nullptr, first), host::RTERROR);
    ASSERT_EQ(acdbEntDel(name), host::RTNORM);
    resbuf *after = acdbEntGet(name);
    ASSERT_NE(after, nullptr);
    // The whole list is compared, so a restore that lost the colour 5 or changed the handle would
    // fail here.
    EXPECT_EQ(groupsOf(after), was);
    acutRelRb(after);
    ASSERT_EQ(acdbEntNext(nullptr, first), host::RTNORM);
    EXPECT_EQ(first[0], name[0]);
  }
}

TEST(FacadeWalk, ExplodeOfADimensionGivesItsBlockEntitiesWithTheirColours) {
  ScriptedSession s("");
  const host::ObjectId block = addBlock(s.db(), "*D1", {0, 0, 0});
  addLine(s.db(), block, {0, 0, 0}, {10, 0, 0}, 0);
  addLine(s.db(), block, {0, -1, 0}, {0, 1, 0}, 4);
  host::DimensionData dim;
  // The dimension refers to its block by name alone. EXPLODE has to look that name up to find the
  // two lines.
  dim.blockName = "*D1";
  const host::ObjectId id = append(s.db(), dim);
  ASSERT_EQ(explodeByName(id), host::RTNORM) << s.out;
  ads_name name{};
  nameOf(id, name);
  EXPECT_EQ(acdbEntGet(name), nullptr); // erased by the explode
  const std::vector<host::LineData> lines = modelLines(s.db());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, (host::Point3d{10, 0, 0}));
  // Colours go in a multiset so that the check doesn't depend on the order of the copies and still
  // notices a colour that appears twice.
  std::multiset<int> colours;
  auto ms = s.db().open<host::BlockRecord>(s.db().modelSpaceId(), host::OpenMode::ForRead);
  // An erased object doesn't open for reading, so the exploded dimension adds no colour to the
  // set.
  for (host::ObjectId e : ms->entities())
    if (auto ent = s.db().open<host::Entity>(e, host::OpenMode::ForRead)) colours.insert(ent->colorIndex());
  EXPECT_EQ(colours, (std::multiset<int>{0, 4}));
  // The definition is left as it was.
  auto def = s.db().open<host::BlockRecord>(block, host::OpenMode::ForRead);
  // Two entities still in the block show that EXPLODE copied them to model space and didn't move
  // them.
  EXPECT_EQ(def->entities().size(), 2u);
}

TEST(FacadeWalk, ExplodeOfAPatternedHatchGivesItsLinesInsideTheBoundary) {
  struct Case {
    const char *label;
    // For this pattern type the scale is the spacing itself. The pattern is counted from the
    // drawing's origin, not from the square's corner: with the square at 0.5 and a spacing of 2.5,
    // lines fall at 2.5, 5, 7.5 and 10, so 4 in each direction make 8. At 45 degrees, a spacing of
    // sqrt(2) steps x - y by 2.
    double angle, spacing, at;
    bool doubled;
    size_t lines;
  } cases[] = {
      {"along x", 0, 1, 0, false, 10},   // y = 0 .. 9 (the top edge is outside)
      {"crossed", 0, 2.5, 0.5, true, 8}, // 2.5 .. 10 along x and along y
      {"at 45 degrees", std::numbers::pi / 4, std::sqrt(2.0), 0, false, 9}, // x - y = -8, -6 .. 8
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // A new session for each case keeps the lines of one explode out of the next count.
    ScriptedSession s("");
    host::HatchData h = squareHatch(10, c.at);
    h.patternAngle = c.angle;
    h.patternScale = c.spacing;
    h.patternDouble = c.doubled;
    const host::ObjectId id = append(s.db(), h);
    ASSERT_EQ(explodeByName(id), host::RTNORM) << s.out;
    const std::vector<host::LineData> lines = modelLines(s.db());
    EXPECT_EQ(lines.size(), c.lines);
    for (const host::LineData &l : lines) {
      // Every line ends on the boundary and runs along the pattern.
      for (host::Point3d p : {l.start, l.end}) {
        // Matching the coordinate of one side is enough, since the line has already been cut to
        // the square.
        const double lo = c.at, hi = c.at + 10;
        const bool onEdge = std::fabs(p.x - lo) < 1e-9 || std::fabs(p.x - hi) < 1e-9 || std::fabs(p.y - lo) < 1e-9 ||
                            std::fabs(p.y - hi) < 1e-9;
        EXPECT_TRUE(onEdge) << p.x << "," << p.y;
      }
      // A line may be stored from either end, which turns its angle by pi. Taking the remainder by
      // pi removes that: a line along x stored backwards gives pi, and the remainder is 0. A
      // doubled pattern also has lines at right angles, so there the remainder is taken by pi / 2.
      const double a = std::atan2(l.end.y - l.start.y, l.end.x - l.start.x);
      const double turn = std::remainder(a - c.angle, std::numbers::pi / (c.doubled ? 2 : 1));
      EXPECT_NEAR(turn, 0, 1e-9);
    }
  }
}

TEST(FacadeWalk, ExplodeRefusesSolidFillsZeroSpacingAndUnknownPatterns) {
  // Each case breaks one condition for exploding, and why is the part of the message that tells
  // the refusals apart.
  struct Case {
    const char *label;
    bool solid;
    int type;
    const char *name;
    double spacing;
    const char *why;
  } cases[] = {
      {"solid", true, 1, "SOLID", 1, "solid fill"},
      {"zero spacing", false, 0, "_USER", 0, "spacing"},
      {"unknown", false, 1, "HONEY", 1, "HONEY is not known"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedSession s("");
    host::HatchData h = squareHatch(10);
    h.solid = c.solid, h.patternType = c.type, h.patternName = c.name, h.patternScale = c.spacing;
    const host::ObjectId id = append(s.db(), h);
    // The result isn't checked. The refusal is read from the printed reason, from the hatch still
    // being there and from the absence of new lines.
    explodeByName(id);
    EXPECT_NE(s.out.find(c.why), std::string::npos) << s.out;
    ads_name name{};
    nameOf(id, name);
    resbuf *still = acdbEntGet(name);
    EXPECT_NE(still, nullptr);
    acutRelRb(still);
    EXPECT_TRUE(modelLines(s.db()).empty());
  }
}

TEST(FacadeWalk, ThePredefinedPatternFollowsTheDrawingsMeasurement) {
  for (int metric : {0, 1}) {
    ScriptedSession s("");
    // The setting picks the spacing of the named pattern: 0 gives 0.125 and 1 gives 3.175, which
    // is 25.4 times as much.
    ASSERT_EQ(s.db().sysVars().set("MEASUREMENT", std::int64_t{metric}), host::Es::Ok);
    // 12.7 is exactly 4 times 3.175, so a fifth metric line would lie on the top edge, which is
    // outside. That leaves y = 0, 3.175, 6.35 and 9.525. At 0.125 the last line is number 101, at
    // y = 12.625, which makes 102 with the one at 0.
    host::HatchData h = squareHatch(12.7);
    // Type 1 has the pattern looked up by its name, so the scale of 1 multiplies the pattern's own
    // spacing and isn't the spacing itself.
    h.patternType = 1;
    h.patternName = "LINE";
    h.patternScale = 1;
    const host::ObjectId id = append(s.db(), h);
    ASSERT_EQ(explodeByName(id), host::RTNORM) << s.out;
    // 0.125 apart: 102 lines over 12.7 units; 3.175 apart: 4.
    EXPECT_EQ(modelLines(s.db()).size(), metric ? 4u : 102u);
  }
}
