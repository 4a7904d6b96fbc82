// The transform commands through RasterEdit: every journaled transform is
// undone by one REDIT_UNDO to the very raster it started from, the whole-image
// commands checked against a per-pixel model, arrays with huge counts, and the
// states left behind when memory runs out.
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

class Transforms : public EngineTest {};

constexpr uint32_t kRows = 70, kColumns = 90;

BitmapModel sample() { return randomModel(kRows, kColumns, 7); }

// A picture made from the model with a window selection open on it.
void start(const BitmapModel& m, int32_t mode = REDIT_MODE_ADD) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  ASSERT_TRUE(putModel(m));
  openWindowSelection({20, 15, 45, 40}, mode);
}

int32_t run(int32_t code, void* record) { return RasterEdit(code, record); }

struct UndoCase {
  const char* name;
  std::function<int32_t()> command;
  int32_t mode;
};

TEST_F(Transforms, OneUndoGivesBackTheRasterOfBefore) {
  const UndoCase cases[] = {
      {"move", [] { reditMove r{{10.9, 5.2}, {20.1, 5.9}, 0}; return run(REDIT_MOVE, &r); }, REDIT_MODE_ADD},
      {"move remove mode", [] { reditMove r{{0, 0}, {-7, 9}, 0}; return run(REDIT_MOVE, &r); }, REDIT_MODE_REMOVE},
      {"move preserve", [] { reditMove r{{0, 0}, {30, 12}, 1}; return run(REDIT_MOVE, &r); }, REDIT_MODE_ADD},
      {"rotate", [] { reditRotate r{0.3, {30, 30}, 0}; return run(REDIT_ROTATE, &r); }, REDIT_MODE_ADD},
      {"rotate preserve", [] { reditRotate r{-1.2, {50, 20}, 1}; return run(REDIT_ROTATE, &r); }, REDIT_MODE_ADD},
      {"scale", [] { reditScale r{1.5, 0.5, {25, 25}, 0}; return run(REDIT_SCALE, &r); }, REDIT_MODE_ADD},
      {"scale preserve", [] { reditScale r{2, 2, {10, 10}, 1}; return run(REDIT_SCALE, &r); }, REDIT_MODE_ADD},
      {"mirror", [] { reditMirror r{0.7, {40, 30}, 0}; return run(REDIT_MIRROR, &r); }, REDIT_MODE_ADD},
      {"mirror preserve", [] { reditMirror r{0, {40, 30}, 1}; return run(REDIT_MIRROR, &r); }, REDIT_MODE_ADD},
      {"copy", [] { reditCopy r{{0, 0}, {33, -4}}; return run(REDIT_COPY, &r); }, REDIT_MODE_ADD},
      {"rect array", [] { reditRectArray r{3, 2, 20, 25}; return run(REDIT_RECT_ARRAY, &r); }, REDIT_MODE_ADD},
      {"polar array", [] { reditPolarArray r{4, {45, 35}, {30, 30}, std::numbers::pi / 2, 0}; return run(REDIT_POLAR_ARRAY, &r); }, REDIT_MODE_ADD},
      {"polar array turned", [] { reditPolarArray r{3, {45, 35}, {30, 30}, 2.0, 1}; return run(REDIT_POLAR_ARRAY, &r); }, REDIT_MODE_ADD},
      {"invert over an open selection", [] { return run(REDIT_INVERT, nullptr); }, REDIT_MODE_ADD},
      {"crop over an open selection", [] { reditCrop r{{60, 50, 10, 5}}; return run(REDIT_CROP, &r); }, REDIT_MODE_REMOVE},
      {"erase", [] { return run(REDIT_ERASE, nullptr); }, REDIT_MODE_ADD},
  };
  const BitmapModel before = sample();
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetEngineState();
    start(before, c.mode);
    ASSERT_EQ(c.command(), 0);
    EXPECT_FALSE(readModel() == before) << "the command changed nothing";
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(readModel() == before);
  }
}

