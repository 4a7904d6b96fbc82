// Geometric inputs answered by a script: points typed and picked, Enter,
// Esc, keywords and the end of the script; circles, arcs and rectangles;
// rotations and scale factors; polygons and polylines with their marker
// lines, also over a turned and scaled active image.
#include <cmath>
#include <numbers>
#include <string>

#include "host/app/facade.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/input/editor.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"
#include "plugin/shell/tests/shellsession.h"

using shelltest::PluginSession;

namespace {

// Feeds scripted answers to the geometric input functions and checks the result, the returned
// geometry, the final status and what remains in the drawing. Each script belongs to one session,
// which is created before the question is asked; a space or a line end closes an answer. Output
// variables often start with marker values, so a cancelled input can be shown to leave them alone.
// Polygon and polyline input also draws temporary marker lines, and the entity count before and
// after shows that they were erased.
constexpr double kPi = std::numbers::pi;
// A keyword answer ends the question with result 0 and puts the row's value, here 7, in the input
// status. The row with a null name ends the table.
KeywordEntry Choices[] = {{"BETA", 7}, {nullptr, -1}};
constexpr const char *kChoiceWords = "Beta";

// Counts the entities that can be opened in the ordinary way. Erased ones stay in the block's list
// but do not open without the extra flag, so they are left out.
size_t modelSpaceCount(PluginSession &s) {
  host::Database &db = s.session.documents().curDocument()->database();
  size_t n = 0;
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : block->entities())
    if (db.open<host::Entity>(id, host::OpenMode::ForRead)) ++n;
  return n;
}

// Points on a convex arc: no edge of their polygon crosses another.
std::string arcPoints(int n) {
  // Angles run from 0 to just under 3 radians, less than half a turn, so the closing edge crosses
  // nothing either. With 126 points, neighbours lie about 24 units apart, far enough not to count
  // as the same point.
  std::string text;
  for (int i = 0; i < n; ++i) {
    const double a = 3.0 * i / n;
    text += std::to_string(1000 * std::cos(a)) + "," + std::to_string(1000 * std::sin(a)) + "\n";
  }
  return text;
}

} // namespace

TEST(PointInputs, SegmentStatuses) {
  // Status 2 goes with two accepted points, 101 with Enter and 100 with Esc at the first point.
  // Once the first point is in, both Esc and the end of the script give 102.
  struct Case {
    const char *script;
    int result, status;
  } cases[] = {
      {"1,2 3,4\n", 1, 2}, {"^C\n", 0, 100}, {"1,2 ^C\n", 0, 102}, {"1,2\n", 0, 102},
      {"beta\n", 0, 7},    {"\n", 0, 101},   {"1,2 \n5,5\n", 1, 2}, // Enter at the second is refused
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    // Puts a known status in place, so that no case can pass on one left by the case before.
    SetInputStatus(2);
    double p1[2] = {-1, -1}, p2[2] = {-1, -1};
    EXPECT_EQ(AskSegment(Choices, kChoiceWords, "First: ", "Second: ", nullptr, p1, p2), c.result) << c.script;
    EXPECT_EQ(LastInputStatus(nullptr), c.status) << c.script;
    if (c.result == 0) {
      // Even a first point that was answered is held back when the second fails: after 1,2 and
      // Esc, p1 still has its marker value.
      EXPECT_EQ(p1[0], -1) << c.script;
    }
  }
  PluginSession s("9,9\n");
  // A given first point skips the first question, so the only point in the script becomes the
  // second.
  const double given[2] = {1, 1};
  double p1[2], p2[2];
  EXPECT_EQ(AskSegment(nullptr, nullptr, "First: ", "Second: ", given, p1, p2), 1);
  EXPECT_EQ(p1[0], 1);
  EXPECT_EQ(p2[0], 9);
}

TEST(PointInputs, WindowWithEnterGivesADisplacement) {
  {
    // Enter at the second corner turns the first answer into a displacement: the window runs from
    // the origin to (4,5).
    PluginSession s("4,5\n\n");
    double a[2], b[2];
    EXPECT_EQ(AskWindow(a, b), 1);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[1], 5);
  }
  {
    PluginSession s("4,5 1,9\n");
    double a[2], b[2];
    EXPECT_EQ(AskWindow(a, b), 1);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(b[1], 9);
  }
  {
    // The script ending is not the same as Enter: the input fails and the corners stay unset.
    PluginSession s("4,5\n");
    double a[2] = {-1, -1}, b[2] = {-1, -1};
    EXPECT_EQ(AskWindow(a, b), 0);
    EXPECT_EQ(a[0], -1);
  }
}

