// The drawing commands through RasterEdit: what they add to the drawing calls
// (the draw target, widths, the rewrite into a scaled picture's units, text
// outlines split into contours and combined by exclusive or), rasterising
// undone by one REDIT_UNDO, and the end of speckle removal.
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

// Each test makes a picture, sends drawing codes to RasterEdit and reads back pixels, rewritten
// records or engine fields. Drawings land in engine.selection, or in engine.register1 once a scale
// selection is pending, so the probes must look at the right image. The fixture resets the engine
// once per test, so tests that need a fresh engine for each case call resetEngineState in their
// loops.
class Drawing : public EngineTest {};

// Mind the argument order: create takes the width first, while BitmapModel and randomModel take
// the rows first.
constexpr uint32_t kRows = 80, kColumns = 100;

// The comparison reduces the library's answer to exactly 0 or 1, which lets blackCount add the
// results up.
bool black(rastImage image, double x, double y) {
  const G_POINT p{x, y};
  return rastPixelIsBlack(image, &p) != 0;
}

uint32_t blackCount(rastImage image) {
  uint32_t n = 0;
  for (uint32_t y = 0; y < uint32_t(rastGetImageHeight(image)); ++y)
    for (uint32_t x = 0; x < uint32_t(rastGetImageWidth(image)); ++x) n += black(image, x, y);
  return n;
}

// Outline vertices of an axis-parallel square, closed.
void square(std::vector<G_POINT>& v, double x0, double y0, double size) {
  // Appends, so several calls build several contours in one list. The list has no separators; only
  // the return to the first vertex shows where a contour ends.
  v.insert(v.end(), {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}});
}

int32_t font(std::vector<G_POINT>& v) {
  reditPolygon p{};
  p.vertcnt = int32_t(v.size());
  p.vertlst = v.data();
  return RasterEdit(REDIT_FONT, &p);
}

TEST_F(Drawing, RasterisedGeometryIsUndoneToTheRasterOfBefore) {
  // Static storage lets the lambdas below use the lists without a capture; the values are assigned
  // separately so that they are set afresh on each run.
  static std::vector<G_POINT> triangle, path;
  triangle = {{10, 10}, {60, 15}, {30, 50}, {10, 10}};
  path = {{5, 70}, {40, 60}, {90, 75}};
  const std::pair<const char*, std::function<int32_t()>> cases[] = {
      {"point", [] { reditPoint r{{50, 40}, 5}; return RasterEdit(REDIT_POINT, &r); }},
      {"line", [] { reditLine r{{5, 5, 90, 60}, {}, 3}; return RasterEdit(REDIT_LINE, &r); }},
      {"polygon", [] {
         reditPolygon r{};
         r.vertcnt = int32_t(triangle.size());
         r.vertlst = triangle.data();
         return RasterEdit(REDIT_POLYGON, &r);
       }},
      {"polyline", [] {
         reditPLine r{};
         r.source.vertcnt = int32_t(path.size());
         r.source.vertlst = path.data();
         r.width = 2;
         return RasterEdit(REDIT_PLINE, &r);
       }},
      {"circle", [] { reditCircle r{{50, 40, 20}, {}, 1}; return RasterEdit(REDIT_CIRCLE, &r); }},
      {"arc", [] { reditArc r{{50, 40, 25, 0, 2}, {}, 0}; return RasterEdit(REDIT_ARC, &r); }},
      {"font", [] {
         std::vector<G_POINT> v;
         square(v, 20, 20, 30);
         square(v, 30, 30, 10);
         return font(v);
       }},
  };
  // Random content matters: on a blank picture an undo that merely cleared everything would pass
  // as well.
  const BitmapModel before = randomModel(kRows, kColumns, 3);
  for (const auto& [name, command] : cases) {
    SCOPED_TRACE(name);
    resetEngineState();
    ASSERT_EQ(create(kColumns, kRows), 0);
    ASSERT_TRUE(putModel(before));
    reditRasterize merge{1};
    ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &merge), 0);
    ASSERT_EQ(command(), 0);
    // Until the rasterising ends, the shape stands in the selection image. This catches a command
    // that returns 0 without drawing.
    EXPECT_FALSE(rastImageIsAllWhite(engine.selection));
    ASSERT_EQ(RasterEdit(REDIT_END_RASTERIZE, nullptr), 0);
    EXPECT_FALSE(readModel() == before);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(readModel() == before);
  }
}

TEST_F(Drawing, WidthsZeroAndOneBothDrawOnePixelWide) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  uint32_t counts[3] = {};
  const int32_t widths[3] = {0, 1, 4};
  for (int i = 0; i < 3; ++i) {
    // Drawings accumulate in the selection, so without clearing it a count would include the lines
    // before.
    rastClearImage(engine.selection);
    reditLine r{{10, 40, 90, 40}, {}, widths[i]};
    ASSERT_EQ(RasterEdit(REDIT_LINE, &r), 0);
    EXPECT_EQ(engine.drawTarget, engine.selection);
    counts[i] = blackCount(engine.selection);
  }
  EXPECT_EQ(counts[0], counts[1]);
  // Both end points are drawn: columns 10 to 90 make 90 - 10 + 1 = 81 pixels.
  EXPECT_EQ(counts[0], 81u);
  EXPECT_GT(counts[2], counts[1]);
  EXPECT_EQ(engine.gc.colour, 1);
}

