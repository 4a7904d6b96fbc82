// The boundary cases of row access: marker handling, clipping, seams, the
// pointer out, shifted words, nearest-pixel search and wide rows.
#include <gtest/gtest.h>

#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/rowmasks.h"
#include "korvane/sline.h"
#include "korvane/tests/picture_helpers.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

using Runs = std::vector<int32_t>;

// Presets the directory word of tile 0, writes the runs into row 0, then checks both the number of
// stored tiles and the pixels. The bounds are half-open: {30, 40} covers columns 30 to 39, crosses
// the tile seam at 32 and so needs two stored tiles.
TEST(PutSline, MarkerHandlingAndClipping) {
  struct Case {
    const char* what;
    uint32_t columns;
    uint64_t startWord;  // tile 0 of row 0 before the write
    Runs runs;
    int32_t colour;
    uint32_t tilesAfter;
    // Expected black runs of row 0 as start and past-the-end columns; empty when the row stays
    // white.
    Runs rowAfter;
  };
  // A marker stays a marker when the write agrees with its colour, as in setting 10 to 19 on a
  // black tile. Clearing the same pixels needs a stored tile, and black is left at 0 to 9 and 20
  // to 31. In the 128-column case tiles 1 and 2 are filled whole from white, yet they count as
  // stored and are not turned into black markers, hence 4.
  const Case cases[] = {
      {"seam into white", 64, TILE_WHITE, {30, 40}, 1, 2, {30, 40}},
      {"set on black marker", 64, TILE_BLACK, {10, 20}, 1, 0, {0, 32}},
      {"clear on black marker", 64, TILE_BLACK, {10, 20}, 0, 1, {0, 10, 20, 32}},
      {"clear on white marker", 64, TILE_WHITE, {10, 20}, 0, 0, {}},
      {"clipped at the width, later runs ignored", 70, TILE_WHITE, {60, 100, 70, 72, 2, 3}, 1, 2,
       {60, 70}},
      {"colour other than 1 clears", 64, TILE_BLACK, {0, 5}, 7, 1, {5, 32}},
      {"whole tiles between partial ones", 128, TILE_WHITE, {5, 100}, 1, 4, {5, 100}},
      {"empty and reversed runs write nothing", 64, TILE_WHITE, {3, 3, 9, 4}, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p(AllocTPicture(32, c.columns));
    *tpictureDirectory(p.get()) = c.startWord;
    Runs list = sline(c.runs);
    // The result is 1 even where the runs write nothing, so success doesn't mean that a pixel
    // changed.
    EXPECT_EQ(PutSlineTPicture(p.get(), 0, list.data(), c.colour), 1);
    EXPECT_EQ(storedTiles(p.get()), c.tilesAfter);
    EXPECT_EQ(readRuns(p.get(), 0, 0, c.columns - 1), c.rowAfter);
  }
}

// Blackening pixel 4 of a white marker forces a stored tile. The journaling flag sits in the same
// directory word, so it has to be carried over when the marker is replaced.
TEST(PutSline, NewTileFromJournaledMarkerKeepsBit0) {
  Picture p(AllocTPicture(32, 32));
  *tpictureDirectory(p.get()) = TILE_WHITE | TILE_JOURNALED;
  Runs list = sline({4, 5});
  ASSERT_EQ(PutSlineTPicture(p.get(), 3, list.data(), 1), 1);
  EXPECT_TRUE(tileWordIsStored(*tpictureDirectory(p.get())));
  EXPECT_EQ(*tpictureDirectory(p.get()) & TILE_JOURNALED, TILE_JOURNALED);
}

// Unlike the bounds of an sline, first and last are both inclusive, so 17..17 paints one pixel and
// reads back as {17, 18}. The span 31..32 straddles a tile seam.
TEST(FillSpan, SinglePixelAndSpans) {
  struct Case {
    int32_t first, last, colour;
    Runs row;
  };
  const Case cases[] = {
      {17, 17, 1, {17, 18}}, {0, 95, 1, {0, 96}}, {31, 32, 1, {31, 33}}, {40, 40, 2, {}},
      {5, 4, 1, {}},  // first after last writes nothing
  };
  for (const Case& c : cases) {
    Picture p(AllocTPicture(40, 96));
    // Row 35 is row 3 of the second tile row, so the write has to pick the right tile as well as
    // the right row in it. Row 34 is read afterwards to catch a spill.
    EXPECT_EQ(FillSpanTPicture(p.get(), 35, c.first, c.last, c.colour), 1);
    EXPECT_EQ(readRuns(p.get(), 35, 0, 95), c.row) << c.first << ".." << c.last;
    EXPECT_TRUE(readRuns(p.get(), 34, 0, 95).empty());
  }
}

// Here the bounds are rows, again half-open. The run 30 to 69 spans three tile rows, with seams at
// 32 and 64, and 99 is the last row. Column 32 shares the tile with column 33 and must stay white.
TEST(PutColumnSline, AcrossTileRowsAndColours) {
  Picture p(AllocTPicture(100, 40));
  Runs rows = sline({3, 4, 30, 70, 99, 100});
  ASSERT_EQ(PutColumnSlineTPicture(p.get(), 33, rows.data(), 1), 1);
  for (uint32_t y = 0; y < 100; ++y) {
    bool black = y == 3 || (y >= 30 && y < 70) || y == 99;
    EXPECT_EQ(PixelIsWhiteTPicture(p.get(), 33, int32_t(y)), !black) << y;
    EXPECT_EQ(PixelIsWhiteTPicture(p.get(), 32, int32_t(y)), 1);
  }
  // Colour 2 leaves black pixels as they are, whereas PutSlineTPicture clears for a colour other
  // than 1. Colour 0 then clears rows 40 to 49, so row 45 turns white and row 50 stays black.
  Runs some = sline({40, 50});
  ASSERT_EQ(PutColumnSlineTPicture(p.get(), 33, some.data(), 2), 1);  // no change
  EXPECT_EQ(PixelIsWhiteTPicture(p.get(), 33, 45), 0);
  ASSERT_EQ(PutColumnSlineTPicture(p.get(), 33, some.data(), 0), 1);
  EXPECT_EQ(PixelIsWhiteTPicture(p.get(), 33, 45), 1);
  EXPECT_EQ(PixelIsWhiteTPicture(p.get(), 33, 50), 0);
}

// The requested range is inclusive but the bounds returned are half-open: the range 20..60 cuts
// the run {50, 70} to {50, 61}.
TEST(GetSline, RangesSeamsAndPointerOut) {
  struct Case {
    const char* what;
    Runs black;  // the row's black runs
    uint32_t first, last;
    Runs expected;
  };
  const Case cases[] = {
      {"range inside a run", {0, 21}, 5, 9, {5, 10}},
      {"run across a tile seam", {31, 33}, 0, 95, {31, 33}},
      {"all white", {}, 0, 95, {}},
      {"run reaching the range end", {90, 96}, 0, 95, {90, 96}},
      {"run ending at a word end", {0, 32}, 0, 95, {0, 32}},
      {"runs clipped both sides", {10, 40, 50, 70}, 20, 60, {20, 40, 50, 61}},
      {"single pixel range", {7, 8}, 7, 7, {7, 8}},
      {"whole black words", {0, 96}, 1, 94, {1, 95}},
      {"alternate pixels", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 95, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p(AllocTPicture(1, 96));
    Runs black = sline(c.black);
    ASSERT_EQ(PutSlineTPicture(p.get(), 0, black.data(), 1), 1);
    // Sized for the worst case of alternating pixels plus two terminators: the range 5..9 could
    // hold three runs, so 6 bounds and 2 terminators, and gets 12 entries. The 999 fill shows that
    // each -1 was really written.
    Runs out(c.last - c.first + 8, 999);
    int32_t* lastBound = nullptr;
    GetSlineTPicture(p.get(), 0, out.data(), c.first, c.last, &lastBound);
    size_t n = c.expected.size();
    EXPECT_EQ(Runs(out.begin(), out.begin() + n), c.expected);
    EXPECT_EQ(out[n], -1);
    EXPECT_EQ(out[n + 1], -1);
    // The pointer out names the last bound written, &out[3] for two runs. With no runs it names
    // the second terminator, so a caller can't take it for a bound without checking.
    EXPECT_EQ(lastBound, n == 0 ? &out[1] : &out[n - 1]);
  }
}

// The black marker covers columns 32 to 63 although the picture is 40 wide. A caller that wants
// real pixels must therefore end its range at column 39. The journaling flag must not change how
// the marker reads.
TEST(GetSline, BlackMarkerAndOutsideWidthPixels) {
  Picture p(AllocTPicture(2, 40));
  *tpictureWord(p.get(), 0, 1) = TILE_BLACK | TILE_JOURNALED;
  EXPECT_EQ(readRuns(p.get(), 1, 0, 39), (Runs{32, 40}));
  EXPECT_EQ(readRuns(p.get(), 1, 0, 63), (Runs{32, 64}));  // the tile grid is readable
}

TEST(ShiftedWords, RunAcrossAWordSeamShiftedBothWays) {
  Picture p(AllocTPicture(1, 128));
  Runs black = sline({30, 34});
  ASSERT_EQ(PutSlineTPicture(p.get(), 0, black.data(), 1), 1);
  // Right by 3: destination columns 33..36 in one word, pixels 1 to 4.
  uint32_t words[3] = {};
  rastWordOffset offsets[4];
  // The final argument is the shift in pixels, not the size of the array. Offsets count from the
  // first destination word, so the word holding columns 32 to 63 gets offset 0.
  GetWordsShiftedRightTPicture(p.get(), 0, 30, 33, offsets, words, 3);
  EXPECT_EQ(words[0], spanMask(1, 4));
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], -1);
  // Left by 3 from columns 30..33: destination 27..30, one word.
  uint32_t left[1] = {};
  GetShiftedWordsTPicture(p.get(), 0, 30, 33, offsets, left, -3);
  EXPECT_EQ(left[0], spanMask(27, 4));
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], -1);
}

