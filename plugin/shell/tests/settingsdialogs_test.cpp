// The conversion and rasterize settings dialogs driven by scripted answers
// on an active scan of 100 pixels per drawing unit: a table of the dialogs'
// rules (what each tile changes, what OK writes back and cancel keeps, the
// statuses of the pick requests and the second opening after them), the
// smoothing index held to 1..9 even by a slider without limits, and the
// rasterize dialog's width choice after a measured width.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/facadeui.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/settingsdialogs.h"

using namespace edittest;

namespace {

int dialogKind = 0, dialogPass = 0, dialogStatus = -1;
double dialogWidth = 0;

int runConvertDialog() {
  dialogStatus = ConvertSettingsDialog(dialogKind, &dialogWidth, dialogPass);
  return 1;
}
int runRasterizeDialog() {
  dialogStatus = RasterizeDialog(&dialogWidth);
  return 1;
}

// The caller's side of a box pick: a width measured, the dialog reopened.
int measureWidth() {
  dialogWidth = 0.125;
  dialogPass = 2;
  return 1;
}

std::string layoutPath;
int loadLayout() {
  int id = 0;
  if (ads_load_dialog(layoutPath.c_str(), &id) == host::RTNORM) DclFileId = id;
  return 1;
}

void resetSettings() {
  ConvertSettings = ConvertSettingsRecord{};
  ConvertOptionValue = 18;
  WidthPicked = -1;
  RasterizeWidthMode = 3;
  TextAsShx = 1;
  KeepVectors = 1;
  dialogWidth = 0;
}

// One opening of a dialog (TCONV or TRAST) with the answers given.
// The module loads its layout once per process, into the first session's
// dialog runtime: each session here loads it into its own first (TLOAD).
struct DialogRun {
  DialogRun(const BitmapModel &picture, const std::string &script, const std::string &layout = "")
      : e(picture, "settings", "TLOAD\n" + script) {
    layoutPath = layout.empty() ? std::string(KORVANE_SOURCE_DIR) + "/data/brel.dcl" : layout;
    probe<runConvertDialog>("TCONV");
    probe<runRasterizeDialog>("TRAST");
    probe<loadLayout>("TLOAD");
  }
  EditSession e;
  const host::DialogModel *last() {
    const auto &shown = e.s.session.dialogs().dialogs();
    return shown.empty() ? nullptr : shown.back().get();
  }
};

struct Case {
  const char *name;
  int kind, pass;
  std::string answers;
  int status;
  std::function<void()> before;
  std::function<void()> check;
};

// Each case on a fresh scan and fresh settings: the dialog opened by command
// with the case's answers.
template <std::size_t N>
void runCases(const BitmapModel &picture, const std::string &command, const Case (&cases)[N]) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    resetEngineState();
    resetSettings();
    c.before();
    dialogKind = c.kind;
    dialogPass = c.pass;
    dialogStatus = -1;
    DialogRun r(picture, command + "\n" + c.answers);
    r.e.run();
    EXPECT_EQ(dialogStatus, c.status) << r.e.s.out;
    c.check();
  }
}

} // namespace

