// Single-pixel access by pixel address or by point, and the word, mask and
// marker helpers that the tile code shares.
#include "korvane/pixaddr.h"

#include <bit>
#include <cmath>

#include "korvane/rasterror.h"
#include "korvane/rastconvert.h"

namespace {

// Reads and writes one pixel of a tiled picture, and supplies the mask conversions this takes.
// Getters and setters first establish that the pixel lies inside, then look up the tile's
// directory word. A getter answers from a marker directly, while a setter obtains a writable tile
// through journal_writable_tile before it changes a bit. Masks are built in pixel order and
// converted just before they meet a stored row.
constexpr const char* kColourText = "ERROR: Color value out of range";

uint32_t rowWordOf(uint64_t word, uint32_t k) {
  if (tileWordIsWhite(word)) return 0;
  if (tileWordIsBlack(word)) return ~0u;
  return tileWordTile(word)->row[k];
}

// The padding of the last tile counts as outside: with 40 columns, bit index 7 in tile column 1 is
// column 39 and passes, index 8 is refused. The single-bit test comes first because MaskToBitIndex
// would turn an empty mask into 31.
bool addressInside(const TPicture* p, const TPixelAddress& a) {
  return a.tileColumn < p->tilesPerRow && a.tileRow < p->tileRows && a.rowInTile < 32 &&
         std::has_single_bit(a.columnMask) &&
         uint64_t(a.tileColumn) * 32 + MaskToBitIndex(a.columnMask) < p->columns &&
         uint64_t(a.tileRow) * 32 + a.rowInTile < p->rows;
}

// The point's pixel, when it lies in the picture.
bool pixelOf(const TPicture* p, const G_POINT* point, uint32_t* x, uint32_t* y) {
  // Truncation precedes the test, so -0.5 becomes 0 and counts as inside, while -1 is outside.
  const int32_t tx = trunc_to_int32(point->x), ty = trunc_to_int32(point->y);
  if (tx < 0 || ty < 0 || uint32_t(tx) >= p->columns || uint32_t(ty) >= p->rows) return false;
  *x = uint32_t(tx);
  *y = uint32_t(ty);
  return true;
}


}  // namespace

int32_t SwapTileWord(int32_t word) { return int32_t(__builtin_bswap32(uint32_t(word))); }

uint32_t CeilToInt(double x) {
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  // Held within int64 because converting a larger double is undefined.
  const int64_t whole = t >= 9.2e18 ? INT64_MAX : t <= -9.2e18 ? INT64_MIN : int64_t(t);
  const uint32_t low = uint32_t(uint64_t(whole));
  return x > t ? low + 1 : low;
}

uint32_t MaskToBitIndex(uint32_t mask) {
  return mask == 0 ? 31 : uint32_t(std::countl_zero(mask));
}

uint32_t BitIndexToMask(uint32_t n) { return 1u << (31 - n % 32); }

// A smaller mask means a column further right. The result is no sort order: when one address lies
// to the right and the other below, both argument orders give 1.
int32_t ComparePixelAddress(TPixelAddress a, TPixelAddress b) {
  if (a.tileColumn > b.tileColumn) return 1;
  if (a.tileColumn == b.tileColumn && a.columnMask < b.columnMask) return 1;
  if (a.tileRow > b.tileRow) return 1;
  if (a.tileRow == b.tileRow && a.rowInTile > b.rowInTile) return 1;
  return 0;
}

int32_t PixelAddressAtBorder(TPixelAddress a, TPixelAddress limit, int32_t which) {
  switch (which) {
    case 0: return a.tileRow == 0 && a.rowInTile == 0 ? 1 : 0;
    case 1: return a.tileRow == limit.tileRow && a.rowInTile == limit.rowInTile ? 1 : 0;
    case 2: return a.tileColumn == 0 && a.columnMask == BitIndexToMask(0) ? 1 : 0;
    case 3: return a.tileColumn == limit.tileColumn && a.columnMask == limit.columnMask ? 1 : 0;
    default: return 1;
  }
}

// A stored tile gives 0 for both colours, even if its pixels are all alike.
int32_t TileIsColour(uint64_t word, int32_t colour) {
  if (colour == 0) return tileWordIsWhite(word) ? 1 : 0;
  if (colour == 1) return tileWordIsBlack(word) ? 1 : 0;
  rastFail(RAST_ERR_INTERNAL, kColourText);
  return 0;
}

int32_t GetPixelAtAddress(const TPicture* picture, TPixelAddress address) {
  if (!addressInside(picture, address)) return 0;
  const uint64_t word = *tpictureWord(picture, address.tileRow, address.tileColumn);
  return (rowWordOf(word, address.rowInTile) & pixelOrderToRowWord(address.columnMask)) != 0;
}

int32_t SetPixelAtAddress(TPicture* picture, TPixelAddress address, int32_t colour) {
  if (colour != 0 && colour != 1) {
    rastFail(RAST_ERR_INTERNAL, kColourText);
    return 0;
  }
  if (!addressInside(picture, address)) {
    rastFail(RAST_ERR_BAD_VALUE, "SetPixelAtAddress");
    return 0;
  }
  uint64_t* word = tpictureWord(picture, address.tileRow, address.tileColumn);
  // A marker that already has the colour needs no change, so no writable tile is requested.
  if (colour == 0 ? tileWordIsWhite(*word) : tileWordIsBlack(*word)) return 1;
  TPictureTile* tile = journal_writable_tile(picture, word);
  if (!tile) return 0;
  const uint32_t mask = pixelOrderToRowWord(address.columnMask);
  uint32_t& row = tile->row[address.rowInTile];
  row = colour ? row | mask : row & ~mask;
  return 1;
}

int32_t GetPixelTPicture(const TPicture* picture, const G_POINT* point) {
  uint32_t x, y;
  if (!pixelOf(picture, point, &x, &y)) return 0;
  // For x = 40 the tile column is 40 >> 5 = 1, and the mask, for column 8 of that tile, is
  // 0x00800000.
  const uint64_t word = *tpictureWord(picture, y >> 5, x >> 5);
  return (rowWordOf(word, y & 31) & pixelOrderToRowWord(BitIndexToMask(x))) != 0;
}

int32_t SetPixelTPicture(TPicture* picture, const G_POINT* point, int32_t colour) {
  uint32_t x, y;
  if (!pixelOf(picture, point, &x, &y)) {
    rastFail(RAST_ERR_BAD_VALUE, "SetPixelTPicture");
    return 0;
  }
  TPictureTile* tile = journal_writable_tile(picture, tpictureWord(picture, y >> 5, x >> 5));
  if (!tile) return 0;
  const uint32_t mask = pixelOrderToRowWord(BitIndexToMask(x));
  uint32_t& row = tile->row[y & 31];
  row = colour == 1 ? row | mask : row & ~mask;
  return 1;
}

double SquareDouble(double x) { return x * x; }
