// The conversion and clean-up commands from scripts: tracing single raster
// lines, every conversion prompt cancelled in turn, the command-line
// settings, speckle removal and deskew checked against the geometry drawn,
// the width helpers, and a conversion whose allocations fail in turn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/enginestate.h"
#include "platform/heap.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/selection.h"
#include "plugin/shell/catalog.h"
#include "plugin/commands/tests/allocsweep.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/settingsdialogs.h"
#include "tests/support/drawgen.h"

using namespace edittest;
using namespace allocsweep;
using testsupport::TrueEntity;

namespace {

constexpr double kPi = 3.141592653589793;

// A picture of one thick level line across it and, when asked, a circle.
BitmapModel drawing(uint32_t w, uint32_t h, bool circle = true) {
  testsupport::Drawing d(h, w);
  testsupport::draw(d, {TrueEntity::Line, 3, {20, 30, w - 20.0, 30}});
  if (circle) testsupport::draw(d, {TrueEntity::Circle, 3, {w / 2.0, h / 2.0 + 10, 25}});
  return d.page;
}

BitmapModel without(BitmapModel m, int rowFrom, int rowTo) {
  for (int y = rowFrom; y <= rowTo; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, 0);
  return m;
}

// The entities of the drawing (the image among them).
long entityCount() {
  long n = 0;
  ads_name at{}, next{};
  for (int r = acdbEntNext(nullptr, next); r == host::RTNORM; r = acdbEntNext(at, next)) {
    at[0] = next[0], at[1] = next[1];
    ++n;
  }
  return n;
}

int askSettings() {
  double width = 1;
  return AskConvertSettings(0, &width);
}

int referenceAngles() {
  double value = 0;
  return ConvertDialogAction(32, &value);
}

// Body cancelled in turn at the selection and at each of its prompts
// (count of them after the selection): it answers 0 and leaves the raster,
// its image and the drawing as they were.
template <int (*Body)()> void cancelEachPrompt(const BitmapModel &picture, int prompts) {
  const Points p{picture.rows};
  for (int at = 0; at <= prompts; ++at) {
    SCOPED_TRACE("cancelled at prompt " + std::to_string(at));
    CloseAllRastLayers();
    resetEngineState();
    const std::string before =
        at == 0 ? "" : p.window(0, 0, picture.columns - 1, picture.rows - 1) + std::string(at - 1, '\n');
    EditSession e(picture, "cancel", "TBODY\n" + before + "^C\n");
    probe<Body>("TBODY");
    e.run();
    EXPECT_EQ(lastResult, 0);
    EXPECT_EQ(differences(e.engine(), picture), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), picture), "");
    EXPECT_EQ(entityCount(), 1); // the image
  }
}

// Body run once whole (check gets allocation 0), then with each of its
// allocations failed in turn; check judges every run after it.
template <int (*Body)(), class Check>
void memorySweep(const BitmapModel &picture, const std::string &answers, Check check) {
  long steps = 0;
  for (long n = 0; n == 0 || n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    resetEngineState();
    ConvertSettings = ConvertSettingsRecord{};
    EditSession e(picture, "memory", "ARM\nTBODY\n" + answers + "COUNT\n");
    probe<Body>("TBODY");
    allocsweep::registerCommands();
    failAt = n;
    lastResult = -1;
    e.run();
    heapFailAt(0);
    if (n == 0) steps = counted;
    check(n, e);
  }
  EXPECT_GT(steps, 0);
}

class ConvertTest : public EditTest {
protected:
  void SetUp() override {
    EditTest::SetUp();
    ConvertSettings = ConvertSettingsRecord{};
    TraceMethod = SELECT_LINE;
  }
};

} // namespace

TEST_F(ConvertTest, WidthsAnglesAndPens) {
  ConvertSettings.widthMode = 2;
  EXPECT_EQ(VectorLineWidth(1536), 2);
  EXPECT_EQ(VectorLineWidth(512), 1);
  const double c[2] = {10, 10};
  const double right[2] = {20, 10}, up[2] = {10, 0}, down[2] = {10, 20}, same[2] = {10, 10}, below[2] = {20, 20};
  EXPECT_DOUBLE_EQ(PointAngle(c, right), 0);
  EXPECT_DOUBLE_EQ(PointAngle(c, up), kPi / 2);
  EXPECT_DOUBLE_EQ(PointAngle(c, down), 3 * kPi / 2);
  EXPECT_DOUBLE_EQ(PointAngle(c, same), kPi / 2);
  EXPECT_DOUBLE_EQ(PointAngle(c, below), 7 * kPi / 4);
  // Two pens equally near: the lower index.
  RastLayerState &s = RasterSettings;
  const RastLayerState saved = s;
  s.units = 1, s.unitsPerInch = 1, s.dpi = 100;
  for (int i = 0; i < kPenCount; ++i) s.penTable[i].width = 1.0;
  s.penTable[3].width = 0.02, s.penTable[5].width = 0.04;
  EXPECT_EQ(NearestPenIndex(3 * 1024), 3);
  EXPECT_EQ(NearestPenIndex(4 * 1024), 5);
  s = saved;
}