TEST(PutWords, MarkersStayWhereWordsMatch) {
  Picture p(AllocTPicture(1, 96));
  *tpictureWord(p.get(), 0, 1) = TILE_BLACK;
  // These words equal what the white, black and white markers already stand for, so no tile is
  // stored.
  uint32_t words[3] = {0, ~0u, 0};
  ASSERT_EQ(PutWordsTPicture(p.get(), 0, 0, words, 3), 1);
  EXPECT_EQ(storedTiles(p.get()), 0u);
  uint32_t gap[1] = {spanMask(0, 31)};
  ASSERT_EQ(PutWordsTPicture(p.get(), 0, 1, gap, 1), 1);
  EXPECT_EQ(readRuns(p.get(), 0, 0, 95), (Runs{32, 63}));
  // OR leaves a black marker alone and skips zero words.
  uint32_t ors[2] = {0, kPixelMask[31]};
  ASSERT_EQ(OrWordsTPicture(p.get(), 0, 0, ors, 2), 1);
  // The zero word leaves tile 0 a marker, and tile 1 stays stored although its row is now wholly
  // black.
  EXPECT_EQ(storedTiles(p.get()), 1u);
  EXPECT_EQ(readRuns(p.get(), 0, 0, 95), (Runs{32, 64}));
}

