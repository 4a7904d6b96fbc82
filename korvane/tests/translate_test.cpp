// Translation, sub-tile shifts and cropping against the reference model, with
// moves across tile seams in every direction, markers next to stored tiles,
// journaling refusals, and out-of-memory failures that leave the picture as it
// was.
#include "korvane/translate.h"

#include <gtest/gtest.h>

#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/tests/geometry_helpers.h"

using namespace geomtest;

namespace {

// The content moved on the picture's tile grid; a move of the picture's own
// width or height or more clears it.
BitmapModel expectedMove(const BitmapModel& grid, uint32_t rows, uint32_t columns, int64_t dx, int64_t dy) {
  // The limit is the picture's own size, not the grid's: 100 columns lie on a grid 128 wide, where
  // a move by 100 would otherwise still leave 28 columns of margin. The 64-bit arguments let abs
  // take INT32_MIN.
  if (std::abs(dx) >= columns || std::abs(dy) >= rows) return BitmapModel(grid.rows, grid.columns);
  return moved(grid, dx, dy);
}

// Random content with black and white markers among stored tiles.
PicturePtr packedPicture(const BitmapModel& m) {
  // packMarkers is applied after the picture is built, so the moves meet marker words as well as
  // stored tiles.
  PicturePtr p = picture(m);
  packMarkers(p.get());
  return p;
}

// Guards a premise of the other tests: if the random content held no black or white markers, the
// marker paths would go untested without any failure.
TEST(Translate, TestPicturesMixMarkersAndStoredTiles) {
  PicturePtr p = packedPicture(randomModel(70, 100, 70 + 100));
  int kinds[3] = {};
  // Index 0 counts white words, 1 black words and 2 stored tiles.
  for (uint64_t w : directoryWords(p.get())) ++kinds[tileWordIsWhite(w) ? 0 : tileWordIsBlack(w) ? 1 : 2];
  EXPECT_GT(kinds[0], 0);
  EXPECT_GT(kinds[1], 0);
  EXPECT_GT(kinds[2], 0);
}

TEST(Translate, MovesAcrossTileSeamsInEveryDirection) {
  // The steps sit just below, on and just above a tile's 32 pixels, then reach across several
  // tiles, to one short of 100 columns, and far outside.
  const int steps[] = {0, 1, 31, 32, 33, 65, 99, 1000};
  // The sizes give partial tiles on both edges, whole tiles only, a single tile row, and a single
  // tile column.
  for (auto [rows, columns] : {std::pair(70u, 100u), std::pair(96u, 128u), std::pair(20u, 200u), std::pair(200u, 17u)}) {
    const BitmapModel m = randomModel(rows, columns, rows + columns, 0.5);
    const BitmapModel grid = onGrid(m);
    for (int a : steps)
      for (int b : {0, 5, 33})
        for (auto [sx, sy] : {std::pair(1, 1), std::pair(1, -1), std::pair(-1, 1), std::pair(-1, -1)})
          for (bool swap : {false, true}) {
            // swap puts the long step on the other axis: a = 99 and b = 5 give moves of (99, 5)
            // and (5, 99), each with all four sign pairs.
            const int32_t dx = sx * (swap ? b : a), dy = sy * (swap ? a : b);
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + " by " + std::to_string(dx) + "," +
                         std::to_string(dy));
            // The move works in place, so every case needs a fresh picture.
            PicturePtr p = packedPicture(m);
            ASSERT_EQ(TranslateTPicture(p.get(), dx, dy), 1);
            // The comparison covers the whole tile grid, so pixels in the margin beyond the
            // picture's edge are checked too.
            ASSERT_TRUE(gridModel(p.get()) == expectedMove(grid, rows, columns, dx, dy));
          }
  }
}

