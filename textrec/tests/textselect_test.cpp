// Text picked through the engine's text codes: a window whose text goes to
// the selection while long lines crossing it or lying in it stay, a window
// outside the picture, the size normalisation, the corridor along a
// horizontal and a diagonal line, and every allocation failed in turn with the
// picture left whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tests/engine_support.h"
#include "textrec/tests/textpages.h"
#include "textrec/textengine.h"

using namespace enginetest;

namespace {

class TextSelect : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    textrecInstallEngineHooks();
  }
};

BitmapModel readPicture(rastImage p) { return testsupport::modelFromPicture(p); }

BitmapModel within(const BitmapModel& m, int x0, int y0, int x1, int y1) {
  BitmapModel out(m.rows, m.columns);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.set(x, y, m.get(x, y));
  return out;
}

BitmapModel minus(BitmapModel a, const BitmapModel& b) {
  for (size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] &= !b.pixels[i];
  return a;
}

void line(BitmapModel& m, int x0, int x1, int y, int thickness) {
  for (int t = 0; t < thickness; ++t)
    for (int x = x0; x <= x1; ++x) m.set(x, y + t, 1);
}

void square(BitmapModel& m, int cx, int cy) {
  for (int y = cy - 1; y <= cy + 1; ++y)
    for (int x = cx - 1; x <= cx + 1; ++x) m.set(x, y, 1);
}

void startAdding() {
  ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
}

// Lettering between two lines, one crossing the window and one of 100 pixels
// inside it, and more lettering below the window.
BitmapModel letteredPage() {
  const textpages::Scratch scratch("textrec_select");
  auto page = textpages::renderPage(scratch, textpages::kSans, 24, 400, 200,
                                    {{40, 100, "TEXT IN BOX"}, {40, 180, "OUTSIDE"}});
  EXPECT_TRUE(page.has_value());
  if (!page) return BitmapModel(200, 400);
  line(*page, 20, 380, 60, 2);
  line(*page, 150, 250, 112, 2);
  return *page;
}

TEST_F(TextSelect, WindowTakesTheTextAndLeavesLongLines) {
  const BitmapModel page = letteredPage();
  ASSERT_EQ(create(page.columns, page.rows), 0);
  ASSERT_TRUE(putModel(page));
  startAdding();
  reditTextWindow r{{300, 120, 30, 50}, 3, 30};
  ASSERT_EQ(RasterEdit(REDIT_TEXTWINDOW, &r), 0);
  const BitmapModel text = within(page, 30, 70, 300, 105);
  EXPECT_TRUE(readPicture(engine.selection) == text);
  EXPECT_TRUE(readPicture(engine.current) == minus(page, text));
  EXPECT_EQ(engine.sel.pickCount, 1);
  EXPECT_EQ(r.CharSizeMin, 3u);
  EXPECT_EQ(r.CharSizeMax, 30u);
}

TEST_F(TextSelect, WindowOutsideThePictureSelectsNothing) {
  const BitmapModel page = letteredPage();
  ASSERT_EQ(create(page.columns, page.rows), 0);
  ASSERT_TRUE(putModel(page));
  startAdding();
  for (G_EXTENTS w : {G_EXTENTS{500, 10, 700, 90}, G_EXTENTS{-90, -50, -10, -5},
                      G_EXTENTS{10, 300, 200, 400}}) {
    reditTextWindow r{w, 3, 30};
    EXPECT_EQ(RasterEdit(REDIT_TEXTWINDOW, &r), 0);
    EXPECT_TRUE(readPicture(engine.current) == page);
    EXPECT_TRUE(readPicture(engine.selection) == BitmapModel(page.rows, page.columns));
  }
}

TEST_F(TextSelect, SizesAreNormalisedInTheRecord) {
  ASSERT_EQ(create(200, 100), 0);
  startAdding();
  struct Case {
    G_EXTENTS window;
    uint32_t min, max, wantMin, wantMax;
  };
  const Case cases[] = {
      {{0, 0, 199, 99}, 10, 10, 10, 11},   // equal sizes grow apart by one
      {{0, 0, 199, 99}, 30, 12, 12, 30},   // swapped
      {{0, 0, 20, 99}, 40, 50, 19, 50},    // min not below the width
      {{0, 0, 60, 40}, 5, 90, 5, 59},      // max beyond both sides
  };
  for (const Case& c : cases) {
    reditTextWindow r{c.window, c.min, c.max};
    EXPECT_EQ(RasterEdit(REDIT_TEXTWINDOW, &r), 0);
    EXPECT_EQ(r.CharSizeMin, c.wantMin);
    EXPECT_EQ(r.CharSizeMax, c.wantMax);
  }
  reditTextLine l{{10, 50, 150, 50}, 10, 10};
  EXPECT_EQ(RasterEdit(REDIT_TEXTLINE, &l), 0);
  EXPECT_EQ(l.CharSizeMax, 11u);
}