TEST_F(ConvertTest, TracedLinesBecomeEntitiesAndVectorisingErasesTheRaster) {
  for (const char *command : {"GTRACE", "GVECTOR"}) {
    SCOPED_TRACE(command);
    reset();
    const BitmapModel picture = drawing(160, 100, false);
    const Points p{picture.rows};
    EditSession e(picture, "trace", std::string(command) + "\n" + p(18, 30) + p(142, 30) + "\n");
    e.run();
    const bool erased = std::string(command) == "GVECTOR";
    EXPECT_EQ(differences(e.engine(), erased ? without(picture, 25, 35) : picture), "") << e.s.out;
    EXPECT_EQ(entityCount(), 2) << e.s.out; // the image and the line
    ads_name last{};
    ASSERT_EQ(acdbEntLast(last), host::RTNORM);
    resbuf *list = acdbEntGet(last);
    ASSERT_NE(list, nullptr);
    double start[2] = {0, 0}, end[2] = {0, 0};
    for (resbuf *r = list; r; r = r->rbnext) {
      if (r->restype == 10) start[0] = r->resval.rpoint[0], start[1] = r->resval.rpoint[1];
      if (r->restype == 11) end[0] = r->resval.rpoint[0], end[1] = r->resval.rpoint[1];
    }
    acutRelRb(list);
    EXPECT_NEAR(start[1], 0.7, 0.02);
    EXPECT_NEAR(end[1], 0.7, 0.02);
    EXPECT_NEAR(std::fabs(end[0] - start[0]), 1.2, 0.05);
    if (erased) {
      ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
      EXPECT_EQ(differences(e.engine(), picture), "");
    }
  }
}

