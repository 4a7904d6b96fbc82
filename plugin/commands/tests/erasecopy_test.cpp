// Erase, copy, move and multiple copy from scripts on a scan: the pixels
// the engine and the image definition hold afterwards equal a model built
// from the region netpbm's pamcut takes out of the scan, the engine's undo
// gives the scan back exactly, and a cancelled selection changes nothing.
#include <string>

#include "plugin/commands/editcommands.h"
#include "plugin/commands/tests/edittest.h"

using namespace edittest;

namespace {

// The selection window of every case: pixels 10..40 by 10..30.
constexpr int kLeft = 10, kTop = 10, kWidth = 31, kHeight = 21;

std::string window(const Points &p) { return p.window(kLeft, kTop, 40, 30); }

// The region of the window, cut out of the scan by pamcut.
BitmapModel region(const BitmapModel &picture, const std::string &name) {
  return netpbmRegion(picture, name, kLeft, kTop, kWidth, kHeight, "cat");
}

void clearWindow(BitmapModel &m) {
  for (int y = kTop; y < kTop + kHeight; ++y)
    for (int x = kLeft; x < kLeft + kWidth; ++x) m.set(x, y, 0);
}

// The region's black pixels ORed in at (left, top).
void paste(BitmapModel &m, const BitmapModel &r, int left, int top) {
  for (uint32_t y = 0; y < r.rows; ++y)
    for (uint32_t x = 0; x < r.columns; ++x)
      if (r.get(x, y)) m.set(left + x, top + y, 1);
}

// The engine's and the definition's pictures equal the model; the engine's
// undo gives the scan back, to the definition too (what it saves).
void expectEdit(EditSession &e, const BitmapModel &model, const BitmapModel &scan) {
  EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
  EXPECT_EQ(differences(e.definition(), model), "") << e.s.out;
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(differences(e.engine(), scan), "");
  EXPECT_EQ(differences(e.definition(), scan), "");
}

} // namespace

TEST_F(EditTest, EraseTakesTheWindowOutAndUndoPutsItBack) {
  const BitmapModel picture = scan(96, 64, 11);
  const Points p{picture.rows};
  EditSession e(picture, "erase", "GERASE\n" + window(p));
  e.run();
  BitmapModel model = picture;
  clearWindow(model);
  expectEdit(e, model, picture);
}

TEST_F(EditTest, MoveAndCopyShiftTheWindowByTheTwoPoints) {
  struct Case {
    const char *command;
    bool keepsSource;
  } cases[] = {{"GMOVE", false}, {"GCOPY", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    reset();
    const BitmapModel picture = scan(96, 64, 12);
    const Points p{picture.rows};
    // Base point inside pixel (12, 14), second inside (32, 29): 20 right, 15 down.
    EditSession e(picture, std::string("translate-") + c.command,
                  std::string(c.command) + "\n" + window(p) + p(12.5, 14.5) + p(32.5, 29.5));
    e.run();
    BitmapModel model = picture;
    if (!c.keepsSource) clearWindow(model);
    paste(model, region(picture, c.command), kLeft + 20, kTop + 15);
    expectEdit(e, model, picture);
  }
}

TEST_F(EditTest, CopyWithEnterAtTheSecondPointTakesTheFirstAsADisplacement) {
  const BitmapModel picture = scan(96, 64, 13);
  const Points p{picture.rows};
  // The displacement (0.25, -0.05) drawing units is 25 pixels right, 5 down.
  EditSession e(picture, "copy-displacement", "GCOPY\n" + window(p) + "0.2500,-0.0500\n\n");
  e.run();
  BitmapModel model = picture;
  paste(model, region(picture, "copy-displacement"), kLeft + 25, kTop + 5);
  expectEdit(e, model, picture);
}

TEST_F(EditTest, MultipleCopyPastesAtEverySecondPoint) {
  const BitmapModel picture = scan(128, 80, 14);
  const Points p{picture.rows};
  // Base in pixel (10, 10); copies 40 right, and 60 right 30 down.
  EditSession e(picture, "mcopy", "GMCOPY\n" + window(p) + p(10.5, 10.5) + p(50.5, 10.5) + p(70.5, 40.5) + "\n");
  e.run();
  BitmapModel model = picture;
  const BitmapModel r = region(picture, "mcopy");
  paste(model, r, kLeft + 40, kTop);
  BitmapModel first = model;
  paste(model, r, kLeft + 60, kTop + 30);
  // Each paste is an edit of its own: undo takes back the last one.
  expectEdit(e, model, first);
}

TEST_F(EditTest, CancelledSelectionsChangeNothing) {
  for (const char *command : {"GERASE", "GMOVE", "GCOPY", "GROTATE", "GSCALE", "GMIRROR", "GARRAY", "GMCOPY"}) {
    SCOPED_TRACE(command);
    reset();
    const BitmapModel picture = scan(64, 48, 15);
    const Points p{picture.rows};
    // A window picked, then Esc at the next selection prompt.
    EditSession e(picture, std::string("cancel-") + command,
                  std::string(command) + "\n" + p(5.5, 5.5) + p(40.5, 30.5) + "^C\n");
    e.run();
    EXPECT_EQ(differences(e.engine(), picture), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), picture), "") << e.s.out;
  }
}

TEST_F(EditTest, EnterAtTheFirstPromptFinishesAndEscCancels) {
  struct Case {
    const char *command, *answers;
    int result;
  } cases[] = {
      // No pick: the erase of an empty selection changes nothing.
      {"TGERASE", "\n", 1},
      {"TGERASE", "^C\n", 0},
      // A selection and a base point, then Enter: nothing is pasted.
      {"TGMCOPY", "WINDOW", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.answers);
    reset();
    const BitmapModel picture = scan(64, 48, 16);
    const Points p{picture.rows};
    const std::string answers = std::string(c.answers) == "WINDOW" ? window(p) + p(10.5, 10.5) + "\n" : c.answers;
    EditSession e(picture, "first-prompt", std::string(c.command) + "\n" + answers);
    probe<GERASE>("TGERASE");
    probe<GMCOPY>("TGMCOPY");
    lastResult = -1;
    e.run();
    EXPECT_EQ(lastResult, c.result) << e.s.out;
    EXPECT_EQ(differences(e.engine(), picture), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), picture), "") << e.s.out;
  }
}
