// The raster draw commands from scripts: the width prompt and the width kept
// between commands, the rectangle's whole-pixel pen, entities on the current
// layer in hybrid mode, every prompt cancelled, and undo after each command.
#include <cmath>
#include <numbers>
#include <string>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/drawcommands.h"
#include "plugin/commands/tests/drawtest.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

using namespace edittest;
using namespace drawtest;

namespace {

// A blank page and a scan, in the size every test here uses.
constexpr uint32_t kWidth = 160, kHeight = 120;
// Script points flip y, since pixel rows run down and drawing y runs up: p(20, 40) becomes
// 0.2000,0.8000 on this 120-row page at 100 pixels per unit.
const Points p{kHeight};

class DrawTest : public EditTest {
protected:
  void SetUp() override {
    EditTest::SetUp();
    // The remembered width is a global that outlives a session, so without this a test would be
    // offered the width an earlier one drew with.
    RememberedLineWidth = 0.0;
  }
};

// One shape of each command, each with its answers after the command name.
struct Command {
  const char *name;
  // One string per prompt, so an index counts prompts answered; a lone newline is the Enter that
  // ends a repeating command.
  std::vector<std::string> answers;
};

// Built on call, not as a constant, because the first width() runs a session of its own to measure
// a pixel and then closes all rasters. Call it before opening the session under test.
std::vector<Command> commands() {
  return {
      {"GLINE", {width(3), p(20, 20), p(120, 40), p(100, 100), "\n"}},
      {"GLINE2", {width(3), p(20, 20), p(120, 40), "\n"}},
      {"GARC", {width(4), p(30, 60), p(60, 30), p(90, 60)}},
      {"GCIRCLE", {width(3), p(80, 60), p(100, 60)}},
      {"GRECTANGLE", {width(2), p(20, 20), p(140, 90)}},
      {"GROTRECTANGLE", {width(2), p(20, 30), p(100, 70), p(90, 90)}},
  };
}

std::string joined(const std::vector<std::string> &answers, size_t n) {
  std::string text;
  for (size_t i = 0; i < n && i < answers.size(); ++i) text += answers[i];
  return text;
}

} // namespace

// The first GLINE types a width of 3 pixels; the second answers the width prompt with Enter and so
// takes the remembered one.
TEST_F(DrawTest, TheWidthOffersTheDefaultFirstThenTheLastWidthDrawn) {
  EditSession e(BitmapModel(kHeight, kWidth), "width",
                "GLINE\n" + width(3) + p(10, 10) + p(50, 10) + "\nGLINE\n\n" + p(10, 50) + p(50, 50) + "\n");
  // The loaded module's settings, which the raster opened by the script copies.
  RasterSettings.lineWidth = 0.5;
  e.run();
  EXPECT_NE(e.s.out.find(FormatText(PromptText(735), 0.5)), std::string::npos) << e.s.out;
  EXPECT_NEAR(RememberedLineWidth, 3 * unitsPerPixel(), 1e-15);
  EXPECT_NE(e.s.out.find(FormatText(PromptText(735), 3 * unitsPerPixel())), std::string::npos) << e.s.out;
  // The second line, drawn with the width kept, is as thick as the first.
  const BitmapModel m = e.engine();
  int first = 0, second = 0;
  // Column 30 crosses both lines, drawn at rows 10 and 50, and row 30 parts them, so each count of
  // set pixels is one line's thickness.
  for (uint32_t y = 0; y < kHeight; ++y) first += m.get(30, y) && y < 30, second += m.get(30, y) && y >= 30;
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 3);
}

TEST_F(DrawTest, AWidthAbove100PixelsIsRefusedAndAskedAgain) {
  EditSession e(BitmapModel(kHeight, kWidth), "width100",
                "GLINE\n" + width(101) + width(100) + p(10, 10) + p(50, 10) + "\n");
  e.run();
  // Equal first and last positions mean the refusal is shown at most once, which also holds when
  // it is absent; the next check rules that out. So 101 is refused and 100, the limit itself, is
  // accepted.
  EXPECT_EQ(e.s.out.find(PromptText(743)), e.s.out.rfind(PromptText(743)));
  EXPECT_NE(e.s.out.find(PromptText(743)), std::string::npos) << e.s.out;
  EXPECT_NEAR(RememberedLineWidth, 100 * unitsPerPixel(), 1e-15);
}

TEST_F(DrawTest, TheRectanglePenIsTheWidthCutToWholePixels) {
  auto draw = [](const char *name, double pixels) {
    // SetUp runs once per test, so each of the three drawings has to clear the previous raster and
    // engine state itself.
    CloseAllRastLayers();
    resetEngineState();
    EditSession e(BitmapModel(kHeight, kWidth), name, "GRECTANGLE\n" + width(pixels) + p(20, 20) + p(140, 90));
    e.run();
    return e.engine();
  };
  // 2.9 must draw as 2, while 3.5 draws as 3 and shows that one pixel more of pen would be
  // noticed.
  const BitmapModel cut = draw("rect29", 2.9), two = draw("rect2", 2), three = draw("rect3", 3.5);
  EXPECT_EQ(differences(cut, two), "");
  EXPECT_NE(differences(cut, three), "");
}