TEST_F(ConvertTest, EnterAtTheFirstTracePromptEndsDoneAndCancelEndsWithoutSpinning) {
  const BitmapModel picture = drawing(160, 100, false);
  const Points p{picture.rows};
  {
    EditSession e(picture, "trace-enter", "TTRACE\n\n");
    probe<GTRACE>("TTRACE");
    e.run();
    EXPECT_EQ(lastResult, 1);
    EXPECT_EQ(entityCount(), 1);
  }
  reset();
  {
    // Esc at the second point asks the first again; the script's end cancels.
    EditSession e(picture, "trace-cancel", "TTRACE\n" + p(40, 30) + "^C\n");
    probe<GTRACE>("TTRACE");
    e.run();
    EXPECT_EQ(lastResult, 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
  }
}

TEST_F(ConvertTest, AConversionCancelledAtAnyPromptLeavesRasterAndDrawing) {
  const BitmapModel picture = drawing(160, 100);
  // The selection, then the ten settings prompts of a line conversion.
  ConvertSettings.keepRaster = 0;
  cancelEachPrompt<GCONVRT>(picture, 10);
}

TEST_F(ConvertTest, AConversionNotKeepingTheRasterCanBeUndone) {
  const BitmapModel picture = drawing(160, 100);
  const Points p{picture.rows};
  EditSession e(picture, "convert-undo", "TCONV\n" + p.window(0, 0, 159, 99) + std::string(9, '\n') + "No\n");
  probe<GCONVRT>("TCONV");
  e.run();
  EXPECT_EQ(lastResult, 1) << e.s.out;
  EXPECT_EQ(differences(e.engine(), BitmapModel(100, 160)), "");
  EXPECT_EQ(VectorCounts.lines, 1);
  EXPECT_EQ(VectorCounts.circles, 1);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(differences(e.engine(), picture), "");
}

TEST_F(ConvertTest, CommandLineSettings) {
  const BitmapModel picture = drawing(64, 64, false);
  {
    // Enter everywhere keeps every setting.
    EditSession e(picture, "settings-enter", "TASK\n" + std::string(10, '\n'));
    probe<askSettings>("TASK");
    const ConvertSettingsRecord before = ConvertSettings;
    e.run();
    EXPECT_EQ(lastResult, 1) << e.s.out;
    EXPECT_EQ(std::memcmp(&before, &ConvertSettings, sizeof before), 0);
  }
  reset();
  {
    // Contour: a smoothing level of 0 and 10 is asked again, 3 stores 7;
    // rectify mode None stores 1.
    EditSession e(picture, "settings-contour",
                  "TASK\nContour\n\n\n0\n10\n3\n\n\nTASK\nCenterline\nNone\n" + std::string(8, '\n'));
    probe<askSettings>("TASK");
    e.run();
    EXPECT_EQ(ConvertSettings.smoothing, 7) << e.s.out;
    EXPECT_EQ(ConvertSettings.rectifyMode, 1);
    EXPECT_EQ(ConvertSettings.method, 0);
  }
  reset();
  {
    // A reference line drawn right to left at 170 degrees is stored as -10.
    ConvertSettings = ConvertSettingsRecord{};
    const double a = 170 * kPi / 180;
    char line[128];
    std::snprintf(line, sizeof line, "0.3,0.3\n%.6f,%.6f\n\n0.1\n\n", 0.3 + 0.2 * std::cos(a), 0.3 + 0.2 * std::sin(a));
    EditSession e(picture, "settings-ref", std::string("TACT\n") + line);
    probe<referenceAngles>("TACT");
    e.run();
    EXPECT_EQ(lastResult, 2) << e.s.out;
    ASSERT_EQ(ConvertSettings.referenceCount, 2);
    EXPECT_NEAR(ConvertSettings.referenceAngles[1].x, -10 * kPi / 180, 1e-5);
    EXPECT_NEAR(ConvertSettings.referenceAngles[1].y, 10, 1e-6);
  }
}

TEST_F(ConvertTest, SpecklesUpToTheSizeGoAndLargerObjectsStay) {
  testsupport::Drawing d(80, 120);
  testsupport::draw(d, {TrueEntity::Line, 3, {10, 40, 110, 40}});
  const BitmapModel lineOnly = d.page;
  BitmapModel picture = d.page;
  for (int k = 0; k < 8; ++k) {
    picture.set(10 + 12 * k, 10, 1);
    if (k % 2) picture.set(11 + 12 * k, 10, 1), picture.set(10 + 12 * k, 11, 1);
    picture.set(12 + 12 * k, 65, 1);
  }
  const Points p{80};
  {
    EditSession e(picture, "speckle", "GSPECKL\n0.03\n\n" + p.window(0, 0, 119, 79));
    e.run();
    EXPECT_EQ(differences(e.engine(), lineOnly), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), lineOnly), "");
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
  }
  reset();
  // Cancelled at the size and at the mode.
  for (const char *answers : {"^C\n", "0.03\n^C\n"}) {
    EditSession c(picture, "speckle-cancel", std::string("GSPECKL\n") + answers);
    c.run();
    EXPECT_EQ(differences(c.engine(), picture), "");
    reset();
  }
}

TEST_F(ConvertTest, DeskewByAReferenceLineLevelsIt) {
  const double a = 6 * kPi / 180;
  testsupport::Drawing d(120, 200);
  testsupport::draw(d, {TrueEntity::Line, 3, {30, 60 + 70 * std::sin(a), 170, 60 - 70 * std::sin(a)}});
  const Points p{120};
  {
    EditSession e(d.page, "deskew", "GDESKEW\n" + p.window(0, 0, 199, 119) + p(30, 60 + 70 * std::sin(a)) +
                                        p(170, 60 - 70 * std::sin(a)));
    e.run();
    // The points are typed to four places: the angle comes out 5.97.
    EXPECT_NE(e.s.out.find("Skew angle: 5.97 degrees"), std::string::npos) << e.s.out;
    const BitmapModel out = e.engine();
    int top = 1000, bottom = -1;
    for (uint32_t y = 0; y < out.rows; ++y)
      for (uint32_t x = 0; x < out.columns; ++x)
        if (out.get(x, y)) top = std::min<int>(top, y), bottom = std::max<int>(bottom, y);
    EXPECT_LE(bottom - top, 5) << top << ".." << bottom << e.s.out;
    EXPECT_NEAR((top + bottom) / 2.0, 60, 2);
  }
  reset();
  EditSession c(d.page, "deskew-cancel", "GDESKEW\n" + p.window(0, 0, 199, 119) + "^C\n");
  c.run();
  EXPECT_EQ(differences(c.engine(), d.page), "");
}


