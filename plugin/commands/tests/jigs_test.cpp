// The arc, circle, rectangle and shape drags driven by a script: cursor
// moves are samples, the last answer ends the drag; results in the UCS.
#include <cmath>
#include <numbers>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/input/editor.h"
#include "plugin/commands/jigs.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/tests/shellsession.h"

using shelltest::PluginSession;

namespace {

constexpr double kPi = std::numbers::pi;

host::Editor &editorOf(PluginSession &s) { return s.session.documents().curDocument()->editor(); }

int jigFrames(PluginSession &s) {
  int frames = 0;
  for (const auto &e : editorOf(s).graphics().events()) frames += e.kind == host::GraphicsEvent::JigFrame;
  return frames;
}

// The UCS turned by angle about the z axis, its origin at origin (world).
void turnUcs(PluginSession &s, host::Point3d origin, double angle) {
  auto &vars = s.session.documents().curDocument()->database().sysVars();
  vars.setInternal("UCSORG", origin);
  vars.setInternal("UCSXDIR", host::Point3d{std::cos(angle), std::sin(angle), 0});
  vars.setInternal("UCSYDIR", host::Point3d{-std::sin(angle), std::cos(angle), 0});
}

void expectArc(const ArcRec &a, double cx, double cy, double r, double start, double end) {
  EXPECT_NEAR(a.centreX, cx, 1e-8);
  EXPECT_NEAR(a.centreY, cy, 1e-8);
  EXPECT_NEAR(a.radius, r, 1e-8);
  EXPECT_NEAR(a.startAngle, start, 1e-8);
  EXPECT_NEAR(a.endAngle, end, 1e-8);
}

const double kRight[2] = {1, 0}, kTop[2] = {0, 1};

} // namespace

TEST(Jigs, ArcThroughTwoPointsAndTheDraggedThird) {
  for (const char *script : {"-1,0\n", "~0,-1 ~0,-1 -1,0\n"}) {
    PluginSession s(script);
    ArcRec arc{9, 9, 9, 9, 9};
    EXPECT_EQ(DragArc3Points(kRight, kTop, "Third point: ", &arc), 1) << script;
    expectArc(arc, 0, 0, 1, 0, kPi);
    EXPECT_GE(jigFrames(s), 1);
    EXPECT_TRUE(editorOf(s).graphics().shown().empty()); // nothing left on screen
  }
}

// A third point on the line through the first two changes nothing: the arc
// shown before stays; a pick there with no arc before gives none.
TEST(Jigs, ArcOnTheLineKeepsTheLastArc) {
  {
    PluginSession s("~-1,0 ~3,-2 5,-4\n"); // the last two lie on the line
    ArcRec arc{};
    EXPECT_EQ(DragArc3Points(kRight, kTop, "Third point: ", &arc), 1);
    expectArc(arc, 0, 0, 1, 0, kPi);
    EXPECT_EQ(jigFrames(s), 1);
  }
  {
    PluginSession s("2,-1\n");
    ArcRec arc{7, 7, 7, 7, 7};
    EXPECT_EQ(DragArc3Points(kRight, kTop, "Third point: ", &arc), 0);
    EXPECT_EQ(arc.radius, 7);
    EXPECT_TRUE(s.shown(PromptText(8)));
  }
}

// A drag whose only pick is the previous drag's last point computes its
// shape like any other.
TEST(Jigs, ANewDragStartingOnThePreviousLastPointComputesItsShape) {
  PluginSession s("-1,0\n-1,0\n5,5\n5,5\n3,4\n3,4\n");
  for (int round = 0; round < 2; ++round) {
    ArcRec arc{};
    EXPECT_EQ(DragArc3Points(kRight, kTop, "Third point: ", &arc), 1) << round;
    expectArc(arc, 0, 0, 1, 0, kPi);
  }
  for (int round = 0; round < 2; ++round) {
    CircleRec c{};
    const double first[2] = {1, 1};
    EXPECT_EQ(DragCircle2Points("Other end: ", first, &c), 1) << round;
    EXPECT_NEAR(c.centreX, 3, 1e-12);
    EXPECT_NEAR(c.radius, std::hypot(4, 4) / 2, 1e-12);
  }
  for (int round = 0; round < 2; ++round) {
    G_POINT v[4] = {{0, 0}, {10, 0}, {}, {}};
    EXPECT_EQ(DragRotatedRectangle(v, "Side: "), 1) << round;
    EXPECT_NEAR(v[2].y, 4, 1e-12);
    EXPECT_NEAR(v[3].y, 4, 1e-12);
  }
}

TEST(Jigs, CircleByTwoPoints) {
  struct Case {
    const char *script;
    double cx, cy, r;
  } cases[] = {
      {"7,4\n", 5, 4, 2},
      {"3,4\n", 3, 4, 0.025},     // on the first point: the starting radius
      {"~7,4 3,4\n", 3, 4, 2},    // on the first point: the previous radius
      {"\n^C\n", 0, 0, -1},       // Enter is not an answer; Esc ends
      {"~8,4\n", 0, 0, -1},       // the script ends during the drag
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    const double first[2] = {3, 4};
    CircleRec circle{0, 0, -1};
    EXPECT_EQ(DragCircle2Points("Other end: ", first, &circle), c.r > 0 ? 1 : 0) << c.script;
    EXPECT_NEAR(circle.centreX, c.cx, 1e-12) << c.script;
    EXPECT_NEAR(circle.centreY, c.cy, 1e-12) << c.script;
    EXPECT_NEAR(circle.radius, c.r, 1e-12) << c.script;
  }
}

