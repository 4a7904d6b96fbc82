// The engine's hand-offs against the libraries they hand to: conversion of a
// selection through RasterEdit delivers what the front end delivers for the
// same picture, the clean-up commands leave what Deskew and Despeckle make of
// the page with the removed pixels where the command says, a clean-up that
// runs out of memory keeps a whole page, and the edge command leaves the
// outline of the selection (a black pixel with a white 4-neighbour) or hands
// it to the front ends.
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <utility>

#include "cleantool/deskew.h"
#include "cleantool/pageclean.h"
#include "cleantool/tests/skewpage.h"
#include "cr2vlib/ogmm.h"
#include "engine/handoffcmds.h"
#include "engine/tests/engine_support.h"
#include "tests/support/drawgen.h"

using namespace enginetest;

namespace {

struct Entity {
  int kind;
  std::vector<double> values;
  bool operator==(const Entity&) const = default;
};
std::vector<Entity> delivered;

// The meaningful leading values of each kind: line 5, arc 8, circle 4, triangle 6.
void collectCad(int kind, int* data, vrRecord*) {
  const int n = (kind & 0xF) == 2 ? 8 : (kind & 0xF) == 3 ? 4 : (kind & 0xF) == 4 ? 6 : 5;
  delivered.push_back({kind, std::vector<double>(data, data + n)});
}
// Kind 5 is {width, n, x0, y0, ...}; kind 1 the ints of a line.
void collectMap(int kind, void* data) {
  if (kind == 5) {
    const auto* d = static_cast<const double*>(data);
    delivered.push_back({kind, std::vector<double>(d, d + 2 + 2 * size_t(d[1]))});
  } else {
    const auto* d = static_cast<const int*>(data);
    delivered.push_back({kind, std::vector<double>(d, d + 5)});
  }
}

// What a counted RasterEdit call provides around the libraries: the toolkit
// heap and the vectorizer's object memory.
struct CallMemory {
  testsupport::ScratchHeap heap;
  CallMemory() { EXPECT_EQ(VYR_initOGMMPool(), 1); }
  ~CallMemory() { ogmmDestroy(); }
};

TPicture* pictureAt200(const BitmapModel& m) {
  TPicture* p = testsupport::pictureFromModel(m);
  p->rowDPI = p->columnDPI = 200;
  return p;
}

BitmapModel orOf(const BitmapModel& a, const BitmapModel& b) {
  BitmapModel out = a;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x)
      if (b.get(x, y)) out.set(x, y, 1);
  return out;
}

BitmapModel minus(const BitmapModel& a, const BitmapModel& b) {
  BitmapModel out = a;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x)
      if (b.get(x, y)) out.set(x, y, 0);
  return out;
}

size_t blackCount(const BitmapModel& m) {
  size_t n = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) n += m.get(x, y) ? 1 : 0;
  return n;
}

