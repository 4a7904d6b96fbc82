// Pixel addresses and point access against the pixel model, the word and mask
// helpers, and the setters' markers, journal and failures.
#include "korvane/pixaddr.h"

#include <gtest/gtest.h>

#include <random>

#include "korvane/rasterror.h"
#include "korvane/tests/picture_helpers.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

// Splits a pixel position into tile, row within the tile and a mask with one bit set, the leftmost
// column being the highest bit. The x handed to BitIndexToMask is not reduced, as that works
// modulo 32. Pixel (40, 3) becomes tile column 1, tile row 0, row 3 and mask 0x00800000, bit index
// 8.
TPixelAddress addressOf(uint32_t x, uint32_t y) {
  return {x / 32, y / 32, y % 32, BitIndexToMask(x)};
}

// A step to the right as the callers make it: no division.
TPixelAddress right(TPixelAddress a) {
  // Mask 1 is the last column of a tile, so the step enters the next tile at its highest bit;
  // shifting instead would leave an empty mask.
  if (a.columnMask == 1) return {a.tileColumn + 1, a.tileRow, a.rowInTile, 0x80000000u};
  return {a.tileColumn, a.tileRow, a.rowInTile, a.columnMask >> 1};
}
// Row 31 is the last of a tile, so the step goes to row 0 of the tile below; the mask stays, as
// the column does not change.
TPixelAddress down(TPixelAddress a) {
  if (a.rowInTile == 31) return {a.tileColumn, a.tileRow + 1, 0, a.columnMask};
  return {a.tileColumn, a.tileRow, a.rowInTile + 1, a.columnMask};
}

TEST(PixelAddress, WordAndMaskHelpers) {
  EXPECT_EQ(BitIndexToMask(0), 0x80000000u);
  EXPECT_EQ(BitIndexToMask(33), 0x40000000u);
  EXPECT_EQ(BitIndexToMask(31), 1u);
  EXPECT_EQ(MaskToBitIndex(0x80000000u), 0u);
  EXPECT_EQ(MaskToBitIndex(1), 31u);
  // An empty mask gives 31, the same as mask 1, so the result alone cannot tell the two apart.
  EXPECT_EQ(MaskToBitIndex(0), 31u);
  for (uint32_t n = 0; n < 32; ++n) EXPECT_EQ(MaskToBitIndex(BitIndexToMask(n)), n);
  EXPECT_EQ(uint32_t(SwapTileWord(0x80)), 0x80000000u);
  EXPECT_EQ(uint32_t(SwapTileWord(0x11223344)), 0x44332211u);
  EXPECT_EQ(CeilToInt(2.0), 2u);
  EXPECT_EQ(CeilToInt(2.01), 3u);
  EXPECT_EQ(CeilToInt(0.0), 0u);
  EXPECT_EQ(CeilToInt(4294967295.0), 4294967295u);
  EXPECT_EQ(CeilToInt(std::nan("")), 0u);
  EXPECT_EQ(SquareDouble(-1.5), 2.25);
}

TEST(PixelAddress, CompareAndBorders) {
  // In address form this is tile column 3, tile row 2, row 5 and mask 0x10000000, since 99 = 3 *
  // 32 + 3 and 69 = 2 * 32 + 5.
  const TPixelAddress limit = addressOf(99, 69);  // last pixel of 70 rows x 100 columns
  // The comparison is a bounds test and no ordering: 1 means past the limit in either direction, 0
  // means on it or inside, so (50, 20) gives the same 0 as the limit itself.
  EXPECT_EQ(ComparePixelAddress(right(limit), limit), 1);
  EXPECT_EQ(ComparePixelAddress(limit, limit), 0);
  EXPECT_EQ(ComparePixelAddress(down(limit), limit), 1);
  EXPECT_EQ(ComparePixelAddress(addressOf(50, 20), limit), 0);

  // The last argument picks the border: 0 top, 1 bottom, 2 left, 3 right. The 7 at the end, which
  // is none of these, gives 1 even for an inner pixel.
  EXPECT_EQ(PixelAddressAtBorder(addressOf(0, 5), limit, 2), 1);
  // This is column 32: its mask equals that of column 0, so the tile column has to be looked at
  // too. Row 32 below does the same for the top border.
  EXPECT_EQ(PixelAddressAtBorder({1, 0, 5, 0x80000000u}, limit, 2), 0);
  EXPECT_EQ(PixelAddressAtBorder(addressOf(7, 0), limit, 0), 1);
  EXPECT_EQ(PixelAddressAtBorder(addressOf(7, 32), limit, 0), 0);
  EXPECT_EQ(PixelAddressAtBorder(addressOf(7, 69), limit, 1), 1);
  EXPECT_EQ(PixelAddressAtBorder(addressOf(99, 3), limit, 3), 1);
  EXPECT_EQ(PixelAddressAtBorder(addressOf(98, 3), limit, 3), 0);
  EXPECT_EQ(PixelAddressAtBorder(addressOf(50, 50), limit, 7), 1);
}