// Where the selection's pixels land: a plain model of the moved window.
TEST_F(Transforms, MoveTruncatesEachCoordinateBeforeTheDifference) {
  const BitmapModel before = sample();
  start(before);
  reditMove r{{10.9, 5.2}, {20.1, 5.9}, 0};
  ASSERT_EQ(RasterEdit(REDIT_MOVE, &r), 0);
  BitmapModel expected = before;
  for (uint32_t y = 15; y <= 40; ++y)
    for (uint32_t x = 20; x <= 45; ++x) expected.set(x, y, 0);
  for (uint32_t y = 15; y <= 40; ++y)
    for (uint32_t x = 20; x <= 45; ++x)
      if (before.get(x, y)) expected.set(x + 10, y, 1);
  EXPECT_TRUE(readModel() == expected);
  EXPECT_EQ(engine.sel.wholeImage, 0);
}

TEST_F(Transforms, CopyKeepsTheSelectionAndAddsItsCopy) {
  const BitmapModel before = sample();
  start(before);
  reditCopy r{{0, 0}, {40.7, 20.2}};
  ASSERT_EQ(RasterEdit(REDIT_COPY, &r), 0);
  BitmapModel expected = before;
  for (uint32_t y = 15; y <= 40; ++y)
    for (uint32_t x = 20; x <= 45; ++x)
      if (before.get(x, y) && x + 40 < kColumns && y + 20 < kRows) expected.set(x + 40, y + 20, 1);
  EXPECT_TRUE(readModel() == expected);
}

TEST_F(Transforms, RectArrayPlacesColumnsTimesRowsCopies) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  BitmapModel dot(kRows, kColumns);
  dot.set(2, 3, 1);
  ASSERT_TRUE(putModel(dot));
  for (int32_t counts : {0, 1}) {
    SCOPED_TRACE(counts);
    openWindowSelection({0, 0, 5, 5}, REDIT_MODE_ADD);
    reditRectArray one{counts, counts, 10, 10};
    ASSERT_EQ(RasterEdit(REDIT_RECT_ARRAY, &one), 0);
    EXPECT_TRUE(readModel() == dot);
  }
  openWindowSelection({0, 0, 5, 5}, REDIT_MODE_ADD);
  reditRectArray r{3, 2, 11, 7};
  ASSERT_EQ(RasterEdit(REDIT_RECT_ARRAY, &r), 0);
  BitmapModel expected(kRows, kColumns);
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t row = 0; row < 2; ++row) expected.set(2 + 11 * c, 3 + 7 * row, 1);
  EXPECT_TRUE(readModel() == expected);
}

TEST_F(Transforms, ArraysWithHugeCountsEndOnceCopiesLeaveThePicture) {
  const BitmapModel before = sample();
  start(before);
  reditRectArray r{INT32_MAX, INT32_MAX, 30, 25};
  ASSERT_EQ(RasterEdit(REDIT_RECT_ARRAY, &r), 0);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == before);
  start(before);
  reditRectArray still{INT32_MAX, INT32_MAX, 0, 0};
  ASSERT_EQ(RasterEdit(REDIT_RECT_ARRAY, &still), 0);
  EXPECT_TRUE(readModel() == before);
  start(before);
  reditPolarArray p{INT32_MAX, {45, 35}, {30, 30}, 0.001, 0};
  ASSERT_EQ(RasterEdit(REDIT_POLAR_ARRAY, &p), 0);
}

TEST_F(Transforms, PolarArrayKeepsCopiesUprightOnTheCircle) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  BitmapModel dot(kRows, kColumns);
  dot.set(30, 35, 1);
  ASSERT_TRUE(putModel(dot));
  openWindowSelection({28, 33, 32, 37}, REDIT_MODE_ADD);
  // Base (45, 35), data point on the dot: radius 15, a quarter turn apart,
  // counter-clockwise as displayed (up first).
  reditPolarArray p{4, {45, 35}, {30, 35}, std::numbers::pi / 2, 0};
  ASSERT_EQ(RasterEdit(REDIT_POLAR_ARRAY, &p), 0);
  BitmapModel expected(kRows, kColumns);
  expected.set(30, 35, 1);
  expected.set(45, 50, 1);
  expected.set(60, 35, 1);
  expected.set(45, 20, 1);
  EXPECT_TRUE(readModel() == expected);
}