TEST_F(DrawTest, CancelAtTheFirstPointKeepsTheRememberedWidth) {
  EditSession e(BitmapModel(kHeight, kWidth), "cancelfirst", "TGLINE\n" + width(5) + "^C\n");
  probe<GLINE>("TGLINE");
  // Set to 7 so that the 5 typed before the cancel would show up if it were stored before a point
  // is given.
  RememberedLineWidth = 7 * unitsPerPixel();
  lastResult = -1;
  e.run();
  EXPECT_EQ(lastResult, 0);
  EXPECT_NEAR(RememberedLineWidth, 7 * unitsPerPixel(), 1e-15);
}

TEST_F(DrawTest, HybridModeMakesEachShapeOnTheCurrentLayer) {
  std::string script = "GHYBRIDMODE\n1\n";
  for (const Command &c : commands()) script += std::string(c.name) + "\n" + joined(c.answers, c.answers.size());
  EditSession e(BitmapModel(kHeight, kWidth), "hybrid", script);
  // The layer goes into the session's open drawing, so this comes after the session is built and
  // before the script draws.
  useLayer("INK");
  e.run();
  const std::vector<Entity> drawn = drawnEntities(e);
  // Six commands give seven entities, because GLINE's three points make two segments.
  const char *kinds[] = {"LINE", "LINE", "LINE", "ARC", "CIRCLE", "POLYLINE", "POLYLINE"};
  ASSERT_EQ(drawn.size(), std::size(kinds)) << e.s.out;
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].kind, kinds[i]);
    EXPECT_EQ(drawn[i].layer, "INK");
  }
  // GLINE's second segment runs from pixel (120, 40) to (100, 100): x is 120 / 100 = 1.2 and y is
  // (120 - 40) / 100 = 0.8.
  const auto &line = std::get<host::LineData>(drawn[1].data);
  EXPECT_NEAR(line.start.x, 1.2, 1e-9);
  EXPECT_NEAR(line.start.y, (kHeight - 40) / kScale, 1e-9);
  EXPECT_NEAR(line.end.x, 1.0, 1e-9);
  const auto &circle = std::get<host::CircleData>(drawn[4].data);
  EXPECT_NEAR(circle.radius, 0.2, 1e-9);
  // The arc's points (30, 60), (60, 30) and (90, 60) lie on a circle of radius 30 about (60, 60),
  // hence 0.3 and 0.6 in drawing units.
  const auto &arc = std::get<host::ArcData>(drawn[3].data);
  EXPECT_NEAR(arc.radius, 0.3, 1e-9);
  EXPECT_NEAR(arc.center.x, 0.6, 1e-9);
  // Both rectangles close by repeating the first corner as a fifth vertex.
  for (size_t i : {5u, 6u}) {
    const auto &outline = std::get<host::Polyline2dData>(drawn[i].data);
    ASSERT_EQ(outline.vertices.size(), 5u);
    EXPECT_EQ(outline.vertices.front().position, outline.vertices.back().position);
  }
  const auto &box = std::get<host::Polyline2dData>(drawn[5].data);
  EXPECT_NEAR(box.vertices[0].position.x, 0.2, 1e-9);
  EXPECT_NEAR(box.vertices[2].position.x, 1.4, 1e-9);
}

TEST_F(DrawTest, WithoutHybridModeNoEntityIsMade) {
  std::string script;
  for (const Command &c : commands()) script += std::string(c.name) + "\n" + joined(c.answers, c.answers.size());
  EditSession e(BitmapModel(kHeight, kWidth), "nohybrid", script);
  e.run();
  EXPECT_TRUE(drawnEntities(e).empty());
  // Shows that the commands did draw, so the absence of entities is not just a script that failed.
  EXPECT_NE(differences(e.engine(), BitmapModel(kHeight, kWidth)), "");
}

TEST_F(DrawTest, EachCommandIsTakenBackByOneUndo) {
  const BitmapModel picture = scan(kWidth, kHeight, 52);
  for (const Command &c : commands()) {
    SCOPED_TRACE(c.name);
    CloseAllRastLayers();
    resetEngineState();
    // Each segment of a line is a step of its own: one segment here.
    const size_t n = std::string(c.name) == "GLINE" ? 3 : c.answers.size();
    // GLINE's three answers are the width and two points; the newline added here ends the command.
    EditSession e(picture, "undo", std::string(c.name) + "\n" + joined(c.answers, n) + "\n");
    e.run();
    // The raster must have changed first, or the comparison after the undo would prove nothing.
    EXPECT_NE(differences(e.engine(), picture), "") << e.s.out;
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
    EXPECT_EQ(differences(e.definition(), picture), "");
  }
}

TEST_F(DrawTest, EscAtEachPromptLeavesTheRasterAndTheDrawing) {
  const BitmapModel picture = scan(kWidth, kHeight, 51);
  for (const Command &c : commands()) {
    // The repeating commands end at a later point with what they drew: the
    // cancels here come before anything was drawn.
    const size_t prompts = std::string(c.name).starts_with("GLINE") ? 3 : c.answers.size();
    for (size_t n = 0; n < prompts; ++n) {
      SCOPED_TRACE(std::string(c.name) + " cancelled at prompt " + std::to_string(n + 1));
      CloseAllRastLayers();
      resetEngineState();
      // The first n answers are given and prompt n + 1 is cancelled. Hybrid mode is on so that a
      // stray entity would be caught as well as stray pixels.
      EditSession e(picture, "cancel", "GHYBRIDMODE\n1\n" + std::string(c.name) + "\n" + joined(c.answers, n) + "^C\n");
      e.run();
      EXPECT_EQ(differences(e.engine(), picture), "") << e.s.out;
      EXPECT_EQ(differences(e.definition(), picture), "");
      EXPECT_TRUE(drawnEntities(e).empty());
    }
  }
}