TEST(PointInputs, OptionalSegmentAndBox) {
  {
    // Enter at the second point still counts as success here, with p2 untouched. A caller must
    // preset p2 if it needs to know whether a second point was given.
    PluginSession s("1,2\n\n");
    double p1[2] = {0, 0}, p2[2] = {-1, -1};
    EXPECT_EQ(AskSegmentOptional(nullptr, nullptr, "First: ", "Second: ", nullptr, p1, p2), 1);
    EXPECT_EQ(p1[1], 2);
    EXPECT_EQ(p2[0], -1); // not set
  }
  {
    PluginSession s("1,2 ^C\n");
    double p1[2] = {0, 0}, p2[2];
    EXPECT_EQ(AskSegmentOptional(nullptr, nullptr, "First: ", "Second: ", nullptr, p1, p2), 0);
  }
  {
    // The corners are sorted into least x, least y, greatest x and greatest y, so (5,1) and (2,7)
    // give 2, 1, 5, 7.
    PluginSession s("5,1 2,7\n");
    double box[4];
    EXPECT_EQ(AskWindowBox(nullptr, nullptr, "First: ", "Second: ", nullptr, box), 1);
    EXPECT_EQ(box[0], 2);
    EXPECT_EQ(box[1], 1);
    EXPECT_EQ(box[2], 5);
    EXPECT_EQ(box[3], 7);
  }
}

TEST(PointInputs, DeviationOfAPickedLineFromTheAxes) {
  // The angle is the line's direction minus that of the nearest axis, in radians. A line at 60
  // degrees is 30 short of the vertical and gives -30, while one at 120 is 30 past it and gives
  // +30. At 45 degrees, halfway between two axes, the answer is positive. Swapping the ends
  // changes nothing.
  struct Case {
    const char *script;
    double angle;
  } cases[] = {
      {"0,0 10,0\n", 0},
      {"10,0 0,0\n", 0},
      {"0,0 0,-10\n", 0},
      {"0,0 8.660254037844387,5\n", kPi / 6},
      {"0,0 5,8.660254037844387\n", -kPi / 6},
      {"0,0 3,3\n", kPi / 4},
      {"0,0 -5,8.660254037844387\n", kPi / 6},
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    double a = 99;
    EXPECT_EQ(AskTwoPointAngle(&a), 1) << c.script;
    EXPECT_NEAR(a, c.angle, 1e-12) << c.script;
  }
  PluginSession s("0,0\n");
  double a = 99;
  EXPECT_EQ(AskTwoPointAngle(&a), 0);
  EXPECT_EQ(a, 99);
}

