// RasterEdit's entry: codes that name no command, the scratch heap and the
// object memory kept alive across nested counted calls, refusal of a missing
// record, and the out-of-memory mode with the few commands it still allows.
#include "cr2vlib/ogmm.h"
#include "engine/tests/engine_support.h"
#include "korvane/rastheap.h"

using namespace enginetest;

namespace {

class Entry : public EngineTest {};

TEST_F(Entry, CodesThatNameNoCommandDoNothing) {
  for (int32_t code : std::initializer_list<int32_t>{0, 1, 18, 20, 40, 43, 65, 83, 113, -5, 1000, REDIT_CANVAS,
                       REDIT_REPLACE, REDIT_ROTATE_ALL}) {
    SCOPED_TRACE(code);
    double record[8] = {};
    EXPECT_EQ(RasterEdit(code, record), 0);
    EXPECT_EQ(rastHeap, nullptr);
    EXPECT_EQ(engine.nesting, 0);
    EXPECT_FALSE(ogmmReady());
  }
}

// What a nested counted call finds, from inside a callback of an outer one.
struct Nesting {
  bool heapBefore = false, heapAfter = false, memoryAfter = false;
  int32_t innerStatus = -1;
  int32_t countInside = 0;
};
Nesting gNesting;

void nestedFromColour(int32_t, int32_t) {
  gNesting.heapBefore = rastHeap != nullptr;
  gNesting.countInside = engine.nesting;
  reditBounds b{};
  gNesting.innerStatus = RasterEdit(REDIT_BOUNDS, &b);
  gNesting.heapAfter = rastHeap != nullptr;
  gNesting.memoryAfter = ogmmReady();
}

TEST_F(Entry, NestedCountedCallsKeepTheHeapUntilTheOutermostEnds) {
  ASSERT_EQ(create(40, 30), 0);
  EXPECT_EQ(rastHeap, nullptr);
  reditColor c{-1, -1, -1, nestedFromColour};
  ASSERT_EQ(RasterEdit(REDIT_COLOR, &c), 0);  // direct: calls the callback without a heap
  EXPECT_FALSE(gNesting.heapBefore);
  EXPECT_FALSE(gNesting.heapAfter);  // the inner call was the outermost one then
  gNesting = {};
  // REDIT_LAYER is counted and calls the colour callback while it paints.
  ASSERT_EQ(RasterEdit(REDIT_LAYER, nullptr), 0);
  EXPECT_TRUE(gNesting.heapBefore);
  EXPECT_EQ(gNesting.countInside, 1);
  EXPECT_EQ(gNesting.innerStatus, 0);
  EXPECT_TRUE(gNesting.heapAfter);
  EXPECT_TRUE(gNesting.memoryAfter);
  EXPECT_EQ(rastHeap, nullptr);
  EXPECT_FALSE(ogmmReady());
  EXPECT_EQ(engine.nesting, 0);
}

TEST_F(Entry, HeapThatCannotBeMadeGives27AndTheCountComesBack) {
  ASSERT_EQ(create(40, 30), 0);
  heapFailAt(1);
  reditBounds b{};
  EXPECT_EQ(RasterEdit(REDIT_BOUNDS, &b), 27);
  EXPECT_EQ(engine.nesting, 0);
  EXPECT_EQ(rastHeap, nullptr);
  EXPECT_EQ(RasterEdit(REDIT_BOUNDS, &b), 0);
}

// Every code that reads a record, given none, changes nothing and touches
// nothing (the sanitizers would see a dereference).
TEST_F(Entry, MissingRecordIsRefusedWithoutChange) {
  ASSERT_EQ(create(64, 40), 0);
  const BitmapModel m = randomModel(40, 64, 3);
  ASSERT_TRUE(putModel(m));
  const rastImage before = engine.current;
  const int32_t layers = engine.layers.count;
  for (int32_t code = 2; code <= 112; ++code) {
    switch (code) {
      case REDIT_ERASE: case REDIT_PREVIOUS: case REDIT_ALL: case REDIT_CANVAS:
      case REDIT_ADD: case REDIT_UNDO: case REDIT_REDRAW: case REDIT_UNPICK:
      case REDIT_REMOVE: case REDIT_CLEAR: case REDIT_CANCEL: case REDIT_PICK_SELECT:
      case REDIT_PICK_CUT: case REDIT_APPLY: case REDIT_MERGE: case REDIT_REPLACE:
      case REDIT_SPECK_END: case REDIT_CLOSE: case REDIT_END_RASTERIZE:
      case REDIT_OUT_OF_MEMORY: case REDIT_ROTATE_ALL: case REDIT_INVERT:
      case REDIT_PICK_ENT: case REDIT_PICK_SHOW_ENT: case REDIT_VIEW: case REDIT_LAYER:
      case REDIT_HIGHLIGHT_REDRAW: case REDIT_FOREGROUND_REDRAW: case REDIT_AUTODESKEW:
      case REDIT_TEXTIOP: case REDIT_TEXT_EXTRACT: case 18: case 20: case 40: case 43:
      case 65: case 83:
        continue;
      default:
        break;
    }
    SCOPED_TRACE(code);
    EXPECT_EQ(RasterEdit(code, nullptr), REDIT_ST_FAILED);
    EXPECT_EQ(engine.current, before);
    EXPECT_EQ(engine.layers.count, layers);
    EXPECT_EQ(engine.outOfMemory, 0);
    EXPECT_EQ(engine.display.on, 1);
  }
  EXPECT_TRUE(readModel() == m);
}

// The commands whose work is not built answer "cannot run" and change nothing.
TEST_F(Entry, CommandsNotBuiltRefuse) {
  ASSERT_EQ(create(64, 40), 0);
  reditWindow w{{0, 0, 10, 10}};
  reditTextWordSave words{};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_SAVE, &words), REDIT_ST_FAILED);
  // Not selecting: a window is no drawing code and does nothing.
  EXPECT_EQ(RasterEdit(REDIT_WINDOW, &w), 0);
  EXPECT_EQ(engine.sel.selecting, 0);
  EXPECT_EQ(engine.sel.pickCount, 0);
  // Operations on a selection with no pick counted return 0 at once.
  EXPECT_EQ(RasterEdit(REDIT_ERASE, nullptr), 0);
}