TEST(Translate, DirectionalMovesAndShifts) {
  const BitmapModel m = randomModel(70, 100, 2);
  const BitmapModel grid = onGrid(m);
  // dx and dy are the unit direction of the operation; multiplied by the count they give the move
  // expected from the model.
  struct Op {
    int32_t (*fn)(TPicture*, int32_t);
    int dx, dy;
  };
  const Op ops[] = {{TranslateLeftTPicture, -1, 0}, {TranslateRightTPicture, 1, 0}, {TranslateUpTPicture, 0, -1},
                    {TranslateDownTPicture, 0, 1},  {ShiftLeftTPicture, -1, 0},      {ShiftRightTPicture, 1, 0},
                    {ShiftUpTPicture, 0, -1},       {ShiftDownTPicture, 0, 1}};
  for (int i = 0; i < 8; ++i)
    for (int32_t n : {1, 7, 31}) {
      PicturePtr p = packedPicture(m);
      ASSERT_EQ(ops[i].fn(p.get(), n), 1);
      EXPECT_TRUE(gridModel(p.get()) == moved(grid, ops[i].dx * n, ops[i].dy * n)) << i << " " << n;
      // Out-of-range counts are refused and change nothing.
      rastLastError = RAST_OK;
      // The first four entries are the Translate functions, which take any count from 0 up and so
      // are given -1. The Shift functions work within one tile, so 32 is already too much for
      // them.
      EXPECT_EQ(ops[i].fn(p.get(), i < 4 ? -1 : 32), 0);
      EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
    }
  PicturePtr p = packedPicture(m);
  // 99 is the largest left move that keeps a picture column; 100 equals the width and must clear
  // every tile, even those with content in the margin.
  ASSERT_EQ(TranslateLeftTPicture(p.get(), 99), 1);
  EXPECT_TRUE(gridModel(p.get()) == moved(grid, -99, 0));
  ASSERT_EQ(TranslateLeftTPicture(p.get(), 100), 1);
  EXPECT_EQ(storedTileCount(p.get()), 0u);

  // The largest moves, whose magnitude does not fit the argument's type.
  for (auto [dx, dy] : {std::pair(INT32_MIN, 0), std::pair(0, INT32_MIN), std::pair(INT32_MAX, INT32_MIN)}) {
    PicturePtr q = packedPicture(m);
    ASSERT_EQ(TranslateTPicture(q.get(), dx, dy), 1);
    // No stored tile may remain: a magnitude worked out in 32 bits would overflow for INT32_MIN
    // and could pass for a small move.
    EXPECT_EQ(storedTileCount(q.get()), 0u);
  }
}

// Compares directory words rather than pixels: a stored tile has to keep its address, which shows
// that it was moved and not copied.
TEST(Translate, WholeTileMovesTouchOnlyDirectoryWords) {
  const BitmapModel m = randomModel(70, 100, 3);
  PicturePtr p = packedPicture(m);
  const auto before = directoryWords(p.get());
  heapFailAt(0);
  ASSERT_EQ(TranslateTPicture(p.get(), -32, 64), 1);
  // A move by whole tiles must succeed without asking the heap for anything.
  EXPECT_EQ(heapAllocationCount(), 0);
  const auto after = directoryWords(p.get());
  for (uint32_t i = 0; i < p->tileRows; ++i)
    for (uint32_t j = 0; j < p->tilesPerRow; ++j) {
      // One tile left and two down: word (2, 0) takes the old word (0, 1). Tile rows 0 and 1 and
      // the last tile column have no source and become white.
      const uint64_t expect = i >= 2 && j + 1 < p->tilesPerRow ? before[(i - 2) * p->tilesPerRow + j + 1] : TILE_WHITE;
      EXPECT_EQ(after[i * p->tilesPerRow + j], expect);
    }
}

