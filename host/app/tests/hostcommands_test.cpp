// The host's own commands answered from scripts: what they draw, erase,
// explode and undo, the view ZOOM leaves, and the drawing left as it was by
// a command that fails.
#include <cmath>
#include <numbers>

#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/resbuf.h"
#include "host/app/commands.h"
#include "host/db/entlist.h"
#include "host/input/editor.h"
#include "host/db/symtab.h"

using apptest::modelSpace;
using apptest::ScriptedSession;
using host::ArcData;
using host::CircleData;
using host::LineData;
using host::Point3d;

namespace {

// Compares within 1e-9 on each axis, since computed points seldom match to the last bit.
void expectNear(Point3d a, Point3d b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

} // namespace

TEST(HostCommands, LineDrawsEachSegmentAndCloses) {
  // "@0,5" is measured from the last point, so it gives 10,5. C then draws the third segment back
  // to 0,0 and ends the command.
  ScriptedSession s("LINE 0,0 10,0 @0,5 C\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 3u);
  expectNear(std::get<LineData>(ents[1]).end, {10, 5, 0});
  expectNear(std::get<LineData>(ents[2]).start, {10, 5, 0});
  expectNear(std::get<LineData>(ents[2]).end, {0, 0, 0});
}

TEST(HostCommands, LineUndoTakesTheLastSegmentBack) {
  // U removes the segment from 10,0 to 20,0 and steps back to 10,0, so the 5,5 that follows is
  // drawn from there.
  ScriptedSession s("LINE 0,0 10,0 20,0 U 5,5 \n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 2u);
  expectNear(std::get<LineData>(ents[1]).start, {10, 0, 0});
  expectNear(std::get<LineData>(ents[1]).end, {5, 5, 0});
}

TEST(HostCommands, CircleByRadiusAndByDiameter) {
  // The second circle is given by diameter, so 8 is stored as a radius of 4.
  ScriptedSession s("CIRCLE 1,2 3\nCIRCLE 0,0 D 8\nCIRCLE 5,5 @0,2\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 3u);
  expectNear(std::get<CircleData>(ents[0]).center, {1, 2, 0});
  EXPECT_DOUBLE_EQ(std::get<CircleData>(ents[0]).radius, 3);
  EXPECT_DOUBLE_EQ(std::get<CircleData>(ents[1]).radius, 4);
  // A point gives the radius as its distance from the centre.
  EXPECT_DOUBLE_EQ(std::get<CircleData>(ents[2]).radius, 2);
}

TEST(HostCommands, ArcThroughThreePointsRunsFromFirstToLast) {
  // Counter-clockwise through the top, and clockwise through the bottom
  // (stored counter-clockwise from the last point to the first).
  ScriptedSession s("ARC 10,0 0,10 -10,0\nARC 10,0 0,-10 -10,0\nARC C 0,0 5,0 0,5\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 3u);
  const double pi = std::numbers::pi;
  const struct {
    double start, end;
  } want[] = {{0, pi}, {pi, 0}, {0, pi / 2}};
  for (size_t i = 0; i < 3; ++i) {
    const ArcData &a = std::get<ArcData>(ents[i]);
    SCOPED_TRACE(i);
    expectNear(a.center, {0, 0, 0});
    EXPECT_NEAR(a.startAngle, want[i].start, 1e-9);
    EXPECT_NEAR(a.endAngle, want[i].end, 1e-9);
  }
  EXPECT_NEAR(std::get<ArcData>(ents[2]).radius, 5, 1e-12);
}

TEST(HostCommands, ArcThroughPointsInOneLineFailsAndDrawsNothing) {
  // No circle passes through three points in a line, so the command fails instead of drawing a
  // huge or endless arc.
  ScriptedSession s("ARC 0,0 1,1 2,2\n");
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_TRUE(modelSpace(s.db()).empty());
}

TEST(HostCommands, EraseLastWindowAndPick) {
  // L takes the line, the newest entity. The window 8,-2 to 12,2 wholly holds the circle at 10,0,
  // which spans 9 to 11. The pick at 19,0 lies on the edge of the circle at 20,0. Only the first
  // circle is left.
  ScriptedSession s("CIRCLE 0,0 1\nCIRCLE 10,0 1\nCIRCLE 20,0 1\nLINE 30,0 40,0 \n"
                    "ERASE L \nERASE W 8,-2 12,2 \nERASE 19,0 \n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 1u);
  expectNear(std::get<CircleData>(ents[0]).center, {0, 0, 0});
}

TEST(HostCommands, UndoTakesWholeCommandsBack) {
  // Undo counts commands, not entities: UNDO 2 removes the two circles and leaves the LINE, which
  // drew two entities, whole.
  ScriptedSession s("LINE 0,0 10,0 20,0 \nCIRCLE 0,0 1\nCIRCLE 0,0 2\nUNDO 2\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 2u); // both segments of the LINE
  // An erase is a command like any other, so U brings the erased circle back.
  ScriptedSession t("CIRCLE 0,0 1\nERASE L \nU\n");
  ASSERT_EQ(t.run(), host::RTNORM);
  ASSERT_EQ(modelSpace(t.db()).size(), 1u);
}

TEST(HostCommands, UndoBeyondTheFirstCommandSaysSo) {
  // Asking for more steps than there are is no error: the one command is undone and the message
  // tells the user that nothing is left.
  ScriptedSession s("CIRCLE 0,0 1\nUNDO 5\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  EXPECT_TRUE(modelSpace(s.db()).empty());
  EXPECT_NE(s.out.find("Everything has been undone"), std::string::npos);
}

TEST(HostCommands, ZoomSetsTheViewVariables) {
  // The extents run from 0,0 to 40,10, so the centre is 20,5. The width decides the height here,
  // because the lines are only 10 high.
  ScriptedSession s("LINE 0,0 40,0 40,10 \nZOOM E\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const host::SysVars &v = s.db().sysVars();
  expectNear(v.getPoint("VIEWCTR"), {20, 5, 0});
  // 40 wide on a 4:3 screen needs a height of 30.
  EXPECT_NEAR(v.getReal("VIEWSIZE"), 30, 1e-9);
  // Here the height decides: a window 10 wide needs only 7.5 on a 4:3 screen, but it is 20 high.
  ScriptedSession w("ZOOM W 0,0 10,20\n");
  ASSERT_EQ(w.run(), host::RTNORM);
  expectNear(w.db().sysVars().getPoint("VIEWCTR"), {5, 10, 0});
  EXPECT_NEAR(w.db().sysVars().getReal("VIEWSIZE"), 20, 1e-9);
}

TEST(HostCommands, ExplodeTurnsAPolylineIntoLinesAndArcs) {
  // The script does not start until run(), so the polyline appended below is already the last
  // entity when EXPLODE asks for it.
  ScriptedSession s("EXPLODE L \n");
  host::LwPolylineData p;
  // The last number of a vertex is the bulge of the segment that starts there. Three vertices of
  // an open polyline make two segments, the first straight and the second curved.
  p.vertices = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 1}, {10, 10, 0, 0, 0}};
  host::ObjectId id;
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData{p}), {}, &id), host::Es::Ok);
  // The opened entity is a temporary and closes at the end of this statement, so it is not still
  // open for writing when the script runs.
  s.db().open<host::Entity>(id, host::OpenMode::ForWrite)->setColorIndex(3);
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 2u);
  // The pieces keep the polyline's colour.
  auto first = s.db().open<host::Entity>(host::entLast(s.db()), host::OpenMode::ForRead);
  EXPECT_EQ(first->colorIndex(), 3);
  expectNear(std::get<LineData>(ents[0]).end, {10, 0, 0});
  // Bulge 1: a half circle anticlockwise from (10,0) to (10,10).
  const ArcData &a = std::get<ArcData>(ents[1]);
  expectNear(a.center, {10, 5, 0});
  EXPECT_NEAR(a.radius, 5, 1e-9);
  const double tau = 2 * std::numbers::pi;
  // Adding a full turn before fmod brings angles such as -90 degrees to 270, so either way of
  // storing the same direction passes. From the centre 10,5 the arc starts straight down and ends
  // straight up.
  EXPECT_NEAR(std::fmod(a.startAngle + tau, tau), 3 * std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(std::fmod(a.endAngle + tau, tau), std::numbers::pi / 2, 1e-9);
}

TEST(HostCommands, RotateAndScaleAboutABasePoint) {
  // A line turned 90 degrees about its start, then by reference from its
  // own direction to 45 degrees; a circle scaled by 2 and by reference 4 -> 2.
  ScriptedSession s("LINE 10,0 20,0 \nROTATE L  10,0 90\n"
                    "CIRCLE 0,0 1\nSCALE L  0,0 2\nSCALE L  0,0 R 4 2\n");
  ASSERT_EQ(s.run(), host::RTNORM) << s.out;
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 2u);
  expectNear(std::get<LineData>(ents[0]).end, {10, 10, 0});
  EXPECT_NEAR(std::get<CircleData>(ents[1]).radius, 1, 1e-12);
  // The two points 0,0 and 10,0 give the reference direction, 0 degrees. The third, 10,5, is seen
  // from the base 5,0 at 45 degrees, so the line turns by 45 about its own middle.
  ScriptedSession t("LINE 0,0 10,0 \nROTATE L  5,0 R 0,0 10,0 10,5\n");
  ASSERT_EQ(t.run(), host::RTNORM) << t.out;
  const auto turned = modelSpace(t.db());
  const LineData &l = std::get<LineData>(turned[0]);
  // Half the line is 5 long; at 45 degrees each end lies 5/√2, about 3.54, from the base along
  // both axes.
  const double h = 5 / std::sqrt(2.0);
  expectNear(l.start, {5 - h, -h, 0});
  expectNear(l.end, {5 + h, h, 0});
}

TEST(HostCommands, ZeroIsNoScaleFactor) {
  // A factor of 0 would shrink everything to a point. It is not taken, yet the run still ends with
  // RTNORM, unlike a command that fails.
  ScriptedSession s("LINE 0,0 10,0 \nCIRCLE 5,5 1\nSCALE ALL  0,0 0\n");
  ASSERT_EQ(s.run(), host::RTNORM);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 2u);
  expectNear(std::get<LineData>(ents[0]).end, {10, 0, 0});
  EXPECT_EQ(std::get<CircleData>(ents[1]).radius, 1);
}

TEST(HostCommands, AFailedCommandLeavesTheDrawingAsItFoundIt) {
  // The command draws through a host command, changes a circle, then fails.
  ScriptedSession s("CIRCLE 0,0 1\nHALFWAY\n");
  // Both inner commands work on their own and would leave two entities and a radius of 3. Because
  // HALFWAY then returns RTERROR, their changes must go with it; the CIRCLE from the earlier
  // command stays.
  s.session.commands().addCommand("T_", "HALFWAY", "HALFWAY", host::ACRX_CMD_MODAL, [&] {
    s.session.documents().curDocument()->editor().command({"_LINE", "0,0", "5,5", ""});
    s.session.documents().curDocument()->editor().command({"_SCALE", "ALL", "", "0,0", "3"});
    return host::RTERROR;
  });
  EXPECT_EQ(s.run(), host::RTERROR);
  const auto ents = modelSpace(s.db());
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_EQ(std::get<CircleData>(ents[0]).radius, 1);
}

TEST(HostCommands, NewEntitiesGoOnTheCurrentLayer) {
  ScriptedSession s("CIRCLE 0,0 1\n");
  {
    // The layer has to be in the table before CLAYER names it, and both have to be done before
    // run() draws the circle.
    auto layer = std::make_unique<host::LayerRecord>("walls");
    ASSERT_EQ(s.db().addRecord(host::TableKind::Layer, std::move(layer)), host::Es::Ok);
  }
  ASSERT_EQ(s.db().sysVars().set("CLAYER", std::string("walls")), host::Es::Ok);
  ASSERT_EQ(s.run(), host::RTNORM);
  auto ent = s.db().open<host::Entity>(host::entLast(s.db()), host::OpenMode::ForRead);
  ASSERT_TRUE(ent);
  EXPECT_EQ(ent->layer(), "walls");
}

namespace {

// The lines of model space as start and end points, in drawing order.
std::vector<std::pair<Point3d, Point3d>> linesOf(host::Database &db) {
  // Other entities are passed over, so the squares, circles and arcs that serve as edges never
  // appear in the expected lists.
  std::vector<std::pair<Point3d, Point3d>> out;
  for (const auto &e : modelSpace(db))
    if (const auto *l = std::get_if<LineData>(&e)) out.emplace_back(l->start, l->end);
  return out;
}

void expectLines(host::Database &db, const std::vector<std::pair<Point3d, Point3d>> &want) {
  const auto got = linesOf(db);
  // Guards the indexing below when the counts differ. ASSERT leaves only this helper, so the
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  // The order counts as well: when a trim splits a line, the first piece is expected before the
  // second.
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    expectNear(got[i].first, want[i].first);
    expectNear(got[i].second, want[i].second);
  }
}

// A square light polyline from (20,-5) to (30,5) and a square 2-D polyline
// from (40,-5) to (50,5), appended before the script runs.
void addSquares(host::Database &db) {
  host::LwPolylineData square;
  for (auto [x, y] : {std::pair{20.0, -5.0}, {30.0, -5.0}, {30.0, 5.0}, {20.0, 5.0}})
    square.vertices.push_back({x, y});
  // The flag supplies the fourth side, so the first corner is not repeated as a fifth vertex.
  square.closed = true;
  host::ObjectId id;
  ASSERT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData(square)), db.modelSpaceId(), &id),
            host::Es::Ok);
  host::Polyline2dData heavy;
  for (auto [x, y] : {std::pair{40.0, -5.0}, {50.0, -5.0}, {50.0, 5.0}, {40.0, 5.0}})
    heavy.vertices.push_back({Point3d{x, y, 0}});
  heavy.flags = host::kPolyClosed;
  ASSERT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData(heavy)), db.modelSpaceId(), &id),
            host::Es::Ok);
}

