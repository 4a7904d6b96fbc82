// Arrays: the polar arithmetic of both ways of asking, and rectangular
// arrays from scripts whose copies land where the row and column distances
// say (a picked unit cell's width is the column distance, its height the
// row distance; typed numbers come rows first, as the prompts ask).
#include <string>

#include "plugin/commands/arrays.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/tests/edittest.h"

using namespace edittest;

namespace {

constexpr int kLeft = 10, kTop = 30, kRight = 30, kBottom = 40;

std::string window(const Points &p) { return p.window(kLeft, kTop, kRight, kBottom); }

// The scan with copies of the window at every (column x dx, -row x dy).
BitmapModel arrayed(const BitmapModel &picture, int rows, int columns, int dx, int dy) {
  BitmapModel m = picture;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      for (int y = kTop; y <= kBottom; ++y)
        for (int x = kLeft; x <= kRight; ++x)
          if (picture.get(x, y)) m.set(x + c * dx, y - r * dy, 1);
  return m;
}

} // namespace

TEST(PolarArray, StepAndCountFollowTheFillAngle) {
  double step = 0;
  ASSERT_EQ(PolarStepFromItems(6, 360, &step), 1);
  EXPECT_DOUBLE_EQ(step, 60);
  ASSERT_EQ(PolarStepFromItems(6, 180, &step), 1);
  EXPECT_DOUBLE_EQ(step, 36);
  EXPECT_EQ(PolarStepFromItems(1, 360, &step), 0);
  struct Case {
    double fill, step;
    int items;
    double signedStep;
  } cases[] = {{360, 90, 4, 90}, {180, 45, 5, 45}, {-90, 30, 4, -30}, {100, 30, 3, 30}};
  for (const Case &c : cases) {
    int items = 0;
    double signedStep = 0;
    ASSERT_EQ(PolarItemsFromStep(c.fill, c.step, &items, &signedStep), 1) << c.fill << " " << c.step;
    EXPECT_EQ(items, c.items) << c.fill << " " << c.step;
    EXPECT_DOUBLE_EQ(signedStep, c.signedStep) << c.fill << " " << c.step;
  }
  int items = 0;
  EXPECT_EQ(PolarItemsFromStep(1e300, 1e-300, &items, &step), 0) << "a count past an int is refused";
}

TEST(ArraySpacing, APickedCellIsColumnsAcrossAndRowsUp) {
  double rows = 0, columns = 0;
  ArraySpacingFromBox(10, 5, 0, &rows, &columns);
  EXPECT_EQ(columns, 10);
  EXPECT_EQ(rows, 5);
  ArraySpacingFromBox(7, 3, 1, &rows, &columns);
  EXPECT_EQ(rows, 7);
  EXPECT_EQ(columns, 3);
}

TEST_F(EditTest, RectangularArraysPlaceTheCopiesByTheirDistances) {
  struct Case {
    const char *what;
    std::string answers; // rows, columns, distances
    int rows, columns, dx, dy;
  } cases[] = {
      // A cell 25 pixels wide and 10 high: columns 25 apart, rows 10 up.
      {"picked cell", "2\n3\n0,0\n0.25,0.10\n", 2, 3, 25, 10},
      {"typed distances", "2\n2\n0.12\n0.33\n", 2, 2, 33, 12},
      {"one row", "1\n3\n0.22\n", 1, 3, 22, 0},
      {"one column", "3\n1\n0.09\n", 3, 1, 0, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    EditRemembered.arrayType = 1;
    const BitmapModel picture = scan(96, 64, 31);
    const Points p{picture.rows};
    EditSession e(picture, "rect-array", "TGARRAY\n" + window(p) + "Rectangular\n" + c.answers);
    probe<GARRAY>("TGARRAY");
    lastResult = -1;
    e.run();
    EXPECT_EQ(lastResult, 1) << e.s.out;
    EXPECT_EQ(EditRemembered.arrayType, 0);
    const BitmapModel model = arrayed(picture, c.rows, c.columns, c.dx, c.dy);
    EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), model), "") << e.s.out;
    // Only the distance a single row or column needs is asked.
    EXPECT_EQ(e.s.out.find(PromptText(520)) != std::string::npos, c.rows > 1) << e.s.out;
  }
}

