// The selection state machine and its picks through RasterEdit: where the
// picked pixels go (current, selection and register images), what is painted
// in which colour, and that no sequence of picks and selection commands, with
// an allocation failing anywhere, loses or invents a pixel.
#include <utility>

#include "engine/selcmds.h"
#include "engine_support.h"

namespace enginetest {
namespace {

class Selection : public EngineTest {};

BitmapModel imageModel(rastImage image, uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  if (!image) return m;
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      const G_POINT p{double(x), double(y)};
      m.set(x, y, rastPixelIsBlack(image, &p) ? 1 : 0);
    }
  return m;
}

BitmapModel current(const BitmapModel& like) { return imageModel(engine.current, like.rows, like.columns); }
BitmapModel selected(const BitmapModel& like) { return imageModel(engine.selection, like.rows, like.columns); }

// Every pixel the user has: the current and selection images, and a held pick
// waiting in the first register image.
BitmapModel everyPixel(const BitmapModel& like) {
  BitmapModel u = current(like);
  const BitmapModel s = selected(like);
  const BitmapModel a = imageModel(engine.register1, like.rows, like.columns);
  for (size_t i = 0; i < u.pixels.size(); ++i)
    u.pixels[i] |= s.pixels[i] | (engine.sel.pickHeld ? a.pixels[i] : 0);
  return u;
}

BitmapModel box(const BitmapModel& like, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                bool inside = true) {
  BitmapModel m(like.rows, like.columns);
  for (uint32_t y = 0; y < like.rows; ++y)
    for (uint32_t x = 0; x < like.columns; ++x) {
      const bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      m.set(x, y, like.get(x, y) && in == inside);
    }
  return m;
}

BitmapModel minus(BitmapModel a, const BitmapModel& b) {
  for (size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] &= !b.pixels[i];
  return a;
}

int32_t window(double x0, double y0, double x1, double y1, int32_t code = REDIT_WINDOW) {
  reditWindow w{{x0, y0, x1, y1}};
  return RasterEdit(code, &w);
}

void startAdding() {
  ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
}

// Noise everywhere, so that every window holds black and white pixels.
BitmapModel loaded(uint32_t rows, uint32_t columns, unsigned seed) {
  EXPECT_EQ(create(columns, rows), 0);
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  std::bernoulli_distribution black(0.4);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) m.set(x, y, black(rng));
  EXPECT_TRUE(putModel(m));
  return m;
}

TEST_F(Selection, WindowPickMovesItsPixelsIntoTheSelection) {
  const BitmapModel m = loaded(64, 64, 1);
  startAdding();
  reditWindow w{{40, 30, 10, 5}};
  ASSERT_EQ(RasterEdit(REDIT_WINDOW, &w), 0);
  // The caller's window comes back ordered.
  EXPECT_EQ(w.extents.xmin, 10);
  EXPECT_EQ(w.extents.xmax, 40);
  const BitmapModel in = box(m, 10, 5, 40, 30);
  EXPECT_TRUE(selected(m) == in);
  EXPECT_TRUE(current(m) == minus(m, in));
  EXPECT_EQ(engine.sel.pickCount, 1);
  EXPECT_EQ(engine.sel.lastPickCode, REDIT_WINDOW);
  // The same window again finds nothing new: B stays empty.
  ASSERT_EQ(window(10, 5, 40, 30), 0);
  EXPECT_TRUE(rastImageIsAllWhite(engine.register2));
  EXPECT_TRUE(selected(m) == in);
}

TEST_F(Selection, OutsideWindowTakesTheRestAndCannotBeUnpicked) {
  const BitmapModel m = loaded(64, 64, 2);
  startAdding();
  ASSERT_EQ(window(8, 8, 50, 40, REDIT_OUTSIDE_WINDOW), 0);
  EXPECT_TRUE(selected(m) == box(m, 8, 8, 50, 40, false));
  EXPECT_TRUE(current(m) == box(m, 8, 8, 50, 40));
  EXPECT_EQ(RasterEdit(REDIT_UNPICK, nullptr), REDIT_ST_CANNOT_UNPICK);
  EXPECT_TRUE(selected(m) == box(m, 8, 8, 50, 40, false));
}