TEST(PointInputs, CirclesAndArcsThroughThreePoints) {
  // The same three points in both orders must give the same arc. Angles run counter-clockwise from
  // start to end, so the ends are swapped when the points were picked clockwise.
  for (const char *script : {"1,0 0,1 -1,0\n", "-1,0 0,1 1,0\n"}) {
    PluginSession s(script);
    ArcRec arc{};
    double first[2];
    EXPECT_EQ(AskArcThroughPoints(nullptr, nullptr, "A: ", "B: ", "C: ", nullptr, &arc, first), 1);
    EXPECT_NEAR(arc.centreX, 0, 1e-12);
    EXPECT_NEAR(arc.centreY, 0, 1e-12);
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    EXPECT_NEAR(arc.startAngle, 0, 1e-12) << script;
    EXPECT_NEAR(arc.endAngle, kPi, 1e-12) << script;
    EXPECT_EQ(first[1], 0);
  }
  {
    // With the middle point below the centre, the arc has to pass through 270 degrees, so it
    // starts at pi and ends at 0.
    PluginSession s("1,0 0,-1 -1,0\n");
    ArcRec arc{};
    EXPECT_EQ(AskArcThroughPoints(nullptr, nullptr, "A: ", "B: ", "C: ", nullptr, &arc, nullptr), 1);
    EXPECT_NEAR(arc.startAngle, kPi, 1e-12);
    EXPECT_NEAR(arc.endAngle, 0, 1e-12);
  }
  {
    // Points in one line have no circle: a message is shown and the caller's record keeps its old
    // values.
    PluginSession s("0,0 1,1 2,2\n");
    CircleRec c{1, 1, 1};
    EXPECT_EQ(AskCircleThreePoints(nullptr, nullptr, "A: ", "B: ", "C: ", &c), 0);
    EXPECT_EQ(c.radius, 1);
    EXPECT_TRUE(s.shown(PromptText(8)));
  }
  {
    PluginSession s("3,0 0,3 -3,0\n");
    CircleRec c{};
    EXPECT_EQ(AskCircleThreePoints(nullptr, nullptr, "A: ", "B: ", "C: ", &c), 1);
    EXPECT_NEAR(c.radius, 3, 1e-12);
  }
  // The calculation itself, unlike the question above, clears centre and radius on failure. Moving
  // the third point by only 0.000001 is enough for a circle, with a radius of about 2.8 million.
  const double a[2] = {0, 0}, b[2] = {1, 1}, c[2] = {2, 2}, d[2] = {2, 2.000001};
  double centre[2] = {5, 5}, r = 5;
  EXPECT_EQ(CircleFromThreePoints(a, b, c, centre, &r), 0);
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(CircleFromThreePoints(a, b, d, centre, &r), 1);
  EXPECT_GT(r, 1e5);
  // The two points are the ends of a diameter of length 2√2, hence the radius √2.
  EXPECT_EQ(CircleFromDiameter(a, c, centre, &r), 1);
  EXPECT_NEAR(r, std::sqrt(2.0), 1e-12);
}

TEST(PointInputs, DraggedCirclesArcsAndRectangles) {
  {
    // The second answer can be a plain number, which is taken as the radius.
    PluginSession s("5,5 2\n");
    CircleRec c{};
    EXPECT_EQ(AskCircle("Centre: ", "Radius: ", &c), 1);
    EXPECT_EQ(c.radius, 2);
  }
  {
    // Here the two points are the ends of a diameter: (1,1) and (5,1) give a centre x of 3 and a
    // radius of 2.
    PluginSession s("1,1 5,1\n");
    CircleRec c{};
    EXPECT_EQ(AskCircleWithKeywords(Choices, kChoiceWords, "First: ", "Second: ", &c), 1);
    EXPECT_NEAR(c.centreX, 3, 1e-12);
    EXPECT_NEAR(c.radius, 2, 1e-12);
  }
  {
    PluginSession s("beta\n");
    CircleRec c{};
    EXPECT_EQ(AskCircleWithKeywords(Choices, kChoiceWords, "First: ", "Second: ", &c), 0);
    EXPECT_EQ(LastInputStatus(nullptr), 7);
  }
  {
    PluginSession s("1,0 0,1 -1,0\n");
    ArcRec arc{};
    EXPECT_EQ(AskArcByJig("A: ", "B: ", "C: ", &arc), 1);
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    EXPECT_NEAR(arc.endAngle, kPi, 1e-12);
  }
  {
    // The first two points fix one side, and the third sets only the distance from it. The pick
    // (3,4) gives a height of 4 and its x is ignored, so the far corners are (10,4) and (0,4).
    PluginSession s("0,0 10,0 3,4\n");
    G_POINT corners[4];
    EXPECT_EQ(AskRotatedRectangle("A: ", "B: ", "Side: ", corners), 1);
    EXPECT_NEAR(corners[2].x, 10, 1e-12);
    EXPECT_NEAR(corners[3].y, 4, 1e-12);
  }
  {
    PluginSession s("0,0 10,0 3,4\n");
    G_POINT v[128];
    // The record points at the caller's array, which must outlive it. The four corners are
    // followed by a copy of the first, which makes five vertices.
    G_PGON record{{}, 0, 0, v};
    EXPECT_EQ(AskRotatedRectangleVertices(nullptr, nullptr, "A: ", "B: ", "Side: ", &record), 1);
    EXPECT_EQ(record.vertcnt, 5);
    EXPECT_EQ(record.closed, 1);
    EXPECT_NEAR(v[2].y, 4, 1e-12);
    EXPECT_EQ(v[4].x, v[0].x);
    EXPECT_EQ(v[4].y, v[0].y);
  }
  {
    PluginSession s("0,0 10,0\n"); // the script ends in the drag
    G_POINT v[128];
    // The count starts at 0 and must still be 0 after the failure, so nobody reads the unset
    // vertices.
    G_PGON record{{}, 0, 0, v};
    EXPECT_EQ(AskRotatedRectangleVertices(nullptr, nullptr, "A: ", "B: ", "Side: ", &record), 0);
    EXPECT_EQ(record.vertcnt, 0);
  }
}