TEST_F(Transforms, WholePictureSelectionRotatesTheCurrentImage) {
  const BitmapModel before = sample();
  ASSERT_EQ(create(kColumns, kRows), 0);
  ASSERT_TRUE(putModel(before));
  openWindowSelection({0, 0, kColumns - 1, kRows - 1}, REDIT_MODE_ADD);
  reditRotate r{0.4, {45, 35}, 0};
  ASSERT_EQ(RasterEdit(REDIT_ROTATE, &r), 0);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  EXPECT_EQ(engine.sel.wholeImage, 1);
  EXPECT_FALSE(readModel() == before);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == before);
}

TEST_F(Transforms, FlipMirrorsThePicture) {
  const BitmapModel before = sample();
  for (int32_t type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    resetEngineState();
    ASSERT_EQ(create(kColumns, kRows), 0);
    ASSERT_TRUE(putModel(before));
    reditFlip f{type};
    ASSERT_EQ(RasterEdit(REDIT_FLIP, &f), 0);
    BitmapModel expected = before;
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kColumns; ++x) {
        if (type == 1) expected.set(x, y, before.get(x, kRows - 1 - y));
        if (type == 2) expected.set(x, y, before.get(kColumns - 1 - x, y));
      }
    EXPECT_TRUE(readModel() == expected);
  }
}

TEST_F(Transforms, ResizeChecksSizesAndShiftsByTheOrigin) {
  const BitmapModel before = sample();
  ASSERT_EQ(create(kColumns, kRows), 0);
  ASSERT_TRUE(putModel(before));
  reditResize zero{0, 40, {0, 0}};
  EXPECT_EQ(RasterEdit(REDIT_RESIZE, &zero), 23);
  EXPECT_TRUE(readModel() == before);
  // Wider and shorter in one call, content shifted by (5, -3).
  reditResize r{120, 50, {5, -3}};
  ASSERT_EQ(RasterEdit(REDIT_RESIZE, &r), 0);
  const BitmapModel after = readModel();
  ASSERT_EQ(after.columns, 120u);
  ASSERT_EQ(after.rows, 50u);
  BitmapModel expected(50, 120);
  for (uint32_t y = 3; y < 53; ++y)
    for (uint32_t x = 0; x < kColumns; ++x)
      if (y < kRows) expected.set(x + 5, y - 3, before.get(x, y));
  EXPECT_TRUE(after == expected);
  EXPECT_EQ(rastGetImageWidth(engine.selection), 120);
}

TEST_F(Transforms, CenterPutsThePointAtTheMiddleOfALargerCanvas) {
  const BitmapModel before = sample();
  ASSERT_EQ(create(kColumns, kRows), 0);
  ASSERT_TRUE(putModel(before));
  reditPoint p{{20, 10}, 0};
  ASSERT_EQ(RasterEdit(REDIT_CENTER, &p), 0);
  const BitmapModel after = readModel();
  // Half sizes 70 (columns) and 60 (rows): the point moves to (70, 60).
  ASSERT_EQ(after.columns, 140u);
  ASSERT_EQ(after.rows, 120u);
  BitmapModel expected(120, 140);
  for (uint32_t y = 0; y < kRows; ++y)
    for (uint32_t x = 0; x < kColumns; ++x) expected.set(x + 50, y + 50, before.get(x, y));
  EXPECT_TRUE(after == expected);
}

TEST_F(Transforms, TurnByZeroKeepsEverythingAndAQuarterTurnSwapsTheSize) {
  const BitmapModel before = sample();
  start(before);
  reditTurn none{0};
  ASSERT_EQ(RasterEdit(REDIT_TURN, &none), 0);
  EXPECT_FALSE(rastImageIsAllWhite(engine.selection));
  reditTurn quarter{std::numbers::pi / 2};
  ASSERT_EQ(RasterEdit(REDIT_TURN, &quarter), 0);
  const reditStatus s = status();
  EXPECT_EQ(s.width, kRows);
  EXPECT_EQ(s.height, kColumns);
  EXPECT_EQ(rastGetImageWidth(engine.register1), kRows);
}

TEST_F(Transforms, CropWhitensOutsideTheWindowAndKeepsTheSize) {
  const BitmapModel before = sample();
  ASSERT_EQ(create(kColumns, kRows), 0);
  ASSERT_TRUE(putModel(before));
  reditCrop r{{60, 50, 10, 5}};
  ASSERT_EQ(RasterEdit(REDIT_CROP, &r), 0);
  EXPECT_EQ(r.window.xmin, 10);
  EXPECT_EQ(r.window.ymax, 50);
  BitmapModel expected(kRows, kColumns);
  for (uint32_t y = 5; y <= 50; ++y)
    for (uint32_t x = 10; x <= 60; ++x) expected.set(x, y, before.get(x, y));
  EXPECT_TRUE(readModel() == expected);
}