TEST_F(Selection, ViewPicksTheViewport) {
  const BitmapModel m = loaded(64, 64, 3);
  reditZoom z{{0, 0, 20, 30}, 30, 20, 0, 0};
  ASSERT_EQ(RasterEdit(REDIT_ZOOM, &z), 0);
  startAdding();
  ASSERT_EQ(RasterEdit(REDIT_VIEW, nullptr), 0);
  EXPECT_TRUE(selected(m) == box(m, 0, 0, 20, 30));
}

TEST_F(Selection, AddAndRemoveExchangeTheTwoImages) {
  const BitmapModel m = loaded(64, 64, 4);
  ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
  // Nothing picked yet: remove mode is refused and the mode stays armed.
  EXPECT_EQ(RasterEdit(REDIT_REMOVE, nullptr), REDIT_ST_NOTHING_PICKED);
  EXPECT_EQ(engine.sel.mode, REDIT_MODE_NONE);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  rastImage c = engine.current;
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  EXPECT_EQ(engine.current, c);
  ASSERT_EQ(window(0, 0, 31, 63), 0);
  const BitmapModel left = box(m, 0, 0, 31, 63);
  ASSERT_EQ(RasterEdit(REDIT_REMOVE, nullptr), 0);
  EXPECT_TRUE(current(m) == left);
  // In remove mode a pick takes pixels out of the selection.
  ASSERT_EQ(window(0, 0, 15, 63), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  EXPECT_TRUE(selected(m) == box(m, 16, 0, 31, 63));
  EXPECT_TRUE(current(m) == minus(m, box(m, 16, 0, 31, 63)));
}

TEST_F(Selection, UnpickTwiceRepeatsThePick) {
  const BitmapModel m = loaded(64, 64, 5);
  startAdding();
  ASSERT_EQ(window(0, 0, 20, 20), 0);
  const BitmapModel afterC = current(m), afterS = selected(m);
  ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  EXPECT_EQ(engine.sel.unpicked, 1);
  ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
  EXPECT_TRUE(current(m) == afterC);
  EXPECT_TRUE(selected(m) == afterS);
  EXPECT_EQ(engine.sel.unpicked, 0);
  EXPECT_EQ(engine.sel.pickCount, 1);
}

TEST_F(Selection, UnpickPaintsInForegroundAndRepickInHighlight) {
  loaded(32, 32, 6);
  DisplayRecorder rec;
  zoom(32, 32, 32, 32);
  startAdding();
  ASSERT_EQ(window(0, 0, 9, 9), 0);
  rec.colours.clear();
  ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
  ASSERT_GE(rec.colours.size(), 2u);
  EXPECT_EQ(rec.colours[0], std::make_pair(engine.foreground, engine.foreground));
  // setPickColor follows: highlight in add mode.
  EXPECT_EQ(rec.colours.back(), std::make_pair(engine.highlight, engine.foreground));
  rec.colours.clear();
  ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
  EXPECT_EQ(rec.colours[0], std::make_pair(engine.highlight, engine.foreground));
}

TEST_F(Selection, AllIsAMarkUntilTheNextPick) {
  const BitmapModel m = loaded(64, 64, 7);
  EXPECT_EQ(RasterEdit(REDIT_ALL, nullptr), 0);  // not selecting: nothing counted
  EXPECT_EQ(engine.sel.pickCount, 0);
  startAdding();
  ASSERT_EQ(RasterEdit(REDIT_ALL, nullptr), 0);
  EXPECT_EQ(engine.sel.lastPickCode, REDIT_ALL);
  EXPECT_TRUE(current(m) == m);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  // The next pick first moves everything into the selection.
  ASSERT_EQ(window(0, 0, 3, 3), 0);
  EXPECT_TRUE(selected(m) == m);
  EXPECT_TRUE(rastImageIsAllWhite(engine.current));
}

TEST_F(Selection, CancelOfEverythingLeavesAWholeImageMarkThatPreviousTakesBack) {
  const BitmapModel m = loaded(32, 32, 8);
  DisplayRecorder rec;
  zoom(32, 32, 32, 32);
  startAdding();
  ASSERT_EQ(window(0, 0, 31, 31), 0);
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  EXPECT_EQ(engine.sel.wholeImage, 1);
  EXPECT_EQ(engine.sel.selecting, 0);
  startAdding();
  rec.colours.clear();
  rec.resetCanvas(32, 32);
  ASSERT_EQ(RasterEdit(REDIT_PREVIOUS, nullptr), 0);
  EXPECT_TRUE(selected(m) == m);
  EXPECT_TRUE(rastImageIsAllWhite(engine.current));
  ASSERT_FALSE(rec.colours.empty());
  EXPECT_EQ(rec.colours[0], std::make_pair(engine.highlight, engine.foreground));
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x)
      if (m.get(x, y)) {
        ASSERT_EQ(rec.at(int32_t(x), int32_t(y)), engine.highlight);
      }
}