TEST_F(EditTest, ConversionDialogRules) {
  const BitmapModel picture = scan(200, 150, 121);
  const Case cases[] = {
      {"ok keeps everything", 0, 0, "!accept\n", 1, [] {},
       [] {
         const ConvertSettingsRecord d{};
         EXPECT_EQ(ConvertSettings.method, d.method);
         EXPECT_EQ(ConvertSettings.smoothing, d.smoothing);
         EXPECT_EQ(ConvertSettings.keepRaster, d.keepRaster);
         EXPECT_EQ(ConvertOptionValue, 18);
       }},
      {"every tile of the line conversion", 0, 0,
       "!tile arrowheads 1\n!tile linestyle 1\n!tile linear 1\n!tile by_width 1\n!tile gapjump 0.555 2\n"
       "!tile none\n!tile contour\n!tile spline\n!tile smooth_indx 3 2\n!tile elevation 2.5 2\n"
       "!tile save_raster 0\n!accept\n",
       1, [] {},
       [] {
         const ConvertSettingsRecord &s = ConvertSettings;
         EXPECT_EQ(s.arrowheads, 1);
         EXPECT_EQ(s.linestyle, 1);
         EXPECT_EQ(s.linear, 1);
         EXPECT_EQ(s.byWidth, 1);
         EXPECT_EQ(ConvertOptionValue, 55); // 0.555 units at 100 px per unit, truncated
         EXPECT_EQ(s.method, 1);
         EXPECT_EQ(s.splineOutput, 1);
         EXPECT_EQ(s.smoothing, 7);
         EXPECT_EQ(s.elevation, 2.5);
         EXPECT_EQ(s.keepRaster, 0);
         EXPECT_EQ(s.rectifyMode, 1);
       }},
      {"cancel keeps everything", 0, 0, "!tile arrowheads 1\n!tile gapjump 0.5 2\n!tile contour\n!cancel\n", 0, [] {},
       [] {
         EXPECT_EQ(ConvertSettings.arrowheads, 0);
         EXPECT_EQ(ConvertSettings.method, 0);
         EXPECT_EQ(ConvertOptionValue, 18);
       }},
      {"ref asks for angles and empties the list at once", 0, 0, "!tile arrowheads 1\n!tile ref\n", 32,
       [] { ConvertSettings.referenceCount = 4; },
       [] {
         EXPECT_EQ(ConvertSettings.referenceCount, 0);
         EXPECT_EQ(ConvertSettings.rectifyMode, 0);
         EXPECT_EQ(ConvertSettings.arrowheads, 0);
       }},
      {"gap pick", 0, 0, "!tile gappick\n", 80, [] {}, [] {}},
      {"a smoothing index outside 1..9 is refused", 2, 0, "!tile contour\n!tile smooth_indx 12 2\n!msgbox ok\n!accept\n",
       1, [] { ConvertSettings.smoothing = 4; },
       [] { EXPECT_EQ(ConvertSettings.smoothing, 4); }},
      {"edge form curves", 2, 0, "!tile contour\n!tile spline\n!accept\n", 1, [] {},
       [] { EXPECT_EQ(ConvertSettings.splineOutput, 1); }},
      {"smoothing box", 1, 0, "!tile fixed\n!tile box\n", 16, [] {},
       [] {
         EXPECT_EQ(WidthPicked, 0);
         EXPECT_EQ(ConvertSettings.widthMode, 2);
       }},
      {"smoothing table, then fixed width typed", 1, 0,
       "!tile table\n!tile fixed\n!tile fwidth 0 2\n!msgbox ok\n!tile fwidth 0.75 2\n!accept\n", 1,
       [] { dialogWidth = 0.5; },
       [] {
         EXPECT_EQ(ConvertSettings.widthMode, 3);
         EXPECT_EQ(WidthPicked, -1);
         EXPECT_EQ(dialogWidth, 0.75);
       }},
      {"smoothing cancel hands the width back", 1, 0, "!tile fixed\n!tile fwidth 0.25 2\n!cancel\n", 0, [] { dialogWidth = 0.5; },
       [] {
         EXPECT_EQ(dialogWidth, 0.25);
         EXPECT_EQ(ConvertSettings.widthMode, 2);
       }},
  };
  runCases(picture, "TCONV", cases);
}

TEST_F(EditTest, AfterAPickTheConversionDialogReopensWithTheEditsKept) {
  const BitmapModel picture = scan(200, 150, 122);
  // GSMOOTH's loop: the box closes the dialog, the caller measures a width
  // and opens it again with pass 2; it shows "fixed" and the width, and OK
  // stores width mode 0 with the edits of the first opening.
  resetSettings();
  dialogWidth = 0.5;
  dialogKind = 1;
  dialogPass = 0;
  DialogRun r(picture, "TCONV\n!tile contour\n!tile elevation 3 2\n!tile fixed\n!tile box\nTPICK\nTCONV\n!accept\n");
  probe<measureWidth>("TPICK");
  r.e.run();
  EXPECT_EQ(dialogStatus, 1) << r.e.s.out;
  EXPECT_EQ(ConvertSettings.widthMode, 0);
  EXPECT_EQ(ConvertSettings.method, 1);
  EXPECT_EQ(ConvertSettings.elevation, 3);
  const host::DialogModel *shown = r.last();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->tile("fixed")->value, "1");
  EXPECT_EQ(shown->tile("fwidth")->value, "0.125");
}