TEST(Translate, MarkersStayMarkersWhereTheResultAllows) {
  // A black marker followed by a stored tile, shifted right by 1.
  PicturePtr p(AllocTPicture(32, 64));
  *tpictureWord(p.get(), 0, 0) = TILE_BLACK;
  FillSpanTPicture(p.get(), 0, 40, 40, 1);
  // White enters at column 0, so the first tile can no longer be a marker and must be stored.
  ASSERT_EQ(ShiftRightTPicture(p.get(), 1), 1);
  ASSERT_TRUE(tileWordIsStored(*tpictureWord(p.get(), 0, 0)));
  for (uint32_t y = 0; y < 32; ++y) {
    EXPECT_TRUE(PixelIsWhiteTPicture(p.get(), 0, int32_t(y)));
    // Columns 31 and 32 stand on either side of the seam: the first is still black from the
    // marker, and the second has received the marker's last column.
    EXPECT_FALSE(PixelIsWhiteTPicture(p.get(), 31, int32_t(y)));
    EXPECT_FALSE(PixelIsWhiteTPicture(p.get(), 32, int32_t(y)));
  }
  // The single pixel at column 40 has moved on to 41.
  EXPECT_FALSE(PixelIsWhiteTPicture(p.get(), 41, 0));

  // Three black markers shifted left: the first two stay markers.
  for (int32_t n : {1, 13, 31}) {
    PicturePtr q(AllocTPicture(32, 96));
    for (uint32_t j = 0; j < 3; ++j) *tpictureWord(q.get(), 0, j) = TILE_BLACK;
    ASSERT_EQ(ShiftLeftTPicture(q.get(), n), 1);
    // What enters these tiles from the right is black as well, so they stay entirely black and
    // need no storage.
    EXPECT_EQ(*tpictureWord(q.get(), 0, 0), TILE_BLACK);
    EXPECT_EQ(*tpictureWord(q.get(), 0, 1), TILE_BLACK);
    ASSERT_TRUE(tileWordIsStored(*tpictureWord(q.get(), 0, 2)));
    // The black run shrinks by the shift: n = 13 leaves columns 0 to 82, given as start 0 and
    // exclusive end 83, followed by the end pair.
    EXPECT_EQ(testsupport::modelFromPicture(q.get()).runs(5), (std::vector<int32_t>{0, 96 - n, -1, -1}));
  }

  // A picture of one tile row shifted up: every tile moves once.
  const BitmapModel m = randomModel(32, 100, 9);
  PicturePtr r = packedPicture(m);
  // There is no tile row below to draw from, so the bottom four rows must turn white.
  ASSERT_EQ(ShiftUpTPicture(r.get(), 4), 1);
  EXPECT_TRUE(gridModel(r.get()) == moved(onGrid(m), 0, -4));
}

TEST(Translate, EveryMoveRefusesWhileJournaling) {
  const BitmapModel m = randomModel(70, 100, 4);
  PicturePtr p = packedPicture(m);
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  // Taken after protection, so the final comparison sees only what the refused moves might have
  // done.
  const auto words = directoryWords(p.get());
  for (auto fn : {TranslateLeftTPicture, TranslateRightTPicture, TranslateUpTPicture, TranslateDownTPicture,
                  ShiftLeftTPicture, ShiftRightTPicture, ShiftUpTPicture, ShiftDownTPicture}) {
    rastLastError = RAST_OK;
    // 5 is a valid count for all eight functions, so journaling is the one reason left for
    // refusing.
    EXPECT_EQ(fn(p.get(), 5), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  }
  rastLastError = RAST_OK;
  EXPECT_EQ(TranslateTPicture(p.get(), 3, -40), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  EXPECT_EQ(directoryWords(p.get()), words);

  // Protected but not journaling: moves work.
  ASSERT_EQ(UndoDisableTPicture(p.get()), 1);
  ASSERT_EQ(TranslateTPicture(p.get(), 3, -40), 1);
  EXPECT_TRUE(gridModel(p.get()) == moved(onGrid(m), 3, -40));
}

TEST(TranslateOutOfMemory, AFailedMoveLeavesThePictureAsItWas) {
  const BitmapModel m = randomModel(100, 130, 5, 0.5);
  const BitmapModel grid = onGrid(m);
  // The pairs combine a sub-tile with a cross-tile move, both ways round, and add moves along one
  // axis only.
  for (auto [dx, dy] : {std::pair(5, -37), std::pair(-70, 3), std::pair(0, 1), std::pair(-31, 0)}) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    // Declared outside the callbacks because the setup fills it and the check reads it; every run
    // replaces it with the words of its own picture.
    std::vector<uint64_t> words;
    oomSweep(
        [&] {
          PicturePtr p = packedPicture(m);
          words = directoryWords(p.get());
          return p;
        },
        [&](PicturePtr& p) { return TranslateTPicture(p.get(), dx, dy) == 1; },
        [&](PicturePtr& p, bool failed) {
          if (failed) {
            // Equal words prove that the markers and tile addresses are unchanged, but not the
            // pixels inside the tiles, which the grid comparison adds.
            EXPECT_EQ(directoryWords(p.get()), words);
            EXPECT_TRUE(gridModel(p.get()) == grid);
          } else {
            EXPECT_TRUE(gridModel(p.get()) == moved(grid, dx, dy));
          }
        });
  }
}

// A source whose last tile column and row hold pixels beyond the picture's
// edge (a black marker among them), which moves carry along the grid.
PicturePtr sourceWithMargin(const BitmapModel& m) {
  PicturePtr p = packedPicture(m);
  for (uint32_t i = 0; i < p->tileRows; ++i) {
    uint64_t* w = tpictureWord(p.get(), i, p->tilesPerRow - 1);
    // Tile rows 0, 3, 6 and so on get a black marker at the right edge. In the others a stored
    // tile gets one fully black pixel row, which reaches past the picture's width; a marker there
    // is left as it is.
    if (i % 3 == 0) *w = TILE_BLACK;
    else if (tileWordIsStored(*w)) tileWordTile(*w)->row[i % 32] = ~0u;
  }
  return p;
}

// The destination against TranslateTPicture on a copy: the whole grid, margin
// included, for moves across seams, whole tiles, and out of the picture.
TEST(TranslateInto, GivesWhatAMoveOfACopyGives) {
  const int steps[] = {0, 1, 31, 32, 33, 65, 99, 1000};
  for (auto [rows, columns] : {std::pair(70u, 100u), std::pair(96u, 128u), std::pair(200u, 17u)}) {
    const BitmapModel m = randomModel(rows, columns, rows + columns, 0.5);
    PicturePtr source = sourceWithMargin(m);
    const BitmapModel before = gridModel(source.get());
    // 96 is three whole tiles: together with a = 32 it moves by tiles alone, and for the 70-row
    // picture it goes past the height and clears everything.
    for (int a : steps)
      for (int b : {0, 5, 33, 96})
        for (auto [sx, sy] : {std::pair(1, 1), std::pair(1, -1), std::pair(-1, 1), std::pair(-1, -1)}) {
          const int32_t dx = sx * a, dy = sy * b;
          SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + " by " +
                       std::to_string(dx) + "," + std::to_string(dy));
          // The expected result is made by the in-place move on a copy, so the two implementations
          // are held to each other, margin included.
          PicturePtr expected(CopyTPicture(source.get()));
          ASSERT_EQ(TranslateTPicture(expected.get(), dx, dy), 1);
          // The destination's own content goes.
          PicturePtr destination = packedPicture(randomModel(rows, columns, 9, 0.3));
          ASSERT_EQ(TranslateTPictureInto(destination.get(), source.get(), dx, dy), 1);
          ASSERT_TRUE(gridModel(destination.get()) == gridModel(expected.get()));
        }
    // Checked once after all 128 moves out of the same source, none of which may have altered it.
    EXPECT_TRUE(gridModel(source.get()) == before);
  }
}