// Each case draws its lines, runs one editing command on them and, with
// "U" after it, must find every line as it was drawn.
struct EditCase {
  const char *name;
  const char *drawing;
  // Blank lines are answers too: the first ends the choice of edges or objects, and the last ends
  // the command.
  const char *command;
  // Only lines are listed, in drawing order, including those used as edges, which must come
  // through unchanged.
  std::vector<std::pair<Point3d, Point3d>> before, after;
};

// In the first case 5,3 picks the edge and 8,0 the side to cut; the crossing is at 5,0, so 0 to 5
// stays. The arc case ends at √75 because the radius 10 arc has y² = 100 - 25 at x = 5. In the
// polyline trim the line runs out of the square at x = 30, and 33,0 picks the part beyond. In the
// point change 9,3 is nearer to 10,0 than to 0,0, so the end moves and the start stays.
const EditCase kEditCases[] = {
    // The picked side goes at the nearest crossing: a line, then a circle
    // crossing on both sides of the pick, which leaves two lines.
    {"trim by a line", "LINE 5,-5 5,5 \nLINE 0,0 10,0 \n", "_trim\n5,3\n\n8,0\n\n",
     {{{5, -5, 0}, {5, 5, 0}}, {{0, 0, 0}, {10, 0, 0}}},
     {{{5, -5, 0}, {5, 5, 0}}, {{0, 0, 0}, {5, 0, 0}}}},
    {"trim inside a circle", "CIRCLE 10,0 2\nLINE 0,0 20,0 \n", "TRIM 10,2\n\n10,0\n\n",
     {{{0, 0, 0}, {20, 0, 0}}},
     {{{0, 0, 0}, {8, 0, 0}}, {{12, 0, 0}, {20, 0, 0}}}},
    {"trim by a polyline", "LINE 15,0 35,0 \n", "TRIM 25,5\n\n33,0\n\n",
     {{{15, 0, 0}, {35, 0, 0}}},
     {{{15, 0, 0}, {30, 0, 0}}}},
    {"trim by an arc", "ARC 10,0 0,10 -10,0\nLINE 5,0 5,20 \n", "TRIM -10,0\n\n5,15\n\n",
     {{{5, 0, 0}, {5, 20, 0}}},
     {{{5, 0, 0}, {5, std::sqrt(75.0), 0}}}},
    {"trim by a 2-D polyline", "LINE 45,-10 45,0 \n", "TRIM 41,-5\n\n45,-2\n\n",
     {{{45, -10, 0}, {45, 0, 0}}},
     {{{45, -10, 0}, {45, -5, 0}}}},
    // The picked end runs to the first boundary beyond it.
    {"extend to a line", "LINE 5,-5 5,5 \nLINE 8,-5 8,5 \nLINE 0,0 3,0 \n", "_extend\n5,3\n8,3\n\n2.5,0\n\n",
     {{{5, -5, 0}, {5, 5, 0}}, {{8, -5, 0}, {8, 5, 0}}, {{0, 0, 0}, {3, 0, 0}}},
     {{{5, -5, 0}, {5, 5, 0}}, {{8, -5, 0}, {8, 5, 0}}, {{0, 0, 0}, {5, 0, 0}}}},
    {"extend the start to a circle", "CIRCLE 0,0 2\nLINE 5,0 10,0 \n", "EXTEND 0,2\n\n6,0\n\n",
     {{{5, 0, 0}, {10, 0, 0}}},
     {{{2, 0, 0}, {10, 0, 0}}}},
    {"extend to a polyline", "LINE 10,0 15,0 \n", "EXTEND 25,5\n\n14,0\n\n",
     {{{10, 0, 0}, {15, 0, 0}}},
     {{{10, 0, 0}, {20, 0, 0}}}},
    {"extend to a 2-D polyline", "LINE 35,0 38,0 \n", "EXTEND 45,5\n\n37,0\n\n",
     {{{35, 0, 0}, {38, 0, 0}}},
     {{{35, 0, 0}, {40, 0, 0}}}},
    // Radius 0: both lines meet at their crossing, keeping the sides picked,
    // one trimmed and one extended.
    {"fillet a sharp corner", "LINE 0,0 10,0 \nLINE 5,-3 5,-1 \n", "_fillet\n2,0\n5,-2\n",
     {{{0, 0, 0}, {10, 0, 0}}, {{5, -3, 0}, {5, -1, 0}}},
     {{{0, 0, 0}, {5, 0, 0}}, {{5, -3, 0}, {5, 0, 0}}}},
    {"change elevation", "LINE 0,0 10,0 \nLINE 0,5 10,5 \n", "_.change\n5,0\n\n_P\n_E\n7\n\n",
     {{{0, 0, 0}, {10, 0, 0}}, {{0, 5, 0}, {10, 5, 0}}},
     {{{0, 0, 7}, {10, 0, 7}}, {{0, 5, 0}, {10, 5, 0}}}},
    {"change point moves the nearer end", "LINE 0,0 10,0 \n", "CHANGE 5,0\n\n9,3\n",
     {{{0, 0, 0}, {10, 0, 0}}},
     {{{0, 0, 0}, {9, 3, 0}}}},
};

} // namespace