void pickWindow(double x0, double y0, double x1, double y1) {
  ASSERT_EQ(RasterEdit(REDIT_PICK_CUT, nullptr), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  reditWindow w{{x0, y0, x1, y1}};
  ASSERT_EQ(RasterEdit(REDIT_WINDOW, &w), 0);
}

const double kPixelWidths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
G_POINT rectifyPoints[2] = {{0, 0}, {0, 0}};

struct ConvertCase {
  const char* name;
  bool map;
  int32_t erase;
  int32_t promote, gap;  // the gap reaches the front end only with promotion
};
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

reditConvert convertRecord(const ConvertCase& c) {
  reditConvert r{};
  REDIT_CONVERT_ORTHO_TOLERANCE(&r) = 2;
  REDIT_CONVERT_ORTHO_USE_WIDTH(&r) = 1;
  REDIT_CONVERT_COMPOSED_SEGMENTS(&r) = 1;
  REDIT_CONVERT_FUNCTION(&r) = collectCad;
  REDIT_CONVERT_PROMOTE_ALIGNMENTS(&r) = c.promote;
  REDIT_CONVERT_ARROWHEADS(&r) = 1;
  REDIT_CONVERT_ERASE(&r) = c.erase;
  REDIT_CONVERT_GAP_JUMP(&r) = c.gap;
  G_PGON_VERTCNT(REDIT_CONVERT_RECTIFY_INFO(&r)) = 2;
  G_PGON_VERTLST(REDIT_CONVERT_RECTIFY_INFO(&r)) = rectifyPoints;
  return r;
}

reditContour contourRecord(const ConvertCase& c, const double* widths = kPixelWidths) {
  reditContour r{};
  REDIT_CONTOUR_LINE_WIDTH_MAX(&r) = 12;
  REDIT_CONTOUR_LINE_WIDTHS(&r) = const_cast<double*>(widths);
  REDIT_CONTOUR_SMOOTHING(&r) = 2;
  REDIT_CONTOUR_FUNCTION(&r) = collectMap;
  REDIT_CONTOUR_ERASE(&r) = c.erase;
  REDIT_CONTOUR_UNITS(&r) = 'P';
  return r;
}

// The conversion through the engine, then the front end called directly on
// the selection image as it stood before the call.
int32_t convertBoth(const ConvertCase& c, const BitmapModel& selected, std::vector<Entity>* viaEngine,
                    int* direct) {
  delivered.clear();
  int32_t status;
  if (c.map) {
    reditContour r = contourRecord(c);
    status = RasterEdit(REDIT_CONTOUR, &r);
  } else {
    reditConvert r = convertRecord(c);
    status = RasterEdit(REDIT_CONVERT, &r);
  }
  *viaEngine = delivered;
  delivered.clear();
  CallMemory memory;
  TPicture* p = pictureAt200(selected);
  if (c.map) {
    *direct = r2vMapImage(p, 12, kPixelWidths, 2, 0, 0, 0, 0, 'P', collectMap);
  } else {
    G_PGON rectify{};
    G_PGON_VERTCNT(&rectify) = 2;
    G_PGON_VERTLST(&rectify) = rectifyPoints;
    *direct = r2vCadImage(p, 2, 1, 0, 0, 1, c.promote, collectCad, &rectify, 1, 0, 0,
                          int16_t(c.promote ? c.gap : 0));
  }
  FreeTPicture(p);
  return status;
}

class ConvertThroughEngine : public EngineTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertThroughEngine, DeliversWhatTheFrontEndDeliversForTheSelection) {
  const ConvertCase& c = GetParam();
  const BitmapModel page = testsupport::seededDrawing(7, 400, 600).page;
  ASSERT_EQ(create(600, 400), 0);
  ASSERT_TRUE(putModel(page));
  pickWindow(0, 0, 399, 399);
  const BitmapModel selected = testsupport::modelFromPicture(engine.selection);
  ASSERT_GT(blackCount(selected), 1000u);
  ASSERT_LT(blackCount(selected), blackCount(page));

  std::vector<Entity> viaEngine;
  int direct = -1;
  const int32_t status = convertBoth(c, selected, &viaEngine, &direct);
  EXPECT_EQ(direct, R2V_DONE);
  EXPECT_EQ(status, direct);
  EXPECT_FALSE(viaEngine.empty());
  EXPECT_EQ(viaEngine, delivered);