TEST(TranslateInto, RefusesAJournalingDestinationAndPicturesThatDoNotFit) {
  const BitmapModel m = randomModel(70, 100, 4);
  PicturePtr source = packedPicture(m), destination = packedPicture(randomModel(70, 100, 8));
  const auto words = directoryWords(destination.get());
  // 101 columns need four tiles per row just as 100 do, so this picture has the same tile grid and
  // is refused for its pixel width alone.
  PicturePtr other = packedPicture(randomModel(70, 101, 5));
  const std::pair<TPicture*, int32_t> cases[] = {
      {other.get(), RAST_ERR_BAD_VALUE}, {destination.get(), RAST_ERR_BAD_VALUE}};
  // The second case passes the destination as its own source, which is refused as a bad value too.
  for (auto [from, code] : cases) {
    rastLastError = RAST_OK;
    EXPECT_EQ(TranslateTPictureInto(destination.get(), from, 3, 4), 0);
    EXPECT_EQ(rastLastError, code);
  }
  // Protection comes after the bad-value cases, so that journaling is not yet a possible reason
  // for those refusals.
  ASSERT_EQ(UndoProtectTPicture(destination.get()), 1);
  rastLastError = RAST_OK;
  EXPECT_EQ(TranslateTPictureInto(destination.get(), source.get(), 3, 4), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  // The words were taken before protection, so neither protecting the picture nor any refused call
  // may change one.
  EXPECT_EQ(directoryWords(destination.get()), words);
}

TEST(TranslateIntoOutOfMemory, AFailedMoveLeavesTheDestinationAsItWas) {
  // Big enough that the destination's pool must grow.
  const BitmapModel m = randomModel(300, 330, 5, 0.5);
  PicturePtr source = sourceWithMargin(m);
  for (auto [dx, dy] : {std::pair(5, -37), std::pair(-70, 3), std::pair(64, 32)}) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    // Built before the sweep begins, so its own allocations are not among those made to fail.
    PicturePtr expected(CopyTPicture(source.get()));
    ASSERT_EQ(TranslateTPicture(expected.get(), dx, dy), 1);
    std::vector<uint64_t> words;
    oomSweep(
        [&] {
          PicturePtr p = packedPicture(randomModel(300, 330, 6, 0.02));
          words = directoryWords(p.get());
          return p;
        },
        [&](PicturePtr& p) { return TranslateTPictureInto(p.get(), source.get(), dx, dy) == 1; },
        [&](PicturePtr& p, bool failed) {
          // A failure must leave the old content rather than a white or half-filled destination.
          if (failed) EXPECT_EQ(directoryWords(p.get()), words);
          else EXPECT_TRUE(gridModel(p.get()) == gridModel(expected.get()));
        });
  }
}