TEST_F(TextSelect, CorridorAlongAHorizontalLine) {
  const textpages::Scratch scratch("textrec_corridor");
  const auto page = textpages::renderPage(scratch, textpages::kSans, 24, 400, 140,
                                          {{10, 60, "ALPHA BETA"}, {10, 120, "GAMMA DELTA"}});
  ASSERT_TRUE(page.has_value());
  ASSERT_EQ(create(page->columns, page->rows), 0);
  ASSERT_TRUE(putModel(*page));
  startAdding();
  // Capitals 17 pixels high stand on row 59: a band 24 high centred on row 51.
  reditTextLine r{{5, 51, 395, 51}, 5, 24};
  ASSERT_EQ(RasterEdit(REDIT_TEXTLINE, &r), 0);
  const BitmapModel first = within(*page, 0, 0, 399, 70);
  EXPECT_TRUE(readPicture(engine.selection) == first);
  EXPECT_TRUE(readPicture(engine.current) == minus(*page, first));
}

// Marks 7 pixels from the line lie in a band 20 wide, marks 14 away do not,
// along a horizontal line and along a diagonal alike.
TEST_F(TextSelect, CorridorHasTheSameWidthAcrossAnyLine) {
  struct Case {
    const char* name;
    G_LINE line;
    int stepX, stepY;      // along the line
    double acrossX, acrossY;  // unit step across it
  };
  const double d = std::sqrt(0.5);
  const Case cases[] = {{"horizontal", {10, 110, 210, 110}, 16, 0, 0, 1},
                        {"diagonal", {10, 10, 210, 210}, 16, 16, d, -d}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetEngineState();
    BitmapModel page(220, 220), inside(220, 220);
    for (int k = 1; k <= 11; ++k) {
      const int x = int(c.line.x1) + k * c.stepX, y = int(c.line.y1) + k * c.stepY;
      for (int side : {-1, 1}) {
        const int nx = x + int(std::lround(side * 7 * c.acrossX)),
                  ny = y + int(std::lround(side * 7 * c.acrossY));
        square(page, nx, ny);
        square(inside, nx, ny);
        square(page, x + int(std::lround(side * 14 * c.acrossX)),
               y + int(std::lround(side * 14 * c.acrossY)));
      }
    }
    ASSERT_EQ(create(page.columns, page.rows), 0);
    ASSERT_TRUE(putModel(page));
    startAdding();
    reditTextLine r{c.line, 1, 20};
    ASSERT_EQ(RasterEdit(REDIT_TEXTLINE, &r), 0);
    EXPECT_TRUE(readPicture(engine.selection) == inside);
    EXPECT_TRUE(readPicture(engine.current) == minus(page, inside));
  }
}

TEST_F(TextSelect, WithoutAnOpenSelectionNothingIsDone) {
  const BitmapModel page = letteredPage();
  ASSERT_EQ(create(page.columns, page.rows), 0);
  ASSERT_TRUE(putModel(page));
  reditTextWindow r{{30, 50, 300, 120}, 3, 30};
  EXPECT_EQ(RasterEdit(REDIT_TEXTWINDOW, &r), 0);
  EXPECT_TRUE(readPicture(engine.current) == page);
  EXPECT_EQ(engine.sel.pickCount, 0);
}

TEST_F(TextSelect, EveryAllocationFailedInTurnLeavesThePictureWhole) {
  const BitmapModel page = letteredPage();
  const BitmapModel text = within(page, 30, 70, 300, 105);
  long count = 0, tried = 0;
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    resetEngineState();
    ASSERT_EQ(create(page.columns, page.rows), 0);
    ASSERT_TRUE(putModel(page));
    startAdding();
    reditTextWindow r{{30, 50, 300, 120}, 3, 30};
    heapFailAt(n);
    const int32_t status = RasterEdit(REDIT_TEXTWINDOW, &r);
    if (n == 0) count = heapAllocationCount();
    ++tried;
    const bool armedHit = n > 0 && heapFailureSeen();
    heapFailAt(0);
    // Some allocations are retried smaller and the pick completes.
    if (status == 0) {
      EXPECT_TRUE(readPicture(engine.selection) == text);
      EXPECT_TRUE(readPicture(engine.current) == minus(page, text));
      if (n > 0 && !armedHit) break;
      continue;
    }
    EXPECT_TRUE(status == 27 || status == 7) << status;
    EXPECT_TRUE(readPicture(engine.current) == page);
    EXPECT_TRUE(readPicture(engine.selection) == BitmapModel(page.rows, page.columns));
    EXPECT_EQ(engine.sel.pickCount, 0);
  }
  EXPECT_GT(count, 0);
  EXPECT_GT(tried, count);
}

}  // namespace