TEST_F(Selection, PreviousTakesTheLastSelectionAgainAndUnpicksThroughJournals) {
  const BitmapModel m = loaded(64, 64, 9);
  startAdding();
  ASSERT_EQ(window(5, 5, 30, 30), 0);
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
  EXPECT_EQ(RasterEdit(REDIT_PREVIOUS, nullptr), REDIT_ST_PREVIOUS_AFTER_PICK);
  startAdding();
  ASSERT_EQ(RasterEdit(REDIT_PREVIOUS, nullptr), 0);
  const BitmapModel in = box(m, 5, 5, 30, 30);
  EXPECT_TRUE(selected(m) == in);
  EXPECT_TRUE(current(m) == minus(m, in));
  ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
  EXPECT_TRUE(selected(m) == in);
  EXPECT_TRUE(current(m) == minus(m, in));
}

TEST_F(Selection, PreviousWithNothingSelectedBeforeIs14) {
  loaded(32, 32, 10);
  startAdding();
  EXPECT_EQ(RasterEdit(REDIT_PREVIOUS, nullptr), REDIT_ST_NO_PREVIOUS);
  EXPECT_EQ(engine.sel.pickCount, 0);
}

TEST_F(Selection, ApplyMergesButKeepsTheSelectionOpen) {
  const BitmapModel m = loaded(64, 64, 11);
  DisplayRecorder rec;
  zoom(64, 64, 64, 64);
  startAdding();
  ASSERT_EQ(window(0, 0, 20, 40), 0);
  rec.colours.clear();
  ASSERT_EQ(RasterEdit(REDIT_APPLY, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
  EXPECT_TRUE(selected(m) == box(m, 0, 0, 20, 40));
  EXPECT_EQ(engine.sel.selecting, 1);
  EXPECT_EQ(engine.sel.pickCount, 1);
  ASSERT_FALSE(rec.colours.empty());
  EXPECT_EQ(rec.colours[0], std::make_pair(engine.foreground, engine.foreground));
}

TEST_F(Selection, CancelPutsThePicksBackInForeground) {
  const BitmapModel m = loaded(64, 64, 12);
  DisplayRecorder rec;
  zoom(64, 64, 64, 64);
  startAdding();
  ASSERT_EQ(window(0, 0, 20, 40), 0);
  ASSERT_EQ(RasterEdit(REDIT_REMOVE, nullptr), 0);
  ASSERT_EQ(window(0, 0, 10, 10), 0);
  rec.colours.clear();
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
  EXPECT_EQ(engine.sel.mode, REDIT_MODE_NONE);
  EXPECT_EQ(engine.sel.selecting, 0);
  EXPECT_EQ(engine.sel.pickCount, 2);
  ASSERT_FALSE(rec.colours.empty());
  EXPECT_EQ(rec.colours[0], std::make_pair(engine.foreground, engine.foreground));
}

TEST_F(Selection, ShortPolygonsAreRefusedAndMoveNothing) {
  const BitmapModel m = loaded(32, 32, 13);
  startAdding();
  G_POINT v[2] = {{1, 1}, {20, 20}};
  for (int32_t count : {0, 1, 2}) {
    reditPolygon p{};
    p.vertcnt = count;
    p.vertlst = v;
    EXPECT_EQ(RasterEdit(REDIT_POLYGON, &p), REDIT_ST_NOTHING) << count;
    EXPECT_EQ(engine.sel.pickCount, 0);
    EXPECT_TRUE(current(m) == m);
  }
  reditSpeckle sp{4, 4, 1};
  ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &sp), 0);
  reditPolygon p{};
  p.vertcnt = 0;
  p.vertlst = v;
  EXPECT_EQ(RasterEdit(REDIT_POLYGON, &p), REDIT_ST_NOTHING);
  EXPECT_TRUE(current(m) == m);
}

