// The image API's handles, state and queries: every refusal with its code in
// argument order, and what the calls do when their arguments pass.
#include <gtest/gtest.h>

#include <random>

#include "rastapi/rastapi.h"
#include "korvane/tests/picture_helpers.h"
#include "rastapi/tests/rastapi_support.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;
using apitest::ok;
using apitest::Refusal;

namespace {

// Each test starts from the same state: two pictures built from one random model of 100 rows by 70
// columns, a blank 40 x 40 picture, a graphics context and a cleared error word. Calls are checked
// through their return value, through the pixels read back into a model, and through
// rastLastError. A successful call does not clear that word, so a test sets it to RAST_OK before a
// call whose code it checks. Tests of memory failure arm heapFailAt just before the call and
// disarm it before they read a picture back.
class RastImage : public ::testing::Test {
 protected:
  // The fixed seed gives the same pixels on each run. a and b hold equal pixels but are separate
  // pictures, and the error word is cleared last so that nothing from the set-up remains in it.
  void SetUp() override {
    std::mt19937 rng(3);
    model.fillRandom(rng);
    a.reset(pictureFromModel(model));
    b.reset(pictureFromModel(model));
    small.reset(AllocTPicture(40, 40));
    rastLastError = RAST_OK;
  }
  // Disarms a pending allocation failure even when a test leaves early, so it cannot hit the next
  // test.
  void TearDown() override { heapFailAt(0); }