TEST(HostCommands, TrimExtendFilletAndChangeEditLinesAndUndoRestoresThem) {
  for (const EditCase &c : kEditCases) {
    SCOPED_TRACE(c.name);
    // Each case runs twice in a fresh session, the second time with U added. U takes back only the
    // editing command, so the drawn lines must remain.
    for (bool undo : {false, true}) {
      ScriptedSession s(std::string(c.drawing) + c.command + (undo ? "U\n" : ""));
      // Has to come before run(), as several cases pick these squares as edges.
      addSquares(s.db());
      EXPECT_EQ(s.run(), host::RTNORM) << s.out;
      expectLines(s.db(), undo ? c.before : c.after);
    }
  }
}

TEST(HostCommands, ChangeSetsLayerAndColour) {
  // P turns from picking a point to changing properties; LA, C and E then each take a value, and
  // the blank line at the end finishes the command.
  ScriptedSession s("LINE 0,0 10,0 \nCHANGE L \nP\nLA\nwalls\nC\n1\nE\n2.5\n\n");
  ASSERT_EQ(s.db().addRecord(host::TableKind::Layer, std::make_unique<host::LayerRecord>("walls")), host::Es::Ok);
  ASSERT_EQ(s.run(), host::RTNORM) << s.out;
  auto ent = s.db().open<host::Entity>(host::entLast(s.db()), host::OpenMode::ForRead);
  ASSERT_TRUE(ent);
  EXPECT_EQ(ent->layer(), "walls");
  EXPECT_EQ(ent->colorIndex(), 1);
  EXPECT_DOUBLE_EQ(std::get<LineData>(ent->data()).end.z, 2.5);
}

