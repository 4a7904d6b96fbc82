// Changing and offsetting raster elements from scripts, on pictures whose
// lines, arcs and circles are drawn here: the result is compared with a
// model of the expected pixels drawn independently (pen-shaped lines and
// rings), allowing the edges to differ by the rasterizers' rounding; the
// engine's undo gives the picture back; a script that stops at any prompt
// leaves the picture as it was.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "tests/support/drawings.h"

using namespace edittest;

namespace {

constexpr uint32_t kRows = 200, kColumns = 300;

BitmapModel blank() { return BitmapModel(kRows, kColumns); }

BitmapModel withLine(double x1, double y1, double x2, double y2, double width) {
  BitmapModel m = blank();
  testsupport::drawCapsule(m, x1, y1, x2, y2, width);
  return m;
}

// Square ends: the engine's pick of a line ends where the line does.
BitmapModel withBand(double x1, double y1, double x2, double y2, double width) {
  BitmapModel m = blank();
  testsupport::drawBand(m, x1, y1, x2, y2, width);
  return m;
}

BitmapModel withRing(double cx, double cy, double r, double width, double a0 = 0, double a1 = 2 * M_PI) {
  BitmapModel m = blank();
  testsupport::drawRing(m, cx, cy, r, width, a0, a1);
  return m;
}

void orInto(BitmapModel &m, const BitmapModel &other, int dx = 0, int dy = 0) {
  for (uint32_t y = 0; y < other.rows; ++y)
    for (uint32_t x = 0; x < other.columns; ++x) {
      const int64_t tx = int64_t(x) + dx, ty = int64_t(y) + dy;
      if (other.get(x, y) && tx >= 0 && ty >= 0 && tx < int64_t(m.columns) && ty < int64_t(m.rows))
        m.set(uint32_t(tx), uint32_t(ty), 1);
    }
}

// Pixels that differ from the model farther than reach from any edge of it
// (a pixel of the other colour in the model within reach).
std::string farDifferences(const BitmapModel &actual, const BitmapModel &model, int reach) {
  size_t n = 0;
  std::string first;
  for (uint32_t y = 0; y < model.rows; ++y)
    for (uint32_t x = 0; x < model.columns; ++x) {
      if (actual.get(x, y) == model.get(x, y)) continue;
      bool nearEdge = false;
      for (int dy = -reach; dy <= reach && !nearEdge; ++dy)
        for (int dx = -reach; dx <= reach && !nearEdge; ++dx) {
          const int64_t u = int64_t(x) + dx, v = int64_t(y) + dy;
          if (u < 0 || v < 0 || u >= int64_t(model.columns) || v >= int64_t(model.rows)) continue;
          nearEdge = model.get(uint32_t(u), uint32_t(v)) != model.get(x, y);
        }
      if (!nearEdge && ++n <= 8) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  return n == 0 ? "" : std::to_string(n) + " pixels differ away from the edges:" + first;
}

size_t blackCount(const BitmapModel &m) {
  size_t n = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) n += m.get(x, y) ? 1 : 0;
  return n;
}

template <int (*Body)()> struct Scripted {
  // The command's answers after its name; the probe keeps its result.
  explicit Scripted(const BitmapModel &picture, const std::string &answers, const char *name = "change")
      : e(picture, name, "TBODY\n" + answers) {
    probe<Body>("TBODY");
    lastResult = -1;
    e.run();
    result = lastResult;
  }
  EditSession e;
  int result;
};

std::string at(double x, double y) { return edittest::at(x, y, kRows) + "\n"; }

// The engine and the definition hold the model (within reach of its edges),
// and the engine's undo gives the picture back to both.
void expectEdited(EditSession &e, const BitmapModel &model, const BitmapModel &picture, int reach) {
  const BitmapModel engine = e.engine();
  EXPECT_EQ(farDifferences(engine, model, reach), "") << e.s.out;
  EXPECT_EQ(farDifferences(e.definition(), model, reach), "");
  // Something was drawn: the comparison above is not of two blank pictures.
  EXPECT_GT(blackCount(engine), blackCount(model) / 2);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(differences(e.engine(), picture), "");
  EXPECT_EQ(differences(e.definition(), picture), "");
}

// The commands remember their last method between runs: every script here
// names the method with its keyword, so that the order of the tests does not
// matter.
class ChangeTest : public EditTest {};

TEST_F(ChangeTest, ALineKeepsTheEndNearerTheFirstPickAndGetsTheNewOne) {
  const BitmapModel picture = withBand(40, 50, 200, 50, 5);
  // Picked from its right end first: that end stays. (The engine takes the
  // part of the line between the two points.)
  Scripted<GCLINE> r(picture, at(200, 50) + at(40, 50) + at(200, 160) + "\n");
  EXPECT_EQ(r.result, 1) << r.e.s.out;
  // The engine finds the line's axis, which ends half the width inside the
  // ink: the new line starts there.
  expectEdited(r.e, withLine(197.5, 50, 200, 160, 5), picture, 2);
}

TEST_F(ChangeTest, TheArcKeywordAtTheLinePromptChangesAnArc) {
  // The upper half of a circle about (150, 100); picked from its right end
  // (the engine takes the part of the arc between the first and last
  // points), which stays; the new arc runs over (150, 20) to (90, 100).
  const BitmapModel picture = withRing(150, 100, 60, 4, 0, M_PI);
  const auto on = [](double degrees) {
    const double a = degrees * M_PI / 180;
    return at(150 + 60 * std::cos(a), 100 - 60 * std::sin(a));
  };
  Scripted<GCHANGE> r(picture, "Arc\n" + on(0) + on(90) + on(180) + at(150, 20) + at(90, 100));
  EXPECT_EQ(r.result, 1) << r.e.s.out;
  // Through (210, 100), (150, 20), (90, 100): centre (150, 82.5), radius 62.5.
  const double a0 = std::atan2(-17.5, 60), a1 = std::atan2(-17.5, -60);
  expectEdited(r.e, withRing(150, 82.5, 62.5, 4, a0, a1), picture, 2);
}

TEST_F(ChangeTest, EscAtTheSecondPointAsksTheMethodAgainAndOneChangeEndsTheCommand) {
  const BitmapModel picture = withBand(40, 50, 200, 50, 5);
  // The keyword makes the line the method; after the Esc the remembered
  // method (whatever an earlier run left) is asked, and the keyword again
  // chooses the line.
  Scripted<GCHANGE> r(picture, "Line\n" + at(200, 50) + "^C\nLine\n" + at(200, 50) + at(40, 50) +
                                   at(200, 160) + "GCHANGE\n\n");
  EXPECT_EQ(r.result, 1) << r.e.s.out;
  // The end point was asked twice: Esc the first time, then the change.
  size_t prompts = 0;
  const std::string &t = r.e.s.session.transcript();
  for (size_t at = t.find(PromptText(100)); at != std::string::npos; at = t.find(PromptText(100), at + 1)) ++prompts;
  EXPECT_EQ(prompts, 2u) << t;
  expectEdited(r.e, withLine(197.5, 50, 200, 160, 5), picture, 2);
}

TEST_F(ChangeTest, ACircleGetsTheNewRadiusAboutItsCentre) {
  const BitmapModel picture = withRing(150, 100, 50, 3);
  Scripted<GCCIRCLE> r(picture, at(200, 100) + at(150, 50) + at(100, 100) + "0.7\n\n");
  EXPECT_EQ(r.result, 1) << r.e.s.out;
  EXPECT_TRUE(r.e.s.shown(FormatText(PromptText(462), 0.5))) << r.e.s.out;
  expectEdited(r.e, withRing(150, 100, 70, 3), picture, 2);
}

TEST_F(ChangeTest, ACirclePickedByItsDiameterGetsTheNewRadius) {
  const BitmapModel picture = withRing(150, 100, 50, 3);
  Scripted<GCCIRCLE2P> r(picture, at(200, 100) + at(100, 100) + "0.3\n\n");
  EXPECT_EQ(r.result, 1) << r.e.s.out;
  expectEdited(r.e, withRing(150, 100, 30, 3), picture, 2);
}

TEST_F(ChangeTest, ALineOffsetByADistanceIsCopiedTowardTheSidePoint) {
  struct Case {
    const char *name;
    double x1, y1, x2, y2;     // the line
    double sideX, sideY;       // the side point
    int dx, dy;                // the copy's displacement in pixels
    int reach;                 // how far from the edges rounding may show
  } cases[] = {
      {"horizontal, below", 40, 50, 200, 50, 100, 120, 0, 30, 1},
      {"horizontal, above", 40, 120, 200, 120, 100, 20, 0, -30, 1},
      {"near vertical, left", 150, 30, 155, 170, 60, 100, -30, 0, 1},
      // 45 degrees rising to the right; 30 across is 21.2 along each axis.
      {"oblique, below right", 50, 150, 150, 50, 200, 150, 21, 21, 2},
      {"oblique, above left", 50, 150, 150, 50, 40, 40, -21, -21, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const BitmapModel picture = withLine(c.x1, c.y1, c.x2, c.y2, 3);
    Scripted<GOFFSET> r(picture, "0.3\nLine\n" + at(c.x1, c.y1) + at(c.x2, c.y2) + at(c.sideX, c.sideY) + "\n");
    EXPECT_EQ(r.result, 1) << r.e.s.out;
    BitmapModel model = picture;
    orInto(model, picture, c.dx, c.dy);
    expectEdited(r.e, model, picture, c.reach);
  }
}

TEST_F(ChangeTest, ALineOffsetThroughAPointOnAHorizontalLineMovesVertically) {
  const BitmapModel picture = withLine(40, 50, 200, 50, 3);
  Scripted<GOFFSET> r(picture, "Through\nLine\n" + at(40, 50) + at(200, 50) + at(120, 90) + "\n");
  EXPECT_EQ(r.result, 1) << r.e.s.out;
  BitmapModel model = picture;
  orInto(model, picture, 0, 40);
  expectEdited(r.e, model, picture, 1);
}

TEST_F(ChangeTest, ACircleOffsetGetsAConcentricCopy) {
  struct Case {
    const char *name;
    std::string answers;
    double radius;
  } cases[] = {
      {"through a point", "Through\nCircle\n" + at(190, 100) + at(150, 60) + at(110, 100) + at(210, 100) + "\n", 60},
      {"by distance outward", "0.2\nCircle\n" + at(190, 100) + at(150, 60) + at(110, 100) + at(250, 100) + "\n", 60},
      {"by distance inward", "0.2\nCircle\n" + at(190, 100) + at(150, 60) + at(110, 100) + at(150, 100) + "\n", 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const BitmapModel picture = withRing(150, 100, 40, 3);
    Scripted<GOFFSET> r(picture, c.answers);
    EXPECT_EQ(r.result, 1) << r.e.s.out;
    BitmapModel model = picture;
    orInto(model, withRing(150, 100, c.radius, 3));
    expectEdited(r.e, model, picture, 2);
  }
}

TEST_F(ChangeTest, AnInwardOffsetNotSmallerThanTheRadiusAsksAgain) {
  const BitmapModel picture = withRing(150, 100, 40, 3);
  // 0.5 is 50 pixels, more than the radius: the side point inside is refused.
  Scripted<GOFFSET> r(picture, "0.5\nCircle\n" + at(190, 100) + at(150, 60) + at(110, 100) + at(150, 100) +
                              at(250, 100) + "\n");
  EXPECT_TRUE(r.e.s.shown(PromptText(678))) << r.e.s.out;
  BitmapModel model = picture;
  orInto(model, withRing(150, 100, 90, 3));
  expectEdited(r.e, model, picture, 2);
}

TEST_F(ChangeTest, TheThroughKeywordIsRememberedForTheNextRun) {
  const BitmapModel picture = withLine(40, 50, 200, 50, 3);
  Scripted<GOFFSET> r(picture, "Through\n^C\nTBODY\n^C\n");
  EXPECT_NE(r.e.s.session.transcript().find(PromptText(674)), std::string::npos);
}

// The command run with the answers and then the end of the script: its
// result; the picture must be as it was.
template <int (*Body)()> int stopped(const BitmapModel &picture, const std::string &answers) {
  Scripted<Body> r(picture, answers, "cancel");
  EXPECT_EQ(differences(r.e.engine(), picture), "") << r.e.s.out;
  EXPECT_EQ(differences(r.e.definition(), picture), "");
  return r.result;
}

// Every prompt of each command answered up to some point and then the
// script ends (the end cancels): nothing changes, and the command says 0
// (GCHANGE ends with 1 once its one change cycle ran, given or not).
TEST_F(ChangeTest, StoppingAtAnyPromptLeavesThePicture) {
  const BitmapModel line = withLine(40, 50, 200, 50, 5);
  const BitmapModel ring = withRing(150, 100, 50, 3);
  struct Case {
    const char *name;
    const BitmapModel *picture;
    int (*run)(const BitmapModel &, const std::string &);
    std::vector<std::string> answers;
    size_t changeAsked; // answers after which GCHANGE's change cycle waits: it ends with 1
  };
  const Case cases[] = {
      {"GCLINE", &line, stopped<GCLINE>, {at(180, 50), at(60, 50), at(120, 160)}, 99},
      {"GCCIRCLE", &ring, stopped<GCCIRCLE>, {at(200, 100), at(150, 50), at(100, 100), "0.7\n"}, 99},
      {"GCHANGE", &line, stopped<GCHANGE>, {"Line\n", at(180, 50), at(60, 50), at(120, 160)}, 3},
      {"GOFFSET line", &line, stopped<GOFFSET>, {"0.3\n", "Line\n", at(60, 50), at(180, 50), at(100, 120)}, 99},
      {"GOFFSET circle", &ring, stopped<GOFFSET>,
       {"Through\n", "Circle\n", at(200, 100), at(150, 50), at(100, 100), at(150, 170)}, 99},
  };
  for (const Case &c : cases)
    for (size_t k = 0; k < c.answers.size(); ++k) {
      SCOPED_TRACE(std::string(c.name) + " stopped after " + std::to_string(k) + " answers");
      reset();
      std::string answers;
      for (size_t i = 0; i < k; ++i) answers += c.answers[i];
      EXPECT_EQ(c.run(*c.picture, answers), k == c.changeAsked ? 1 : 0);
    }
}

} // namespace