TEST(PointInputs, RotationTypedKeptOrByReference) {
  // Angles are typed in degrees and returned in radians. By reference, the result is the new angle
  // minus the reference: 45 - 90 is -45, which becomes 315 after a full turn is added.
  struct Case {
    const char *script;
    int result;
    double angle;
  } cases[] = {
      {"1,1 30\n", 1, kPi / 6},
      {"1,1 \n", 1, 0.5},                      // Enter keeps the current angle
      {"1,1 r 90 45\n", 1, 315 * kPi / 180},   // new below the reference: a turn is added
      {"1,1 r 10 40\n", 1, kPi / 6},
      {"1,1 r \n40\n", 1, 40 * kPi / 180 - 0.5}, // Enter keeps the current angle as reference
      {"1,1\n", 0, 0.5},
      {"1,1 r 10\n", 0, 0.5},
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    // The current angle of 0.5 is both the value that Enter keeps and the one that must survive a
    // failure. The base point is handed back only when the rotation was answered too.
    double angle = 0.5, base[2] = {-1, -1};
    EXPECT_EQ(AskBaseAndRotation(&angle, base, 1), c.result) << c.script;
    EXPECT_NEAR(angle, c.angle, 1e-12) << c.script;
    EXPECT_EQ(base[0], c.result ? 1 : -1) << c.script;
  }
  // Without the keyword offered, a word is no answer.
  PluginSession s("1,1 r 20\n");
  double angle = 0;
  double base[2];
  EXPECT_EQ(AskBaseAndRotation(&angle, base, 0), 1);
  EXPECT_NEAR(angle, 20 * kPi / 180, 1e-12);
}

TEST(PointInputs, ScaleFactorsTypedKeptOrByReference) {
  // By reference, each factor is the new size divided by the reference size, measured from the
  // base. With base (1,1), the corner (3,3) gives 2 by 2 and the corner (5,7) gives 4 by 6, so the
  // factors are 2 and 3. The corner (1,3) has no width to divide by and is refused, as is a typed
  // factor of 0.
  struct Case {
    const char *script;
    int result;
    double sx, sy;
    bool refused;
  } cases[] = {
      {"1,1 2,3\n", 1, 2, 3, false},
      {"1,1 0,3 2,2\n", 1, 2, 2, true},
      {"1,1 \n", 1, 1.5, 0.5, false},
      {"\n1,1 \n", 1, 1.5, 0.5, false},          // Enter at the base asks again
      {"1,1 r 3,3 5,7\n", 1, 2, 3, false},
      {"1,1 r 1,3 r 3,3 5,7\n", 1, 2, 3, true},  // a corner in line with the base
      {"1,1 r 3,3 ^C 4,4\n", 1, 4, 4, false},    // Esc at a corner asks the factors again
      {"1,1 r 3,3\n", 0, 1.5, 0.5, false},
      {"1,1\n", 0, 1.5, 0.5, false},
      {"", 0, 1.5, 0.5, false},
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    // The unequal starting factors show that Enter keeps each one separately.
    double base[2] = {-1, -1}, sx = 1.5, sy = 0.5;
    EXPECT_EQ(AskBaseAndScale(base, &sx, &sy), c.result) << c.script;
    EXPECT_NEAR(sx, c.sx, 1e-12) << c.script;
    EXPECT_NEAR(sy, c.sy, 1e-12) << c.script;
    // The refusal text must appear in exactly the cases marked for it, so a needless message fails
    // as well.
    EXPECT_EQ(s.shown(PromptText(44)), c.refused) << c.script;
    // The reference box is drawn and removed.
    EXPECT_TRUE(s.session.documents().curDocument()->editor().graphics().shown().empty()) << c.script;
  }
}