TEST_F(EditTest, TheArrayDialogTakesAPickedCellAsTheCommandLineDoes) {
  EditRemembered.arrayType = 1;
  const BitmapModel picture = scan(96, 64, 34);
  const Points p{picture.rows};
  // Two rows, three columns, the spacing picked: a cell 25 wide, 10 high;
  // the dialog opens again with it and is accepted.
  EditSession e(picture, "dialog-array",
                "TGARRAY\n" + window(p) + "!tile rows 2 2\n!tile columns 3 2\n!tile pick\n0,0\n0.25,0.10\n!accept\n");
  probe<GARRAY>("TGARRAY");
  lastResult = -1;
  e.run(true);
  EXPECT_EQ(lastResult, 1) << e.s.out;
  const BitmapModel model = arrayed(picture, 2, 3, 25, 10);
  EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
  EXPECT_EQ(differences(e.definition(), model), "") << e.s.out;
  // The dialog path leaves the remembered type alone.
  EXPECT_EQ(EditRemembered.arrayType, 1);
  EditRemembered.arrayType = 0;
}

TEST_F(EditTest, AnArrayOfOneItemOrAcancelledDialogChangesNothing) {
  struct Case {
    const char *what;
    std::string answers;
    bool dialogs;
  } cases[] = {
      {"one row, one column", "Rectangular\n1\n1\n", false},
      {"one polar item", "Polar\n0,0\n1\n\n", false},
      {"dialog cancelled", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    const BitmapModel picture = scan(64, 48, 32);
    const Points p{picture.rows};
    EditSession e(picture, "array-nothing", "TGARRAY\n" + window(p) + c.answers);
    probe<GARRAY>("TGARRAY");
    lastResult = -1;
    e.run(c.dialogs);
    EXPECT_EQ(lastResult, 0) << e.s.out;
    if (!c.dialogs) {
      EXPECT_NE(e.s.out.find(PromptText(590)), std::string::npos) << e.s.out;
    }
    EXPECT_EQ(differences(e.engine(), picture), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), picture), "") << e.s.out;
  }
}

TEST_F(EditTest, APolarArrayAddsItsItemsAndIsRememberedAsPolar) {
  EditRemembered.arrayType = 0;
  const BitmapModel picture = scan(96, 96, 33);
  const Points p{picture.rows};
  // Four items about pixel (40, 40), kept upright about the window's corner.
  EditSession e(picture, "polar-array",
                "TGARRAY\n" + window(p) + "Polar\n" + p(40, 40) + "4\n\nNo\n" + p(kLeft, kTop));
  probe<GARRAY>("TGARRAY");
  e.run();
  EXPECT_EQ(lastResult, 1) << e.s.out;
  EXPECT_EQ(EditRemembered.arrayType, 1);
  // Upright items are translated copies: a quarter turn counter-clockwise
  // on, the corner (10, 30) lands on (30, 70) (within the engine's pixel).
  const BitmapModel result = e.engine();
  EXPECT_EQ(differences(e.definition(), result), "");
  bool found = false;
  for (int dy = 39; dy <= 41 && !found; ++dy)
    for (int dx = 19; dx <= 21 && !found; ++dx) {
      found = true;
      for (int y = kTop; y <= kBottom; ++y)
        for (int x = kLeft; x <= kRight; ++x)
          if (picture.get(x, y) && !result.get(x + dx, y + dy)) found = false;
    }
  EXPECT_TRUE(found) << e.s.out;
  EditRemembered.arrayType = 0;
}