TEST_F(Selection, PolygonPicksItsInside) {
  BitmapModel m(32, 32);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) m.set(x, y, 1);
  ASSERT_EQ(create(32, 32), 0);
  ASSERT_TRUE(putModel(m));
  startAdding();
  G_POINT v[5] = {{4, 4}, {4, 20}, {20, 20}, {20, 4}, {4, 4}};
  reditPolygon p{};
  p.vertcnt = 5;
  p.vertlst = v;
  ASSERT_EQ(RasterEdit(REDIT_POLYGON, &p), 0);
  const BitmapModel s = selected(m);
  EXPECT_EQ(s.get(10, 10), 1);
  EXPECT_EQ(s.get(25, 25), 0);
  EXPECT_EQ(s.get(2, 2), 0);
  EXPECT_TRUE(everyPixel(m) == m);
}

// Two separate objects: a block and a long horizontal line.
BitmapModel twoObjects() {
  BitmapModel m(48, 64);
  for (uint32_t y = 5; y < 10; ++y)
    for (uint32_t x = 5; x < 10; ++x) m.set(x, y, 1);
  for (uint32_t x = 2; x < 62; ++x) m.set(x, 30, 1), m.set(x, 31, 1);
  return m;
}

TEST_F(Selection, ObjectPickTakesTheObjectUnderThePoint) {
  const BitmapModel m = twoObjects();
  ASSERT_EQ(create(64, 48), 0);
  ASSERT_TRUE(putModel(m));
  zoom(64, 48, 48, 64);
  startAdding();
  G_POINT at{7, 7};
  ASSERT_EQ(RasterEdit(REDIT_OBJECT, &at), 0);
  EXPECT_TRUE(selected(m) == box(m, 0, 0, 63, 20));
  EXPECT_TRUE(current(m) == box(m, 0, 21, 63, 47));
  // A point on white moves nothing.
  G_POINT white{40, 10};
  EXPECT_EQ(RasterEdit(REDIT_OBJECT, &white), 0);
  EXPECT_TRUE(rastImageIsAllWhite(engine.register1));
  EXPECT_TRUE(selected(m) == box(m, 0, 0, 63, 20));
}

TEST_F(Selection, CrossingTakesTouchingObjectsWholeAndInsideLeavesThem) {
  const BitmapModel m = twoObjects();
  struct Case {
    int32_t code;
    bool lineTaken;
  } cases[] = {{REDIT_CROSSING, true}, {REDIT_INSIDE, false}};
  for (const Case& c : cases) {
    resetEngineState();
    ASSERT_EQ(create(64, 48), 0);
    ASSERT_TRUE(putModel(m));
    zoom(64, 48, 48, 64);
    startAdding();
    reditCrossing w{{0, 0, 20, 40}};
    ASSERT_EQ(RasterEdit(c.code, &w), 0);
    const BitmapModel s = selected(m);
    EXPECT_EQ(s.get(7, 7), 1) << c.code;
    EXPECT_EQ(s.get(50, 30), c.lineTaken ? 1 : 0) << c.code;
    EXPECT_EQ(s.get(10, 30), c.lineTaken ? 1 : 0) << c.code;
    EXPECT_TRUE(everyPixel(m) == m) << c.code;
  }
}