  EXPECT_EQ(engine.sel.selecting, 0);
  if (c.erase) {
    EXPECT_TRUE(readModel() == minus(page, selected));
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  }
  EXPECT_TRUE(readModel() == page);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertThroughEngine,
    ::testing::Values(ConvertCase{"cad kept", false, 0, 1, 6}, ConvertCase{"cad erased", false, 1, 1, 6},
                      ConvertCase{"cad gap without promotion", false, 0, 0, 77},
                      ConvertCase{"map kept", true, 0, 0, 0}, ConvertCase{"map erased", true, 1, 0, 0}),
    [](const auto& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(EngineTest, ConversionWithoutSelectionReturnsZeroAndCallsNothing) {
  const BitmapModel page = testsupport::seededDrawing(3, 200, 400).page;
  ASSERT_EQ(create(400, 200), 0);
  ASSERT_TRUE(putModel(page));
  for (bool picked : {false, true}) {
    if (picked) {
      ASSERT_EQ(RasterEdit(REDIT_PICK_CUT, nullptr), 0);  // armed, nothing picked
    }
    delivered.clear();
    reditConvert convert = convertRecord({"", false, 1, 0, 0});
    EXPECT_EQ(RasterEdit(REDIT_CONVERT, &convert), 0);
    reditContour contour = contourRecord({"", true, 1, 0, 0});
    EXPECT_EQ(RasterEdit(REDIT_CONTOUR, &contour), 0);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(readModel() == page);
  }
}

// A front end that fails hands its status back and the selection goes back
// into the picture, erase or not.
TEST_F(EngineTest, FailedConversionPutsTheSelectionBack) {
  const BitmapModel page = testsupport::seededDrawing(5, 200, 400).page;
  ASSERT_EQ(create(400, 200), 0);
  ASSERT_TRUE(putModel(page));
  pickWindow(0, 0, 199, 199);
  delivered.clear();
  reditContour noWidths = contourRecord({"", true, 1, 0, 0}, nullptr);
  EXPECT_EQ(RasterEdit(REDIT_CONTOUR, &noWidths), R2V_FAILED);
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(readModel() == page);

  // A blank selection has no result (20): nothing to erase either.
  ASSERT_EQ(create(400, 200), 0);
  ASSERT_TRUE(putModel(page));
  pickWindow(0, 0, 2, 2);
  reditConvert convert = convertRecord({"", false, 1, 0, 0});
  EXPECT_EQ(RasterEdit(REDIT_CONVERT, &convert), R2V_NO_RESULT);
  EXPECT_TRUE(readModel() == page);
}

// A text page turned by two degrees.
BitmapModel skewedPage() {
  constexpr uint32_t rows = 1000, columns = 900;
  return skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, 11, 100),
                              2 * std::numbers::pi / 180);
}

BitmapModel deskewedDirectly(const BitmapModel& page, double* angle) {
  TPicture* p = pictureAt200(page);
  EXPECT_EQ(Deskew(p, angle), p);
  const BitmapModel out = testsupport::modelFromPicture(p);
  FreeTPicture(p);
  return out;
}

void expectOpenCutSelection() {
  EXPECT_EQ(engine.sel.selecting, 1);
  EXPECT_EQ(engine.sel.pickCount, 1);
  EXPECT_EQ(engine.sel.pickKind, 1);
  EXPECT_EQ(engine.sel.mode, REDIT_MODE_ADD);
  EXPECT_EQ(engine.sel.speckle, 0);
}

TEST_F(EngineTest, AutoDeskewLeavesWhatDeskewMakesAndNoSelection) {
  const BitmapModel page = skewedPage();
  double angle = 0;
  const BitmapModel straight = deskewedDirectly(page, &angle);
  ASSERT_GT(std::fabs(angle), 0.01);

  ASSERT_EQ(create(page.columns, page.rows), 0);
  ASSERT_TRUE(putModel(page));
  // An open selection goes back into the page before it is straightened.
  pickWindow(100, 100, 500, 500);
  ASSERT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), 0);
  EXPECT_TRUE(readModel() == straight);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  expectOpenCutSelection();
  // Cancelling the (empty) selection leaves the straightened page.
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(readModel() == straight);
}

TEST_F(EngineTest, AutoDeskewWithoutPictureDoesNothing) {
  EXPECT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), 0);
  EXPECT_EQ(engine.current, nullptr);
}

