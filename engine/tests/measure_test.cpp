// Line widths and segment sizes measured through RasterEdit on drawn pictures:
// bands of known width at several angles, blocks and discs of known size, the
// viewport limits, white pictures, memory failures and missing records.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "engine/tests/engine_support.h"

namespace {

using enginetest::EngineTest;
using testsupport::BitmapModel;

constexpr int32_t kUnchanged = -7;

// Pixels whose centres lie within width / 2 of the line through (cx, cy) at
// the angle (degrees, counter-clockwise from the x axis, y growing downwards);
// the band is closed on one side so that an axis-parallel one is width wide.
BitmapModel band(uint32_t size, double degrees, double width, double cx, double cy) {
  BitmapModel m(size, size);
  const double a = degrees * std::numbers::pi / 180;
  const double nx = -std::sin(a), ny = std::cos(a);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const double d = (x + 0.5 - cx) * nx + (y + 0.5 - cy) * ny;
      if (d >= -width / 2 && d < width / 2) m.set(x, y, 1);
    }
  return m;
}

void fillBox(BitmapModel& m, uint32_t x0, uint32_t y0, uint32_t columns, uint32_t rows) {
  for (uint32_t y = y0; y < y0 + rows; ++y)
    for (uint32_t x = x0; x < x0 + columns; ++x) m.set(x, y, 1);
}

void startWith(const BitmapModel& m, double dpi) {
  ASSERT_EQ(enginetest::create(m.columns, m.rows, dpi, dpi), 0);
  ASSERT_TRUE(enginetest::putModel(m));
}

int32_t zoom(double xmin, double ymin, double xmax, double ymax) {
  reditZoom z{{xmin, ymin, xmax, ymax}, 100, 100, 0, 0};
  return RasterEdit(REDIT_ZOOM, &z);
}

int32_t measure(int32_t code, double x, double y, int32_t* width) {
  reditPoint p{{x, y}, kUnchanged};
  const int32_t status = RasterEdit(code, &p);
  *width = REDIT_POINT_WIDTH(&p);
  return status;
}

struct WidthCase {
  const char* name;
  double degrees;
  double width;
  int32_t tolerance;  // slanted runs are whole pixels, so the estimate may be off by one
};