TEST_F(Selection, HeldLinePickWaitsInTheRegisterUntilCancel) {
  const BitmapModel m = twoObjects();
  ASSERT_EQ(create(64, 48), 0);
  ASSERT_TRUE(putModel(m));
  zoom(64, 48, 48, 64);
  ASSERT_EQ(RasterEdit(REDIT_PICK_ENT, nullptr), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  reditLine l{};
  l.source = {4, 30.5, 60, 30.5};
  ASSERT_EQ(RasterEdit(REDIT_LINE, &l), 0);
  EXPECT_GE(l.width, 1);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  EXPECT_EQ(current(m).get(30, 30), 0);
  EXPECT_EQ(current(m).get(7, 7), 1);
  EXPECT_TRUE(everyPixel(m) == m);
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(current(m) == m);
}

// An unpicked held pick holds nothing: its pixels are back in the picture
// alone, where an erase leaves them and the bounds do not count them as
// selected; picked again, they are erased. Undo after the erase gives the
// picture back either way.
TEST_F(Selection, UnpickedHeldPickHoldsNothing) {
  const struct {
    int unpicks;
    bool erased;
  } cases[] = {{1, false}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unpicks);
    resetEngineState();
    const BitmapModel m = loaded(64, 64, 15);
    zoom(64, 64, 64, 64);
    ASSERT_EQ(RasterEdit(REDIT_PICK_SHOW_ENT, nullptr), 0);
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
    ASSERT_EQ(window(10, 5, 40, 30), 0);
    const BitmapModel in = box(m, 10, 5, 40, 30);
    for (int i = 0; i < c.unpicks; ++i) ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
    EXPECT_TRUE(current(m) == (c.erased ? minus(m, in) : m));
    EXPECT_TRUE(everyPixel(m) == m);
    EXPECT_EQ(rastImageIsAllWhite(engine.register1), c.erased ? 0 : 1);
    reditBounds b{};
    ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), 0);
    EXPECT_EQ(b.selection.xmax == 0, !c.erased);
    ASSERT_EQ(RasterEdit(REDIT_ERASE, nullptr), 0);
    EXPECT_TRUE(current(m) == (c.erased ? minus(m, in) : m));
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(current(m) == m);
  }
}

TEST_F(Selection, BlackSpecklesMoveIntoTheSelection) {
  BitmapModel m(32, 32);
  m.set(3, 3, 1);
  m.set(20, 20, 1), m.set(21, 20, 1);
  for (uint32_t x = 0; x < 32; ++x) m.set(x, 10, 1);
  ASSERT_EQ(create(32, 32), 0);
  ASSERT_TRUE(putModel(m));
  reditSpeckle sp{3, 3, 1};
  ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &sp), 0);
  EXPECT_EQ(engine.sel.mode, REDIT_MODE_ADD);
  ASSERT_EQ(window(0, 0, 31, 31), 0);
  const BitmapModel s = selected(m);
  EXPECT_EQ(s.get(3, 3), 1);
  EXPECT_EQ(s.get(20, 20), 1);
  EXPECT_EQ(s.get(5, 10), 0);
  EXPECT_TRUE(everyPixel(m) == m);
}

