// Growing and shrinking the raster canvas to a window: the engine and the
// image definition hold the scan moved by where the window's corner lay,
// the image entity's lower-left corner moves to the window's, and windows
// under 20 pixels or beyond the size limit are refused with their message.
#include <string>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/filecommands.h"
#include "plugin/commands/tests/edittest.h"

using namespace edittest;

namespace {

constexpr uint32_t kPageWidth = 1654, kPageHeight = 2339;

void runScript(EditSession &e) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = 0;
  EXPECT_EQ(acedSetVar("CMDDIA", &v), host::RTNORM);
  e.s.session.runScript();
}

// The scan on a canvas of width x height with its pixel (0, 0) at (dx, dy).
BitmapModel moved(const BitmapModel &picture, uint32_t width, uint32_t height, int dx, int dy) {
  BitmapModel m(height, width);
  for (uint32_t y = 0; y < picture.rows; ++y)
    for (uint32_t x = 0; x < picture.columns; ++x) {
      const int nx = int(x) + dx, ny = int(y) + dy;
      if (nx >= 0 && ny >= 0 && nx < int(width) && ny < int(height) && picture.get(x, y)) m.set(nx, ny, 1);
    }
  return m;
}

double resizeBox[4];
int resizeToBox() { return ResizeRaster(resizeBox); }

} // namespace

TEST_F(EditTest, ResizeMovesTheScanOntoTheNewCanvas) {
  struct Case {
    const char *name;
    int left, top, right, bottom; // the window in pixels of the scan
  } cases[] = {
      {"grown", -100, -30, int(kPageWidth) + 200, int(kPageHeight) + 50},
      {"shrunk", 200, 300, 1200, 2000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const BitmapModel picture = scan(kPageWidth, kPageHeight, 101);
    const Points p{picture.rows};
    // The lower-left corner, then the opposite one.
    EditSession e(picture, c.name, "GRESIZE\n" + p(c.left, c.bottom) + p(c.right, c.top));
    runScript(e);
    const uint32_t width = c.right - c.left, height = c.bottom - c.top;
    e.width = width;
    e.height = height;
    const BitmapModel model = moved(picture, width, height, -c.left, -c.top);
    EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), model), "");
    // The new canvas's lower-left corner is where the window's was.
    double corner[2] = {0, double(height)};
    PixelToModel(corner);
    EXPECT_NEAR(corner[0], c.left / kScale, 1e-9);
    EXPECT_NEAR(corner[1], (double(kPageHeight) - c.bottom) / kScale, 1e-9);
  }
}

TEST_F(EditTest, ResizeRefusesWindowsTooSmallOrTooLarge) {
  struct Case {
    double width, height; // pixels
    int message;          // 0: resized
  } cases[] = {{19, 100, 1029}, {100, 19, 1029}, {20, 20, 0}, {131056, 100, 756}, {100, 131056, 756}};
  const BitmapModel picture = scan(200, 150, 102);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    reset();
    EditSession e(picture, "limits", "TRESIZE\n");
    resizeBox[0] = 0;
    resizeBox[1] = 0;
    resizeBox[2] = c.width / kScale;
    resizeBox[3] = c.height / kScale;
    probe<resizeToBox>("TRESIZE");
    lastResult = -1;
    runScript(e);
    EXPECT_EQ(lastResult, c.message == 0 ? 1 : 0) << e.s.out;
    if (c.message != 0) {
      EXPECT_TRUE(e.s.shown(PromptText(c.message))) << e.s.out;
      EXPECT_EQ(differences(e.engine(), picture), "");
    } else {
      reditStatus size{};
      RasterEdit(REDIT_STATUS, &size);
      EXPECT_EQ(size.width, 20);
      EXPECT_EQ(size.height, 20);
    }
  }
}
