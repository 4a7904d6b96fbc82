// Edits whose display cannot take one of their paints (as a display out of
// memory answers): whichever paint fails, the canvas, standing for the image
// the plug-in keeps, shows the engine's picture; that is the picture before
// or the whole edit, and an edit that kept the picture before says so.
#include <functional>

#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

class PaintFailure : public EngineTest {};

constexpr uint32_t kRows = 60, kColumns = 80;
constexpr int32_t kForeground = 1, kBackground = 2, kHighlight = 3;

// The canvas as a picture: what was never painted or painted in the
// background colour is white, every other colour black.
BitmapModel shown(const DisplayRecorder& rec) {
  BitmapModel m(kRows, kColumns);
  for (uint32_t y = 0; y < kRows; ++y)
    for (uint32_t x = 0; x < kColumns; ++x) {
      const int32_t k = rec.at(int32_t(x), int32_t(y));
      m.set(x, y, k != -1 && k != kBackground);
    }
  return m;
}

// The engine's picture: the current image with what a selection still open
// holds.
BitmapModel picture() {
  BitmapModel m = readModel();
  if (engine.selection)
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kColumns; ++x) {
        const G_POINT p{double(x), double(y)};
        if (rastPixelIsBlack(engine.selection, &p)) m.set(x, y, 1);
      }
  return m;
}

struct Result {
  int32_t status;
  int32_t paints;
  BitmapModel picture, canvas;
};

// The command run on the picture with a window selection open and shown at
// scale 1, the failing-th paint failing.
Result attempt(const BitmapModel& before, const std::function<int32_t()>& command, int32_t failing) {
  resetEngineState();
  EXPECT_EQ(setLayer(0), 0);
  DisplayRecorder rec;
  reditColor colours{kForeground, kBackground, kHighlight, nullptr};
  EXPECT_EQ(RasterEdit(REDIT_COLOR, &colours), 0);
  EXPECT_EQ(create(kColumns, kRows), 0);
  EXPECT_TRUE(putModel(before));
  layerZoom(0, kColumns, kRows, kRows, kColumns);
  reditLayerVisible visible{1, 0};
  EXPECT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), 0);
  openWindowSelection({20, 15, 45, 40}, REDIT_MODE_ADD);
  rec.resetCanvas(kRows, kColumns);
  for (uint32_t y = 0; y < kRows; ++y)
    for (uint32_t x = 0; x < kColumns; ++x)
      if (before.get(x, y)) rec.canvas[size_t(y) * kColumns + x] = kForeground;
  rec.terms = 0;
  rec.failingPaint = failing;
  const int32_t status = command();
  return {status, rec.terms, picture(), shown(rec)};
}

struct Case {
  const char* name;
  std::function<int32_t()> command;
};

TEST_F(PaintFailure, EveryFailedPaintLeavesTheCanvasShowingThePicture) {
  const Case cases[] = {
      {"move", [] { reditMove r{{10, 5}, {30, 17}, 0}; return RasterEdit(REDIT_MOVE, &r); }},
      {"move keeping the old place", [] { reditMove r{{0, 0}, {25, 12}, 1}; return RasterEdit(REDIT_MOVE, &r); }},
      {"copy", [] { reditCopy r{{0, 0}, {30, -4}}; return RasterEdit(REDIT_COPY, &r); }},
      {"rect array", [] { reditRectArray r{2, 2, 28, 22}; return RasterEdit(REDIT_RECT_ARRAY, &r); }},
      {"erase", [] { return RasterEdit(REDIT_ERASE, nullptr); }},
  };
  const BitmapModel before = randomModel(kRows, kColumns, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result whole = attempt(before, c.command, 0);
    ASSERT_EQ(whole.status, 0);
    ASSERT_FALSE(whole.picture == before) << "the command changed nothing";
    ASSERT_TRUE(whole.canvas == whole.picture);
    ASSERT_GT(whole.paints, 0);
    for (int32_t n = 1; n <= whole.paints; ++n) {
      SCOPED_TRACE("paint " + std::to_string(n) + " of " + std::to_string(whole.paints));
      const Result r = attempt(before, c.command, n);
      EXPECT_TRUE(r.canvas == r.picture);
      EXPECT_TRUE(r.picture == before || r.picture == whole.picture);
      EXPECT_EQ(r.status != 0, r.picture == before);
    }
  }
}

}  // namespace