TEST_F(Transforms, DeskewReducesAnglesOfEitherSign) {
  // A horizontal bar rotated by the correction: its end row tells the sign.
  struct Case {
    double angle;
    double correction;
  };
  const Case cases[] = {{0.1, -0.1},
                        {1.4, std::numbers::pi / 2 - 1.4},
                        {3.1, std::numbers::pi - 3.1},
                        {-0.1, 0.1},
                        {-3.0, -0.14159265358979312}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    resetEngineState();
    BitmapModel bar(kRows, kColumns);
    for (uint32_t x = 20; x <= 70; ++x) bar.set(x, 35, 1);
    ASSERT_EQ(create(kColumns, kRows), 0);
    ASSERT_TRUE(putModel(bar));
    openWindowSelection({0, 0, kColumns - 1, kRows - 1}, REDIT_MODE_ADD);
    reditDeskew d{c.angle, {45, 35}};
    ASSERT_EQ(RasterEdit(REDIT_DESKEW, &d), 0);
    // The rotated bar is the pending selection; its right end moved up for a
    // positive (counter-clockwise) correction.
    const double endX = 45 + 25 * std::cos(c.correction), endY = 35 - 25 * std::sin(c.correction);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const G_POINT p{std::round(endX) + dx, std::round(endY) + dy};
        found = found || rastPixelIsBlack(engine.selection, &p);
      }
    EXPECT_TRUE(found);
  }
}

// REDIT_SCALE by a row factor about a point: output row Y of the selection
// shows its row floor(y0 + (Y - y0) / factor), so the row of the point stays
// where it was, for selections of many heights and factors that are not
// powers of two.
TEST_F(Transforms, ScaleKeepsTheRowOfThePoint) {
  constexpr uint32_t rows = 260, columns = 40;
  struct Factor {
    double value;
    int64_t num, den;
  };
  const Factor factors[] = {{1.5, 3, 2}, {3, 3, 1}, {2, 2, 1}};
  for (const Factor& f : factors)
    for (uint32_t height : {20u, 27u, 33u, 41u, 100u}) {
      SCOPED_TRACE(testing::Message() << "factor " << f.value << " height " << height);
      resetEngineState();
      const uint32_t top = 45, y0 = top + height / 2;
      BitmapModel page = randomModel(rows, columns, height);
      ASSERT_EQ(create(columns, rows), 0);
      ASSERT_TRUE(putModel(page));
      const G_EXTENTS window{5, double(top), 30, double(top + height - 1)};
      openWindowSelection(window, REDIT_MODE_ADD);
      reditScale r{f.value, 1, {10, double(y0)}, 0};
      ASSERT_EQ(RasterEdit(REDIT_SCALE, &r), 0);
      BitmapModel expected = page;
      for (uint32_t y = top; y < top + height; ++y)
        for (uint32_t x = 5; x <= 30; ++x) expected.set(x, y, 0);
      for (uint32_t y = 0; y < rows; ++y) {
        const int64_t n = int64_t(y0) * f.num + (int64_t(y) - y0) * f.den;
        const int64_t source = n >= 0 ? n / f.num : -((-n + f.num - 1) / f.num);
        if (source < top || source >= top + height) continue;
        for (uint32_t x = 5; x <= 30; ++x)
          if (page.get(x, uint32_t(source))) expected.set(x, y, 1);
      }
      EXPECT_TRUE(readModel() == expected);
    }
}

