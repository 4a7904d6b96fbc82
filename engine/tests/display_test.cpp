// Raster layers, colours and views as the plug-in sees them: the colour
// callback's calls, the paints delivered to the display callbacks and the
// canvas they build, pixel by pixel.
#include <array>

#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

class Display : public EngineTest {};

using Pair = std::pair<int32_t, int32_t>;

void setColours(int32_t fg, int32_t bg, int32_t hl) {
  reditColor c{fg, bg, hl, nullptr};
  ASSERT_EQ(RasterEdit(REDIT_COLOR, &c), 0);
}

// Painting at scale 1 puts every black pixel of the picture on the canvas in
// the paint colour, and nothing else; by scan lines and by bitmaps alike.
TEST_F(Display, RedrawPaintsThePicturePixelForPixel) {
  for (bool bitmaps : {false, true}) {
    SCOPED_TRACE(bitmaps);
    resetEngineState();
    const BitmapModel m = randomModel(45, 70, 11);
    ASSERT_EQ(setLayer(0), 0);
    DisplayRecorder rec(bitmaps);
    setColours(5, 6, 7);
    ASSERT_EQ(create(70, 45), 0);
    ASSERT_TRUE(putModel(m));
    layerZoom(0, 70, 45, 45, 70);
    reditLayerVisible v{1, 0};
    ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &v), 0);
    rec.resetCanvas(45, 70);
    rec.paints.clear();
    ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), 0);
    ASSERT_EQ(rec.paints.size(), 1u);
    EXPECT_EQ(rec.paints[0].colour, 5);
    EXPECT_EQ(rec.paints[0].rows, 45);
    for (uint32_t y = 0; y < m.rows; ++y)
      for (uint32_t x = 0; x < m.columns; ++x)
        ASSERT_EQ(rec.at(int32_t(x), int32_t(y)), m.get(x, y) ? 5 : -1) << x << "," << y;
  }
}

TEST_F(Display, ColourWithMinusOneKeepsColoursButStillCallsTheCallback) {
  DisplayRecorder rec;
  setColours(3, 4, 9);
  rec.colours.clear();
  setColours(-1, -1, -1);
  EXPECT_EQ(engine.foreground, 3);
  EXPECT_EQ(engine.background, 4);
  EXPECT_EQ(engine.highlight, 9);
  EXPECT_EQ(rec.colours, (std::vector<Pair>{{3, 3}}));
}

// REDIT_LAYER twice: the picture first in the background colour, then in the
// foreground colour; while display is off the colour callback stays silent.
TEST_F(Display, LayerToggleRepaintsInBackgroundThenForeground) {
  ASSERT_EQ(setLayer(0), 0);
  DisplayRecorder rec;
  setColours(2, 8, 4);
  ASSERT_EQ(create(40, 20), 0);
  ASSERT_TRUE(putModel(randomModel(20, 40, 2)));
  layerZoom(0, 40, 20, 20, 40);
  reditLayerVisible v{1, 0};
  ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &v), 0);
  rec.colours.clear();
  rec.paints.clear();
  ASSERT_EQ(RasterEdit(REDIT_LAYER, nullptr), 0);
  EXPECT_EQ(engine.display.on, 0);
  setColours(-1, -1, -1);  // display off: no callback
  ASSERT_EQ(RasterEdit(REDIT_LAYER, nullptr), 0);
  EXPECT_EQ(engine.display.on, 1);
  // Each paint calls the callback with its pair, then displayLayerImage again.
  EXPECT_EQ(rec.colours, (std::vector<Pair>{{8, 2}, {8, 2}, {2, 2}, {2, 2}}));
  ASSERT_EQ(rec.paints.size(), 2u);
  EXPECT_EQ(rec.paints[0].colour, 8);
  EXPECT_EQ(rec.paints[1].colour, 2);
  EXPECT_EQ(rec.terms, 2);
}