TEST(PointInputs, PointAngleAndDistance) {
  {
    PluginSession s("2,3 45\n");
    double angle = 0, p[2];
    EXPECT_EQ(AskPointAndAngle(&angle, p), 1);
    EXPECT_NEAR(angle, kPi / 4, 1e-12);
    EXPECT_EQ(p[1], 3);
  }
  {
    PluginSession s("2,3 \n");
    double angle = 0.25, p[2];
    EXPECT_EQ(AskPointAndAngle(&angle, p), 1);
    EXPECT_EQ(angle, 0.25);
  }
  {
    // The distance is asked before the angle, and the angle is again typed in degrees.
    PluginSession s("2,3 7 90\n");
    double angle = 0, d = 1, p[2];
    EXPECT_EQ(AskCentreAndDistance(&angle, &d, p), 1);
    EXPECT_EQ(d, 7);
    EXPECT_NEAR(angle, kPi / 2, 1e-12);
  }
  {
    PluginSession s("2,3 \n\n");
    double angle = 0.3, d = 1.25, p[2];
    EXPECT_EQ(AskCentreAndDistance(&angle, &d, p), 1);
    EXPECT_EQ(d, 1.25);
    EXPECT_EQ(angle, 0.3);
  }
  {
    // The script ends at the angle, so the distance of 7 already typed is dropped: both values are
    // handed back or neither.
    PluginSession s("2,3 7\n");
    double angle = 0.3, d = 1.25, p[2];
    EXPECT_EQ(AskCentreAndDistance(&angle, &d, p), 0);
    EXPECT_EQ(d, 1.25);
  }
}

TEST(PointInputs, BoxSize) {
  // The size is typed as width and height or taken from two corners. Corner differences keep their
  // sign: from (1,1) to (4,-6) the width is 3 and the height -7. A zero height is asked for again,
  // but a zero width ends the input.
  struct Case {
    const char *script;
    int result, status;
    double w, h;
  } cases[] = {
      {"25 4\n", 1, 2, 25, 4},   {"25 0 3\n", 1, 2, 25, 3}, {"1,1 4,-6\n", 1, 2, 3, -7},
      {"0\n", 0, 2, -1, -1},     {"abc\n", 0, 2, -1, -1},   {"\n", 0, 101, -1, -1},
      {"^C\n", 0, 100, -1, -1},  {"25\n", 0, 100, -1, -1},
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    // The cases 0 and abc fail and leave this status of 2 as it was, so the status alone does not
    // tell success from failure.
    SetInputStatus(2);
    double w = -1, h = -1;
    EXPECT_EQ(AskBoxSize("Size: ", "Corner: ", "Height: ", &w, &h), c.result) << c.script;
    EXPECT_EQ(LastInputStatus(nullptr), c.status) << c.script;
    EXPECT_EQ(w, c.w) << c.script;
    EXPECT_EQ(h, c.h) << c.script;
  }
  // A zero width asks nothing more.
  PluginSession s("0 7\n");
  double w = -1, h = -1;
  EXPECT_EQ(AskBoxSize("Size: ", "Corner: ", "Height: ", &w, &h), 0);
  EXPECT_EQ(s.take().find("Height"), std::string::npos);
}

