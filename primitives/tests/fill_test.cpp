// Rectangle fill: tile-level behaviour (markers kept, expanded or installed,
// storage returned), random rectangles against the model on pictures with
// white, black and stored tiles, rectangles reaching outside the picture,
// journaling refusal and out of memory.
#include "primitives/fill.h"

#include <gtest/gtest.h>

#include "primitives/tests/draw_support.h"
#include "korvane/rasterror.h"
#include "tests/support/oom_sweep.h"

using namespace drawtest;
using testsupport::storedTiles;

namespace {

uint64_t wordAt(const TPicture* p, uint32_t tileRow, uint32_t tileColumn) {
  return *tpictureWord(p, tileRow, tileColumn);
}

void fillModel(BitmapModel* m, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int colour) {
  for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, m->rows - 1); ++y)
    for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, m->columns - 1); ++x)
      m->set(uint32_t(x), uint32_t(y), uint8_t(colour != 0));
}

TEST(FillRectangle, InsideOneTileChangesOnlyThatRectangle) {
  Picture p(AllocTPicture(64, 64));
  ASSERT_EQ(FillRectangleTPicture(p.get(), 3, 5, 9, 7, 1), 1);
  EXPECT_EQ(storedTiles(p.get()), 1u);
  BitmapModel want(64, 64);
  fillModel(&want, 3, 5, 9, 7, 1);
  EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), want);
}

TEST(FillRectangle, ThreeByThreeTilesLeavesTheCentreAMarker) {
  Picture p(AllocTPicture(128, 128));
  // A stored tile in the centre must go back to the pool.
  ASSERT_EQ(FillSpanTPicture(p.get(), 40, 40, 45, 1), 1);
  ASSERT_TRUE(tileWordIsStored(wordAt(p.get(), 1, 1)));
  ASSERT_EQ(FillRectangleTPicture(p.get(), 0, 0, 95, 95, 1), 1);
  EXPECT_EQ(wordAt(p.get(), 1, 1), TILE_BLACK);
  EXPECT_EQ(storedTiles(p.get()), 8u);  // the eight border tiles, written word by word
  BitmapModel want(128, 128);
  fillModel(&want, 0, 0, 95, 95, 1);
  EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), want);

  // Clearing the same area turns the centre into the white marker.
  ASSERT_EQ(FillRectangleTPicture(p.get(), 0, 0, 95, 95, 0), 1);
  EXPECT_EQ(wordAt(p.get(), 1, 1), TILE_WHITE);
  EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), BitmapModel(128, 128));
}

TEST(FillRectangle, TargetColourMarkersNeedNoTile) {
  Picture p(AllocTPicture(64, 64));
  // Setting over a black marker and clearing over a white one allocate nothing.
  *tpictureWord(p.get(), 0, 0) = TILE_BLACK;
  ASSERT_EQ(FillRectangleTPicture(p.get(), 2, 2, 20, 20, 1), 1);
  ASSERT_EQ(FillRectangleTPicture(p.get(), 40, 2, 50, 20, 0), 1);
  EXPECT_EQ(storedTiles(p.get()), 0u);
  EXPECT_EQ(wordAt(p.get(), 0, 0), TILE_BLACK);
  EXPECT_EQ(wordAt(p.get(), 0, 1), TILE_WHITE);
}

TEST(FillRectangle, ClearingPartOfABlackMarkerKeepsTheRestBlack) {
  Picture p(AllocTPicture(32, 32));
  *tpictureWord(p.get(), 0, 0) = TILE_BLACK;
  ASSERT_EQ(FillRectangleTPicture(p.get(), 4, 6, 10, 8, 0), 1);
  ASSERT_TRUE(tileWordIsStored(wordAt(p.get(), 0, 0)));
  BitmapModel want(32, 32);
  fillModel(&want, 0, 0, 31, 31, 1);
  fillModel(&want, 4, 6, 10, 8, 0);
  EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), want);
}