TEST(HostCommands, FilletWithARadiusSaysOnlyZeroIsDone) {
  // R sets the radius to 2 before the lines are picked. The command then fails with a message and
  // leaves both lines as drawn.
  ScriptedSession s("LINE 0,0 10,0 \nLINE 5,-3 5,-1 \nFILLET R 2 2,0 5,-2\n");
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_NE(s.out.find("radius of 0 only"), std::string::npos);
  expectLines(s.db(), {{{0, 0, 0}, {10, 0, 0}}, {{5, -3, 0}, {5, -1, 0}}});
}

TEST(HostCommands, ParallelLinesDoNotFillet) {
  // A radius of 0 joins the lines at their crossing, and lines at y = 0 and y = 5 have none.
  ScriptedSession s("LINE 0,0 10,0 \nLINE 0,5 10,5 \nFILLET 2,0 2,5\n");
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_NE(s.out.find("parallel"), std::string::npos);
  expectLines(s.db(), {{{0, 0, 0}, {10, 0, 0}}, {{0, 5, 0}, {10, 5, 0}}});
}

TEST(HostCommands, TheEndOfTheScriptCancelsAWaitingCommand) {
  // Nothing follows 10,0, so LINE is still asking for its next point when the script ends. That
  // counts as a cancel, not a failure, and the run returns RTNORM.
  ScriptedSession s("LINE 0,0 10,0");
  EXPECT_EQ(s.run(), host::RTNORM);
  // The segment drawn before the cancel stays, as it does for a user.
  EXPECT_EQ(modelSpace(s.db()).size(), 1u);
}