TEST(PointInputs, PolygonClosesWithoutCrossing) {
  // The count includes the closing copy of the first vertex, so three accepted points give 4. In
  // the case with (20,5), the closing edge would meet the side at x = 10 at height 2.5 and is
  // refused; after (5,15) it runs free, and five points give 6.
  struct Case {
    const char *script;
    int result, count, status;
    int message; // text shown, 0 none
  } cases[] = {
      {"0,0 10,0 10,10\n\n", 1, 4, 101, 0},
      {"0,0 10,0\n\n", 0, 0, 101, 0},
      {"0,0 10,0 10,10 0,0\n\n", 1, 4, 101, 53},      // the first point again crosses
      {"0,0 10,0 10,10 10,10\n\n", 1, 4, 101, 51},    // the last point again is ignored
      {"0,0 10,0 10,10 undo 0,10\n\n", 1, 4, 101, 0},
      {"0,0 undo 5,5 10,0 10,10\n\n", 1, 4, 101, 0},  // undo of the only point starts again
      {"0,0 10,0 10,10 0,-5 5,5\n\n", 1, 5, 101, 53}, // an edge crossing (0,0)-(10,0) is refused
      {"0,0 10,10 10,0 0,10\n\n", 1, 4, 101, 53},     // meeting at the first vertex is no crossing
      {"0,0 10,0 10,10 20,5\n\n5,15\n\n", 1, 6, 101, 53}, // closing would cross: refused, then a point
      {"0,0 10,0 10,10\n", 0, 0, 102, 0},             // the script ends
      {"0,0 10,0 ^C\n", 0, 0, 102, 0},
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    // Taken before the question, so that marker lines left behind would show as a difference.
    const size_t before = modelSpaceCount(s);
    G_POINT v[128];
    G_PGON record{{}, 0, 0, v};
    EXPECT_EQ(AskPolygonVertices(nullptr, nullptr, "First: ", "Next: ", &record), c.result) << c.script;
    EXPECT_EQ(record.vertcnt, c.count) << c.script;
    EXPECT_EQ(LastInputStatus(nullptr), c.status) << c.script;
    if (c.result) {
      EXPECT_EQ(record.closed, 1);
      // The closing vertex must equal the first exactly, as it is a copy and not a computed point.
      EXPECT_EQ(v[c.count - 1].x, v[0].x) << c.script;
      EXPECT_EQ(v[c.count - 1].y, v[0].y) << c.script;
    }
    if (c.message) {
      EXPECT_TRUE(s.shown(PromptText(c.message))) << c.script;
    }
    // The list of marker lines is shared between inputs, so it has to be empty again after a
    // failure as well as a success.
    EXPECT_EQ(MarkerLines.count, 0);
    EXPECT_EQ(modelSpaceCount(s), before) << c.script; // every marker line erased
  }
  PluginSession s("0,0 10,0 10,10 undo 0,10\n\n");
  G_POINT v[128];
  G_PGON record{{}, 0, 0, v};
  ASSERT_EQ(AskPolygonVertices(nullptr, nullptr, "First: ", "Next: ", &record), 1);
  // Undo removed (10,10), and the next point took its place at index 2.
  EXPECT_EQ(v[2].x, 0);
  EXPECT_EQ(v[2].y, 10);
}

TEST(PointInputs, PolygonAndPolylineVertexLimits) {
  // Both kinds hold at most 126 vertices. A polygon needs one of them for its closing copy, so 125
  // points fit and Enter after 126 fails. A polyline takes all 126, and one point alone is enough
  // for it.
  struct Case {
    bool closed;
    int points;
    bool enter;
    int result, count;
  } cases[] = {
      {true, 125, true, 1, 126}, {true, 126, true, 0, 0},  {true, 127, false, 0, 0},
      {false, 126, true, 1, 126}, {false, 127, false, 0, 0}, {false, 1, true, 1, 1},
  };
  for (const Case &c : cases) {
    // Cases without Enter have to fail at the last point itself. The check for message 52 below
    // tells this from a failure at the end of the script.
    PluginSession s(arcPoints(c.points) + (c.enter ? "\n" : ""));
    G_POINT v[128];
    int result, count;
    if (c.closed) {
      G_PGON record{{}, 0, 0, v};
      result = AskPolygonVertices(nullptr, nullptr, "First: ", "Next: ", &record);
      count = record.vertcnt;
    } else {
      G_PLINE record{{}, 0, 0, v};
      result = AskPolylineVertices(nullptr, nullptr, "First: ", "Next: ", &record);
      count = record.vertcnt;
      if (result) {
        EXPECT_EQ(record.closed, 0);
      }
    }
    EXPECT_EQ(result, c.result) << c.closed << " " << c.points;
    EXPECT_EQ(count, c.count) << c.closed << " " << c.points;
    EXPECT_EQ(s.shown(PromptText(52)), c.result == 0) << c.closed << " " << c.points;
    EXPECT_EQ(modelSpaceCount(s), 0u);
  }
}