// Painting the current image paints every other visible layer first, each in
// its own colours and view; the current layer can be hidden on its own.
TEST_F(Display, OtherVisibleLayersArePaintedUnderTheCurrentOne) {
  DisplayRecorder rec;
  const BitmapModel m0 = randomModel(32, 40, 21), m1 = randomModel(32, 40, 22);
  ASSERT_EQ(setLayer(0), 0);
  ASSERT_EQ(create(40, 32), 0);
  ASSERT_TRUE(putModel(m0));
  reditLayerColor c0{11, 12, 0};
  ASSERT_EQ(RasterEdit(REDIT_SET_COLOR_BY_LAYER, &c0), 0);
  layerZoom(0, 40, 32, 32, 40);
  ASSERT_EQ(setLayer(1), 0);
  ASSERT_EQ(create(40, 32), 0);
  ASSERT_TRUE(putModel(m1));
  reditLayerColor c1{21, 22, 1};
  ASSERT_EQ(RasterEdit(REDIT_SET_COLOR_BY_LAYER, &c1), 0);
  layerZoom(1, 40, 32, 32, 40);
  for (int32_t layer : {0, 1}) {
    reditLayerVisible v{1, layer};
    ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &v), 0);
  }
  rec.resetCanvas(32, 40);
  rec.colours.clear();
  rec.paints.clear();
  ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), 0);
  // The paint's pair, layer 0 in its own pair, layer 1 in the paint's pair,
  // then the pick colour that ends every redraw.
  EXPECT_EQ(rec.colours, (std::vector<Pair>{{21, 21}, {11, 12}, {21, 21}, {21, 21}}));
  ASSERT_EQ(rec.paints.size(), 2u);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 40; ++x)
      ASSERT_EQ(rec.at(int32_t(x), int32_t(y)), m1.get(x, y) ? 21 : m0.get(x, y) ? 11 : -1);

  // Hidden current layer: only layer 0 is painted.
  reditLayerVisible hide{0, 1};
  ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &hide), 0);
  rec.paints.clear();
  ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), 0);
  ASSERT_EQ(rec.paints.size(), 1u);
  EXPECT_EQ(rec.paints[0].colour, 11);
}

TEST_F(Display, EmptyCanvasPaintsNothingAndSkipsTheColourCallback) {
  DisplayRecorder rec;
  ASSERT_EQ(create(40, 20), 0);
  zoom(40, 20, 0, 40);
  rec.colours.clear();
  ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), 0);
  // Only setDisplayColors of the paint and of setPickColor call back.
  EXPECT_EQ(rec.colours.size(), 2u);
  EXPECT_TRUE(rec.paints.empty());
}

TEST_F(Display, EightNullFunctionsRemoveEveryCallback) {
  DisplayRecorder rec;
  ASSERT_EQ(create(40, 20), 0);
  zoom(40, 20, 20, 40);
  reditFunction none{};
  ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &none), 0);
  ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), 0);
  EXPECT_TRUE(rec.paints.empty());
}

TEST_F(Display, LayerStatusReportsPicturesInOrder) {
  reditLayerStatus s{};
  EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &s), 0);
  ASSERT_EQ(setLayer(0), 0);
  ASSERT_EQ(create(30, 20, 300, 150), 0);
  ASSERT_EQ(setLayer(2), 0);
  ASSERT_EQ(create(50, 40), 0);
  reditLayerInsert ins{2, 0.5, {3, 4}};
  ASSERT_EQ(RasterEdit(REDIT_SET_INSERT_BY_LAYER, &ins), 0);
  REDIT_LAYER_STATUS_LAYERNUM(&s) = 1;
  EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &s), 2);
  EXPECT_EQ(s.layernum, 2);
  EXPECT_EQ(s.imageWidth, 50);
  EXPECT_EQ(s.imageHeight, 40);
  EXPECT_EQ(s.worldInsertX, 3);
  EXPECT_EQ(s.worldInsertY, 4);
  EXPECT_EQ(s.inchesPerUserUnit, 0.5);
  REDIT_LAYER_STATUS_LAYERNUM(&s) = 0;
  EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &s), 1);
  EXPECT_EQ(s.layernum, 0);
  EXPECT_EQ(s.imageWidth, 30);
  EXPECT_EQ(s.imageRowDpi, 300);
  EXPECT_EQ(s.imageColumnDpi, 150);
}

TEST_F(Display, NewLayerStartsZeroedAndKeepsTheDefaults) {
  DisplayRecorder rec;
  setColours(5, 6, 7);
  reditDefaults d{300, 100};
  ASSERT_EQ(RasterEdit(REDIT_SET_DEFAULTS, &d), 0);
  ASSERT_EQ(setLayer(9), 0);
  EXPECT_EQ(engine.layers.count, 10);
  EXPECT_EQ(engine.foreground, 0);
  EXPECT_EQ(engine.highlight, 0);
  EXPECT_EQ(engine.gc.colour, 0);
  EXPECT_EQ(engine.defaultRowDPI, 300);
  EXPECT_EQ(engine.defaultColumnDPI, 100);
}

