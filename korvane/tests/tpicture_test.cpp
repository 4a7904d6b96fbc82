// Whole-picture operations: creation and refused sizes, bounds, resize, copy,
// clear and the tile census.
#include "korvane/tpicture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "korvane/rasterror.h"
#include "korvane/tests/picture_helpers.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

// 33 rows need a second, mostly unused tile row, while 64 columns fill two tiles exactly, so both
// kinds of rounding are covered and the directory has four words.
TEST(AllocTPicture, LayoutOfANewPicture) {
  Picture p(AllocTPicture(33, 64));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->magic, TPICTURE_MAGIC);
  EXPECT_EQ(p->tileRows, 2u);
  EXPECT_EQ(p->tilesPerRow, 2u);
  EXPECT_EQ(p->tileCount, 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tpictureDirectory(p.get())[i], TILE_WHITE);
  EXPECT_EQ(p->columnDPI, 0.0f);
  EXPECT_EQ(p->rowDPI, 0.0f);
  EXPECT_EQ(p->journal, nullptr);
  EXPECT_EQ(p->journalingEnabled, 0);
  EXPECT_EQ(p->tilePool.heap, tpictureHeap(p.get()));
  EXPECT_EQ(p->tilePool.perBlock, 31);
  // The row pointers begin directly behind the header, and the second one lies tilesPerRow = 2
  // words into the directory.
  EXPECT_EQ(static_cast<void*>(p->rowPointers), static_cast<void*>(p.get() + 1));
  EXPECT_EQ(p->rowPointers[1], tpictureDirectory(p.get()) + 2);
}

TEST(AllocTPicture, RowPointerRoomForTheTranspose) {
  // 1000 pixels take 32 tiles (31.25 rounded up). Both shapes must reserve 32 row pointers, the
  // larger tile dimension, although the 1 x 1000 picture itself has a single tile row.
  for (auto [rows, columns] : {std::pair{1u, 1000u}, std::pair{1000u, 1u}}) {
    Picture p(AllocTPicture(rows, columns));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rowPointerCount, 32u);
    // The whole room is writable; ASan checks.
    for (uint32_t i = 0; i < p->rowPointerCount; ++i) p->rowPointers[i] = p->rowPointers[0];
  }
}

TEST(AllocTPicture, RefusedSizesAllocateNothing) {
  struct Case {
    uint32_t rows, columns;
  };
  // Adding 31 to 0xFFFFFFFF in 32 bits wraps to 30, which would round to zero tiles. 2^14 by 2^15
  // tiles make the 2^29 case, and the last one has 2^26 tiles a side, 2^52 in all.
  const Case cases[] = {
      {0, 10}, {10, 0}, {0, 0},
      {0x80000000u, 1},            // beyond int32 coordinates
      {1, 0xFFFFFFFFu},            // ceil would wrap with naive rounding
      {32u << 14, 32u << 15},      // exactly 2^29 tiles
      {0x7FFFFFFFu, 0x7FFFFFFFu},  // tile count far beyond 32 bits
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the code left by the previous one cannot satisfy the check.
    rastLastError = 0;
    heapFailAt(0);
    EXPECT_EQ(AllocTPicture(c.rows, c.columns), nullptr) << c.rows << "x" << c.columns;
    EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
    // A count of zero shows that the size is refused before the heap is asked for anything.
    EXPECT_EQ(heapAllocationCount(), 0);
  }
  Picture p(AllocTPicture(20, 20));
  // A refused resize returns the picture it was given, so p keeps ownership and is not released
  // first.
  TPicture* same = ResizeTPicture(p.get(), 0, 20);
  EXPECT_EQ(same, p.get());
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
}

TEST(AllocRegisterTPicture, CopiesSizeAndResolution) {
  Picture p(AllocTPicture(45, 90));
  p->columnDPI = 300;
  p->rowDPI = 200;
  Picture q(AllocRegisterTPicture(p.get()));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->rows, 45u);
  EXPECT_EQ(q->columns, 90u);
  EXPECT_EQ(q->columnDPI, 300);
  EXPECT_EQ(q->rowDPI, 200);
  // Size and resolution carry over but pixels do not: the new picture holds no stored tile.
  EXPECT_EQ(storedTiles(q.get()), 0u);
}