// Random rectangles over random content, each edge on and off tile seams,
// partial edge tiles included; corners may lie outside the picture.
TEST(FillRectangle, RandomRectanglesMatchTheModel) {
  const std::pair<uint32_t, uint32_t> sizes[] = {{100, 150}, {64, 96}, {33, 257}, {1, 70}, {97, 1}};
  for (auto [rows, columns] : sizes) {
    Scene s(rows, columns, rows * 7 + columns);
    std::mt19937 rng(columns);
    std::uniform_int_distribution<int32_t> xs(-20, int32_t(columns) + 20),
        ys(-20, int32_t(rows) + 20);
    for (int i = 0; i < 60; ++i) {
      int32_t x0 = xs(rng), x1 = xs(rng), y0 = ys(rng), y1 = ys(rng);
      if (x1 < x0) std::swap(x0, x1);
      if (y1 < y0) std::swap(y0, y1);
      if (i % 5 == 0) x0 = x0 / 32 * 32, x1 = x1 / 32 * 32 + 31;  // whole tile columns
      const int colour = int(rng() % 2);
      SCOPED_TRACE(testing::Message() << rows << "x" << columns << " rect " << x0 << "," << y0
                                      << ".." << x1 << "," << y1 << " colour " << colour);
      ASSERT_EQ(FillRectangleTPicture(s.picture.get(), x0, y0, x1, y1, colour), 1);
      fillModel(&s.model, x0, y0, x1, y1, colour);
      ASSERT_EQ(firstDifference(s.now(), s.model), "");
    }
  }
}

TEST(FillRectangle, EmptyOrOutsideRectanglesChangeNothing) {
  Scene s(70, 90, 3);
  const int32_t cases[][4] = {{10, 10, 5, 20},  {10, 20, 15, 10},   {-50, 0, -1, 60},
                              {90, 0, 200, 60}, {0, -40, 80, -1},   {0, 70, 80, 100},
                              {INT32_MIN, INT32_MIN, -1, -1}, {90, 70, INT32_MAX, INT32_MAX}};
  for (auto& c : cases) EXPECT_EQ(FillRectangleTPicture(s.picture.get(), c[0], c[1], c[2], c[3], 1), 1);
  EXPECT_MODEL_EQ(s.now(), s.model);
  // The whole plane gives the whole picture.
  ASSERT_EQ(FillRectangleTPicture(s.picture.get(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1), 1);
  fillModel(&s.model, 0, 0, 89, 69, 1);
  EXPECT_MODEL_EQ(s.now(), s.model);
}

TEST(FillRectangle, RefusesWhileJournaling) {
  Scene s(64, 64, 5);
  startJournaling(s.picture.get());
  rastLastError = 0;
  EXPECT_EQ(FillRectangleTPicture(s.picture.get(), 0, 0, 63, 63, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  EXPECT_EQ(s.picture->journalCount, 0);
  EXPECT_MODEL_EQ(s.now(), s.model);
  // Journaling switched off: drawing is allowed again.
  ASSERT_EQ(UndoDisableTPicture(s.picture.get()), 1);
  EXPECT_EQ(FillRectangleTPicture(s.picture.get(), 0, 0, 63, 63, 1), 1);
}

TEST(FillRectangle, OutOfMemoryStopsWithCodeOne) {
  testsupport::oomSweep([] { return Picture(AllocTPicture(100, 100)); },
                        [](Picture& p) { return FillRectangleTPicture(p.get(), 5, 5, 90, 90, 1) == 1; },
                        [](Picture& p, bool failed) {
                          // What was filled before the failure stays; nothing else changes.
                          BitmapModel m = testsupport::modelFromPicture(p.get());
                          for (uint32_t y = 0; y < 100; ++y)
                            for (uint32_t x = 0; x < 100; ++x)
                              if (x < 5 || y < 5 || x > 90 || y > 90) {
                                ASSERT_EQ(m.get(x, y), 0);
                              }
                          if (!failed) {
                            EXPECT_EQ(m.get(50, 50), 1);
                          }
                        });
}

}  // namespace