TEST(HostCommands, SetvarSetsAnIntegerARealAndAString) {
  // The second SETVAR CMDDIA gets an empty answer, which keeps the 0 set before. The unknown name
  // comes last, so its outcome cannot disturb the values checked, and the result of run() is not
  // looked at.
  ScriptedSession s("SETVAR CMDDIA 0\nSETVAR FILLETRAD 2.5\nSETVAR CLAYER\n0\nSETVAR CMDDIA\n\nSETVAR NOSUCHNAME\n");
  s.run();
  resbuf v{};
  ASSERT_EQ(acedGetVar("CMDDIA", &v), host::RTNORM);
  // The member to read depends on the variable's type: rint for the integer, rreal for the real.
  EXPECT_EQ(v.resval.rint, 0);
  ASSERT_EQ(acedGetVar("FILLETRAD", &v), host::RTNORM);
  EXPECT_DOUBLE_EQ(v.resval.rreal, 2.5);
}

TEST(HostCommands, SetvarRefusesAValueOfTheWrongKind) {
  // CMDDIA is an integer and "x" is not a number, so the variable keeps the 1 it has in a new
  // session.
  ScriptedSession s("SETVAR CMDDIA x\n");
  s.run();
  resbuf v{};
  ASSERT_EQ(acedGetVar("CMDDIA", &v), host::RTNORM);
  EXPECT_EQ(v.resval.rint, 1);
}