TEST(GetTPictureBounds, TileAlignedBoxOfNonWhiteTiles) {
  Picture p(AllocTPicture(70, 50));
  // Starting at 9 proves that the all-zero answer for a white picture is really written.
  uint32_t fc = 9, fr = 9, lc = 9, lr = 9;
  GetTPictureBounds(p.get(), &fc, &fr, &lc, &lr);
  EXPECT_EQ((std::array{fc, fr, lc, lr}), (std::array{0u, 0u, 0u, 0u}));
  *tpictureWord(p.get(), 0, 0) = TILE_JOURNALED;  // journaled white is white
  GetTPictureBounds(p.get(), &fc, &fr, &lc, &lr);
  EXPECT_EQ((std::array{fc, fr, lc, lr}), (std::array{0u, 0u, 0u, 0u}));
  ASSERT_EQ(FillSpanTPicture(p.get(), 40, 40, 40, 1), 1);
  GetTPictureBounds(p.get(), &fc, &fr, &lc, &lr);
  // Pixel (40, 40) lies in tile (1, 1). The box is inclusive and tile aligned, so its last column
  // is 63 although the picture is only 50 wide.
  EXPECT_EQ((std::array{fc, fr, lc, lr}), (std::array{32u, 32u, 63u, 63u}));
  *tpictureWord(p.get(), 2, 0) = TILE_BLACK | TILE_JOURNALED;
  GetTPictureBounds(p.get(), &fc, &fr, &lc, &lr);
  // The black marker in tile row 2, column 0 stretches the box left to column 0 and down to row
  // 95, beyond the 70 rows.
  EXPECT_EQ((std::array{fc, fr, lc, lr}), (std::array{0u, 32u, 63u, 95u}));
  // A stored tile counts even when its pixels are white.
  Picture q(AllocTPicture(64, 64));
  ASSERT_EQ(FillSpanTPicture(q.get(), 0, 3, 3, 1), 1);
  ASSERT_EQ(FillSpanTPicture(q.get(), 0, 3, 3, 0), 1);
  GetTPictureBounds(q.get(), &fc, &fr, &lc, &lr);
  EXPECT_EQ((std::array{fc, fr, lc, lr}), (std::array{0u, 0u, 31u, 31u}));
}

class WithContent : public ::testing::Test {
 protected:
  // The two resolutions differ so that a swap of columnDPI and rowDPI would show in the tests that
  // check them.
  void SetUp() override {
    model.fillRandom(rng);
    picture.reset(pictureFromModel(model));
    picture->columnDPI = 400;
    picture->rowDPI = 300;
  }
  std::mt19937 rng{3};
  BitmapModel model{90, 110};
  Picture picture;
};

TEST_F(WithContent, ResizeKeepsTheTopLeftAndWhitensTheRest) {
  struct Case {
    uint32_t rows, columns;
  };
  // Covers growing, shrinking, an unchanged size, a single pixel, and a mix that adds rows while
  // cutting the columns to a tile boundary.
  for (Case c : {Case{200, 300}, Case{40, 50}, Case{90, 110}, Case{1, 1}, Case{95, 64}}) {
    Picture p(CopyTPicture(picture.get()));
    // ResizeTPicture may return a different picture, so the handle gives up the old pointer before
    // the call and takes the result afterwards; holding on to it would risk freeing it twice.
    TPicture* r = ResizeTPicture(p.release(), c.rows, c.columns);
    p.reset(r);
    ASSERT_EQ(r->rows, c.rows);
    ASSERT_EQ(r->columns, c.columns);
    EXPECT_EQ(r->columnDPI, 400);
    EXPECT_EQ(r->rowDPI, 300);
    BitmapModel expected(c.rows, c.columns);
    // Only the overlap of the old and new sizes is copied; the rest of expected stays white.
    for (uint32_t y = 0; y < std::min(c.rows, model.rows); ++y)
      for (uint32_t x = 0; x < std::min(c.columns, model.columns); ++x)
        expected.set(x, y, model.get(x, y));
    EXPECT_EQ(modelFromPicture(r), expected) << c.rows << "x" << c.columns;
  }
}