TEST_F(Entry, PreviousAfterACountedPickIs15) {
  ASSERT_EQ(create(64, 40), 0);
  openWindowSelection({0, 0, 10, 10}, REDIT_MODE_ADD);
  EXPECT_EQ(RasterEdit(REDIT_PREVIOUS, nullptr), 15);
  EXPECT_EQ(engine.sel.pickCount, 1);
}

TEST_F(Entry, UndoTogglesJournalsAndExchangesRegisters) {
  ASSERT_EQ(create(64, 40), 0);
  const rastImage a = engine.register1, b = engine.register2;
  EXPECT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(engine.register1, b);
  EXPECT_EQ(engine.register2, a);
}

TEST_F(Entry, DefaultsAreReadAndStored) {
  reditDefaultsPacket d{};
  EXPECT_EQ(RasterEdit(REDIT_GET_DEFAULTS, &d), 0);
  EXPECT_EQ(d.rowDpi, 200);
  EXPECT_EQ(d.columnDpi, 200);
  ASSERT_EQ(setLayer(0), 0);
  reditDefaults set{300, 150};
  EXPECT_EQ(RasterEdit(REDIT_SET_DEFAULTS, &set), 0);
  EXPECT_EQ(RasterEdit(REDIT_GET_DEFAULTS, &d), 0);
  EXPECT_EQ(REDIT_DEFAULT_ROW_DPI(&d), 300);
  EXPECT_EQ(REDIT_DEFAULT_COLUMN_DPI(&d), 150);
  EXPECT_EQ(engine.layers.current->rowDPI, 300);
  EXPECT_EQ(engine.layers.current->columnDPI, 150);
}