// Every allocation of a clean-up failing in turn: the engine never ends
// without a page, and the page is the one before or the one after cleaning.
TEST_F(EngineTest, AutoDeskewOutOfMemoryKeepsAWholePage) {
  constexpr uint32_t rows = 600, columns = 500;
  const BitmapModel page = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, 4, 60),
                                                -3 * std::numbers::pi / 180);
  double angle = 0;
  const BitmapModel straight = deskewedDirectly(page, &angle);
  ASSERT_NE(angle, 0);
  auto start = [&] {
    resetEngineState();
    ASSERT_EQ(create(columns, rows), 0);
    ASSERT_TRUE(putModel(page));
  };
  start();
  heapFailAt(0);
  ASSERT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), 0);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 0);
  const long stride = std::max(1L, steps / 60);
  std::set<int32_t> statuses;
  for (long n = 1; n <= steps; n += n > steps - 40 ? 1 : stride) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    start();
    heapFailAt(n);
    const int32_t status = RasterEdit(REDIT_AUTODESKEW, nullptr);
    heapFailAt(0);
    statuses.insert(status);
    EXPECT_TRUE(status == 0 || status == REDIT_ST_NO_MEMORY || status == REDIT_ST_OUT_OF_MEMORY_MODE)
        << status;
    ASSERT_NE(engine.current, nullptr);
    const BitmapModel left = testsupport::modelFromPicture(engine.current);
    EXPECT_TRUE(left == page || left == straight);
    // Out of memory after the turn: the straightened page is kept, and saved.
    if (status == REDIT_ST_OUT_OF_MEMORY_MODE) {
      EXPECT_TRUE(left == straight);
      EXPECT_EQ(engine.outOfMemory, 1);
      EXPECT_EQ(save(path("kept.tif"), RIO_FMT_TIFF), 0);
    }
  }
  EXPECT_TRUE(statuses.count(0));
  EXPECT_TRUE(statuses.count(REDIT_ST_OUT_OF_MEMORY_MODE));
}

// Text rows with isolated dots between them: noise that every clean-up mode
// takes out, besides what the text modes take.
BitmapModel noisyPage(uint32_t rows, uint32_t columns, double angle, unsigned seed) {
  BitmapModel m = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, seed, 100), angle);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<uint32_t> x(5, columns - 6), y(5, rows - 6);
  for (int i = 0; i < 40; ++i) m.set(x(rng), y(rng), 1);
  return m;
}

struct Cleaned {
  BitmapModel page, removed;
};

// Despeckle called directly: the cleaned page and what it took out of the
// page it cleaned (after its own deskew).
Cleaned despeckledDirectly(const BitmapModel& page, int32_t flags) {
  CallMemory memory;
  TPicture* p = pictureAt200(page);
  TPicture* before = pictureAt200(BitmapModel(page.rows, page.columns));
  EXPECT_EQ(Despeckle(p, before, flags), p);
  Cleaned out{testsupport::modelFromPicture(p), {0, 0}};
  out.removed = minus(testsupport::modelFromPicture(before), out.page);
  FreeTPicture(p);
  FreeTPicture(before);
  return out;
}

struct CleanCase {
  const char* name;
  int32_t code;  // 0: the text selection's driver call with type 8
  int32_t mode;  // REDIT_CLEAN_MODE (given to text extraction too, which reads no record), or
                 // the flags handed to the driver
  int32_t flags;  // what Despeckle must be given
  bool shown;
};
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }

class CleanThroughEngine : public EngineTest, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(CleanThroughEngine, LeavesWhatDespeckleMakesAndTheRemovedPixelsAsTheTypeSays) {
  const CleanCase& c = GetParam();
  constexpr uint32_t rows = 900, columns = 800;
  const BitmapModel page = noisyPage(rows, columns, 1.5 * std::numbers::pi / 180, 21);
  const Cleaned expected = despeckledDirectly(page, c.flags);
  // Each case must tell something: pixels removed, or the caller's flags
  // cleaning otherwise than the ones the type stands for.
  const bool removes = blackCount(expected.removed) > 0;
  ASSERT_TRUE(removes || !(despeckledDirectly(page, c.mode).page == expected.page));

  ASSERT_EQ(create(columns, rows), 0);
  ASSERT_TRUE(putModel(page));
  DisplayRecorder display;
  reditColor colours{1, 0, 2, nullptr};
  ASSERT_EQ(RasterEdit(REDIT_COLOR, &colours), 0);
  zoom(columns, rows, int32_t(rows), int32_t(columns));
  display.resetCanvas(int32_t(rows), int32_t(columns));
  int32_t status;
  if (c.code == 0) {
    status = runCleanupDriver(c.mode, REDIT_CLEAN_TEXT_SELECT);
  } else {
    reditClean record{c.mode};
    status = RasterEdit(c.code, &record);
  }
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(readModel() == expected.page);
  const BitmapModel selection = testsupport::modelFromPicture(engine.selection);
  EXPECT_TRUE(selection == (c.shown ? expected.removed : BitmapModel(rows, columns)));
  expectOpenCutSelection();
  // What the user sees: the removed pixels in the highlight colour, or none.
  // The driver called on its own runs outside an engine call, which is where
  // the display draws.
  if (c.code != 0) {
    size_t highlighted = 0;
    for (int32_t y = 0; y < int32_t(rows); ++y)
      for (int32_t x = 0; x < int32_t(columns); ++x) highlighted += display.at(x, y) == 2 ? 1 : 0;
    EXPECT_EQ(highlighted, c.shown ? blackCount(expected.removed) : 0u);
  }