TEST(ResizeTPicture, PixelsBeyondTheOldEdgeDoNotShowInTheGrownArea) {
  // Whole-tile operations leave edge markers black beyond the width and height.
  Picture p(AllocTPicture(40, 50));
  // Two by two tiles cover 64 x 64 pixels, so these markers are also black in columns 50 to 63 and
  // rows 40 to 63, all of which the grown picture exposes.
  for (uint32_t i = 0; i < p->tileCount; ++i) tpictureDirectory(p.get())[i] = TILE_BLACK;
  TPicture* r = ResizeTPicture(p.release(), 100, 100);
  p.reset(r);
  BitmapModel expected(100, 100);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 50; ++x) expected.set(x, y, 1);
  EXPECT_EQ(modelFromPicture(r), expected);
  // Shrinking then growing back shows no stale pixels either.
  r = ResizeTPicture(p.release(), 100, 20);
  r = ResizeTPicture(r, 100, 100);
  p.reset(r);
  // Cutting to 20 columns ends inside the first tile, so columns 20 to 31 share a stored area with
  // kept pixels and have to be whitened explicitly.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 20; x < 50; ++x) expected.set(x, y, 0);
  EXPECT_EQ(modelFromPicture(r), expected);
}

TEST_F(WithContent, CopyHasTheSamePixelsAndOwnTiles) {
  Picture copy(CopyTPicture(picture.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(modelFromPicture(copy.get()), model);
  EXPECT_EQ(copy->columnDPI, 400);
  EXPECT_EQ(copy->rowDPI, 300);
  // Equal counts show that markers are copied as markers and not expanded into stored tiles.
  EXPECT_EQ(storedTiles(copy.get()), storedTiles(picture.get()));
  picture.reset();  // the copy does not share tiles with its source
  EXPECT_EQ(modelFromPicture(copy.get()), model);
}

TEST_F(WithContent, ClearWithoutJournalReturnsTilesToThePool) {
  uint32_t stored = storedTiles(picture.get());
  ClearTPicture(picture.get());
  for (uint32_t i = 0; i < picture->tileCount; ++i)
    EXPECT_EQ(tpictureDirectory(picture.get())[i], TILE_WHITE);
  // The freed tiles are reused before any new block is taken.
  void* block = picture->tilePool.currentBlock;
  // Drawing exactly as many tiles as the clear released must leave the current block unchanged,
  // which fails if any of them was not returned.
  for (uint32_t i = 0; i < stored; ++i) ASSERT_NE(NewTile(picture.get()), nullptr);
  EXPECT_EQ(picture->tilePool.currentBlock, block);
}

TEST(PrintTileStatistics, CountsByKindAndJournalBit) {
  Picture p(AllocTPicture(64, 96));  // six tiles
  uint64_t* dir = tpictureDirectory(p.get());
  TPictureTile* t = AllocTPictureTile(p.get(), 5);
  dir[0] = TILE_BLACK;
  dir[1] = TILE_BLACK | TILE_JOURNALED;
  dir[2] = tileWordFor(t) | TILE_JOURNALED;
  dir[3] = TILE_JOURNALED;
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintTileStatistics(p.get()), 6u);
  // W, B and G count every tile of a kind, journaled or not; the P figures count just those with
  // the journal bit. White is entries 3, 4 and 5, of which only entry 3 carries the bit.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "W = 3, B = 2, G = 1 WP= 1, BP=1, GP=1\n");
}

TEST(Tiles, FillCopyAndFree) {
  Picture p(AllocTPicture(32, 32));
  TPictureTile* a = AllocTPictureTile(p.get(), 0xA5A5A5A5u);
  ASSERT_NE(a, nullptr);
  for (uint32_t w : a->row) EXPECT_EQ(w, 0xA5A5A5A5u);
  // One row is made unlike the rest, so a copy that merely repeated a single word would be caught.
  a->row[7] = 7;
  TPictureTile* b = CopyTile(p.get(), a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::memcmp(a, b, sizeof *a), 0);
  FreeTile(p.get(), b);
  // A freed tile goes to the head of the pool's free list.
  EXPECT_EQ(p->tilePool.freeList, static_cast<void*>(b));
  FreeTPicture(nullptr);
}

}  // namespace