TEST_F(Entry, OutOfMemoryModeRefusesLoadButSavesClosesAndTakesColours) {
  const BitmapModel m = randomModel(50, 70, 5);
  ASSERT_EQ(create(70, 50, 300, 200), 0);
  ASSERT_TRUE(putModel(m));
  const std::string other = path("other.tif");
  ASSERT_EQ(save(other, RIO_FMT_TIFF), 0);
  ASSERT_EQ(create(20, 10), 0);
  ASSERT_TRUE(putModel(randomModel(10, 20, 6)));
  const BitmapModel shown = readModel();

  EXPECT_EQ(RasterEdit(REDIT_OUT_OF_MEMORY, nullptr), 1);
  EXPECT_EQ(engine.selection, nullptr);
  EXPECT_EQ(engine.register1, nullptr);
  EXPECT_EQ(load(other), 0);  // refused without a word
  EXPECT_TRUE(readModel() == shown);
  reditCreate cr{5, 5, 100, 100};
  EXPECT_EQ(RasterEdit(REDIT_CREATE, &cr), 0);
  EXPECT_EQ(status().width, 20);

  reditColor colour{7, 8, 9, nullptr};
  EXPECT_EQ(RasterEdit(REDIT_COLOR, &colour), 0);
  EXPECT_EQ(engine.foreground, 7);

  const std::string saved = path("saved.tif");
  EXPECT_EQ(save(saved, RIO_FMT_TIFF), 0);
  reditBounds b{};
  EXPECT_EQ(RasterEdit(REDIT_BOUNDS, &b), 0);
  EXPECT_EQ(RasterEdit(REDIT_CLOSE, nullptr), 0);
  EXPECT_EQ(status().width, 0);
  // The saved file holds the picture: read it back in a fresh engine.
  resetEngineState();
  ASSERT_EQ(load(saved), 0);
  EXPECT_TRUE(readModel() == shown);
}

// An allocation failure that leaves the engine without a first register image
// puts it into the out-of-memory mode; the picture itself is never touched.
TEST_F(Entry, InjectedAllocationFailureEntersOutOfMemoryMode) {
  const BitmapModel m = randomModel(40, 64, 8);
  const std::string junk = path("junk.bin");
  std::ofstream(junk) << "this is no raster file at all, just text";
  const std::string saved = path("after.tif");
  bool reached = false;
  for (long n = 1; n < 400 && !reached; ++n) {
    resetEngineState();
    ASSERT_EQ(create(64, 40), 0);
    ASSERT_TRUE(putModel(m));
    reditPaste p{};
    std::snprintf(p.fn, sizeof p.fn, "%s", junk.c_str());
    heapFailAt(n);
    const int32_t st = RasterEdit(REDIT_PASTE, &p);
    heapFailAt(0);
    SCOPED_TRACE(n);
    ASSERT_TRUE(st == REDIT_ST_NOT_RASTER || st == REDIT_ST_NO_MEMORY ||
                st == REDIT_ST_OUT_OF_MEMORY_MODE)
        << st;
    EXPECT_TRUE(readModel() == m);
    if (st != REDIT_ST_OUT_OF_MEMORY_MODE) continue;
    reached = true;
    EXPECT_EQ(engine.outOfMemory, 1);
    EXPECT_EQ(load(saved), 0);
    EXPECT_EQ(save(saved, RIO_FMT_TIFF), 0);
    resetEngineState();
    ASSERT_EQ(load(saved), 0);
    EXPECT_TRUE(readModel() == m);
  }
  EXPECT_TRUE(reached);
}

}  // namespace

namespace {

// Rasterising draws into the selection image: an open selection goes back
// into the picture first, and ending with nothing drawn changes nothing.
TEST_F(Entry, RasterizingAroundAnOpenSelectionKeepsEveryPixel) {
  for (int32_t colour : {0, 1}) {
    for (int32_t mode : {REDIT_MODE_ADD, REDIT_MODE_REMOVE}) {
      SCOPED_TRACE(colour * 100 + mode);
      resetEngineState();
      const BitmapModel m = randomModel(64, 96, 51);
      ASSERT_EQ(create(96, 64), 0);
      ASSERT_TRUE(putModel(m));
      openWindowSelection({0, 0, 60, 40}, mode);
      reditRasterize r{colour};
      ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &r), 0);
      EXPECT_EQ(engine.sel.selecting, 0);
      EXPECT_EQ(engine.drawTarget, engine.selection);
      ASSERT_EQ(RasterEdit(REDIT_END_RASTERIZE, nullptr), 0);
      EXPECT_TRUE(readModel() == m);
      EXPECT_EQ(engine.rasterizeErase, 0);
    }
  }
}

}  // namespace