  // Cancelling gives the removed pixels back where they are shown.
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(readModel() == (c.shown ? orOf(expected.page, expected.removed) : expected.page));
}

INSTANTIATE_TEST_SUITE_P(
    Types, CleanThroughEngine,
    ::testing::Values(CleanCase{"cleaniop strict", REDIT_AUTOCLEANIOP, 1, 1, true},
                      CleanCase{"clean strict", REDIT_AUTOCLEAN, 1, 1, false},
                      CleanCase{"clean plain", REDIT_AUTOCLEAN, 0, 0, false},
                      CleanCase{"text extract", REDIT_TEXT_EXTRACT, 1, 16, true},
                      CleanCase{"text select", 0, 1, 8, true}),
    [](const auto& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// The removed pixels offered as a selection go for good with REDIT_ERASE,
// and REDIT_UNDO brings them back.
TEST_F(EngineTest, RemovedPixelsCanBeErasedAndBroughtBack) {
  const BitmapModel page = noisyPage(700, 600, 0, 8);
  const Cleaned expected = despeckledDirectly(page, 0);
  ASSERT_GT(blackCount(expected.removed), 0u);
  ASSERT_EQ(create(600, 700), 0);
  ASSERT_TRUE(putModel(page));
  reditClean record{0};
  ASSERT_EQ(RasterEdit(REDIT_AUTOCLEANIOP, &record), 0);
  ASSERT_EQ(RasterEdit(REDIT_ERASE, nullptr), 0);
  EXPECT_TRUE(readModel() == expected.page);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == page);
}

// Every allocation of a clean-up failing in turn (a sample of them, and every
// one of the engine's own steps at the end), for the automatic clean-up and
// the text extraction: the engine never ends without a page; a clean-up that
// runs short says so (27) and leaves the page as it was, and one that reports
// success has cleaned the whole page. (The page keeps its undo protection
// through the clean-up, so protecting the cleaned page needs no memory.)
TEST_F(EngineTest, AutoCleanOutOfMemoryKeepsAWholePage) {
  constexpr uint32_t rows = 600, columns = 500;
  const BitmapModel page = noisyPage(rows, columns, 2 * std::numbers::pi / 180, 30);
  double angle = 0;
  const BitmapModel straight = deskewedDirectly(page, &angle);
  ASSERT_NE(angle, 0);
  auto start = [&] {
    resetEngineState();
    ASSERT_EQ(create(columns, rows), 0);
    ASSERT_TRUE(putModel(page));
  };
  long failedStep = 0;
  for (const auto& [code, flags] : {std::pair{REDIT_AUTOCLEANIOP, 0}, std::pair{REDIT_TEXT_EXTRACT, 16}}) {
    SCOPED_TRACE(code);
    const Cleaned expected = despeckledDirectly(page, flags);
    ASSERT_GT(blackCount(expected.removed), 0u);
    reditClean record{0};
    start();
    heapFailAt(0);
    ASSERT_EQ(RasterEdit(code, &record), 0);
    const long steps = heapAllocationCount();
    ASSERT_GT(steps, 0);
    std::set<int32_t> statuses;
    int untouched = 0;
    const long stride = std::max(1L, steps / 60);
    for (long n = 1; n <= steps; n += n > steps - 40 ? 1 : stride) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
      start();
      heapFailAt(n);
      const int32_t status = RasterEdit(code, &record);
      heapFailAt(0);
      statuses.insert(status);
      EXPECT_TRUE(status == 0 || status == REDIT_ST_NO_MEMORY || status == REDIT_ST_OUT_OF_MEMORY_MODE)
          << status;
      ASSERT_NE(engine.current, nullptr);
      const BitmapModel left = testsupport::modelFromPicture(engine.current);
      if (status == 0) {
        EXPECT_TRUE(left == expected.page);
        EXPECT_TRUE(testsupport::modelFromPicture(engine.selection) == expected.removed);
      } else if (status == REDIT_ST_NO_MEMORY) {
        EXPECT_TRUE(left == page || left == straight);
        EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
        untouched += left == page ? 1 : 0;
        if (left == page && code == REDIT_AUTOCLEANIOP) failedStep = n;
      } else {
        EXPECT_TRUE(left == page || left == straight || left == expected.page);
      }
    }
    EXPECT_TRUE(statuses.count(0));
    EXPECT_GT(untouched, 20);
  }
  // After a clean-up that ran short, editing goes on and the next one cleans.
  ASSERT_GT(failedStep, 0);
  reditClean record{0};
  start();
  heapFailAt(failedStep);
  EXPECT_EQ(RasterEdit(REDIT_AUTOCLEANIOP, &record), REDIT_ST_NO_MEMORY);
  heapFailAt(0);
  EXPECT_TRUE(readModel() == page);
  EXPECT_EQ(engine.outOfMemory, 0);
  EXPECT_EQ(RasterEdit(REDIT_AUTOCLEANIOP, &record), 0);
  EXPECT_TRUE(readModel() == despeckledDirectly(page, 0).page);
}

