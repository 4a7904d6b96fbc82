// In-place mirrors, transposition and quarter turns: pixel mappings and size
// rules over the whole tile grid, no tile allocated or freed, refusal while
// journaling, and a failed transpose leaving the picture as it was.
#include "korvane/mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/tests/geometry_helpers.h"

using namespace geomtest;

namespace {

// The order of the words changes when tiles move, so they are compared as a multiset, which also
// shows a tile that was dropped or is named twice.
std::multiset<uint64_t> storedWords(const TPicture* p) {
  std::multiset<uint64_t> s;
  for (uint64_t w : directoryWords(p))
    if (tileWordIsStored(w)) s.insert(w);
  return s;
}

// Expected grid after an operation: pixel (x, y) of the source grid lands at
// where(x, y) in a grid of the given size.
BitmapModel mapped(const BitmapModel& grid, uint32_t rows, uint32_t columns,
                   const std::function<std::pair<uint32_t, uint32_t>(uint32_t, uint32_t)>& where) {
  BitmapModel out(rows, columns);
  for (uint32_t y = 0; y < grid.rows; ++y)
    for (uint32_t x = 0; x < grid.columns; ++x) {
      auto [nx, ny] = where(x, y);
      out.set(nx, ny, grid.get(x, y));
    }
  return out;
}

// The size rules get the picture's own rows and columns (R, C) and those of its tile grid (Rp,
// Cp), which are multiples of 32. op returns 1 on success and 0 on failure.
struct Case {
  const char* name;
  int32_t (*op)(TPicture*);
  // expected rows and columns from (R, C, Rp, Cp)
  uint32_t (*rows)(uint32_t, uint32_t, uint32_t, uint32_t);
  uint32_t (*columns)(uint32_t, uint32_t, uint32_t, uint32_t);
  // (x, y) on the source grid to the result grid, given Rp, Cp
  std::pair<uint32_t, uint32_t> (*where)(uint32_t, uint32_t, uint32_t, uint32_t);
};

// A mirrored margin ends up before the content, so that dimension grows to the whole grid: 40 rows
// mirrored top to bottom become 64, with row 0 at 63 and row 39 at 24. The transpose leaves the
// margin behind the content and only swaps the sizes. A quarter turn maps like a mirror followed
// by a transpose, so one of its dimensions comes from the grid.
const Case kCases[] = {
    {"horizontal", MirrorHorizontalTPicture, [](uint32_t, uint32_t, uint32_t rp, uint32_t) { return rp; },
     [](uint32_t, uint32_t c, uint32_t, uint32_t) { return c; },
     [](uint32_t x, uint32_t y, uint32_t rp, uint32_t) { return std::pair(x, rp - 1 - y); }},
    {"vertical", MirrorVerticalTPicture, [](uint32_t r, uint32_t, uint32_t, uint32_t) { return r; },
     [](uint32_t, uint32_t, uint32_t, uint32_t cp) { return cp; },
     [](uint32_t x, uint32_t y, uint32_t, uint32_t cp) { return std::pair(cp - 1 - x, y); }},
    {"diagonal", MirrorDiagonalTPicture, [](uint32_t, uint32_t c, uint32_t, uint32_t) { return c; },
     [](uint32_t r, uint32_t, uint32_t, uint32_t) { return r; },
     [](uint32_t x, uint32_t y, uint32_t, uint32_t) { return std::pair(y, x); }},
    {"rotate90", Rotate90TPicture, [](uint32_t, uint32_t c, uint32_t, uint32_t) { return c; },
     [](uint32_t, uint32_t, uint32_t rp, uint32_t) { return rp; },
     [](uint32_t x, uint32_t y, uint32_t rp, uint32_t) { return std::pair(rp - 1 - y, x); }},
    {"rotate180", Rotate180TPicture, [](uint32_t, uint32_t, uint32_t rp, uint32_t) { return rp; },
     [](uint32_t, uint32_t, uint32_t, uint32_t cp) { return cp; },
     [](uint32_t x, uint32_t y, uint32_t rp, uint32_t cp) { return std::pair(cp - 1 - x, rp - 1 - y); }},
    {"rotate270", Rotate270TPicture, [](uint32_t, uint32_t, uint32_t, uint32_t cp) { return cp; },
     [](uint32_t r, uint32_t, uint32_t, uint32_t) { return r; },
     [](uint32_t x, uint32_t y, uint32_t, uint32_t cp) { return std::pair(y, cp - 1 - x); }},
};

// 40 x 70 has a margin on both axes and 64 x 96 has none; 33 and 97 go one pixel past a tile edge
// and 31 stops one short of it.
TEST(Mirror, MappingsSizesAndTilesOverTheWholeGrid) {
  for (const Case& c : kCases)
    for (auto [rows, columns] : {std::pair(40u, 70u), std::pair(64u, 96u), std::pair(1u, 33u), std::pair(97u, 31u)}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(rows) + "x" + std::to_string(columns));
      BitmapModel m = randomModel(rows, columns, rows * 131 + columns);
      PicturePtr p = picture(m);
      packMarkers(p.get());
      // Something in the margin too: it moves with the content.
      const uint32_t rp = p->tileRows * 32, cp = p->tilesPerRow * 32;
      FillSpanTPicture(p.get(), rp - 1, 0, int32_t(cp) - 1, 1);
      p->columnDPI = 300;
      p->rowDPI = 200;
      const BitmapModel before = gridModel(p.get());
      const auto tiles = storedWords(p.get());

      // Zero asks for no failure. The count is read right after the operation, with no other call
      // in between, because it must cover the operation alone.
      heapFailAt(0);
      ASSERT_EQ(c.op(p.get()), 1);
      const long allocations = heapAllocationCount();
      EXPECT_EQ(p->rows, c.rows(rows, columns, rp, cp));
      EXPECT_EQ(p->columns, c.columns(rows, columns, rp, cp));
      const bool swapped = c.op == MirrorDiagonalTPicture || c.op == Rotate90TPicture || c.op == Rotate270TPicture;
      EXPECT_EQ(p->columnDPI, swapped ? 200.0f : 300.0f);
      EXPECT_EQ(p->rowDPI, swapped ? 300.0f : 200.0f);
      const BitmapModel after = gridModel(p.get());
      EXPECT_TRUE(after == mapped(before, after.rows, after.columns,
                                  [&](uint32_t x, uint32_t y) { return c.where(x, y, rp, cp); }));
      // The same pool tiles name the content; the transpose takes only its scratch.
      EXPECT_EQ(storedWords(p.get()), tiles);
      EXPECT_EQ(allocations, swapped ? 1 : 0);
    }
}