  // Declared before the pictures, so it is constructed before them and destroyed after they have
  // released their memory.
  ScratchHeap heap;
  BitmapModel model{100, 70};
  Picture a, b, small;
  rastGCRecord gc{1, 3};
};

// Where a call can fail on several arguments, the code shows which check came first. A null
// context with colour 2 must answer RAST_ERR_NULL_GC, and a null image with sizes of 3e9 must
// answer RAST_ERR_NULL_IMAGE, not RAST_ERR_SIZE.
TEST_F(RastImage, RefusalsInArgumentOrderChangeNothing) {
  TPicture* A = a.get();
  TPicture* B = b.get();
  rastGCRecord* G = &gc;
  // Targets for three of the four bounds, so that in the "bounds ymax" case the last pointer alone
  // is null.
  double x, y, z;
  G_POINT point{3, 4};
  std::vector<Refusal> cases = {
      {"alloc rows", [] { return ok(rastAllocImage(2147483647.5, 10)); }, RAST_ERR_SIZE},
      {"alloc columns", [] { return ok(rastAllocImage(10, 2147483648.0)); }, RAST_ERR_SIZE},
      {"register", [] { return ok(rastAllocRegisterImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"free", [] { return double(rastFreeImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"line width", [] { return double(rastSetGCLineWidth(nullptr, 3)); }, RAST_ERR_NULL_GC},
      {"colour gc first", [] { return double(rastSetGCColor(nullptr, 2)); }, RAST_ERR_NULL_GC},
      {"colour 2", [&] { return double(rastSetGCColor(G, 2)); }, RAST_ERR_BAD_VALUE},
      {"colour -1", [&] { return double(rastSetGCColor(G, -1)); }, RAST_ERR_BAD_VALUE},
      {"get colour", [] { return double(rastGetGCColor(nullptr)); }, RAST_ERR_NULL_GC},
      {"clear", [] { return double(rastClearImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"copy", [] { return ok(rastCopyImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"resize image first", [] { return ok(rastResizeImage(nullptr, 3e9, 3e9)); },
       RAST_ERR_NULL_IMAGE},
      {"resize rows", [&] { return ok(rastResizeImage(A, 2147483648.0, 10)); }, RAST_ERR_SIZE},
      {"resize columns", [&] { return ok(rastResizeImage(A, 10, 1e300)); }, RAST_ERR_SIZE},
      {"pattern image", [] { return double(rastApplyPattern(nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"pattern gc", [&] { return double(rastApplyPattern(A, nullptr)); }, RAST_ERR_NULL_GC},
      {"pattern", [&] { return double(rastApplyPattern(A, G)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"apply image", [] { return double(rastApplyImage(nullptr, nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"apply second", [&] { return double(rastApplyImage(A, nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"apply gc", [&] { return double(rastApplyImage(A, B, nullptr)); }, RAST_ERR_NULL_GC},
      {"apply", [&] { return double(rastApplyImage(A, B, G)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"protect", [] { return double(rastUndoProtectImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"disable", [] { return double(rastUndoDisableImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"enable", [] { return double(rastUndoEnableImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"abandon", [] { return double(rastUndoAbandonImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"reset", [] { return double(rastUndoResetImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"toggle", [] { return double(rastUndoToggleImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"inquire image", [] { return double(rastUndoInquireImage(nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"inquire target", [&] { return double(rastUndoInquireImage(A, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"inquire other size", [&] { return double(rastUndoInquireImage(A, small.get())); },
       RAST_ERR_BAD_VALUE},
      {"pack black", [] { return double(rastPackBlackImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"pack white", [] { return double(rastPackWhiteImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"all black", [] { return double(rastImageIsAllBlack(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"all white", [] { return double(rastImageIsAllWhite(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"height", [] { return rastGetImageHeight(nullptr); }, RAST_ERR_NULL_IMAGE},
      {"width", [] { return rastGetImageWidth(nullptr); }, RAST_ERR_NULL_IMAGE},
      {"row dpi", [] { return rastGetImageRowDPI(nullptr); }, RAST_ERR_NULL_IMAGE},
      {"column dpi", [] { return rastGetImageColumnDPI(nullptr); }, RAST_ERR_NULL_IMAGE},
      {"bounds image", [] { return double(rastGetImageBounds(nullptr, nullptr, nullptr, nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"bounds xmin", [&] { return double(rastGetImageBounds(A, nullptr, nullptr, nullptr, nullptr)); },
       RAST_ERR_NULL_ARG},
      {"bounds ymax", [&] { return double(rastGetImageBounds(A, &x, &y, &z, nullptr)); },
       RAST_ERR_NULL_ARG},
      {"set dpi", [] { return double(rastSetImageDPI(nullptr, 1, 1)); }, RAST_ERR_NULL_IMAGE},
      {"closest image", [] { return double(rastFindClosestBlackPixel(nullptr, nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"closest point", [&] { return double(rastFindClosestBlackPixel(A, nullptr, nullptr)); },
       RAST_ERR_NULL_ARG},
      {"closest out", [&] { return double(rastFindClosestBlackPixel(A, &point, nullptr)); },
       RAST_ERR_NULL_ARG},
      {"is black image", [] { return double(rastPixelIsBlack(nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"is black point", [&] { return double(rastPixelIsBlack(A, nullptr)); }, RAST_ERR_NULL_ARG},
      {"is white image", [] { return double(rastPixelIsWhite(nullptr, nullptr)); },
       RAST_ERR_NULL_IMAGE},
      {"is white point", [&] { return double(rastPixelIsWhite(A, nullptr)); }, RAST_ERR_NULL_ARG},
      {"copy or self", [] { return ok(rastCopyOrSelf(1, nullptr)); }, RAST_ERR_NULL_IMAGE},
  };
  // The lambdas capture A, B, G and the locals by reference, so the table has to be run here,
  // while those are alive.
  apitest::expectRefusals(cases, {A, B, small.get()}, {G});
}

TEST_F(RastImage, AllocRoundsSizesAndChecksTheLimit) {
  // Sizes round to the nearest whole number with a half going up: 10.5 rows become 11, and 10.49
  // columns become 10.
  TPicture* p = rastAllocImage(10.5, 10.49);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->rows, 11u);
  EXPECT_EQ(p->columns, 10u);
  rastFreeImage(p);
  // The limit itself passes and reaches the allocator, which refuses it for its own reasons.
  rastLastError = RAST_OK;
  p = rastAllocImage(2147483647.0, 2147483647.0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  // Zero, negative and NaN sizes go to the allocator, which refuses them with code 9.
  for (double bad : {0.0, -5.0, -1e300, std::nan("")}) {
    // Reset on each pass, otherwise the code left by the previous size would satisfy the check for
    // this one.
    rastLastError = RAST_OK;
    EXPECT_EQ(rastAllocImage(bad, 10), nullptr);
    EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  }
}

TEST_F(RastImage, SuccessLeavesTheErrorWord) {
  // A code that has nothing to do with the calls below: finding it unchanged after two queries
  // shows that success neither clears nor replaces it.
  rastLastError = RAST_ERR_POLYGON;
  EXPECT_EQ(rastGetImageHeight(a.get()), 100.0);
  EXPECT_EQ(rastGetImageWidth(a.get()), 70.0);
  EXPECT_EQ(rastIsLastError(RAST_ERR_POLYGON), 1);
  rastClearLastError();
  EXPECT_EQ(rastIsLastError(0), 1);
  EXPECT_EQ(rastClearImage(a.get()), 1);
  EXPECT_EQ(rastIsLastError(0), 1);
  EXPECT_EQ(rastGetLastError(), 0);
}

TEST_F(RastImage, ContextsAndDPI) {
  // Widths round to the nearest whole number and a half moves up, so 4.5 is stored as 5 and -2.7
  // as -3.
  EXPECT_EQ(rastSetGCLineWidth(&gc, 4.5), 1);
  EXPECT_EQ(gc.lineWidth, 5);
  EXPECT_EQ(rastSetGCLineWidth(&gc, -2.7), 1);  // stored; the drawing calls refuse it
  EXPECT_EQ(gc.lineWidth, -3);
  // Converting a double outside the int32_t range is undefined in C++, so the value has to be
  // limited before the cast; 1e300 ends as INT32_MAX.
  EXPECT_EQ(rastSetGCLineWidth(&gc, 1e300), 1);
  EXPECT_EQ(gc.lineWidth, INT32_MAX);
  EXPECT_EQ(rastSetGCColor(&gc, 0), 1);
  EXPECT_EQ(rastGetGCColor(&gc), 0);

  // 300.5 and 200.25 are exact in float as well as in double, so the equality checks hold even
  // after a pass through a float field.
  EXPECT_EQ(rastSetImageDPI(a.get(), 300.5, 200.25), 1);
  EXPECT_EQ(rastGetImageRowDPI(a.get()), 300.5);
  EXPECT_EQ(rastGetImageColumnDPI(a.get()), 200.25);
  // A register image takes its size and resolution from the source but not its pixels: a is filled
  // at random, yet the result is all white.
  TPicture* reg = rastAllocRegisterImage(a.get());
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->rows, 100u);
  EXPECT_EQ(reg->columns, 70u);
  EXPECT_EQ(reg->rowDPI, 300.5f);
  EXPECT_EQ(rastImageIsAllWhite(reg), 1);
  rastFreeImage(reg);
}

TEST_F(RastImage, Bounds) {
  double x0, y0, x1, y1;
  TPicture* p = rastAllocImage(100, 100);
  // A blank picture is a success with four zeros, so the return value does not tell a caller
  // whether there is any black.
  ASSERT_EQ(rastGetImageBounds(p, &x0, &y0, &x1, &y1), 1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{0, 0, 0, 0}));
  // Bounds come in whole tiles of 32 x 32 pixels, not exact pixels. Column 40 lies in tile 1,
  // giving x 32 to 63; row 70 lies in tile 2, giving y 64 to 95.
  FillSpanTPicture(p, 70, 40, 40, 1);
  rastGetImageBounds(p, &x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{32, 64, 63, 95}));
  rastClearImage(p);
  // Pixel (99, 99) is in the tile that starts at 96 and would run to 127; the bounds are cut to
  // the last row and column, 99.
  FillSpanTPicture(p, 99, 99, 99, 1);
  rastGetImageBounds(p, &x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{96, 96, 99, 99}));
  rastFreeImage(p);
}

TEST_F(RastImage, PixelQueriesInsideAndOutside) {
  for (uint32_t y = 0; y < model.rows; y += 7)
    for (uint32_t x = 0; x < model.columns; x += 3) {
      // The fractions show that coordinates are cut down, not rounded: x + 0.7 must still test
      // column x, where rounding would pick its neighbour.
      const G_POINT pt{x + 0.7, y + 0.2};
      EXPECT_EQ(rastPixelIsBlack(a.get(), &pt), model.get(x, y));
      EXPECT_EQ(rastPixelIsWhite(a.get(), &pt), 1 - model.get(x, y));
    }
  rastLastError = RAST_OK;
  // Columns end at 69 and rows at 99, so 70 and 100 are the first values outside. A y of -0.5
  // would become row 0 if it were truncated before the range check. Points outside count as white
  // and raise no error.
  const G_POINT outside[] = {{-1, 0}, {70, 0}, {0, 100}, {0, -0.5}, {std::nan(""), 0}};
  for (const G_POINT& pt : outside) {
    EXPECT_EQ(rastPixelIsBlack(a.get(), &pt), 0);
    EXPECT_EQ(rastPixelIsWhite(a.get(), &pt), 1);
  }
  EXPECT_EQ(rastLastError, RAST_OK);
  // Just inside the far edge tests the last column.
  BitmapModel m(10, 10);
  m.set(9, 0, 1);
  Picture p(pictureFromModel(m));
  const G_POINT edge{9.5, 0};
  EXPECT_EQ(rastPixelIsBlack(p.get(), &edge), 1);
}

TEST_F(RastImage, ClosestBlackPixel) {
  BitmapModel m(50, 50);
  m.set(10, 40, 1);
  m.set(30, 5, 1);
  Picture p(pictureFromModel(m));
  // From (28.9, 9.9) the pixel (30, 5) is about 5 away and (10, 40) about 35. found starts at -1
  // so that a result never written would show.
  G_POINT from{28.9, 9.9}, found{-1, -1};
  EXPECT_EQ(rastFindClosestBlackPixel(p.get(), &from, &found), 1);
  EXPECT_EQ(found.x, 30);
  EXPECT_EQ(found.y, 5);
  Picture white(AllocTPicture(20, 20));
  rastLastError = RAST_OK;
  // Here 0 means that no black pixel exists, not a refusal; the untouched error word is what
  // separates the two.
  EXPECT_EQ(rastFindClosestBlackPixel(white.get(), &from, &found), 0);
  EXPECT_EQ(rastLastError, RAST_OK);
  // Far-away points are clamped, not undefined.
  G_POINT far{1e300, -1e300};
  EXPECT_EQ(rastFindClosestBlackPixel(p.get(), &far, &found), 1);
}

TEST_F(RastImage, CopyResizeAndResizeFailure) {
  TPicture* copy = rastCopyImage(a.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(modelFromPicture(copy), model);
  // On success the returned handle replaces the old one: copy is neither used nor freed after
  // this, and grown is freed at the end. 150.4 rows round to 150 and 80.6 columns to 81.
  TPicture* grown = rastResizeImage(copy, 150.4, 80.6);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->rows, 150u);
  EXPECT_EQ(grown->columns, 81u);
  // Column 75 and row 120 are both beyond the former 70 columns and 100 rows but inside the new
  // size, so this tests that added area is white.
  const G_POINT grownArea{75, 120};
  EXPECT_EQ(rastPixelIsBlack(grown, &grownArea), 0);

  // A resize that runs out of memory gives null and code 1, the old handle stays good.
  BitmapModel before = modelFromPicture(grown);
  // The very first allocation of the resize fails. The reference model was taken before arming,
  // since reading it may allocate too.
  heapFailAt(1);
  rastLastError = RAST_OK;
  EXPECT_EQ(rastResizeImage(grown, 10, 10), nullptr);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  EXPECT_EQ(modelFromPicture(grown), before);
  // A size the allocator refuses fails the same way with its code.
  rastLastError = RAST_OK;
  EXPECT_EQ(rastResizeImage(grown, 0, 10), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  EXPECT_EQ(modelFromPicture(grown), before);
  rastFreeImage(grown);
}

TEST_F(RastImage, UndoControlThroughTheApi) {
  TPicture* p = a.get();
  // Unprotected: every call but protect changes nothing and answers 1.
  EXPECT_EQ(rastUndoDisableImage(p), 1);
  EXPECT_EQ(rastUndoEnableImage(p), 1);
  EXPECT_EQ(rastUndoResetImage(p), 1);
  EXPECT_EQ(rastUndoToggleImage(p), 1);
  EXPECT_EQ(rastUndoAbandonImage(p), 1);
  EXPECT_FALSE(pictureIsProtected(p));

  // Protecting starts journaling at once, so the clear below is recorded without a separate
  // enable.
  ASSERT_EQ(rastUndoProtectImage(p), 1);
  EXPECT_TRUE(pictureIsJournaling(p));
  EXPECT_EQ(rastClearImage(p), 1);
  EXPECT_EQ(rastImageIsAllWhite(p), 1);
  // The target must have the picture's own size, or the inquiry is refused with
  // RAST_ERR_BAD_VALUE. It receives the changed pixels as black.
  Picture changed(AllocTPicture(p->rows, p->columns));
  EXPECT_EQ(rastUndoInquireImage(p, changed.get()), 1);
  EXPECT_EQ(modelFromPicture(changed.get()), model);  // every black pixel changed
  // The first toggle takes the clear back and the second applies it again, so one call serves as
  // both undo and redo.
  EXPECT_EQ(rastUndoToggleImage(p), 1);
  EXPECT_EQ(modelFromPicture(p), model);
  EXPECT_EQ(rastUndoToggleImage(p), 1);
  EXPECT_EQ(rastImageIsAllWhite(p), 1);
  EXPECT_EQ(rastUndoResetImage(p), 1);
  EXPECT_EQ(p->journalCount, 0);
  // Disabling pauses journaling but keeps the protection: the enable below resumes it, which it
  // could not do on an unprotected picture. Abandoning ends the protection itself.
  EXPECT_EQ(rastUndoDisableImage(p), 1);
  EXPECT_FALSE(pictureIsJournaling(p));
  EXPECT_EQ(rastUndoEnableImage(p), 1);
  EXPECT_TRUE(pictureIsJournaling(p));
  EXPECT_EQ(rastUndoAbandonImage(p), 1);
  EXPECT_FALSE(pictureIsProtected(p));

  // A journal that cannot be had: 0 and code 1.
  heapFailAt(1);
  rastLastError = RAST_OK;
  EXPECT_EQ(rastUndoProtectImage(b.get()), 0);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
}

TEST_F(RastImage, PackingAndColourTests) {
  Picture p(AllocTPicture(64, 64));
  // The span crosses both tiles of the top row in this 2 x 2 tile picture. Painting it white again
  // leaves the two tiles stored although they hold no black, until the white packing drops them.
  FillSpanTPicture(p.get(), 0, 0, 63, 1);
  FillSpanTPicture(p.get(), 0, 0, 63, 0);
  EXPECT_EQ(storedTiles(p.get()), 2u);
  EXPECT_EQ(rastPackWhiteImage(p.get()), 1);
  EXPECT_EQ(storedTiles(p.get()), 0u);
  for (uint32_t y = 0; y < 64; ++y) FillSpanTPicture(p.get(), y, 0, 63, 1);
  // Solid black tiles also need no storage once packed, so a count of 0 does not mean a white
  // picture; the two colour queries below must tell them apart.
  EXPECT_EQ(rastPackBlackImage(p.get()), 1);
  EXPECT_EQ(storedTiles(p.get()), 0u);
  EXPECT_EQ(rastImageIsAllBlack(p.get()), 1);
  EXPECT_EQ(rastImageIsAllWhite(p.get()), 0);
}

TEST_F(RastImage, ScaleSinkWritesRowsAndStopsAtTheEnd) {
  Picture target(AllocTPicture(2, 40));
  // Runs are pairs of first column and the column after the last, closed by -1, -1: black covers
  // columns 3 to 8 and 20 to 24.
  int32_t runs[] = {3, 9, 20, 25, -1, -1};
  rastScaleSinkContext sink{target.get(), runs, 0};
  // Each call writes the buffer to the current row, advances the row and hands the buffer back for
  // the next line. Null tells the caller to stop, here on the third call for a picture of two
  // rows.
  EXPECT_EQ(rastScaleSlineSink(&sink), runs);
  EXPECT_EQ(rastScaleSlineSink(&sink), runs);
  EXPECT_EQ(sink.row, 2);
  EXPECT_EQ(rastScaleSlineSink(&sink), nullptr);  // no third row to write
  EXPECT_EQ(readRuns(target.get(), 1, 0, 39), (std::vector<int32_t>{3, 9, 20, 25}));
  // With a copy flag of 0 the same handle comes back, so there is no second picture to free.
  EXPECT_EQ(rastCopyOrSelf(0, target.get()), target.get());
}

}  // namespace