// The outline of a picture by its definition: a black pixel with a white
// pixel left, right, above or below; beyond the picture counts as black.
BitmapModel outlineOf(const BitmapModel& m) {
  BitmapModel out(m.rows, m.columns);
  auto black = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= int64_t(m.columns) || y >= int64_t(m.rows)) return true;
    return m.get(uint32_t(x), uint32_t(y)) != 0;
  };
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y) && !(black(int64_t(x) - 1, y) && black(x + 1, y) && black(x, int64_t(y) - 1) &&
                           black(x, y + 1)))
        out.set(x, y, 1);
  return out;
}

BitmapModel insideWindow(const BitmapModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  BitmapModel out(m.rows, m.columns);
  for (uint32_t y = y0; y <= y1; ++y)
    for (uint32_t x = x0; x <= x1; ++x) out.set(x, y, m.get(x, y));
  return out;
}

// Filled shapes two tiles and more across (black marker tiles inside), a
// line crossing the window's border and a drawing outside it; k times larger
// for a page whose tile pools must grow.
struct EdgeOutcome {
  BitmapModel page, selected, outline, rest;
  uint32_t window[4];
};

EdgeOutcome edgeFixture(uint32_t k = 1) {
  EdgeOutcome e{testsupport::seededDrawing(11, 400 * k, 600 * k).page, {0, 0}, {0, 0}, {0, 0},
                {20 * k, 20 * k, 300 * k - 1, 340 * k - 1}};
  BitmapModel& m = e.page;
  for (uint32_t y = 40 * k; y < 170 * k; ++y)
    for (uint32_t x = 30 * k; x < 250 * k; ++x) m.set(x, y, 1);
  for (uint32_t y = 200 * k; y < 300 * k; ++y)
    for (uint32_t x = 60 * k + (y - 200 * k) / 2; x < 200 * k; ++x) m.set(x, y, 1);
  for (uint32_t x = 0; x < m.columns; ++x) m.set(x, 320 * k, 1), m.set(x, 320 * k + 1, 1);
  e.selected = insideWindow(m, e.window[0], e.window[1], e.window[2], e.window[3]);
  e.outline = outlineOf(e.selected);
  e.rest = minus(m, e.selected);
  return e;
}

void startEdge(const EdgeOutcome& e) {
  ASSERT_EQ(create(e.page.columns, e.page.rows), 0);
  ASSERT_TRUE(putModel(e.page));
  pickWindow(e.window[0], e.window[1], e.window[2], e.window[3]);
  ASSERT_TRUE(testsupport::modelFromPicture(engine.selection) == e.selected);
}

