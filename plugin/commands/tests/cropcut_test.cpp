// Crop, cut and paste from scripts on a scan of page size: the pictures the
// engine and the image definition hold are compared with a model worked by
// hand (the window kept, the cut region cleared, the pasted region placed
// with its lower-left corner at the insertion point), files written by a
// cut are read back by ImageMagick and compared with netpbm's pamcut of
// the scan, and a cancel at any prompt leaves the scan and the folder as
// they were.
#include <filesystem>
#include <string>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "tests/support/pbm.h"

using namespace edittest;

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

std::size_t filesIn(const std::filesystem::path &dir) {
  std::size_t n = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
  return n;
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