// Offsets are in bytes. The 300000 columns make 9375 words, so the last one lies at 4 * 9374 =
// 37496, beyond a signed 16-bit value; at 262144 columns the last offset, 32764, would still fit.
TEST(WordOffsets, RowsWiderThan262144Columns) {
  const uint32_t columns = 300000;
  Picture p(AllocTPicture(1, columns));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(FillSpanTPicture(p.get(), 0, columns - 1, columns - 1, 1), 1);
  uint32_t count = (columns + 31) / 32;
  std::vector<uint32_t> words(count, 0);
  // One entry more than there are words, to leave room for the -1 that ends the list.
  std::vector<rastWordOffset> offsets(count + 1);
  GetWordsTPicture(p.get(), 0, 0, columns - 1, offsets.data(), words.data());
  EXPECT_EQ(offsets[0], rastWordOffset(4 * (count - 1)));
  EXPECT_GT(offsets[0], 32767);
  EXPECT_EQ(offsets[1], -1);
  list_nonzero_words(words.data(), offsets.data(), count);
  EXPECT_EQ(offsets[0], rastWordOffset(4 * (count - 1)));
}

// The heap is a fixture member, so it outlives the pictures made in a test's body.
class ClosestPixel : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(ClosestPixel, Cases) {
  struct Case {
    const char* what;
    uint32_t rows, columns;
    std::vector<std::pair<int32_t, int32_t>> black;  // (x, y)
    int32_t x, y;
    int found, foundX, foundY;
  };
  // Both ties are 3 pixels away on either side. In the last case the left pixel's squared
  // distance, 3600000001, would turn negative in a signed 32-bit integer and beat the right
  // answer, 39999 squared.
  const Case cases[] = {
      {"only pixel in the last row", 70, 50, {{49, 69}}, 0, 0, 1, 49, 69},
      {"tie: the upper row wins", 20, 20, {{5, 13}, {5, 7}}, 5, 10, 1, 5, 7},
      {"tie on one row: the left pixel wins", 20, 20, {{2, 10}, {8, 10}}, 5, 10, 1, 2, 10},
      {"inside a run", 5, 64, {{30, 2}, {31, 2}, {32, 2}, {33, 2}}, 31, 4, 1, 31, 2},
      {"empty picture", 10, 10, {}, 3, 3, 0, -7, -7},
      // 69999^2 does not fit 32 bits; the far pixel must still be found.
      {"distance beyond 32 bits", 1, 70000, {{69999, 0}}, 0, 0, 1, 69999, 0},
      {"nearer of two far pixels", 2, 100000, {{99999, 1}, {0, 0}}, 60000, 1, 1, 99999, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p(AllocTPicture(c.rows, c.columns));
    for (auto [x, y] : c.black) ASSERT_EQ(FillSpanTPicture(p.get(), y, x, x, 1), 1);
    // The value -7 is no valid column or row, so the empty picture shows that the outputs are left
    // untouched when nothing is found.
    int32_t outX = -7, outY = -7;
    EXPECT_EQ(FindClosestBlackPixelTPicture(p.get(), c.x, c.y, &outX, &outY), c.found);
    EXPECT_EQ(outX, c.foundX);
    EXPECT_EQ(outY, c.foundY);
  }
}

// Trial 0 leaves the picture empty, which covers the not-found result; later trials set up to 19
// pixels.
TEST_F(ClosestPixel, AgreesWithBruteForce) {
  std::mt19937 rng(5);
  BitmapModel m(45, 77);
  for (int trial = 0; trial < 20; ++trial) {
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    std::uniform_int_distribution<uint32_t> col(0, 76), row(0, 44);
    for (int i = 0; i < trial; ++i) m.set(col(rng), row(rng), 1);
    Picture p(pictureFromModel(m));
    int32_t x = int32_t(col(rng)), y = int32_t(row(rng));
    int64_t best = INT64_MAX;
    int32_t bx = -1, by = -1;
    for (uint32_t yy = 0; yy < m.rows; ++yy)
      for (uint32_t xx = 0; xx < m.columns; ++xx)
        if (m.get(xx, yy)) {
          // The casts come before the subtraction because xx and yy are unsigned: 3 - 5 would wrap
          // round instead of giving -2.
          int64_t d = (int64_t(xx) - x) * (int64_t(xx) - x) + (int64_t(yy) - y) * (int64_t(yy) - y);
          // The strict comparison keeps the first of equal distances. With rows scanned from the
          // top and columns from the left, that is the same tie rule as the search: upper row,
          // then left pixel.
          if (d < best) best = d, bx = int32_t(xx), by = int32_t(yy);
        }
    int32_t ox = -1, oy = -1;
    EXPECT_EQ(FindClosestBlackPixelTPicture(p.get(), x, y, &ox, &oy), trial > 0 ? 1 : 0);
    EXPECT_EQ(ox, bx);
    EXPECT_EQ(oy, by);
  }
}

// The best squared distance is passed in and out, so a caller can carry it from row to row.
// Starting at 5, neither run of this row is near enough and x keeps its -1; starting at INT64_MAX,
// column 10 wins with 4 * 4 + 1 = 17.
TEST(FindClosestInSline, KeepsTheBestAcrossRows) {
  Runs runs = sline({0, 2, 10, 12});
  int32_t x = -1, y = -1;
  int64_t best = 5;
  FindClosestInSline(6, 0, 1, runs.data(), &x, &y, &best);  // (1,1): 26, (10,1): 17
  EXPECT_EQ(best, 5);
  EXPECT_EQ(x, -1);
  best = INT64_MAX;
  FindClosestInSline(6, 0, 1, runs.data(), &x, &y, &best);
  EXPECT_EQ(best, 17);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 1);
}

}  // namespace