// A blank scaled picture of a window from (100, 200) at factor 2.
void prepareScaled() {
  reditSSelection s{};
  // The size comes from the window and the factors: (150 - 100) * 2 = 100 columns and (240 - 200)
  // * 2 = 80 rows. The 1000 rows and columns below play no part here.
  s.window = {100, 200, 150, 240};
  s.scanline = 2;
  s.pixel = 2;
  s.rowdpi = 300;
  s.coldpi = 300;
  s.nrows = 1000;
  s.ncols = 1000;
  ASSERT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &s), 0);
  ASSERT_EQ(engine.scaled.pending, 1);
  ASSERT_EQ(engine.drawTarget, engine.register1);
  EXPECT_EQ(rastGetImageWidth(engine.register1), 100);
  EXPECT_EQ(rastGetImageHeight(engine.register1), 80);
  EXPECT_EQ(rastGetImageRowDPI(engine.register1), 300);
}

TEST_F(Drawing, ScaledDrawingRewritesTheRecordInScaledUnits) {
  ASSERT_EQ(create(300, 300), 0);
  prepareScaled();
  // The caller's record is changed in place: (110.5 - 100) * 2 = 21 and (201 - 200) * 2 = 2, with
  // the width doubled too. Dropping the half before scaling would give 20.
  reditPoint p{{110.5, 201}, 1};
  ASSERT_EQ(RasterEdit(REDIT_POINT, &p), 0);
  EXPECT_EQ(p.source.x, 21);
  EXPECT_EQ(p.source.y, 2);
  EXPECT_EQ(p.width, 2);
  EXPECT_TRUE(black(engine.register1, 21, 2));
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  // The radius is scaled before its fraction is dropped: 3.7 * 2 = 7.4 becomes 7, whereas a radius
  // first cut to 3 would give 6.
  reditCircle c{{125, 220, 3.7}, {}, 3};
  ASSERT_EQ(RasterEdit(REDIT_CIRCLE, &c), 0);
  EXPECT_EQ(c.source.radius, 7);
  EXPECT_EQ(c.source.xcenter, 50);
  EXPECT_EQ(c.source.ycenter, 40);
  EXPECT_EQ(c.width, 6);
  reditArc a{{110, 210, 4.2, 0.5, 2.5}, {}, 1};
  ASSERT_EQ(RasterEdit(REDIT_ARC, &a), 0);
  EXPECT_EQ(a.source.radius, 8);
  // Angles do not depend on the scale, so they stay as given while the arc's radius goes from 4.2
  // to 8.
  EXPECT_EQ(a.source.stangle, 0.5);
  EXPECT_EQ(a.source.endangle, 2.5);
}

TEST_F(Drawing, ScaleSelectionTradesRowsAndColumnsOnlyForExactQuarterTurns) {
  struct Case {
    double angle;
    int32_t quarter;
  };
  // 1.5707963 is only about 0.00000003 short of a quarter turn, yet it already counts as none, so
  // callers must pass the angle in full double precision.
  for (const Case c : {Case{std::numbers::pi / 2, 1}, Case{1.5707963, 0},
                       Case{3 * std::numbers::pi / 2, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.angle);
    resetEngineState();
    ASSERT_EQ(create(300, 300), 0);
    // Here the size asked for, 40 rows by 60 columns, decides the image rather than the factors; a
    // quarter turn makes it 60 rows by 40 columns.
    reditSSelection s{{0, 0, 100, 100}, 1, 1, 200, 200, 40, 60, 1, c.angle};
    ASSERT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &s), 0);
    EXPECT_EQ(engine.scaled.quarterTurn, c.quarter);
    EXPECT_EQ(rastGetImageHeight(engine.register1), c.quarter ? 60 : 40);
    EXPECT_EQ(rastGetImageWidth(engine.register1), c.quarter ? 40 : 60);
  }
}

TEST_F(Drawing, ScaleSelectionRefusesEmptyWindowsAndZeroFactors) {
  ASSERT_EQ(create(300, 300), 0);
  // The window has no width, as xmin equals xmax, and is refused although a target size is given.
  reditSSelection fit{{10, 10, 10, 50}, 1, 1, 200, 200, 40, 60, 1, 0};
  EXPECT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &fit), 29);
  // This window is sound; the zero row factor alone causes the refusal.
  reditSSelection zero{{10, 10, 60, 50}, 0, 1, 200, 200, 40, 60, 0, 0};
  EXPECT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &zero), 29);
  EXPECT_EQ(engine.scaled.pending, 0);
}