TEST_F(ConvertTest, EveryFailedAllocationOfAConversionLeavesRasterAndDrawing) {
  testsupport::Drawing d(40, 60);
  testsupport::draw(d, {TrueEntity::Line, 3, {8, 12, 52, 12}});
  const BitmapModel picture = d.page;
  const Points p{40};
  const std::string answers = p.window(0, 0, 59, 39) + std::string(9, '\n') + "No\n";
  memorySweep<GCONVRT>(picture, answers, [&](long n, EditSession &e) {
    if (n == 0) {
      ASSERT_EQ(lastResult, 1) << e.s.out;
      return;
    }
    // Converted whole (the line an entity, the raster blank), or nothing
    // changed at all (a failed pick selects nothing; a failed run is taken
    // back): never a raster erased without its entity.
    const long made = entityCount();
    const BitmapModel now = e.engine();
    if (made == 2) {
      EXPECT_EQ(lastResult, 1);
      EXPECT_EQ(differences(now, BitmapModel(40, 60)), "") << e.s.out;
    } else {
      EXPECT_EQ(made, 1) << e.s.out;
      EXPECT_EQ(differences(now, picture), "") << e.s.out;
      if (lastResult == 0) {
        EXPECT_TRUE(e.s.shown(PromptText(27)) || e.s.shown(PromptText(1)) || e.s.shown(PromptText(21)) ||
                    e.s.shown(PromptText(22)));
      }
    }
    // The image shows the engine's picture, also when a paint of the display
    // ran out of memory.
    EXPECT_EQ(differences(e.definition(), now), "") << e.s.out;
  });
}

TEST_F(ConvertTest, SmoothingDrawsTheConvertedLineBackAtTheWidthAsked) {
  testsupport::Drawing d(60, 160);
  testsupport::draw(d, {TrueEntity::Line, 5, {20, 30, 140, 30}});
  BitmapModel picture = d.page;
  // Bumps on the line's edges that a smoothed line does not have.
  for (int x = 40; x < 130; x += 15) picture.set(x, 26, 1), picture.set(x + 5, 34, 1);
  const Points p{60};
  {
    EditSession e(picture, "smooth", "TSMOOTH\n" + p.window(0, 0, 159, 59) + "\n\n0.03\n");
    probe<GSMOOTH>("TSMOOTH");
    e.run();
    EXPECT_EQ(lastResult, 1) << e.s.out;
    const BitmapModel out = e.engine();
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (uint32_t y = 0; y < out.rows; ++y)
      for (uint32_t x = 0; x < out.columns; ++x)
        if (out.get(x, y)) {
          top = std::min<int>(top, y), bottom = std::max<int>(bottom, y);
          left = std::min<int>(left, x), right = std::max<int>(right, x);
        }
    // Three pixels wide about row 30, from about column 20 to 140.
    EXPECT_GE(top, 28) << e.s.out;
    EXPECT_LE(bottom, 32);
    EXPECT_NEAR(left, 20, 3);
    EXPECT_NEAR(right, 140, 3);
    EXPECT_EQ(differences(e.definition(), out), "");
    EXPECT_EQ(ConvertSettings.widthMode, 3);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
  }
  reset();
  // The selection, the method, the rectify mode and the width.
  cancelEachPrompt<GSMOOTH>(picture, 3);
}

// A filled rectangle, and its outline: the black pixels with a white
// 4-neighbour.
BitmapModel filledRectangle(bool outline) {
  BitmapModel m(100, 160);
  for (uint32_t y = 30; y < 70; ++y)
    for (uint32_t x = 40; x < 120; ++x)
      if (!outline || y == 30 || y == 69 || x == 40 || x == 119) m.set(x, y, 1);
  return m;
}

// The end points of every entity but the image, in pixels of the 100-row
// picture (drawing units are 100 pixels, y up).
std::vector<std::pair<double, double>> entityPoints() {
  std::vector<std::pair<double, double>> points;
  ads_name at{}, next{};
  for (int r = acdbEntNext(nullptr, next); r == host::RTNORM; r = acdbEntNext(at, next)) {
    at[0] = next[0], at[1] = next[1];
    resbuf *list = acdbEntGet(at);
    bool image = false;
    std::vector<std::pair<double, double>> own;
    for (resbuf *rb = list; rb; rb = rb->rbnext) {
      if (rb->restype == 0) image = std::strcmp(rb->resval.rstring, "IMAGE") == 0;
      if (rb->restype == 10 || rb->restype == 11)
        own.push_back({rb->resval.rpoint[0] * 100, 100 - rb->resval.rpoint[1] * 100});
    }
    acutRelRb(list);
    if (!image) points.insert(points.end(), own.begin(), own.end());
  }
  return points;
}