TEST(PointInputs, PolylineUndoAndEscape) {
  {
    // Two undos empty the polyline, so (3,3) becomes its new first vertex and four points remain.
    PluginSession s("0,0 10,0 undo undo 3,3 4,4 20,0 10,0\n\n");
    G_POINT v[128];
    G_PLINE record{{}, 0, 0, v};
    EXPECT_EQ(AskPolylineVertices(nullptr, nullptr, "First: ", "Next: ", &record), 1);
    ASSERT_EQ(record.vertcnt, 4);
    EXPECT_EQ(v[0].x, 3);
    EXPECT_EQ(v[3].x, 10);
  }
  {
    // Esc does not keep the points entered so far: the input fails and its marker line is erased.
    PluginSession s("0,0 10,0 ^C\n");
    G_POINT v[128];
    G_PLINE record{{}, 0, 0, v};
    EXPECT_EQ(AskPolylineVertices(nullptr, nullptr, "First: ", "Next: ", &record), 0);
    EXPECT_EQ(LastInputStatus(nullptr), 102);
    EXPECT_EQ(modelSpaceCount(s), 0u);
  }
  {
    PluginSession s("^C\n");
    G_POINT v[128];
    G_PLINE record{{}, 0, 0, v};
    EXPECT_EQ(AskPolylineVertices(nullptr, nullptr, "First: ", "Next: ", &record), 0);
    EXPECT_EQ(LastInputStatus(nullptr), 100);
  }
}

// Over a turned, scaled active image the marker lines run between the
// picked points, and the input hands back the picks themselves.
TEST(PointInputs, MarkerLinesOverATurnedScaledImage) {
  PluginSession s("10,10 30,10 30,40\n\n");
  host::Database &db = s.session.documents().curDocument()->database();
  host::ImageData data;
  // The image's two axes are perpendicular, each 0.5 long and turned by 0.6 radians. A point left
  // in image coordinates would therefore differ clearly from the pick.
  data.origin = {-5, 7, 0};
  data.u = {0.5 * std::cos(0.6), 0.5 * std::sin(0.6), 0};
  data.v = {-0.5 * std::sin(0.6), 0.5 * std::cos(0.6), 0};
  data.width = 400;
  data.height = 300;
  host::ObjectId image;
  ASSERT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData{data}), {}, &image), host::Es::Ok);
  // The image has to be active and its transforms computed before the polygon is asked for, or the
  // turned case would not be exercised.
  ASSERT_EQ(SetActiveImage(image), 1);
  ASSERT_EQ(ComputeImageTransforms(image), 1);
  G_POINT v[128];
  G_PGON record{{}, 0, 0, v};
  EXPECT_EQ(AskPolygonVertices(nullptr, nullptr, "First: ", "Next: ", &record), 1);
  EXPECT_EQ(record.vertcnt, 4);
  EXPECT_NEAR(v[2].x, 30, 1e-12);
  EXPECT_NEAR(v[2].y, 40, 1e-12);
  EXPECT_EQ(modelSpaceCount(s), 1u); // the image alone
  // The erased marker lines ran from pick to pick.
  const double picks[4][2] = {{10, 10}, {30, 10}, {30, 40}, {10, 10}};
  int lines = 0;
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : block->entities()) {
    // The last argument lets erased entities be opened too, which is how the removed marker lines
    // can still be examined.
    auto e = db.open<host::Entity>(id, host::OpenMode::ForRead, true);
    const auto *line = e ? std::get_if<host::LineData>(&e->data()) : nullptr;
    if (line == nullptr) continue;
    // Stops before the table is overrun, because line number n reads picks n and n + 1 out of
    // four.
    ASSERT_LT(lines, 3);
    EXPECT_NEAR(line->start.x, picks[lines][0], 1e-9);
    EXPECT_NEAR(line->start.y, picks[lines][1], 1e-9);
    EXPECT_NEAR(line->end.x, picks[lines + 1][0], 1e-9);
    EXPECT_NEAR(line->end.y, picks[lines + 1][1], 1e-9);
    ++lines;
  }
  // Two sides and the closing edge make three lines.
  EXPECT_EQ(lines, 3);
  ResetZevState();
}

TEST(PointInputs, ShapeDraggedByTheUnusedPolylineInput) {
  PluginSession s("~0,0 2,3\n");
  // The corners are moved in place by the final point minus the base: an offset of (2,3) takes the
  // corner (1,1) to (3,4).
  G_POINT corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const double base[2] = {0, 0};
  double point[2];
  EXPECT_EQ(AskPolylineByJig(corners, base, point), 1);
  EXPECT_EQ(corners[2].x, 3);
  EXPECT_EQ(corners[2].y, 4);
  PluginSession t("^C\n");
  EXPECT_EQ(AskPolylineByJig(corners, base, point), 0);
}