// With a grid of 64 rows, row y goes to column 63 - y: pixel (0, 0) lands at (63, 0) and pixel (0,
// 39) at (24, 0). Columns 0 to 23 hold the former margin.
TEST(Mirror, QuarterTurnExampleAndDoubleMirror) {
  PicturePtr p(AllocTPicture(40, 70));
  FillSpanTPicture(p.get(), 0, 0, 0, 1);
  FillSpanTPicture(p.get(), 39, 0, 0, 1);
  ASSERT_EQ(Rotate90TPicture(p.get()), 1);
  EXPECT_EQ(p->rows, 70u);
  EXPECT_EQ(p->columns, 64u);
  EXPECT_FALSE(PixelIsWhiteTPicture(p.get(), 63, 0));
  EXPECT_FALSE(PixelIsWhiteTPicture(p.get(), 24, 0));

  BitmapModel m = randomModel(50, 70, 5);
  PicturePtr q = picture(m);
  ASSERT_EQ(MirrorVerticalTPicture(q.get()), 1);
  // 70 columns take 3 tiles, hence 96. The second mirror brings the content back to column 0, but
  // the width stays 96, since the picture does not remember the 70.
  EXPECT_EQ(q->columns, 96u);
  ASSERT_EQ(MirrorVerticalTPicture(q.get()), 1);
  EXPECT_EQ(q->columns, 96u);
  EXPECT_TRUE(gridModel(q.get()) == onGrid(m));
}

TEST(Mirror, EveryInPlaceOperationRefusesWhileJournaling) {
  BitmapModel m = randomModel(50, 70, 8);
  PicturePtr p = picture(m);
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  const auto words = directoryWords(p.get());
  for (const Case& c : kCases) {
    // Cleared before each call, so that the code left by the operation before cannot pass for this
    // one's.
    rastLastError = RAST_OK;
    EXPECT_EQ(c.op(p.get()), 0) << c.name;
    EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING) << c.name;
  }
  for (auto dirOp : {MirrorHorizontalDirectory, MirrorVerticalDirectory, MirrorDiagonalDirectory}) {
    rastLastError = RAST_OK;
    EXPECT_EQ(dirOp(p.get()), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  }
  rastLastError = RAST_OK;
  EXPECT_EQ(MirrorTPicture(p.get(), MirrorHorizontalDirectory, MirrorHorizontalTile), 0);
  MirrorDiagonalTPicturePanic(p.get());
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  EXPECT_EQ(directoryWords(p.get()), words);
  EXPECT_EQ(p->rows, 50u);
  EXPECT_EQ(p->columns, 70u);
  EXPECT_TRUE(testsupport::modelFromPicture(p.get()) == m);

  // Protected with journaling off: the operations work.
  ASSERT_EQ(UndoDisableTPicture(p.get()), 1);
  EXPECT_EQ(Rotate90TPicture(p.get()), 1);
}