class LineWidth : public EngineTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(LineWidth, MeasuresTheBandDrawn) {
  const WidthCase& c = GetParam();
  const BitmapModel m = band(240, c.degrees, c.width, 120, 120);
  startWith(m, 100);
  ASSERT_EQ(zoom(0, 0, 240, 240), 0);
  // On the band's centre line and from a white point beside it.
  const double a = c.degrees * std::numbers::pi / 180;
  const double off = c.width / 2 + 6;
  for (const auto& [x, y] : {std::pair{120.0, 120.0},
                             std::pair{120 - off * std::sin(a), 120 + off * std::cos(a)}}) {
    int32_t width;
    ASSERT_EQ(measure(REDIT_WIDTH, x, y, &width), 0) << x << "," << y;
    EXPECT_NEAR(width, c.width, c.tolerance) << x << "," << y;
  }
  EXPECT_EQ(enginetest::readModel().pixels, m.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, LineWidth,
    ::testing::Values(WidthCase{"vertical5", 90, 5, 0}, WidthCase{"horizontal3", 0, 3, 0},
                      WidthCase{"horizontal1", 0, 1, 0}, WidthCase{"vertical12", 90, 12, 0},
                      WidthCase{"deg10w5", 10, 5, 1}, WidthCase{"deg30w7", 30, 7, 1},
                      WidthCase{"deg45w5", 45, 5, 1}, WidthCase{"deg60w9", 60, 9, 1},
                      WidthCase{"deg80w4", 80, 4, 1}, WidthCase{"deg120w6", 120, 6, 1},
                      WidthCase{"deg135w8", 135, 8, 1}, WidthCase{"deg165w3", 165, 3, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// A diagonal band whose rows hold 7 pixels starting one column further each
// row: across it, (7 x 10 x 10) / round(sqrt(200)) = 50 tenths.
TEST_F(EngineTest, DiagonalRunsOfSevenGiveFive) {
  BitmapModel m(120, 120);
  for (uint32_t y = 0; y < 110; ++y) fillBox(m, y, y, 7, 1);
  startWith(m, 100);
  ASSERT_EQ(zoom(0, 0, 120, 120), 0);
  int32_t width;
  ASSERT_EQ(measure(REDIT_WIDTH, 63, 60, &width), 0);
  EXPECT_EQ(width, 5);
}

TEST_F(EngineTest, WidthOnAWhitePictureIsNoBlackPixel) {
  ASSERT_EQ(enginetest::create(64, 64, 100, 100), 0);
  ASSERT_EQ(zoom(0, 0, 64, 64), 0);
  int32_t width;
  EXPECT_EQ(measure(REDIT_WIDTH, 10, 10, &width), 20);
  EXPECT_EQ(width, kUnchanged);
}

TEST_F(EngineTest, WidthWithoutAPictureIsNoBlackPixel) {
  int32_t width;
  EXPECT_EQ(measure(REDIT_WIDTH, 10, 10, &width), 20);
  EXPECT_EQ(width, kUnchanged);
}

// The nearest black pixel lies above the part on view: its row is not in the
// working copy, so the width stays as the caller set it.
TEST_F(EngineTest, WidthOfALineOutsideTheViewLeavesTheWidth) {
  BitmapModel m(200, 200);
  fillBox(m, 0, 50, 200, 4);
  startWith(m, 100);
  int32_t width;
  for (const G_EXTENTS& view : {G_EXTENTS{0, 100, 200, 200}, G_EXTENTS{100, 0, 200, 200},
                                G_EXTENTS{0, 0, 0, 0}}) {
    ASSERT_EQ(zoom(view.xmin, view.ymin, view.xmax, view.ymax), 0);
    EXPECT_EQ(measure(REDIT_WIDTH, 50, 110, &width), 0) << view.xmin << "," << view.ymin;
    EXPECT_EQ(width, kUnchanged) << view.xmin << "," << view.ymin;
  }
  ASSERT_EQ(zoom(0, 0, 200, 200), 0);
  ASSERT_EQ(measure(REDIT_WIDTH, 50, 110, &width), 0);
  EXPECT_EQ(width, 4);
}

// A view reaching beyond the picture is cut to it; the line at the picture's
// edge is measured in full.
TEST_F(EngineTest, WidthWithAViewBeyondThePicture) {
  BitmapModel m(150, 130);
  fillBox(m, 125, 0, 5, 150);
  fillBox(m, 0, 146, 130, 4);
  startWith(m, 100);
  ASSERT_EQ(zoom(-400, -300, 900, 800), 0);
  int32_t width;
  ASSERT_EQ(measure(REDIT_WIDTH, 140, 40, &width), 0);
  EXPECT_EQ(width, 5);
  ASSERT_EQ(measure(REDIT_WIDTH, 40, 170, &width), 0);
  EXPECT_EQ(width, 4);
  ASSERT_EQ(zoom(900, 800, -400, -300), 0);  // corners given the other way round
  ASSERT_EQ(measure(REDIT_WIDTH, 140, 40, &width), 0);
  EXPECT_EQ(width, 5);
}

// Every allocation of the command failed in turn: the search failing for lack
// of memory says so and clears the toolkit's last error (the entry's own
// set-up failing gives 27 too, without clearing it); a later failure leaves
// the width as it was; the picture never changes.
TEST_F(EngineTest, WidthWithEachAllocationFailing) {
  const BitmapModel m = band(160, 30, 6, 80, 80);
  startWith(m, 100);
  ASSERT_EQ(zoom(0, 0, 160, 160), 0);
  int32_t expected;
  heapFailAt(0);
  ASSERT_EQ(measure(REDIT_WIDTH, 80, 80, &expected), 0);
  const long count = heapAllocationCount();
  ASSERT_GT(count, 2);
  int searchFailures = 0, unchanged = 0;
  for (long n = 1; n <= count; ++n) {
    heapFailAt(n);
    rastClearLastError();
    int32_t width;
    const int32_t status = measure(REDIT_WIDTH, 80, 80, &width);
    ASSERT_TRUE(heapFailureSeen()) << n;
    heapFailAt(0);
    if (status == 27) {
      searchFailures += rastGetLastError() == RAST_OK;
      EXPECT_EQ(width, kUnchanged) << n;
    } else {
      ASSERT_EQ(status, 0) << n;
      EXPECT_TRUE(width == kUnchanged || width == expected) << n << ": " << width;
      unchanged += width == kUnchanged;
    }
    EXPECT_EQ(enginetest::readModel().pixels, m.pixels) << n;
  }
  EXPECT_GT(searchFailures, 0);
  EXPECT_GT(unchanged, 0);
}

struct SpeckleCase {
  const char* name;
  uint32_t columns, rows;  // a block, or a disc when rows is 0 (columns the radius)
};

BitmapModel speckle(const SpeckleCase& c, uint32_t* size) {
  BitmapModel m(200, 200);
  if (c.rows > 0) {
    fillBox(m, 70, 60, c.columns, c.rows);
    *size = std::max(c.columns, c.rows);
    return m;
  }
  const double r = c.columns;
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < 200; ++x)
      if (std::hypot(x - 100.0, y - 100.0) <= r) m.set(x, y, 1);
  *size = 2 * c.columns + 1;  // the centre row and column reach r either side
  return m;
}

class SpeckleSize : public EngineTest, public ::testing::WithParamInterface<SpeckleCase> {};

TEST_P(SpeckleSize, MeasuresTheSegmentAndLeavesItInTheRegister) {
  uint32_t size;
  const BitmapModel m = speckle(GetParam(), &size);
  startWith(m, 200);
  ASSERT_EQ(zoom(0, 0, 200, 200), 0);
  int32_t width;
  ASSERT_EQ(measure(REDIT_SPECKLE_SIZE, 100, 100, &width), 0);
  EXPECT_EQ(width, int32_t(size));
  EXPECT_EQ(enginetest::readModel().pixels, m.pixels);
  // The traced segment is the whole speckle, in the first register image.
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      const G_POINT p{double(x), double(y)};
      ASSERT_EQ(rastPixelIsBlack(engine.register1, &p), m.get(x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Speckles, SpeckleSize,
                         ::testing::Values(SpeckleCase{"block12x30", 12, 30},
                                           SpeckleCase{"block60x4", 60, 4},
                                           SpeckleCase{"block5x5", 5, 5},
                                           SpeckleCase{"block3x50", 3, 50},
                                           SpeckleCase{"disc4", 4, 0},
                                           SpeckleCase{"disc9", 9, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EngineTest, SpeckleSizeWithNothingNearIsNothingTraced) {
  BitmapModel m(200, 200);
  fillBox(m, 150, 150, 8, 8);
  startWith(m, 200);
  ASSERT_EQ(zoom(0, 0, 200, 200), 0);
  int32_t width;
  EXPECT_EQ(measure(REDIT_SPECKLE_SIZE, 20, 20, &width), 7);
  EXPECT_EQ(width, kUnchanged);
  resetEngineState();
  EXPECT_EQ(measure(REDIT_SPECKLE_SIZE, 20, 20, &width), 7);
  EXPECT_EQ(width, kUnchanged);
}

TEST_F(EngineTest, SpeckleSizeWithEachAllocationFailing) {
  BitmapModel m(200, 200);
  fillBox(m, 70, 60, 12, 30);
  startWith(m, 200);
  ASSERT_EQ(zoom(0, 0, 200, 200), 0);
  int32_t width;
  int memoryStatuses = 0;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 10000);
    heapFailAt(n);
    const int32_t status = measure(REDIT_SPECKLE_SIZE, 75, 70, &width);
    const bool failed = heapFailureSeen();
    heapFailAt(0);
    if (!failed) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(width, 30);
      break;
    }
    if (status == 27) {
      ++memoryStatuses;
      EXPECT_EQ(width, kUnchanged) << n;
    } else {
      ASSERT_EQ(status, 0) << n;
      EXPECT_EQ(width, 30) << n;
    }
    EXPECT_EQ(enginetest::readModel().pixels, m.pixels) << n;
  }
  EXPECT_GT(memoryStatuses, 0);
}

// A line picked in entity mode waits in the first register image; measuring a
// speckle meanwhile must not clear it away, so cancelling still restores it.
TEST_F(EngineTest, SpeckleSizeKeepsAHeldPick) {
  BitmapModel m(48, 64);
  fillBox(m, 4, 30, 56, 2);
  fillBox(m, 10, 5, 6, 9);
  startWith(m, 200);
  ASSERT_EQ(zoom(0, 0, 64, 48), 0);
  ASSERT_EQ(RasterEdit(REDIT_PICK_ENT, nullptr), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  reditLine l{};
  l.source = {4, 30.5, 59, 30.5};
  ASSERT_EQ(RasterEdit(REDIT_LINE, &l), 0);
  const G_POINT onLine{30, 30};
  ASSERT_FALSE(rastPixelIsBlack(engine.current, &onLine));
  ASSERT_TRUE(rastPixelIsBlack(engine.register1, &onLine));
  int32_t width;
  ASSERT_EQ(measure(REDIT_SPECKLE_SIZE, 12, 8, &width), 0);
  EXPECT_EQ(width, 9);
  EXPECT_TRUE(rastPixelIsBlack(engine.register1, &onLine));
  ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), 0);
  EXPECT_EQ(enginetest::readModel().pixels, m.pixels);
}

TEST_F(EngineTest, MeasuresWithoutARecordAreRefused) {
  ASSERT_EQ(enginetest::create(64, 64, 100, 100), 0);
  EXPECT_EQ(RasterEdit(REDIT_WIDTH, nullptr), 24);
  EXPECT_EQ(RasterEdit(REDIT_SPECKLE_SIZE, nullptr), 24);
}

}  // namespace
