// Mirror, rotate and scale from scripts on a scan: the selection window is
// taken out by netpbm's pamcut and turned by pamflip or enlarged by
// pamenlarge; the pictures the engine and the image definition hold equal
// the scan with the source cleared and that result placed where the
// transform puts it, and the engine's undo gives the scan back.
#include <string>

#include "plugin/commands/editsteps.h"
#include "plugin/commands/tests/edittest.h"

using namespace edittest;

namespace {

constexpr int kLeft = 10, kTop = 10, kWidth = 31, kHeight = 21;

std::string window(const Points &p) { return p.window(kLeft, kTop, 40, 30); }

// The window's region after a netpbm filter (pamflip -r90, pamenlarge 2 ...).
BitmapModel filtered(const BitmapModel &picture, const std::string &name, const std::string &filter) {
  return netpbmRegion(picture, name, kLeft, kTop, kWidth, kHeight, filter);
}

// The scan with the window cleared and the region ORed in at (left, top).
BitmapModel moved(const BitmapModel &picture, const BitmapModel &region, int left, int top) {
  BitmapModel m = picture;
  for (int y = kTop; y < kTop + kHeight; ++y)
    for (int x = kLeft; x < kLeft + kWidth; ++x) m.set(x, y, 0);
  for (uint32_t y = 0; y < region.rows; ++y)
    for (uint32_t x = 0; x < region.columns; ++x)
      if (region.get(x, y)) m.set(left + x, top + y, 1);
  return m;
}

} // namespace

TEST_F(EditTest, MirrorRotateAndScaleMatchNetpbm) {
  struct Case {
    const char *name;
    std::string answers; // after the selection
    const char *filter;
    int left, top;
  } cases[] = {
      // The vertical line x = 50: columns 10..40 land on 60..90 (the
      // engine mirrors a pixel by its index, 2 x 50 - column).
      {"GMIRROR", "0.5,0.4\n90\nYes\n", "pamflip -lr", 60, kTop},
      // A quarter turn counter-clockwise about (50, 40): the window's right
      // edge goes up; the engine lands it at columns 21..41, rows 49..79.
      {"GROTATE", "0.5,0.56\n90\nYes\n", "pamflip -r90", 21, 49},
      // Twice the size about the window's top-left corner.
      {"GSCALE", "0.1,0.86\n2,2\n", "pamenlarge 2", kLeft, kTop},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const BitmapModel picture = scan(96, 96, 21);
    const Points p{picture.rows};
    EditSession e(picture, c.name, std::string(c.name) + "\n" + window(p) + c.answers);
    e.run();
    const BitmapModel model = moved(picture, filtered(picture, c.name, c.filter), c.left, c.top);
    EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), model), "") << e.s.out;
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_EQ(differences(e.engine(), picture), "");
  }
}

TEST_F(EditTest, TheLastAnglesAndFactorsAreOfferedNextTime) {
  EditRemembered = RememberedEditValues{};
  const BitmapModel picture = scan(96, 96, 22);
  const Points p{picture.rows};
  // The first of each succeeds; the second is cancelled at its value.
  EditSession e(picture, "remembered",
                "GROTATE\n" + window(p) + "0.5,0.56\n30\nNo\nGROTATE\n" + window(p) + "0.5,0.56\n^C\n" + "GSCALE\n" +
                    window(p) + "0.1,0.86\n2,3\nGSCALE\n" + window(p) + "0.1,0.86\n^C\n" + "GMIRROR\n" +
                    window(p) + "0.5,0.4\n45\nNo\nGMIRROR\n" + window(p) + "0.5,0.4\n^C\n");
  e.run();
  EXPECT_NEAR(EditRemembered.rotationAngle, 0.5235987755982988, 1e-9);
  EXPECT_NEAR(EditRemembered.mirrorAngle, 0.7853981633974483, 1e-9);
  EXPECT_EQ(EditRemembered.scaleX, 2.0);
  EXPECT_EQ(EditRemembered.scaleY, 3.0);
  EXPECT_NE(e.s.out.find("<30.00>"), std::string::npos) << e.s.out;
  EXPECT_NE(e.s.out.find("<2.0000,3.0000>"), std::string::npos) << e.s.out;
  EditRemembered = RememberedEditValues{};
}