// A black block with white holes in it, black speckles around it and a line
// too long to be a speckle.
BitmapModel holesAndSpeckles() {
  BitmapModel m(64, 64);
  for (uint32_t y = 8; y <= 40; ++y)
    for (uint32_t x = 8; x <= 40; ++x) m.set(x, y, 1);
  m.set(12, 12, 0);
  m.set(20, 20, 0), m.set(21, 20, 0), m.set(20, 21, 0), m.set(21, 21, 0);
  m.set(30, 14, 0), m.set(31, 14, 0);
  m.set(50, 5, 1);
  m.set(55, 50, 1), m.set(56, 50, 1);
  m.set(5, 55, 1);
  for (uint32_t x = 2; x < 62; ++x) m.set(x, 60, 1);
  return m;
}

// A fresh engine on the picture, picking speckles up to 3 pixels in the mode
// given (none when negative).
void speckling(const BitmapModel& m, int32_t mode) {
  resetEngineState();
  ASSERT_EQ(create(m.columns, m.rows), 0);
  ASSERT_TRUE(putModel(m));
  zoom(m.columns, m.rows, m.rows, m.columns);
  reditSpeckle sp{3, 3, mode};
  if (mode >= 0) {
    ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &sp), 0);
  }
}

// No pixel in two of the current image, the selection image and a held pick.
bool noPixelTwice(const BitmapModel& like) {
  const BitmapModel c = current(like), s = selected(like);
  const BitmapModel a = imageModel(engine.register1, like.rows, like.columns);
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    const int held = engine.sel.pickHeld ? a.pixels[i] : 0;
    if (c.pixels[i] + s.pixels[i] + held > 1) return false;
  }
  return true;
}

// Held picks while a speckle removal is open (white or black speckles, or
// none): a held pick is put back exactly as it was taken, white speckles are
// copies of holes that never reach the picture, and whatever ends the held
// pick leaves the picture as it was, or as an erase leaves it, with undo
// exact.
TEST_F(Selection, HeldPicksDuringSpeckleRemovalKeepThePicture) {
  enum End { kCancel, kNewPickMode, kErase, kSpeckleEnd, kUnpick };
  const BitmapModel m = holesAndSpeckles();
  BitmapModel speckles(64, 64);
  speckles.set(50, 5, 1), speckles.set(55, 50, 1), speckles.set(56, 50, 1), speckles.set(5, 55, 1);
  for (int32_t mode : {-1, 0, 1})
    for (End end : {kCancel, kNewPickMode, kErase, kSpeckleEnd, kUnpick}) {
      SCOPED_TRACE(testing::Message() << "speckle mode " << mode << " end " << end);
      ASSERT_NO_FATAL_FAILURE(speckling(m, mode));
      ASSERT_EQ(RasterEdit(REDIT_PICK_ENT, nullptr), 0);
      ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
      // A white-speckle pick holds nothing, a black one the speckles, a plain
      // one the window.
      const BitmapModel held = mode == 0 ? BitmapModel(64, 64) : mode == 1 ? speckles : m;
      for (int pick = 0; pick < 2; ++pick) {
        ASSERT_EQ(window(0, 0, 63, 63), 0) << pick;
        EXPECT_TRUE(noPixelTwice(m));
        EXPECT_TRUE(everyPixel(m) == m);
        EXPECT_TRUE(current(m) == minus(m, held));
      }
      BitmapModel after = m;
      switch (end) {
        case kCancel: ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0); break;
        case kNewPickMode:
          ASSERT_EQ(RasterEdit(REDIT_PICK_CUT, nullptr), 0);
          EXPECT_TRUE(current(m) == m);
          ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
          break;
        case kErase:
          ASSERT_EQ(RasterEdit(REDIT_ERASE, nullptr), 0);
          after = minus(m, held);
          break;
        case kSpeckleEnd: ASSERT_EQ(RasterEdit(REDIT_SPECK_END, nullptr), 0); break;
        case kUnpick:
          ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
          EXPECT_TRUE(current(m) == m);
          EXPECT_TRUE(noPixelTwice(m));
          ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), 0);
          EXPECT_TRUE(current(m) == minus(m, held));
          EXPECT_TRUE(noPixelTwice(m));
          ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
          break;
      }
      EXPECT_TRUE(current(m) == after);
      EXPECT_TRUE(noPixelTwice(m));
      if (end == kErase || end == kSpeckleEnd) {
        ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
        EXPECT_TRUE(current(m) == m);
      }
      if (HasFailure()) break;
    }
}