TEST(PixelAddress, TileIsColour) {
  for (uint64_t w : {TILE_WHITE, TILE_WHITE | TILE_JOURNALED}) {
    EXPECT_EQ(TileIsColour(w, 0), 1);
    EXPECT_EQ(TileIsColour(w, 1), 0);
  }
  for (uint64_t w : {TILE_BLACK, TILE_BLACK | TILE_JOURNALED}) {
    EXPECT_EQ(TileIsColour(w, 1), 1);
    EXPECT_EQ(TileIsColour(w, 0), 0);
  }
  // A word that is neither marker gives 0 for both colours, so a 0 for one colour does not imply
  // the other.
  EXPECT_EQ(TileIsColour(0x1000, 0), 0);
  EXPECT_EQ(TileIsColour(0x1000, 1), 0);
  rastLastError = RAST_OK;
  EXPECT_EQ(TileIsColour(TILE_WHITE, 2), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_INTERNAL);
}

TEST(PixelAddress, ReadsAndWritesAgainstTheModel) {
  std::mt19937 rng(31);
  BitmapModel m(70, 100);
  m.fillRandom(rng);
  Picture p(pictureWithMarkers(m, rng));
  // A raster walk by steps alone reads every pixel, by address and by point.
  TPixelAddress rowStart = addressOf(0, 0);
  // Row starts come from down() and pixels from right(), so the walk crosses tile borders in both
  // directions. The step after the last pixel of a row yields an address that is never read.
  for (uint32_t y = 0; y < m.rows; ++y, rowStart = down(rowStart)) {
    TPixelAddress a = rowStart;
    for (uint32_t x = 0; x < m.columns; ++x, a = right(a)) {
      ASSERT_EQ(GetPixelAtAddress(p.get(), a), m.get(x, y)) << x << "," << y;
      // Fractions are cut off and not rounded: x + 0.99 still names column x.
      const G_POINT pt{x + 0.99, y + 0.5};
      ASSERT_EQ(GetPixelTPicture(p.get(), &pt), m.get(x, y));
    }
  }
  // Random writes in both forms.
  std::uniform_int_distribution<uint32_t> col(0, 99), row(0, 69), bit(0, 1);
  for (int i = 0; i < 3000; ++i) {
    const uint32_t x = col(rng), y = row(rng), c = bit(rng);
    if (i & 1) {
      ASSERT_EQ(SetPixelAtAddress(p.get(), addressOf(x, y), int32_t(c)), 1);
    } else {
      const G_POINT pt{x + 0.3, y + 0.7};
      ASSERT_EQ(SetPixelTPicture(p.get(), &pt, c ? 1 : 5), 1);  // any colour but 1 clears
    }
    m.set(x, y, uint8_t(c));
  }
  EXPECT_EQ(modelFromPicture(p.get()), m);
}