// Each allocation in turn fails: whatever the status, the picture is whole.
// A turn or resize builds its new picture beside the old one, so a failure
// leaves the picture exactly as it was; the selection transforms put the
// selection back or drop it, and nothing outside it is lost.
TEST_F(Transforms, MemoryFailuresLeaveADocumentedState) {
  const BitmapModel before = sample();
  const std::function<int32_t()> commands[] = {
      [] { reditTurn r{0.5}; return run(REDIT_TURN, &r); },
      [] { reditMove r{{0, 0}, {9, 9}, 0}; return run(REDIT_MOVE, &r); },
      [] { reditRotate r{0.5, {30, 30}, 1}; return run(REDIT_ROTATE, &r); },
      [] { reditRectArray r{4, 4, 12, 12}; return run(REDIT_RECT_ARRAY, &r); },
      [] { reditResize r{50, 100, {4, 4}}; return run(REDIT_RESIZE, &r); },
  };
  int index = 0;
  for (const auto& command : commands) {
    const bool wholeImage = index == 0 || index == 4;
    long failures = 0;
    for (long n = 1; n < 400; ++n) {
      SCOPED_TRACE(testing::Message() << "command " << index << " allocation " << n);
      resetEngineState();
      start(before);
      heapFailAt(n);
      const int32_t result = command();
      const bool failed = heapFailureSeen();
      heapFailAt(0);
      if (!failed) {
        EXPECT_EQ(result, 0);
        break;
      }
      ++failures;
      EXPECT_NE(engine.current, nullptr);
      if (wholeImage) {
        // The open selection goes back first; when that fails it stays open,
        // the two halves holding the picture between them.
        ASSERT_EQ(result, 27);
        EXPECT_EQ(engine.outOfMemory, 0);
        BitmapModel picture = readModel();
        for (uint32_t y = 0; y < kRows; ++y)
          for (uint32_t x = 0; x < kColumns; ++x) {
            const G_POINT p{double(x), double(y)};
            if (rastPixelIsBlack(engine.selection, &p)) picture.set(x, y, 1);
          }
        EXPECT_TRUE(picture == before);
      } else if (result == 1) {
        EXPECT_EQ(engine.outOfMemory, 1);
      } else if (result == 27) {
        // The selection was put back or dropped; nothing outside it is lost.
        const BitmapModel now = readModel();
        for (uint32_t y = 0; y < kRows; ++y)
          for (uint32_t x = 0; x < kColumns; ++x) {
            if (x < 20 || x > 45 || y < 15 || y > 40) {
              ASSERT_EQ(now.get(x, y), before.get(x, y));
            }
          }
      }
    }
    EXPECT_GT(failures, 0) << "command " << index;
    ++index;
  }
}

// The four pictures a move leaves, made the way moves were made before they
// were built in one pass: the selection copied into the first register and a
// moved copy of that, merged step by step. Each step is a toolkit call.
struct Pictures {
  rastImage c, s, r1, r2;
};

Pictures copyOfEngine() {
  Pictures p{rastCopyImage(engine.current), rastCopyImage(engine.selection),
             rastCopyImage(engine.register1), rastCopyImage(engine.register2)};
  for (rastImage i : {p.c, p.s}) EXPECT_EQ(rastUndoProtectImage(i), 1);
  return p;
}

void referenceMerge(Pictures& p, double dx, double dy) {
  EXPECT_EQ(rastOrImage(p.r1, p.s, 0), 1);
  rastImage moved = rastTranslateImageData(p.r1, dx, dy, 1);
  ASSERT_NE(moved, nullptr);
  rastFreeImage(p.r1);
  p.r1 = moved;
  rastUndoEnableImage(p.s);
  rastClearImage(p.s);
  EXPECT_EQ(rastOrImage(p.s, p.r1, 0), 1);
  EXPECT_EQ(rastAndImage(p.r1, p.c, 0), 1);
  EXPECT_EQ(rastOrImage(p.c, p.s, 0), 1);
  rastPackWhiteImage(p.r1);
}

void referenceMove(Pictures& p, double dx, double dy, bool preserve) {
  for (rastImage i : {p.r1, p.r2}) rastClearImage(i);
  for (rastImage i : {p.c, p.s}) rastUndoDisableImage(i);
  if (preserve) {
    EXPECT_EQ(rastOrImage(p.c, p.s, 0), 1);
    rastUndoEnableImage(p.c);
  } else {
    rastPackWhiteImage(p.c);
    rastUndoEnableImage(p.c);
    EXPECT_EQ(rastOrImage(p.c, p.s, 0), 1);
    rastUndoToggleImage(p.c);
    EXPECT_EQ(rastImageAndImage(p.r2, p.s, p.c), 1);
    rastPackWhiteImage(p.r2);
  }
  referenceMerge(p, dx, dy);
}