TEST_F(EditTest, TheSmoothingSliderStaysWithinOneToNine) {
  // A layout whose slider has no limits of its own.
  const std::filesystem::path dir = imagetest::scratch("slider");
  std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/data/brel.dcl");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::string dcl = std::regex_replace(text.str(), std::regex("min_value = 1; max_value = 9;"),
                                       "min_value = -50; max_value = 50;");
  const std::string path = (dir / "brel.dcl").string();
  std::ofstream(path) << dcl;
  const BitmapModel picture = scan(200, 150, 123);
  struct Slide {
    std::string answers;
    int smoothing;
    std::string shown;
  } slides[] = {
      {"!tile sliderNumElements 12 1\n", 1, "9"},   // released at 12: index 9
      {"!tile sliderNumElements -3 1\n", 9, "1"},   // released at -3: index 1
      {"!tile sliderNumElements 12 3\n", 2, "9"},   // dragged: shown held, index kept
      {"!tile sliderNumElements 4 1\n", 6, "4"},
  };
  for (const Slide &s : slides) {
    SCOPED_TRACE(s.answers);
    reset();
    resetSettings();
    dialogKind = 0;
    dialogPass = 0;
    DialogRun r(picture, "TCONV\n!tile contour\n" + s.answers + "!accept\n", path);
    ConvertSettings.smoothing = 2;
    r.e.run();
    EXPECT_EQ(dialogStatus, 1) << r.e.s.out;
    EXPECT_EQ(ConvertSettings.smoothing, s.smoothing);
    ASSERT_NE(r.last(), nullptr);
    EXPECT_EQ(r.last()->tile("smooth_indx")->value, s.shown);
  }
}

TEST_F(EditTest, RasterizeDialogRules) {
  const BitmapModel picture = scan(200, 150, 124);
  const Case cases[] = {
      {"ok with the toggles flipped and the pen table", 0, 0,
       "!tile dtext_shx_checkbox 0\n!tile save_vector 0\n!tile table\n!accept\n", 1, [] {},
       [] {
         EXPECT_EQ(TextAsShx, 0);
         EXPECT_EQ(KeepVectors, 0);
         EXPECT_EQ(RasterizeWidthMode, 1);
         EXPECT_EQ(WidthPicked, -1);
       }},
      {"cancel changes nothing but hands the width back", 0, 0,
       "!tile save_vector 0\n!tile fwidth 0.4 2\n!cancel\n", 0, [] { dialogWidth = 0.1; },
       [] {
         EXPECT_EQ(KeepVectors, 1);
         EXPECT_EQ(dialogWidth, 0.4);
       }},
      {"box", 0, 0, "!tile box\n", 16, [] {}, [] { EXPECT_EQ(WidthPicked, 0); }},
      {"pick", 0, 0, "!tile pick\n", 48, [] {}, [] { EXPECT_EQ(WidthPicked, 0); }},
      {"a width of 0 is refused", 0, 0, "!tile fwidth 0 2\n!msgbox ok\n!accept\n", 1, [] { dialogWidth = 0.3; },
       [] {
         EXPECT_EQ(dialogWidth, 0.3);
         EXPECT_EQ(RasterizeWidthMode, 3);
       }},
  };
  runCases(picture, "TRAST", cases);
}

TEST_F(EditTest, RasterizeOpensWithTheFixedWidthAfterAMeasuredOne) {
  const BitmapModel picture = scan(200, 150, 125);
  resetSettings();
  RasterizeWidthMode = 1;
  WidthPicked = 0;
  DialogRun r(picture, "TRAST\n!accept\n");
  r.e.run();
  ASSERT_NE(r.last(), nullptr);
  EXPECT_EQ(r.last()->tile("fixed")->value, "1");
  EXPECT_EQ(RasterizeWidthMode, 3);
}

TEST_F(EditTest, AnUnknownConversionFormOpensNothing) {
  const BitmapModel picture = scan(200, 150, 126);
  resetSettings();
  dialogKind = 3;
  dialogPass = 0;
  DialogRun r(picture, "TCONV\n");
  r.e.run();
  EXPECT_EQ(dialogStatus, 0);
  EXPECT_EQ(r.last(), nullptr);
}