TEST_F(EngineTest, EdgeLeavesTheOutlineOfTheSelectionAndUndoGivesItBack) {
  const EdgeOutcome e = edgeFixture();
  ASSERT_GT(blackCount(e.selected), 3 * blackCount(e.outline));
  for (int32_t mode : {REDIT_MODE_ADD, REDIT_MODE_REMOVE}) {
    SCOPED_TRACE(mode);
    resetEngineState();
    ASSERT_EQ(create(e.page.columns, e.page.rows), 0);
    ASSERT_TRUE(putModel(e.page));
    openWindowSelection({double(e.window[0]), double(e.window[1]), double(e.window[2]),
                         double(e.window[3])},
                        mode);
    reditEdge edge{1, nullptr};
    ASSERT_EQ(RasterEdit(REDIT_EDGE, &edge), 0);
    EXPECT_TRUE(readModel() == orOf(e.rest, e.outline));
    EXPECT_EQ(engine.sel.selecting, 0);
    EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(readModel() == e.page);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(readModel() == orOf(e.rest, e.outline));
  }
}

TEST_F(EngineTest, EdgeWithoutSelectionOrWithAnUnknownModeChangesNothing) {
  const EdgeOutcome e = edgeFixture();
  ASSERT_EQ(create(e.page.columns, e.page.rows), 0);
  ASSERT_TRUE(putModel(e.page));
  reditEdge edge{1, nullptr};
  EXPECT_EQ(RasterEdit(REDIT_EDGE, &edge), 0);
  EXPECT_TRUE(readModel() == e.page);
  pickWindow(e.window[0], e.window[1], e.window[2], e.window[3]);
  reditEdge unknown{7, nullptr};
  EXPECT_EQ(RasterEdit(REDIT_EDGE, &unknown), 0);
  EXPECT_TRUE(readModel() == e.page);
}

struct EdgeConvertCase {
  const char* name;
  int32_t mode;
  int32_t erase;
};
void PrintTo(const EdgeConvertCase& c, std::ostream* os) { *os << c.name; }

class EdgeThroughEngine : public EngineTest, public ::testing::WithParamInterface<EdgeConvertCase> {};