TEST_F(Drawing, ScaleSelectionScalesTheSelectedWindow) {
  ASSERT_EQ(create(100, 80), 0);
  BitmapModel m(80, 100);
  for (uint32_t y = 10; y < 20; ++y)
    for (uint32_t x = 10; x < 20; ++x) m.set(x, y, 1);
  ASSERT_TRUE(putModel(m));
  // This moves all black pixels out of the current image, so the final comparison with m proves
  // that scaling put them back.
  openWindowSelection({0, 0, 99, 79}, REDIT_MODE_ADD);
  reditSSelection s{{0, 0, 40, 40}, 2, 2, 200, 200, 400, 400, 0, 0};
  ASSERT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &s), 0);
  EXPECT_EQ(rastGetImageWidth(engine.register1), 80);
  // At factor 2 the block of 10 to 19 covers 20 to 39. Pixel 30 comes from 15, inside it, and
  // pixel 50 from 25, outside.
  EXPECT_TRUE(black(engine.register1, 30, 30));
  EXPECT_FALSE(black(engine.register1, 50, 50));
  // The selection is back in the current image as well.
  EXPECT_TRUE(readModel() == m);
}

TEST_F(Drawing, FontCutsHolesByExclusiveOr) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  std::vector<G_POINT> v;
  square(v, 10, 10, 40);
  square(v, 20, 20, 20);
  ASSERT_EQ(font(v), 0);
  EXPECT_TRUE(black(engine.selection, 15, 15));
  EXPECT_TRUE(black(engine.selection, 45, 30));
  // This point lies in both squares, so the second contour turns it white again; the points tested
  // above lie in the outer square only.
  EXPECT_FALSE(black(engine.selection, 30, 30));
  EXPECT_FALSE(black(engine.selection, 60, 60));
}

TEST_F(Drawing, FontDrawsAtMostTenContours) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  std::vector<G_POINT> v;
  // The squares start 8 apart and are 5 wide, so they never touch. The eleventh starts at 82 and
  // fits within the 100 columns, so its absence is not clipping.
  for (int i = 0; i < 11; ++i) square(v, 2 + 8.0 * i, 30, 5);
  ASSERT_EQ(font(v), 0);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(black(engine.selection, 4 + 8.0 * i, 32)) << i;
  EXPECT_FALSE(black(engine.selection, 4 + 80, 32));
}

TEST_F(Drawing, FontWithFewerThanTwoVerticesDrawsNothing) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  for (size_t n : {0u, 1u}) {
    std::vector<G_POINT> v(n, G_POINT{5, 5});
    EXPECT_EQ(font(v), 0);
    EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  }
}

TEST_F(Drawing, SpeckleEndKeepsOrRemovesTheSpeckles) {
  const BitmapModel before = randomModel(kRows, kColumns, 11);
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    resetEngineState();
    ASSERT_EQ(create(kColumns, kRows), 0);
    ASSERT_TRUE(putModel(before));
    openWindowSelection({30, 30, 60, 50}, REDIT_MODE_ADD);
    // The speckle state is set by hand, making the black pixels of the opened window stand for the
    // speckles found.
    engine.sel.speckle = 1;
    engine.sel.speckleMode = mode;
    ASSERT_EQ(RasterEdit(REDIT_SPECK_END, nullptr), 0);
    if (mode == 0) {
      EXPECT_TRUE(readModel() == before);
      continue;
    }
    BitmapModel expected = before;
    // Both bounds are inclusive, matching openWindowSelection. Every black pixel in the window was
    // selected, so removal leaves the whole window white.
    for (uint32_t y = 30; y <= 50; ++y)
      for (uint32_t x = 30; x <= 60; ++x) expected.set(x, y, 0);
    EXPECT_TRUE(readModel() == expected);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(readModel() == before);
  }
}

// The entry's own scratch heap failing is 27; any other failed allocation is
// a lack of memory the drawing call reports: 22, with the target left without
// the text. None passes as success (0), as a refused polygon would.
TEST_F(Drawing, DrawingOutOfMemoryIs22) {
  ASSERT_EQ(create(kColumns, kRows), 0);
  bool drawingFailed = false;
  // Each round fails a later allocation, until n exceeds the number the call makes and no failure
  // is seen. The engine is not reset between rounds, so the last, successful call also shows that
  // it recovers from the failures before.
  for (long n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    std::vector<G_POINT> v;
    square(v, 10, 10, 40);
    square(v, 20, 20, 20);
    rastClearImage(engine.selection);
    heapFailAt(n);
    const int32_t result = font(v);
    const bool failed = heapFailureSeen();
    // Injection is switched off before the checks, so that only the font call runs under it.
    heapFailAt(0);
    if (!failed) {
      EXPECT_EQ(result, 0);
      break;
    }
    ASSERT_TRUE(result == 22 || result == 27) << result;
    drawingFailed = drawingFailed || result == 22;
    EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  }
  // Without this, the test would pass even if every failure had hit the scratch heap and none the
  // drawing itself.
  EXPECT_TRUE(drawingFailed);
}

}  // namespace
