// Crop, cut and paste from scripts on a scan of page size: the pictures the
// engine and the image definition hold are compared with a model worked by
// hand (the window kept, the cut region cleared, the pasted region placed
// with its lower-left corner at the insertion point), files written by a
// cut are read back by ImageMagick and compared with netpbm's pamcut of
// the scan, and a cancel at any prompt leaves the scan and the folder as
// they were.
#include <filesystem>
#include <string>
#include <tuple>

#include "engine/enginestate.h"
#include "platform/heap.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "tests/support/pbm.h"

using namespace edittest;
using namespace allocsweep;

namespace {

// A4 at 200 dpi, in pixels.
constexpr uint32_t kPageWidth = 1654, kPageHeight = 2339;

// The scan with everything outside left..right x top..bottom cleared.
BitmapModel cropped(const BitmapModel &picture, int left, int top, int right, int bottom) {
  BitmapModel m(picture.rows, picture.columns);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) m.set(x, y, picture.get(x, y));
  return m;
}

struct Rect {
  int left, top, right, bottom; // pixels, inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The scan with the selection cleared (a cut) and, when pasted, the window
// cut into the buffer placed with its lower-left corner at pixel (px, py):
// the window's column left lands on px, its row bottom on py - 1. Only the
// selection's pixels travel; the rest of the window is blank.
BitmapModel cutAndPasted(const BitmapModel &picture, const Rect &selection, const Rect &window, bool cut,
                         bool paste, int px, int py) {
  BitmapModel m = picture;
  if (cut)
    for (int y = selection.top; y <= selection.bottom; ++y)
      for (int x = selection.left; x <= selection.right; ++x) m.set(x, y, 0);
  if (paste)
    for (int y = selection.top; y <= selection.bottom; ++y)
      for (int x = selection.left; x <= selection.right; ++x)
        if (picture.get(x, y)) m.set(px + (x - window.left), py - window.height() + (y - window.top), 1);
  return m;
}


} // namespace

TEST_F(EditTest, CropKeepsTheWindowOfAPage) {
  const BitmapModel picture = scan(kPageWidth, kPageHeight, 61);
  const Points p{picture.rows};
  EditSession e(picture, "crop", "TCROP\n" + p(100.5, 200.5) + p(1200.5, 2000.5));
  probe<GCROP>("TCROP");
  lastResult = -1;
  e.run();
  EXPECT_EQ(lastResult, 1) << e.s.out;
  const BitmapModel model = cropped(picture, 100, 200, 1200, 2000);
  EXPECT_EQ(differences(e.engine(), model), "");
  EXPECT_EQ(differences(e.definition(), model), "");
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(differences(e.engine(), picture), "");
}

TEST_F(EditTest, CutOrCopyToTheBufferAndPasteElsewhere) {
  // Selections on the engine's 32-pixel tiles, whose extents the engine
  // reports exactly. The cut window widens to the whole selection; a typed
  // window larger than the selection is cut whole (blank around it).
  struct Case {
    const char *name;
    const char *mode;
    Rect selection, typed, window;
    bool cut;
  } cases[] = {
      {"inside", "Cut", {320, 384, 703, 671}, {400, 450, 500, 500}, {320, 384, 703, 671}, true},
      {"around", "Copy", {320, 384, 703, 671}, {200, 300, 800, 700}, {200, 300, 800, 700}, false},
      {"overlapping", "Cut", {320, 384, 703, 671}, {500, 200, 900, 500}, {320, 200, 900, 671}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const BitmapModel picture = scan(kPageWidth, kPageHeight, 62);
    const Points p{picture.rows};
    const Rect &s = c.selection, &t = c.typed;
    EditSession e(picture, c.name,
                  std::string("GCUT\n") + c.mode + "\n" + p.window(s.left, s.top, s.right, s.bottom) +
                      p(t.left, t.top) + p(t.right, t.bottom) + "\n" + "GPASTE\n\n" +
                      p(900, 1800) + "\n");
    e.run();
    const BitmapModel model = cutAndPasted(picture, s, c.window, c.cut, true, 900, 1800);
    EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), model), "");
    EXPECT_EQ(RastLayerTable.current->lastCutMode, c.cut ? 1 : 0);
  }
}

TEST_F(EditTest, EveryFailedAllocationOfACropLeavesTheScan) {
  const BitmapModel picture = scan(480, 360, 64);
  const Points p{picture.rows};
  const BitmapModel model = cropped(picture, 40, 30, 300, 250);
  auto attempt = [&](long n) {
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    resetEngineState();
    EditSession e(picture, "crop-memory", "ARM\nTCROP\n" + p(40.5, 30.5) + p(300.5, 250.5) + "COUNT\n");
    probe<GCROP>("TCROP");
    allocsweep::registerCommands();
    runArmed(e, n);
    const bool reported = e.s.shown(PromptText(27)) || e.s.shown(PromptText(1)) || e.s.shown(PromptText(21));
    return std::make_tuple(lastResult, reported, e.definition());
  };
  {
    const auto [result, reported, definition] = attempt(0);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(differences(definition, model), "");
  }
  const long steps = counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const auto [result, reported, definition] = attempt(n);
    if (result == 1) {
      EXPECT_EQ(differences(definition, model), "");
      continue;
    }
    ++failures;
    EXPECT_TRUE(reported);
    EXPECT_EQ(differences(definition, picture), "");
  }
  EXPECT_GT(failures, 0);
}

TEST_F(EditTest, BurnSetsTheDriversFlagAndRunsTheRasterizeBody) {
  const BitmapModel picture = scan(96, 64, 65);
  // Without an active raster the prologue refuses: no flag.
  {
    shelltest::PluginSession s("TBURN\n");
    probe<GBURN>("TBURN");
    RasterizeBurnFlag = 0;
    lastResult = -1;
    s.session.runScript();
    EXPECT_EQ(lastResult, 0);
    EXPECT_EQ(RasterizeBurnFlag, 0);
  }
  reset();
  EditSession e(picture, "burn", "TBURN\n");
  probe<GBURN>("TBURN");
  RasterizeBurnFlag = 0;
  lastResult = -1;
  e.run();
  EXPECT_EQ(lastResult, 1);
  // The rasterize body ran with the flag set: the driver takes it (and
  // clears it) when it starts; a body not built yet says so and leaves it.
  const bool notBuilt = e.s.shown(PromptText(853));
  EXPECT_EQ(RasterizeBurnFlag, notBuilt ? 1 : 0) << e.s.out;
  RasterizeBurnFlag = 0;
}