// In place under the journal: the same grid as a move of a copy, and one
// toggle gives the content back.
TEST(TranslateJournaled, MovesAsACopyWouldAndTheToggleTakesItBack) {
  const BitmapModel m = randomModel(100, 130, 12, 0.5);
  // Every pairing of directions, with and without a remainder, each within a
  // tile and across tiles: the move is made in place.
  for (auto [dx, dy] : {std::pair(0, 0), std::pair(5, -37), std::pair(-70, 3), std::pair(64, 32),
                        std::pair(-31, 99), std::pair(130, 0), std::pair(-45, -70),
                        std::pair(3, 7), std::pair(-3, -7), std::pair(0, -33), std::pair(-32, 0)}) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    PicturePtr p = sourceWithMargin(m);
    const BitmapModel before = gridModel(p.get());
    // The copy is moved while neither picture is protected, since TranslateTPicture refuses a
    // journaling one.
    PicturePtr expected(CopyTPicture(p.get()));
    ASSERT_EQ(TranslateTPicture(expected.get(), dx, dy), 1);
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    ASSERT_EQ(TranslateJournaledTPicture(p.get(), dx, dy), 1);
    EXPECT_TRUE(gridModel(p.get()) == gridModel(expected.get()));
    // Toggling swaps the two states: the first call brings back the old content, the second brings
    // back the moved one.
    UndoToggleTPicture(p.get());
    EXPECT_TRUE(gridModel(p.get()) == before);
    UndoToggleTPicture(p.get());
    EXPECT_TRUE(gridModel(p.get()) == gridModel(expected.get()));
    // The reset empties the journal, so the single word set next is what makes the following call
    // refuse.
    UndoResetTPicture(p.get());
    // A journal that already holds words, or none at all, is refused.
    journal_set_word(p.get(), tpictureWord(p.get(), 0, 0), TILE_BLACK);
    // Confirms that the journal really holds something before the refusal is put down to it.
    ASSERT_GT(p->journalCount, 0);
    rastLastError = RAST_OK;
    EXPECT_EQ(TranslateJournaledTPicture(p.get(), dx, dy), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
    // This picture was never protected, so it has no journal to record the move in.
    PicturePtr unprotected = packedPicture(m);
    EXPECT_EQ(TranslateJournaledTPicture(unprotected.get(), dx, dy), 0);
  }
}

TEST(TranslateJournaledOutOfMemory, AFailedMoveLeavesThePictureAndAnEmptyJournal) {
  const BitmapModel m = randomModel(300, 330, 13, 0.5);
  for (auto [dx, dy] : {std::pair(5, -37), std::pair(-70, 3)}) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    std::vector<uint64_t> words;
    oomSweep(
        [&] {
          PicturePtr p = sourceWithMargin(m);
          EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
          words = directoryWords(p.get());
          return p;
        },
        [&](PicturePtr& p) { return TranslateJournaledTPicture(p.get(), dx, dy) == 1; },
        [&](PicturePtr& p, bool failed) {
          // Completed moves are covered by the test above; here only the failed runs matter.
          if (!failed) return;
          EXPECT_EQ(directoryWords(p.get()), words);
          // The journal has to end up empty as well as the words restored: a leftover entry would
          // make a second attempt refuse with a bad value.
          EXPECT_EQ(p->journalCount, 0);
        });
  }
}

