// Edge marking tile by tile. White source tiles cost nothing; a black marker
// tile only looks across its four seams, where a white neighbour marks a whole
// row or column of the target at once; a stored tile is compared inside with
// 32-pixel shifts and masks. Nothing is compared across the picture's outer
// edges: beyond them counts as black, so a drawing that runs off the sheet
// gets no false outline along the sheet's border. The margin of tiles along
// the right and bottom of a picture whose size is not a multiple of 32 reads
// black for the same reason, and is never marked.
#include "rastapi/tileedge.h"

#include "rastapi/rastapi.h"

namespace {

constexpr uint32_t kPixel0 = 0x80000000u;  // pixel order
constexpr uint32_t kPixel31 = 1u;

// Row k of the tile behind a directory word, in pixel order.
uint32_t pixelRow(uint64_t word, uint32_t k) {
  if (tileWordIsWhite(word)) return 0;
  if (tileWordIsBlack(word)) return ~0u;
  return rowWordToPixelOrder(tileWordTile(word)->row[k]);
}

struct Marks {
  uint32_t row[32];
  bool any() const {
    uint32_t all = 0;
    for (uint32_t r : row) all |= r;
    return all != 0;
  }
};

// The edge pixels of source tile s (pixel-order rows, black in the margin)
// given its four neighbours' directory words (black beyond the picture).
void markTile(const uint32_t* s, bool inside, uint64_t left, uint64_t right, uint64_t up,
              uint64_t down, Marks* t) {
  for (uint32_t k = 0; k < 32; ++k) {
    uint32_t m = 0;
    if ((s[k] & kPixel0) && !(pixelRow(left, k) & kPixel31)) m |= kPixel0;
    if ((s[k] & kPixel31) && !(pixelRow(right, k) & kPixel0)) m |= kPixel31;
    t->row[k] = m;
  }
  t->row[0] |= s[0] & ~pixelRow(up, 31);
  t->row[31] |= s[31] & ~pixelRow(down, 0);
  if (!inside) return;
  for (uint32_t k = 0; k < 32; ++k) {
    const uint32_t w = s[k];
    t->row[k] |= ((w << 1) & ~w) >> 1 | ((w >> 1) & ~w) << 1;
    if (k < 31) t->row[k] |= w & ~s[k + 1];
    if (k > 0) t->row[k] |= w & ~s[k - 1];
  }
}

}  // namespace

int32_t EdgeTPicture(TPicture* home, TPicture* source, TPicture* target) {
  if (!home || !source || !target) return 0;
  if (target->rows != source->rows || target->columns != source->columns) {
    rastFail(RAST_ERR_BAD_VALUE, "EdgeTPicture");
    return 0;
  }
  rastClearImage(target);
  const uint32_t tileRows = source->tileRows, tilesPerRow = source->tilesPerRow;
  const uint32_t lastColumns = source->columns % 32, lastRows = source->rows % 32;
  auto wordAt = [&](int64_t i, int64_t j) {
    if (i < 0 || j < 0 || i >= tileRows || j >= tilesPerRow) return TILE_BLACK;
    return *tpictureWord(source, uint32_t(i), uint32_t(j));
  };
  for (uint32_t i = 0; i < tileRows; ++i) {
    const bool cutRows = i == tileRows - 1 && lastRows != 0;
    const uint32_t rowLimit = cutRows ? lastRows : 32;
    for (uint32_t j = 0; j < tilesPerRow; ++j) {
      const uint64_t w = wordAt(i, j);
      if (tileWordIsWhite(w)) continue;
      const bool cutColumns = j == tilesPerRow - 1 && lastColumns != 0;
      const uint32_t columnMask = cutColumns ? ~0u << (32 - lastColumns) : ~0u;
      const uint64_t left = wordAt(i, int64_t(j) - 1), right = wordAt(i, j + 1);
      const uint64_t up = wordAt(int64_t(i) - 1, j), down = wordAt(i + 1, j);
      const bool wholeBlack = tileWordIsBlack(w);
      if (wholeBlack && tileWordIsBlack(left) && tileWordIsBlack(right) &&
          tileWordIsBlack(up) && tileWordIsBlack(down))
        continue;
      uint32_t s[32];
      for (uint32_t k = 0; k < 32; ++k) s[k] = k < rowLimit ? pixelRow(w, k) | ~columnMask : ~0u;
      Marks marks;
      markTile(s, !wholeBlack, left, right, up, down, &marks);
      for (uint32_t k = 0; k < 32; ++k) marks.row[k] = k < rowLimit ? marks.row[k] & columnMask : 0;
      if (wholeBlack && !marks.any()) continue;
      TPictureTile* tile = AllocTPictureTile(target, 0);
      if (!tile) {
        AbandonEdgeTPicture(home, source, target);
        return 0;
      }
      for (uint32_t k = 0; k < 32; ++k) tile->row[k] = pixelOrderToRowWord(marks.row[k]);
      journal_set_word(target, tpictureWord(target, i, j), tileWordFor(tile));
    }
  }
  return 1;
}

void AbandonEdgeTPicture(TPicture* home, TPicture* source, TPicture* target) {
  rastOrImage(home, source, 0);
  rastClearImage(source);
  rastClearImage(target);
}