// Everything selected while speckles are picked, then cancelled, with or
// without a speckle pick after it: white-speckle picks hold copies, so the
// picture is copied into the selection, never moved there and dropped.
TEST_F(Selection, AllDuringSpeckleRemovalThenCancelKeepsThePicture) {
  const BitmapModel m = holesAndSpeckles();
  for (int32_t mode : {0, 1})
    for (bool pick : {false, true}) {
      SCOPED_TRACE(testing::Message() << "speckle mode " << mode << " pick " << pick);
      ASSERT_NO_FATAL_FAILURE(speckling(m, mode));
      ASSERT_EQ(RasterEdit(REDIT_ALL, nullptr), 0);
      // Black speckles: the whole picture is selected, none is left to find.
      if (pick) {
        EXPECT_EQ(window(0, 0, 63, 63), mode == 0 ? 0 : REDIT_ST_NOTHING);
      }
      ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
      EXPECT_TRUE(current(m) == m);
      ASSERT_EQ(RasterEdit(REDIT_PICK_CUT, nullptr), 0);
      EXPECT_TRUE(current(m) == m);
    }
}

// White speckles picked, then remove mode (the current image holds the
// copies, the selection image the picture): a command that first puts the
// selection back keeps the picture and drops the copies.
TEST_F(Selection, CommandsAfterWhiteSpecklesInRemoveModeKeepThePicture) {
  const BitmapModel m = holesAndSpeckles();
  reditRasterize draw{1};
  const struct {
    int32_t code;
    void* record;
    int times;
  } cases[] = {{REDIT_BEGIN_RASTERIZE, &draw, 1}, {REDIT_INVERT, nullptr, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_NO_FATAL_FAILURE(speckling(m, 0));
    ASSERT_EQ(window(0, 0, 63, 63), 0);
    ASSERT_EQ(RasterEdit(REDIT_REMOVE, nullptr), 0);
    for (int i = 0; i < c.times; ++i) ASSERT_EQ(RasterEdit(c.code, c.record), 0);
    EXPECT_TRUE(current(m) == m);
  }
}

// Erasing white speckles, which are copies of holes, takes nothing out of the
// picture, in either mode, and undo after it gives the picture as it was, not
// with its holes filled.
TEST_F(Selection, EraseOfWhiteSpecklesLeavesThePictureAndUndoExact) {
  const BitmapModel m = holesAndSpeckles();
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    ASSERT_NO_FATAL_FAILURE(speckling(m, 0));
    ASSERT_EQ(window(0, 0, 63, 63), 0);
    if (remove) {
      ASSERT_EQ(RasterEdit(REDIT_REMOVE, nullptr), 0);
    }
    ASSERT_EQ(RasterEdit(REDIT_ERASE, nullptr), 0);
    EXPECT_TRUE(current(m) == m);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(current(m) == m);
  }
}

TEST_F(Selection, PickModeAfterAnOpenSelectionKeepsItsPixels) {
  const BitmapModel m = loaded(64, 64, 14);
  startAdding();
  ASSERT_EQ(window(0, 0, 30, 30), 0);
  ASSERT_EQ(RasterEdit(REDIT_MERGE, nullptr), 0);
  startAdding();
  ASSERT_EQ(window(40, 40, 60, 60), 0);
  EXPECT_TRUE(everyPixel(m) == m);
  EXPECT_TRUE(selected(m) == box(m, 40, 40, 60, 60));
}