// The layer index is checked, and the new layer's working images made, before
// anything switches: a refused switch leaves the old layer current and whole.
TEST_F(Display, RefusedLayerSwitchKeepsTheOldLayer) {
  ASSERT_EQ(setLayer(0), 0);
  const BitmapModel m = randomModel(40, 64, 4);
  ASSERT_EQ(create(64, 40), 0);
  ASSERT_TRUE(putModel(m));
  for (int32_t index : {-1, REDIT_MAX_RASTER_LAYER + 1, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(setLayer(index), REDIT_ST_FAILED);
    EXPECT_EQ(engine.layers.count, 1);
    EXPECT_EQ(engine.layers.currentIndex, 0);
    EXPECT_NE(engine.selection, nullptr);
    EXPECT_TRUE(readModel() == m);
  }
  // Layer 1 has a picture; switching back to it fails for memory at each step.
  ASSERT_EQ(setLayer(1), 0);
  ASSERT_EQ(create(64, 40), 0);
  ASSERT_EQ(setLayer(0), 0);
  bool refused = false;
  for (long n = 1; n < 40; ++n) {
    heapFailAt(n);
    const int32_t st = setLayer(1);
    heapFailAt(0);
    if (st == 0) break;
    refused = true;
    EXPECT_EQ(st, REDIT_ST_NO_MEMORY);
    EXPECT_EQ(engine.layers.currentIndex, 0);
    EXPECT_NE(engine.selection, nullptr);
    EXPECT_NE(engine.register1, nullptr);
    EXPECT_TRUE(readModel() == m);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(engine.layers.currentIndex, 1);
}

// A layer switch with an open selection first merges it back: in remove mode
// the current image held only the selected pixels.
TEST_F(Display, LayerSwitchMergesAnOpenSelectionBack) {
  for (int32_t mode : {REDIT_MODE_ADD, REDIT_MODE_REMOVE}) {
    SCOPED_TRACE(mode);
    resetEngineState();
    ASSERT_EQ(setLayer(0), 0);
    const BitmapModel m = randomModel(64, 64, 31);
    ASSERT_EQ(create(64, 64), 0);
    ASSERT_TRUE(putModel(m));
    openWindowSelection({5, 5, 40, 50}, mode);
    ASSERT_EQ(setLayer(1), 0);
    ASSERT_EQ(setLayer(0), 0);
    EXPECT_TRUE(readModel() == m);
    EXPECT_EQ(engine.sel.selecting, 0);
  }
}

TEST_F(Display, OutOfMemoryCommandMergesAnOpenSelectionBack) {
  const BitmapModel m = randomModel(64, 64, 33);
  ASSERT_EQ(create(64, 64), 0);
  ASSERT_TRUE(putModel(m));
  openWindowSelection({0, 0, 63, 30}, REDIT_MODE_REMOVE);
  EXPECT_EQ(RasterEdit(REDIT_OUT_OF_MEMORY, nullptr), 1);
  EXPECT_TRUE(readModel() == m);
}

}  // namespace

namespace {

std::vector<std::array<int32_t, 3>> gSpans;
void recordSpan(int32_t first, int32_t last, int32_t row) { gSpans.push_back({first, last, row}); }

// With a zoom function installed, painting reports every black run instead
// of scan lines, rows numbered from the canvas y offset.
TEST_F(Display, LineDrawReportsEveryRunOfThePicture) {
  const BitmapModel m = randomModel(30, 50, 71);
  ASSERT_EQ(create(50, 30), 0);
  ASSERT_TRUE(putModel(m));
  reditFunction f{};
  REDIT_FUNCTION_ADDRESS(&f) = recordSpan;
  ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), 0);
  reditZoom z{{0, 0, 50, 30}, 30, 50, 0, 7};
  ASSERT_EQ(RasterEdit(REDIT_ZOOM, &z), 0);
  gSpans.clear();
  ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), 0);
  std::vector<std::array<int32_t, 3>> expected;
  for (uint32_t y = 0; y < 30; ++y) {
    const std::vector<int32_t> runs = m.runs(y);
    for (size_t i = 0; runs[i] != -1; i += 2)
      expected.push_back({runs[i], runs[i + 1] - 1, int32_t(y) + 7});
  }
  EXPECT_EQ(gSpans, expected);
}

}  // namespace

namespace {

// Zooming the selection hands its runs at the picture's own resolution to the
// record's function and then puts the selection back into the picture.
TEST_F(Display, ZoomSelectionReportsTheSelectionAndAppliesIt) {
  const BitmapModel m = randomModel(40, 64, 72);
  ASSERT_EQ(create(64, 40), 0);
  ASSERT_TRUE(putModel(m));
  openWindowSelection({0, 0, 31, 39}, REDIT_MODE_ADD);
  reditZoomSelection z{200, 200, recordSpan};
  gSpans.clear();
  ASSERT_EQ(RasterEdit(REDIT_ZOOM_SELECTION, &z), 0);
  std::vector<std::array<int32_t, 3>> expected;
  for (uint32_t y = 0; y < 40; ++y) {
    BitmapModel left = m;
    for (uint32_t x = 32; x < 64; ++x) left.set(x, y, 0);
    const std::vector<int32_t> runs = left.runs(y);
    for (size_t i = 0; runs[i] != -1; i += 2)
      expected.push_back({runs[i], runs[i + 1] - 1, int32_t(y)});
  }
  EXPECT_EQ(gSpans, expected);
  EXPECT_EQ(engine.sel.selecting, 0);
  EXPECT_TRUE(readModel() == m);
}

}  // namespace