// The front end gets the outline alone, with no arrowheads, line styles,
// references or gap (though the record asks for them); the picture keeps the
// selection or loses it, and undo gives it back.
TEST_P(EdgeThroughEngine, HandsTheOutlineToTheFrontEnd) {
  const EdgeConvertCase& c = GetParam();
  const EdgeOutcome e = edgeFixture();
  startEdge(e);
  delivered.clear();
  int32_t status;
  if (c.mode == 2) {
    reditConvert r = convertRecord({"", false, c.erase, 1, 9});
    REDIT_CONVERT_LINESTYLE(&r) = 1;
    REDIT_CONVERT_USE_REFERENCES(&r) = 1;
    reditEdge edge{2, &r};
    status = RasterEdit(REDIT_EDGE, &edge);
  } else {
    reditContour r = contourRecord({"", true, c.erase, 0, 0});
    reditEdge edge{3, &r};
    status = RasterEdit(REDIT_EDGE, &edge);
  }
  const std::vector<Entity> viaEngine = delivered;
  delivered.clear();
  int direct;
  {
    CallMemory memory;
    TPicture* p = pictureAt200(e.outline);
    if (c.mode == 2) {
      G_PGON rectify{};
      G_PGON_VERTCNT(&rectify) = 2;
      G_PGON_VERTLST(&rectify) = rectifyPoints;
      direct = r2vCadImage(p, 2, 1, 0, 0, 1, 1, collectCad, &rectify, 0, 0, 0, 0);
    } else {
      direct = r2vMapImage(p, 12, kPixelWidths, 2, 0, 0, 0, 0, 'P', collectMap);
    }
    FreeTPicture(p);
  }
  EXPECT_EQ(direct, R2V_DONE);
  EXPECT_EQ(status, direct);
  EXPECT_FALSE(viaEngine.empty());
  EXPECT_EQ(viaEngine, delivered);
  EXPECT_TRUE(readModel() == (c.erase ? e.rest : e.page));
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == e.page);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeThroughEngine,
                         ::testing::Values(EdgeConvertCase{"cad_kept", 2, 0}, EdgeConvertCase{"cad_erased", 2, 1},
                                           EdgeConvertCase{"map_kept", 3, 0}, EdgeConvertCase{"map_erased", 3, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// A front end that fails leaves the picture as it was, erase or not.
TEST_F(EngineTest, EdgeConversionThatFailsLeavesThePicture) {
  const EdgeOutcome e = edgeFixture();
  startEdge(e);
  reditContour noWidths = contourRecord({"", true, 1, 0, 0}, nullptr);
  reditEdge edge{3, &noWidths};
  EXPECT_EQ(RasterEdit(REDIT_EDGE, &edge), R2V_FAILED);
  EXPECT_TRUE(readModel() == e.page);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == e.page);
}

// Every allocation of the edge command failing in turn, once and for good:
// either the outline is there and undo gives the picture back, or the command
// says it failed (1: the selection could not be merged back; 24: no outline;
// 27: the selection could not be settled) and, the pick cancelled as the
// commands do, the picture is as it was.
TEST_F(EngineTest, EdgeOutOfMemoryLeavesThePictureWhole) {
  const EdgeOutcome e = edgeFixture();
  const BitmapModel done = orOf(e.rest, e.outline);
  // Picked without the picks, so that the register images' tile pools are
  // empty and the outline's tiles must come from the heap.
  auto start = [&] {
    resetEngineState();
    ASSERT_EQ(create(e.page.columns, e.page.rows), 0);
    ASSERT_TRUE(putModel(e.page));
    openWindowSelection({double(e.window[0]), double(e.window[1]), double(e.window[2]),
                         double(e.window[3])},
                        REDIT_MODE_ADD);
  };
  start();
  reditEdge edge{1, nullptr};
  heapFailAt(0);
  ASSERT_EQ(RasterEdit(REDIT_EDGE, &edge), 0);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 1);
  std::set<int32_t> statuses;
  for (bool forGood : {false, true})
    for (long n = 1; n <= steps; ++n) {
      SCOPED_TRACE((forGood ? "from allocation " : "allocation ") + std::to_string(n));
      start();
      forGood ? heapFailFrom(n) : heapFailAt(n);
      const int32_t status = RasterEdit(REDIT_EDGE, &edge);
      heapFailAt(0);
      statuses.insert(status);
      if (status == 0) {
        EXPECT_TRUE(readModel() == done);
        ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
      } else {
        EXPECT_TRUE(status == REDIT_ST_OUT_OF_MEMORY_MODE || status == REDIT_ST_FAILED ||
                    status == REDIT_ST_NO_MEMORY)
            << status;
        ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
      }
      EXPECT_TRUE(readModel() == e.page);
    }
  EXPECT_TRUE(statuses.count(REDIT_ST_OUT_OF_MEMORY_MODE));
  EXPECT_TRUE(statuses.count(REDIT_ST_FAILED));
}

// The same for an outline conversion that erases: converted and erased
// (undo gives the picture back), or a failure status with the picture whole
// once the pick is cancelled.
TEST_F(EngineTest, EdgeConversionOutOfMemoryLeavesThePictureWhole) {
  const EdgeOutcome e = edgeFixture();
  reditConvert r = convertRecord({"", false, 1, 0, 0});
  reditEdge edge{2, &r};
  auto run = [&] { return RasterEdit(REDIT_EDGE, &edge); };
  startEdge(e);
  heapFailAt(0);
  ASSERT_EQ(run(), 0);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 1);
  const long stride = std::max(1L, steps / 40);
  std::set<int32_t> statuses;
  for (long n = 1; n <= steps; n += n < 40 ? 1 : stride) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    resetEngineState();
    startEdge(e);
    heapFailAt(n);
    const int32_t status = run();
    heapFailAt(0);
    statuses.insert(status);
    if (status == 0) {
      EXPECT_TRUE(readModel() == e.rest);
      ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    } else {
      ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
    }
    EXPECT_TRUE(readModel() == e.page);
  }
  EXPECT_GT(statuses.size(), 1u);
}

}  // namespace