TEST(Mirror, FailedTransposeLeavesThePictureAsItWas) {
  BitmapModel m = randomModel(45, 70, 3);
  using Op = int32_t (*)(TPicture*);
  // The bare transpose reports the failed allocation itself, while the quarter turns report the
  // general failure code.
  const std::pair<Op, rastErrorCode> ops[] = {
      {MirrorDiagonalTPicture, RAST_ERR_NOMEM}, {Rotate90TPicture, RAST_ERR_FAILED}, {Rotate270TPicture, RAST_ERR_FAILED}};
  for (auto [op, code] : ops) {
    PicturePtr p = picture(m);
    const auto words = directoryWords(p.get());
    rastLastError = RAST_OK;
    // The first allocation from here on fails, which is the transpose's scratch; a quarter turn
    // then has its mirror to take back.
    heapFailAt(1);
    EXPECT_EQ(op(p.get()), 0);
    heapFailAt(0);
    EXPECT_EQ(rastLastError, code);
    // A mirror rounds a size up to the grid, 45 to 64 or 70 to 96, so taking it back must restore
    // the old sizes as well as the pixels.
    EXPECT_EQ(p->rows, 45u);
    EXPECT_EQ(p->columns, 70u);
    // The mirror done and undone may leave the content in other pool tiles.
    if (op != Rotate90TPicture) {
      EXPECT_EQ(directoryWords(p.get()), words);
    }
    EXPECT_TRUE(gridModel(p.get()) == onGrid(m));
  }
}

TEST(Mirror, PanicTransposeOfAClearedPicture) {
  PicturePtr p(AllocTPicture(40, 70));
  ClearTPicture(p.get());
  MirrorDiagonalTPicturePanic(p.get());
  EXPECT_EQ(p->rows, 70u);
  EXPECT_EQ(p->columns, 40u);
  EXPECT_EQ(p->tileRows, 3u);
  EXPECT_EQ(p->tilesPerRow, 2u);
  // The row pointers follow the new shape.
  FillSpanTPicture(p.get(), 69, 39, 39, 1);
  // The shape is now 3 tile rows of 2. Pixel (39, 69) is in tile row 69 / 32 = 2, column 39 / 32 =
  // 1, so its word is 2 x 2 + 1 = 5; with the old 3 tiles a row it would be 7.
  EXPECT_EQ(tpictureWord(p.get(), 2, 1), tpictureDirectory(p.get()) + 5);
  EXPECT_FALSE(PixelIsWhiteTPicture(p.get(), 39, 69));
}

TEST(Mirror, TileOperations) {
  TPictureTile t, out;
  // Row k has pixels k and 31 black. In pixel order the leftmost pixel is the highest bit, and
  // converting to and from it keeps the expected values independent of how a row word is laid out.
  for (int k = 0; k < 32; ++k) t.row[k] = pixelOrderToRowWord(0x80000000u >> k | 1u);  // diagonal and last column
  MirrorDiagonalTile(&t, &out);
  // Column 31 is black in all 32 rows and so becomes a full row 31; the other rows keep just their
  // pixel of the diagonal.
  EXPECT_EQ(rowWordToPixelOrder(out.row[31]), 0xFFFFFFFFu);
  for (int k = 0; k < 31; ++k) EXPECT_EQ(rowWordToPixelOrder(out.row[k]), 0x80000000u >> k) << k;
  MirrorVerticalTile(&t, &out);
  EXPECT_EQ(rowWordToPixelOrder(out.row[0]), 0x80000001u);
  // Row 5 has pixels 5 and 31 black. Mirrored they are 26 and 0, and 0x80000000 >> 26 is 0x20.
  EXPECT_EQ(rowWordToPixelOrder(out.row[5]), 0x80000020u);
  MirrorHorizontalTile(&t, &out);
  EXPECT_EQ(out.row[0], t.row[31]);
}

}  // namespace