TEST(PixelAddress, MarkersStayMarkersOnlyForTheAddressSetter) {
  Picture p(AllocTPicture(64, 64));
  // Tile row 0, tile column 1, which holds pixel (40, 3) used below; the other tiles are left as
  // allocated.
  uint64_t* black = tpictureWord(p.get(), 0, 1);
  *black = TILE_BLACK;
  // Writing the colour a marker already stands for succeeds and leaves the marker in place, here
  // for black and below for white.
  EXPECT_EQ(SetPixelAtAddress(p.get(), addressOf(40, 3), 1), 1);
  EXPECT_EQ(*black, TILE_BLACK);
  EXPECT_EQ(SetPixelAtAddress(p.get(), addressOf(3, 3), 0), 1);
  EXPECT_EQ(*tpictureWord(p.get(), 0, 0), TILE_WHITE);

  // The point setter makes a stored tile of the marker's colour first, always.
  const G_POINT origin{0, 0};
  EXPECT_EQ(SetPixelTPicture(p.get(), &origin, 1), 1);
  const uint64_t w = *tpictureWord(p.get(), 0, 0);
  ASSERT_TRUE(tileWordIsStored(w));
  // Masks are in pixel order while a stored row may differ in byte order, so the expected value is
  // converted before comparing. The 31 rows after it must be white, as the tile was a white
  // marker.
  EXPECT_EQ(tileWordTile(w)->row[0], pixelOrderToRowWord(0x80000000u));
  for (int k = 1; k < 32; ++k) EXPECT_EQ(tileWordTile(w)->row[k], 0u);
  const G_POINT inBlack{50, 20};
  // Black on black changes no pixel, yet the marker becomes a stored tile with all bits set.
  EXPECT_EQ(SetPixelTPicture(p.get(), &inBlack, 1), 1);
  ASSERT_TRUE(tileWordIsStored(*black));
  for (int k = 0; k < 32; ++k) EXPECT_EQ(tileWordTile(*black)->row[k], ~0u);
}

TEST(PixelAddress, RefusalsAndFailuresChangeNothing) {
  Picture p(AllocTPicture(40, 50));
  rastLastError = RAST_OK;
  EXPECT_EQ(SetPixelAtAddress(p.get(), addressOf(3, 3), 2), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_INTERNAL);
  // Outside the picture, or not one column: read white, refuse to write.
  const TPixelAddress outside[] = {addressOf(50, 0), addressOf(0, 40), {0, 0, 32, 0x80000000u},
                                   {0, 0, 0, 0x3}, {0, 0, 0, 0}, {9, 0, 0, 1}};
  for (const TPixelAddress& a : outside) {
    EXPECT_EQ(GetPixelAtAddress(p.get(), a), 0);
    // Reset each time, so that the code seen afterwards must come from this very call.
    rastLastError = RAST_OK;
    EXPECT_EQ(SetPixelAtAddress(p.get(), a, 1), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  }
  for (G_POINT pt : {G_POINT{-1, 0}, G_POINT{50, 0}, G_POINT{0, 40.5}, G_POINT{1e300, 0}}) {
    EXPECT_EQ(GetPixelTPicture(p.get(), &pt), 0);
    rastLastError = RAST_OK;
    EXPECT_EQ(SetPixelTPicture(p.get(), &pt, 1), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  }
  // None of the refused writes may have turned a marker into a stored tile.
  EXPECT_EQ(storedTiles(p.get()), 0u);

  // No tile to be had: code 1, the directory as it was.
  heapFailAt(1);
  rastLastError = RAST_OK;
  EXPECT_EQ(SetPixelAtAddress(p.get(), addressOf(3, 3), 1), 0);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  EXPECT_EQ(storedTiles(p.get()), 0u);
  heapFailAt(1);
  const G_POINT pt{3, 3};
  EXPECT_EQ(SetPixelTPicture(p.get(), &pt, 1), 0);
  heapFailAt(0);
  EXPECT_EQ(storedTiles(p.get()), 0u);
}

TEST(PixelAddress, SettersKeepTheJournal) {
  std::mt19937 rng(37);
  BitmapModel m(70, 100);
  m.fillRandom(rng);
  Picture p(pictureWithMarkers(m, rng));
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  for (uint32_t y = 1; y < 70; y += 9)
    for (uint32_t x = 2; x < 100; x += 7) {
      // The two setters write neighbouring pixels, so both work on journaled tiles; the largest x
      // is 93, which keeps x + 1 inside the 100 columns.
      ASSERT_EQ(SetPixelAtAddress(p.get(), addressOf(x, y), int32_t((x ^ y) & 1)), 1);
      const G_POINT pt{x + 1.0, double(y)};
      ASSERT_EQ(SetPixelTPicture(p.get(), &pt, int32_t((x + y) & 1)), 1);
    }
  // Without a visible change the comparison after the undo would prove nothing.
  ASSERT_NE(modelFromPicture(p.get()), m);
  UndoToggleTPicture(p.get());
  EXPECT_EQ(modelFromPicture(p.get()), m);
}

}  // namespace