TEST(Crop, CutsToTheNonWhiteTiles) {
  int32_t cx = -1, cy = -1;
  // A raw pointer, because CropTPicture takes the picture over and the handle below owns whatever
  // it returns.
  TPicture* blank = AllocTPicture(100, 100);
  PicturePtr c(CropTPicture(blank, &cx, &cy));
  // An all-white picture is cut to one tile at the origin, not to nothing, as a picture of zero
  // size is refused.
  EXPECT_EQ(std::pair(c->rows, c->columns), std::pair(32u, 32u));
  EXPECT_EQ(std::pair(cx, cy), std::pair(0, 0));

  TPicture* dot = AllocTPicture(100, 100);
  FillSpanTPicture(dot, 70, 40, 40, 1);
  PicturePtr d(CropTPicture(dot, &cx, &cy));
  EXPECT_EQ(std::pair(d->rows, d->columns), std::pair(32u, 32u));
  // Row 70, column 40 lies in tile row 2, tile column 1, so the crop starts at column 32, row 64
  // and the dot ends up at column 8, row 6.
  EXPECT_EQ(std::pair(cx, cy), std::pair(32, 64));
  EXPECT_FALSE(PixelIsWhiteTPicture(d.get(), 8, 6));

  // A box of content: the crop may reach beyond the old size at an edge tile.
  BitmapModel m(150, 170);
  BitmapModel inner = randomModel(60, 90, 8);
  // The content covers columns 75 to 164 and rows 85 to 144 of the larger model.
  for (uint32_t y = 0; y < inner.rows; ++y)
    for (uint32_t x = 0; x < inner.columns; ++x) m.set(x + 75, y + 85, inner.get(x, y));
  PicturePtr p = packedPicture(m);
  PicturePtr q(CropTPicture(p.release(), &cx, &cy));
  EXPECT_EQ(std::pair(cx, cy), std::pair(64, 64));
  // The tiles touched span columns 64 to 191 and rows 64 to 159, which makes 128 by 96 although
  // the old picture ended at column 169 and row 149.
  EXPECT_EQ(std::pair(q->rows, q->columns), std::pair(96u, 128u));
  const BitmapModel got = gridModel(q.get());
  for (uint32_t y = 0; y < q->rows; ++y)
    for (uint32_t x = 0; x < q->columns; ++x) {
      const uint32_t sx = x + 64, sy = y + 64;
      // Source positions outside the old picture have no model pixel and must come out white.
      ASSERT_EQ(got.get(x, y), sx < m.columns && sy < m.rows ? m.get(sx, sy) : 0) << x << "," << y;
    }
}

TEST(Crop, AProtectedPictureIsLeftAlone) {
  TPicture* p = AllocTPicture(100, 100);
  FillSpanTPicture(p, 70, 40, 40, 1);
  ASSERT_EQ(UndoProtectTPicture(p), 1);
  // Journaling is switched off but the protection stays. Moves are allowed in this state; cropping
  // still returns the same picture with a zero offset.
  UndoDisableTPicture(p);
  int32_t cx = -1, cy = -1;
  EXPECT_EQ(CropTPicture(p, &cx, &cy), p);
  EXPECT_EQ(std::pair(cx, cy), std::pair(0, 0));
  EXPECT_EQ(p->rows, 100u);
  EXPECT_FALSE(PixelIsWhiteTPicture(p, 40, 70));
  FreeTPicture(p);
}

TEST(CropOutOfMemory, AFailedResizeLeavesThePictureAsItWas) {
  BitmapModel m(150, 170);
  BitmapModel inner = randomModel(60, 90, 10);
  for (uint32_t y = 0; y < inner.rows; ++y)
    for (uint32_t x = 0; x < inner.columns; ++x) m.set(x + 75, y + 85, inner.get(x, y));
  // Holds raw pointers because a crop can replace the picture, and a handle kept on the old one
  // would then free it a second time.
  struct State {
    TPicture* picture;
    TPicture* result = nullptr;
    std::vector<uint64_t> words;
    int32_t cx = -1, cy = -1;
  };
  oomSweep(
      [&] {
        PicturePtr p = packedPicture(m);
        State s{p.release()};
        s.words = directoryWords(s.picture);
        return s;
      },
      [](State& s) {
        s.result = CropTPicture(s.picture, &s.cx, &s.cy);
        // Success shows as a different pointer, since a failed crop hands back the picture it was
        // given.
        return s.result != s.picture;
      },
      [&](State& s, bool failed) {
        if (failed) {
          // Both offsets start at -1, so zeros show that a failed crop still writes them.
          EXPECT_EQ(std::pair(s.cx, s.cy), std::pair(0, 0));
          EXPECT_EQ(directoryWords(s.picture), s.words);
          EXPECT_TRUE(gridModel(s.picture) == onGrid(m));
        } else {
          EXPECT_EQ(std::pair(s.cx, s.cy), std::pair(64, 64));
        }
        // result is the original after a failure and the new picture after a success, so this one
        // call releases whichever is left.
        FreeTPicture(s.result);
      });
}

}  // namespace
