// The verification panel's painters: nothing drawn (and nothing divided)
// without a cell, the word image cut at the picture's edge and shifted in the
// panel, the highlighted pixels' runs and the reference glyph's blocks as
// worked by hand, and these painters in the recogniser's table.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/enginestate.h"
#include "korvane/rastheap.h"
#include "rastapi/rastapi.h"
#include "tests/support/bitmap_model.h"
#include "textrec/icrfont.h"
#include "textrec/textpanel.h"

namespace {

using Span = std::array<int, 3>; // xStart, xEnd, y
std::vector<Span> runs;

void record(int xStart, int xEnd, int y) { runs.push_back({xStart, xEnd, y}); }

// A picture of 100 x 100 with columns 0-9 black, as the engine's current
// image, a panel state that the test sets, and the scratch heap an engine
// call would have made.
class PainterTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::BitmapModel m(100, 100);
    for (uint32_t y = 0; y < 100; ++y)
      for (uint32_t x = 0; x < 10; ++x) m.set(x, y, 1);
    picture = testsupport::pictureFromModel(m);
    ASSERT_NE(picture, nullptr);
    savedCurrent = engine.current;
    savedSelection = engine.selection;
    engine.current = picture;
    engine.selection = nullptr;
    *textPanel() = textPanelState{};
    runs.clear();
  }
  void TearDown() override {
    engine.current = savedCurrent;
    engine.selection = savedSelection;
    *textPanel() = textPanelState{};
    FreeTPicture(picture);
  }
  RastScratchHeap heap{"painters"};
  TPicture *picture = nullptr;
  rastImage savedCurrent = nullptr, savedSelection = nullptr;
};

} // namespace

TEST_F(PainterTest, NoCellDrawsNothing) {
  double points[] = {50, 50, 51, 50};
  for (int cell : {0, -1, -10}) {
    *textPanel() = textPanelState{50, 50, cell, 2, points, nullptr};
    drawWordImage(528, 201, record);
    drawWordFrame(528, 201, record);
  }
  EXPECT_TRUE(runs.empty());
}

TEST_F(PainterTest, AWindowPastTheLeftEdgeDrawsFromColumnZeroFurtherRight) {
  // Window x -30..70: 30 of its 100 image pixels lie left of the picture, so
  // the picture starts 30 * 528 / 100 = 158 panel pixels in.
  *textPanel() = textPanelState{20, 50, 10, 0, nullptr, nullptr};
  drawWordImage(528, 201, record);
  ASSERT_FALSE(runs.empty());
  int first = 1 << 30, last = -1;
  std::vector<bool> rows(201);
  for (const Span &r : runs) {
    first = std::min(first, r[0]);
    last = std::max(last, r[1]);
    ASSERT_GE(r[2], 0);
    ASSERT_LT(r[2], 201);
    rows[r[2]] = true;
  }
  EXPECT_EQ(first, 158);
  // Ten image columns at 5.28 panel pixels each.
  EXPECT_GE(last, 158 + 52 - 1);
  EXPECT_LE(last, 158 + 53);
  for (int y = 0; y < 201; ++y) EXPECT_TRUE(rows[y]) << y;
}

TEST_F(PainterTest, AWindowOffThePictureDrawsNothingAndLeavesNoError) {
  const rastErrorCode before = rastGetLastError();
  for (const auto &[cx, cy] : {std::pair{500, 50}, std::pair{50, -200}, std::pair{-80, 50}}) {
    *textPanel() = textPanelState{cx, cy, 10, 0, nullptr, nullptr};
    drawWordImage(528, 201, record);
  }
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(rastGetLastError(), before);
  // Without pictures at all.
  engine.current = nullptr;
  *textPanel() = textPanelState{50, 50, 10, 0, nullptr, nullptr};
  drawWordImage(528, 201, record);
  EXPECT_TRUE(runs.empty());
}

TEST_F(PainterTest, TheFrameDrawsTheHighlightedPixelsAsRuns) {
  // Centre (100, 100), cell 10: 528 / 100 and 201 / 100 panel pixels per
  // image pixel, truncated toward zero, around (264, 100).
  double points[] = {103, 100, 100, 100, 99, 101, 101, 100, 98, 101};
  *textPanel() = textPanelState{100, 100, 10, 5, points, nullptr};
  drawWordFrame(528, 201, record);
  const std::vector<Span> want = {
      {263, 269, 100}, // x 100-101: 0 and 5 from the centre
      {278, 279, 100}, // x 103: 15
      {253, 259, 102}, // x 98-99 of row 101: -10 and -5; row 2 below
  };
  EXPECT_EQ(runs, want);
}

TEST_F(PainterTest, TheReferenceGlyphDrawsItsInkCellsAsBlocks) {
  icrGlyph glyph{};
  glyph.cells[2][3] = 255;
  glyph.cells[4][4] = 254; // only full ink counts
  textPanel()->referenceGlyph = &glyph;
  const struct {
    int width, height;
    std::vector<Span> want;
  } cases[] = {
      // cell min(201 / 20.5, 5) = 5: x = 264 + 10 - 50, y = 100 + 15 - 50.
      {528, 201, {{224, 229, 65}, {224, 229, 66}, {224, 229, 67}, {224, 229, 68}, {224, 229, 69}}},
      // A 20.5-pixel panel: one pixel a cell, a span of two.
      {21, 21, {{2, 3, 3}}},
      {20, 300, {}},
  };
  for (const auto &c : cases) {
    runs.clear();
    drawReferenceGlyph(c.width, c.height, record);
    EXPECT_EQ(runs, c.want) << c.width;
  }
  textPanel()->referenceGlyph = nullptr;
  runs.clear();
  drawReferenceGlyph(528, 201, record);
  drawNothing(528, 201, record);
  EXPECT_TRUE(runs.empty());
}

TEST(TextPainters, TheRecogniserHandsOutThesePainters) {
  const textPainters *table = textPainterTable();
  EXPECT_EQ(table->wordImage, drawWordImage);
  EXPECT_EQ(table->wordFrame, drawWordFrame);
  EXPECT_EQ(table->nothing, drawNothing);
  EXPECT_EQ(table->referenceGlyph, drawReferenceGlyph);
}