TEST_F(ConvertTest, EdgesReplaceAFilledRectangleByItsOutlineUndoably) {
  const BitmapModel picture = filledRectangle(false), outline = filledRectangle(true);
  const Points p{picture.rows};
  {
    EditSession e(picture, "edges", "TEDGES\n" + p.window(0, 0, 159, 99) + "\n");
    probe<GEDGE>("TEDGES");
    e.run();
    EXPECT_EQ(lastResult, 1) << e.s.out;
    EXPECT_EQ(differences(e.engine(), outline), "");
    EXPECT_EQ(differences(e.definition(), outline), "");
    EXPECT_EQ(entityCount(), 1);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
  }
  reset();
  // Cancelled at the selection.
  cancelEachPrompt<GEDGE>(picture, 0);
}

// The outline becomes entities along the rectangle's border; the raster is
// erased (undoably) or kept as asked.
TEST_F(ConvertTest, EdgeConversionMakesEntitiesOfTheOutline) {
  const BitmapModel picture = filledRectangle(false);
  const Points p{picture.rows};
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "erased");
    reset();
    ConvertSettings = ConvertSettingsRecord{};
    EditSession e(picture, "edge-convert",
                  "TEDGE\n" + p.window(0, 0, 159, 99) + "\n\n" + (keep ? "Yes\n" : "No\n"));
    probe<GECONVRT>("TEDGE");
    e.run();
    EXPECT_EQ(lastResult, 1) << e.s.out;
    EXPECT_GT(entityCount(), 1);
    const auto points = entityPoints();
    ASSERT_FALSE(points.empty());
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const auto &[x, y] : points) {
      // Every end point lies on the border, within two pixels.
      const double off = std::min({std::fabs(x - 40), std::fabs(x - 119), std::fabs(y - 30), std::fabs(y - 69)});
      EXPECT_LE(off, 2.0) << x << "," << y;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    EXPECT_NEAR(left, 40, 2);
    EXPECT_NEAR(right, 119, 2);
    EXPECT_NEAR(top, 30, 2);
    EXPECT_NEAR(bottom, 69, 2);
    EXPECT_EQ(differences(e.engine(), keep ? picture : BitmapModel(100, 160)), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), e.engine()), "");
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
  }
  reset();
  // The selection, the method, the elevation and keeping the raster.
  cancelEachPrompt<GECONVRT>(picture, 3);
}

TEST_F(ConvertTest, ATracedCircleBecomesACircleEntity) {
  testsupport::Drawing d(100, 100);
  testsupport::draw(d, {TrueEntity::Circle, 3, {50, 50, 30}});
  const Points p{100};
  EditSession e(d.page, "trace-circle", "GVECTOR\nCircle\n" + p(20, 50) + p(50, 20) + p(80, 50) + "\n");
  e.run();
  ads_name last{};
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  resbuf *list = acdbEntGet(last);
  ASSERT_NE(list, nullptr);
  std::string type;
  double centre[2] = {0, 0}, radius = 0;
  for (resbuf *r = list; r; r = r->rbnext) {
    if (r->restype == 0) type = r->resval.rstring;
    if (r->restype == 10) centre[0] = r->resval.rpoint[0], centre[1] = r->resval.rpoint[1];
    if (r->restype == 40) radius = r->resval.rreal;
  }
  acutRelRb(list);
  EXPECT_EQ(type, "CIRCLE") << e.s.out;
  EXPECT_NEAR(centre[0], 0.5, 0.02);
  EXPECT_NEAR(centre[1], 0.5, 0.02);
  EXPECT_NEAR(radius, 0.3, 0.02);
  EXPECT_EQ(differences(e.engine(), BitmapModel(100, 100)), "");
  EXPECT_EQ(TraceMethod, SELECT_CIRCLE);
}

TEST_F(ConvertTest, EveryFailedAllocationOfASmoothingLeavesTheRasterOrSmoothsIt) {
  testsupport::Drawing d(40, 60);
  testsupport::draw(d, {TrueEntity::Line, 5, {8, 12, 52, 12}});
  BitmapModel picture = d.page;
  picture.set(30, 8, 1);
  const Points p{40};
  const std::string answers = p.window(0, 0, 59, 39) + "\n\n0.03\n";
  BitmapModel smoothed(40, 60);
  memorySweep<GSMOOTH>(picture, answers, [&](long n, EditSession &e) {
    const BitmapModel now = e.engine();
    if (n == 0) {
      ASSERT_EQ(lastResult, 1) << e.s.out;
      smoothed = now;
      ASSERT_NE(differences(smoothed, picture), "");
    } else if (lastResult == 1) {
      EXPECT_TRUE(differences(now, smoothed).empty() || differences(now, picture).empty()) << e.s.out;
    } else {
      EXPECT_EQ(differences(now, picture), "") << e.s.out;
    }
  });
}