// Any seeded sequence of picks and selection commands, with one allocation
// failing anywhere, keeps every pixel in the current or selection image, and
// a cancel gives the picture back.
TEST_F(Selection, NoSequenceLosesAPixelEvenWhenMemoryRunsOut) {
  const int32_t codes[] = {REDIT_WINDOW, REDIT_OUTSIDE_WINDOW, REDIT_VIEW, REDIT_POLYGON,
                           REDIT_OBJECT, REDIT_POINT, REDIT_PLINE, REDIT_CROSSING,
                           REDIT_INSIDE, REDIT_PCROSSING, REDIT_PINSIDE, REDIT_LINE,
                           REDIT_CIRCLE, REDIT_ARC, REDIT_UNPICK, REDIT_APPLY, REDIT_CANCEL,
                           REDIT_MERGE, REDIT_ALL, REDIT_PREVIOUS, REDIT_CLEAR, REDIT_ADD,
                           REDIT_REMOVE, REDIT_PICK_SELECT, REDIT_PICK_CUT, REDIT_PICK_ENT,
                           REDIT_PICK_SHOW_ENT, REDIT_SPECKLE};
  constexpr int32_t kCodes = sizeof codes / sizeof codes[0];
  for (unsigned seed = 0; seed < 300; ++seed) {
    resetEngineState();
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const BitmapModel m = loaded(48, 48, seed + 100);
    zoom(48, 48, 48, 48);
    startAdding();
    heapFailAt(seed % 4 == 0 ? 0 : pick(1, 400));
    for (int step = 0; step < 24; ++step) {
      const int32_t code = codes[pick(0, kCodes - 1)];
      G_POINT v[6];
      for (G_POINT& p : v) p = {double(pick(0, 47)), double(pick(0, 47))};
      reditWindow w{{v[0].x, v[0].y, v[1].x, v[1].y}};
      reditPCrossing poly{};
      poly.poly.vertcnt = pick(0, 5);
      poly.poly.vertlst = v;
      v[poly.poly.vertcnt > 0 ? poly.poly.vertcnt - 1 : 0] = v[0];
      reditPLine pl{};
      pl.source.vertcnt = 3;
      pl.source.vertlst = v;
      reditPoint pt{v[2], 0};
      reditLine line{{v[0].x, v[0].y, v[1].x, v[1].y}, {}, 0};
      reditCircle circle{{v[0].x, v[0].y, double(pick(2, 20))}, {}, 0};
      reditArc arc{{v[0].x, v[0].y, double(pick(2, 20)), 0.0, 2.0}, {}, 0};
      reditSpeckle speckle{double(pick(1, 6)), double(pick(1, 6)), 1};
      void* record = nullptr;
      switch (code) {
        case REDIT_WINDOW: case REDIT_OUTSIDE_WINDOW: case REDIT_CROSSING: case REDIT_INSIDE:
          record = &w;
          break;
        case REDIT_POLYGON: record = &poly.poly; break;
        case REDIT_PCROSSING: case REDIT_PINSIDE: record = &poly; break;
        case REDIT_OBJECT: record = &v[2]; break;
        case REDIT_POINT: record = &pt; break;
        case REDIT_PLINE: record = &pl; break;
        case REDIT_LINE: record = &line; break;
        case REDIT_CIRCLE: record = &circle; break;
        case REDIT_ARC: record = &arc; break;
        case REDIT_SPECKLE: record = &speckle; break;
        default: break;
      }
      // Drawing codes draw while not selecting: keep to the selection.
      if (!engine.sel.selecting && record && code != REDIT_SPECKLE) continue;
      RasterEdit(code, record);
      ASSERT_TRUE(everyPixel(m) == m) << "seed " << seed << " step " << step << " code " << code;
    }
    heapFailAt(0);
    if (engine.outOfMemory) continue;
    if (!engine.sel.selecting) {
      ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
    }
    RasterEdit(REDIT_CANCEL, nullptr);
    ASSERT_TRUE(current(m) == m) << "seed " << seed;
  }
}

}  // namespace
}  // namespace enginetest
