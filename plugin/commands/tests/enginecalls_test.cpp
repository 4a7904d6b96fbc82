// The shared engine calls against the engine itself: a created layer image
// shown with the display colours and no insertion, a failing creation
// stopping before the layer is shown, the selection test, the aspect fit and
// the paste formats.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engineops.h"
#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/enginezoom.h"
#include "plugin/shell/keywords.h"

namespace {

// The engine keeps one global state, so it is reset on both sides of a test: layers left by
// another test cannot leak in, and none are left behind for the next one.
class EngineCalls : public ::testing::Test {
 protected:
  void SetUp() override { resetEngineState(); }
  void TearDown() override { resetEngineState(); }
};

// Reads one pixel back through the engine's own row query, so the drawing tests check what the
// engine holds. Bits count from the top of each 32-bit word: column 10 is word 0, shifted right by
// 21. The column must lie inside the image, since it indexes the buffer unchecked.
bool PixelSet(int32_t row, int32_t column) {
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  // Rounds the width up to whole words and adds a spare one: 64 pixels give 95 / 32 = 2, plus 1 =
  // 3 words.
  std::vector<uint32_t> words((static_cast<int>(status.width) + 31) / 32 + 1);
  reditRow r{row, words.data()};
  EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &r), 0);
  return (words[column / 32] >> (31 - column % 32)) & 1;
}

} // namespace

TEST_F(EngineCalls, CreatedLayerImageIsShownWithoutInsertion) {
  ASSERT_EQ(ReditCreateLayerImage(2, 120, 80, 300, 300), 0);
  const reditLayer *layer = findLayer(2);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->visible, 1);
  EXPECT_EQ(layer->colour, 0);
  EXPECT_EQ(layer->highlight, 1);
  EXPECT_EQ(layer->insertX, 0);
  EXPECT_EQ(layer->insertY, 0);
  EXPECT_EQ(layer->canvasColumns, 120);
  EXPECT_EQ(layer->canvasRows, 80);
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  EXPECT_EQ(status.width, 120);
  EXPECT_EQ(status.height, 80);
  EXPECT_EQ(status.rowDpi, 300);
}

TEST_F(EngineCalls, FailingCreationStopsBeforeTheLayerIsShown) {
  const int32_t status = ReditCreateLayerImage(1, 0, 0, 300, 300);
  EXPECT_NE(status, 0);
  const reditLayer *layer = findLayer(1);
  // Either outcome passes: no layer record at all, or one that is neither shown nor given a
  // canvas.
  if (layer != nullptr) {
    EXPECT_NE(layer->visible, 1);
    EXPECT_EQ(layer->canvasColumns, 0);
  }
}

TEST_F(EngineCalls, LayerWrappersReachTheirLayer) {
  ASSERT_EQ(ReditCreateLayerImage(0, 64, 64, 200, 200), 0);
  // A second layer lets the test see that the calls naming layer 1 leave layer 0 visible.
  ASSERT_EQ(ReditCreateLayerImage(1, 64, 64, 200, 200), 0);
  const double origin[2] = {3.5, -2.0};
  EXPECT_EQ(ReditSetLayerInsert(1, 0.25, origin), 0);
  EXPECT_EQ(ReditSetLayerColor(1, 4, 5), 0);
  EXPECT_EQ(ReditSetLayerVisible(1, 0), 0);
  const reditLayer *one = findLayer(1);
  EXPECT_EQ(one->insertX, 3.5);
  EXPECT_EQ(one->insertY, -2.0);
  EXPECT_EQ(one->inchesPerUnit, 0.25);
  EXPECT_EQ(one->colour, 4);
  EXPECT_EQ(one->highlight, 5);
  EXPECT_EQ(one->visible, 0);
  EXPECT_EQ(findLayer(0)->visible, 1);
  EXPECT_EQ(ReditSetCurLayer(0), 0);
  EXPECT_EQ(engine.layers.currentIndex, 0);
}

TEST_F(EngineCalls, RasterizedRunBlackensItsRowOnly) {
  ASSERT_EQ(ReditCreateLayerImage(0, 64, 16, 200, 200), 0);
  ASSERT_EQ(ReditBeginRasterize(), 0);
  // Success is 1 here, unlike the begin and end calls around it, which return 0. Both end columns,
  // 10 and 20, are expected black.
  EXPECT_EQ(ReditDrawRun(5, 10, 20, 1), 1);
  ASSERT_EQ(ReditEndRasterize(), 0);
  EXPECT_TRUE(PixelSet(5, 10));
  EXPECT_TRUE(PixelSet(5, 20));
  EXPECT_FALSE(PixelSet(5, 30));
  EXPECT_FALSE(PixelSet(4, 15));
  EXPECT_FALSE(PixelSet(6, 15));
}

TEST_F(EngineCalls, SelectionNotEmptyFollowsTheOpenSelection) {
  ASSERT_EQ(ReditCreateLayerImage(0, 64, 64, 200, 200), 0);
  EXPECT_EQ(ReditSelectionNotEmpty(), 0);
  ReditDrawLine(10, 10, 40, 40, 3);
  RasterEdit(REDIT_PICK_SELECT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  // Covers the whole 64 by 64 image, corners included, so the line drawn above lies inside it.
  G_EXTENTS window{0, 0, 63, 63};
  ASSERT_EQ(RasterEdit(REDIT_WINDOW, &window), 0);
  EXPECT_EQ(ReditSelectionNotEmpty(), 1);
  RasterEdit(REDIT_CANCEL, nullptr);
}

// With 2000x1000 into 400x400, the width shrinks 5 times and the height only 2.5, so the height
// drops to 400 * 1000 / 2000 = 200. For 300x200 into 100x100 the height is 66.67, rounded to 67.
TEST(FitToImageAspect, NarrowsTheSideThatChangesLess) {
  struct Case {
    double imageWidth, imageHeight;
    int width, height, wantWidth, wantHeight;
  } cases[] = {
      {2000, 1000, 400, 400, 400, 200},
      {1000, 2000, 400, 400, 200, 400},
      {1000, 1000, 300, 300, 300, 300},
      {300, 200, 100, 100, 100, 67},
  };
  for (const Case &c : cases) {
    // No fixture runs here, and every case creates layer 0 anew.
    resetEngineState();
    ASSERT_EQ(ReditCreateLayerImage(0, c.imageWidth, c.imageHeight, 200, 200), 0);
    int width = c.width, height = c.height;
    FitToImageAspect(0, &width, &height);
    EXPECT_EQ(width, c.wantWidth) << c.imageWidth << "x" << c.imageHeight;
    EXPECT_EQ(height, c.wantHeight) << c.imageWidth << "x" << c.imageHeight;
  }
  resetEngineState();
  int width = 400, height = 300;
  FitToImageAspect(0, &width, &height); // no image: nothing to fit to
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
}

// Being in the table is not enough: TIF is listed with 10 yet gives 0, the same answer as the
// unlisted XYZ. The null name ends the table.
TEST(PasteFormatOfExtension, OnlyFormatsReadByNumber) {
  const KeywordEntry table[] = {{"CG4", 7}, {"PCX", 32}, {"TIF", 10}, {nullptr, -1}};
  EXPECT_EQ(PasteFormatOfExtension(table, "CG4"), 7);
  EXPECT_EQ(PasteFormatOfExtension(table, "PCX"), 32);
  EXPECT_EQ(PasteFormatOfExtension(table, "TIF"), 0);
  EXPECT_EQ(PasteFormatOfExtension(table, "XYZ"), 0);
}