TEST(Jigs, CircleByCentreAndRadius) {
  struct Case {
    const char *script;
    int result;
    double r;
  } cases[] = {
      {"5,5 2.5\n", 1, 2.5},
      {"5,5 ~1 ~1 9,5\n", 1, 4},   // a picked point gives the distance
      {"5,5 0 -2 3\n", 1, 3},      // zero and negative radii are refused
      {"5,5 ^C\n", 0, -1},
      {"^C\n", 0, -1},
      {"\n", 0, -1},               // no centre
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    CircleRec circle{0, 0, -1};
    EXPECT_EQ(DragCircleRadius("Centre: ", "Radius: ", &circle), c.result) << c.script;
    EXPECT_NEAR(circle.radius, c.r, 1e-12) << c.script;
    if (c.result) {
      EXPECT_EQ(circle.centreX, 5);
      EXPECT_EQ(circle.centreY, 5);
    }
  }
}

TEST(Jigs, CircleWithoutAPromptAsksNothing) {
  PluginSession s("5,5 2\n");
  CircleRec circle{1, 2, 3};
  EXPECT_EQ(DragCircleRadius(nullptr, "Radius: ", &circle), 0);
  EXPECT_EQ(DragCircleRadius("Centre: ", nullptr, &circle), 0);
  EXPECT_EQ(circle.radius, 3);
  EXPECT_EQ(s.take(), "");
}

TEST(Jigs, RotatedRectangleOnItsBaseEdge) {
  PluginSession s("~1,1 3,4\n");
  G_POINT v[4] = {{0, 0}, {10, 0}, {-1, -1}, {-1, -1}};
  EXPECT_EQ(DragRotatedRectangle(v, "Side: "), 1);
  EXPECT_NEAR(v[2].x, 10, 1e-12);
  EXPECT_NEAR(v[2].y, 4, 1e-12);
  EXPECT_NEAR(v[3].x, 0, 1e-12);
  EXPECT_NEAR(v[3].y, 4, 1e-12);
  EXPECT_EQ(jigFrames(s), 2);
}

// In a turned and moved UCS the given points, the typed answer and the
// result are all UCS points, so the rectangle is the same as in the world.
TEST(Jigs, ShapesAgreeWithThePromptsInATurnedUcs) {
  PluginSession s("3,4\n-1,0\n");
  turnUcs(s, {100, -50, 0}, 1.1);
  G_POINT v[4] = {{0, 0}, {10, 0}, {}, {}};
  EXPECT_EQ(DragRotatedRectangle(v, "Side: "), 1);
  EXPECT_NEAR(v[2].x, 10, 1e-9);
  EXPECT_NEAR(v[2].y, 4, 1e-9);
  EXPECT_NEAR(v[3].x, 0, 1e-9);
  EXPECT_NEAR(v[3].y, 4, 1e-9);
  ArcRec arc{};
  EXPECT_EQ(DragArc3Points(kRight, kTop, "Third point: ", &arc), 1);
  expectArc(arc, 0, 0, 1, 0, kPi);
}

TEST(Jigs, ShapeFollowsTheCursorFromItsFirstSample) {
  PluginSession s("~1,1 ~4,1 6,1\n");
  G_POINT corners[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const double base[2] = {1, 1};
  double point[2] = {-1, -1};
  EXPECT_EQ(DragPolyShape(corners, base, point, "Place: "), 1);
  const G_POINT expected[4] = {{5, 0}, {7, 0}, {7, 2}, {5, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(corners[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(corners[i].y, expected[i].y, 1e-12) << i;
  }
  EXPECT_EQ(point[0], 6);
  EXPECT_EQ(point[1], 1);
}

TEST(Jigs, CancelledDragsWriteNothing) {
  for (const char *script : {"^C\n", "", "~5,5\n"}) {
    PluginSession s(script);
    G_POINT v[4] = {{0, 0}, {10, 0}, {-1, -1}, {-1, -1}};
    EXPECT_EQ(DragRotatedRectangle(v, "Side: "), 0) << script;
    EXPECT_EQ(v[2].x, -1);
    G_POINT corners[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const double base[2] = {0, 0};
    double point[2] = {-1, -1};
    EXPECT_EQ(DragPolyShape(corners, base, point, "Place: "), 0) << script;
    EXPECT_EQ(corners[1].x, 2);
    EXPECT_EQ(point[0], -1);
    ArcRec arc{7, 7, 7, 7, 7};
    EXPECT_EQ(DragArc3Points(kRight, kTop, "Third point: ", &arc), 0);
    EXPECT_EQ(arc.radius, 7);
  }
}