void referenceUndo(Pictures& p) {
  rastUndoToggleImage(p.c);
  rastUndoToggleImage(p.s);
  std::swap(p.r1, p.r2);
}

// The same pixels over the whole tile grid.
bool sameGrid(rastImage a, rastImage b) {
  rastImage x = rastCopyImage(a);
  const bool same = rastXorImage(x, b, 0) && rastImageIsAllWhite(x);
  rastFreeImage(x);
  return same;
}

void expectEngineIs(const Pictures& p) {
  EXPECT_TRUE(sameGrid(engine.current, p.c));
  EXPECT_TRUE(sameGrid(engine.selection, p.s));
  EXPECT_TRUE(sameGrid(engine.register1, p.r1));
  EXPECT_TRUE(sameGrid(engine.register2, p.r2));
}

// A move, with preserve or without, and two undos leave every picture as the
// step-by-step reference does, on pages of noise and strokes, the window cut
// across tiles, for moves across seams, by whole tiles and off the page.
TEST_F(Transforms, MovesMatchTheStepByStepReference) {
  constexpr uint32_t rows = 300, columns = 333;
  BitmapModel page = randomModel(rows, columns, 11);
  for (uint32_t y = 0; y < rows; y += 7)
    for (uint32_t x = y % 50; x < columns; ++x) page.set(x, y, 1);
  const std::pair<double, double> moves[] = {{37, 21},  {-5, 64},  {96, -32}, {-250, -13},
                                             {0, 1},    {1, 0},    {333, 5},  {-40.7, 299.2}};
  for (bool preserve : {false, true})
    for (auto [dx, dy] : moves) {
      SCOPED_TRACE(testing::Message() << "by " << dx << "," << dy << " preserve " << preserve);
      resetEngineState();
      ASSERT_EQ(create(columns, rows), 0);
      ASSERT_TRUE(putModel(page));
      openWindowSelection({13, 40, 190, 250}, REDIT_MODE_ADD);
      Pictures reference = copyOfEngine();
      referenceMove(reference, std::trunc(dx), std::trunc(dy), preserve);
      reditMove r{{0, 0}, {dx, dy}, preserve ? 1 : 0};
      ASSERT_EQ(RasterEdit(REDIT_MOVE, &r), 0);
      expectEngineIs(reference);
      for (int undo = 0; undo < 2; ++undo) {
        ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
        referenceUndo(reference);
        expectEngineIs(reference);
      }
      for (rastImage i : {reference.c, reference.s, reference.r1, reference.r2}) rastFreeImage(i);
    }
}

// What the screen is told: pixels leaving their place are painted in the
// background colour, the moved selection in the foreground colour, and crop
// paints what it clears in the background colour.
TEST_F(Transforms, RepaintingShowsTheSelectionLeavingAndArriving) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  BitmapModel m(kRows, kColumns);
  for (uint32_t y = 17; y <= 20; ++y)
    for (uint32_t x = 22; x <= 25; ++x) m.set(x, y, 1);
  m.set(80, 60, 1);
  ASSERT_TRUE(putModel(m));
  DisplayRecorder rec;
  reditColor colours{7, 2, 5, nullptr};
  ASSERT_EQ(RasterEdit(REDIT_COLOR, &colours), 0);
  zoom(kColumns, kRows, int32_t(kRows), int32_t(kColumns));
  rec.resetCanvas(int32_t(kRows), int32_t(kColumns));
  openWindowSelection({20, 15, 45, 40}, REDIT_MODE_ADD);
  reditMove r{{0, 0}, {30, 0}, 0};
  ASSERT_EQ(RasterEdit(REDIT_MOVE, &r), 0);
  EXPECT_EQ(rec.at(23, 18), 2);
  EXPECT_EQ(rec.at(53, 18), 7);
  EXPECT_EQ(rec.at(80, 60), -1);
  rec.resetCanvas(int32_t(kRows), int32_t(kColumns));
  reditCrop crop{{0, 0, 60, 50}};
  ASSERT_EQ(RasterEdit(REDIT_CROP, &crop), 0);
  EXPECT_EQ(rec.at(80, 60), 2);
  EXPECT_EQ(rec.at(53, 18), -1);
}

}  // namespace
