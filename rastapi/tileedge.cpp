// Edge marking tile by tile. White source tiles cost nothing, nor does a black
// marker tile among black neighbours; any other tile is compared with its
// neighbours' rows a whole 32-pixel row at a time, with shifts and masks, each
// tile's rows read once per row of tiles. Nothing is compared across the picture's outer
// edges: beyond them counts as black, so a drawing that runs off the sheet
// gets no false outline along the sheet's border. The margin of tiles along
// the right and bottom of a picture whose size is not a multiple of 32 reads
// black for the same reason, and is never marked.
#include "rastapi/tileedge.h"

#include "rastapi/rastapi.h"

namespace {

// The 32 rows of the tile behind a directory word, in pixel order.
void loadRows(uint64_t word, uint32_t* rows) {
  if (tileWordIsStored(word)) {
    const uint32_t* stored = tileWordTile(word)->row;
    for (uint32_t k = 0; k < 32; ++k) rows[k] = rowWordToPixelOrder(stored[k]);
  } else {
    const uint32_t fill = tileWordIsBlack(word) ? ~0u : 0u;
    for (uint32_t k = 0; k < 32; ++k) rows[k] = fill;
  }
}

// The pixel-order rows of the last three tiles read along a row of tiles, so
// that each tile is read once as itself and its two neighbours' rows come free.
class TileRowsCache {
 public:
  const uint32_t* rows(uint64_t word, uint32_t j) {
    const uint32_t slot = j % 3;
    if (tag_[slot] != j) {
      loadRows(word, rows_[slot]);
      tag_[slot] = j;
    }
    return rows_[slot];
  }
  void reset() { tag_[0] = tag_[1] = tag_[2] = ~0u; }

 private:
  uint32_t rows_[3][32];
  uint32_t tag_[3] = {~0u, ~0u, ~0u};
};

// Row k of the tile behind a directory word, in pixel order.
uint32_t pixelRow(uint64_t word, uint32_t k) {
  if (tileWordIsWhite(word)) return 0;
  if (tileWordIsBlack(word)) return ~0u;
  return rowWordToPixelOrder(tileWordTile(word)->row[k]);
}

// The edge pixels of a tile: black with a white direct neighbour. `rows`
// holds 34 pixel-order rows, the row above the tile, its 32 rows, the row
// below; `before` and `after` the neighbouring tiles' rows to the left and
// right. No branch, so the compiler keeps it in vector registers.
void markTile(const uint32_t* rows, const uint32_t* before, const uint32_t* after, uint32_t* marks) {
  for (uint32_t k = 0; k < 32; ++k) {
    const uint32_t w = rows[k + 1];
    const uint32_t left = (w >> 1) | (before[k] << 31), right = (w << 1) | (after[k] >> 31);
    marks[k] = w & ~(left & right & rows[k] & rows[k + 2]);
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
  static constexpr uint32_t kBlackRows[32] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                               ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                               ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  TileRowsCache cache;
  uint32_t rows[34], marks[32];
  for (uint32_t i = 0; i < tileRows; ++i) {
    cache.reset();
    const uint32_t rowLimit = i == tileRows - 1 && lastRows != 0 ? lastRows : 32;
    for (uint32_t j = 0; j < tilesPerRow; ++j) {
      const uint64_t w = wordAt(i, j);
      if (tileWordIsWhite(w)) continue;
      const uint64_t left = wordAt(i, int64_t(j) - 1), right = wordAt(i, j + 1);
      const uint64_t up = wordAt(int64_t(i) - 1, j), down = wordAt(i + 1, j);
      if (tileWordIsBlack(w) && tileWordIsBlack(left) && tileWordIsBlack(right) &&
          tileWordIsBlack(up) && tileWordIsBlack(down))
        continue;
      const uint32_t columnMask = j == tilesPerRow - 1 && lastColumns != 0 ? ~0u << (32 - lastColumns) : ~0u;
      const uint32_t* own = cache.rows(w, j);
      rows[0] = pixelRow(up, 31);
      rows[33] = pixelRow(down, 0);
      // The margin past the picture's last row and column reads black.
      for (uint32_t k = 0; k < 32; ++k) rows[k + 1] = k < rowLimit ? own[k] | ~columnMask : ~0u;
      if (rowLimit < 32) rows[33] = ~0u;
      const uint32_t* before = j == 0 ? kBlackRows : cache.rows(left, j - 1);
      const uint32_t* after = j + 1 == tilesPerRow ? kBlackRows : cache.rows(right, j + 1);
      markTile(rows, before, after, marks);
      uint32_t any = 0;
      for (uint32_t k = 0; k < 32; ++k) {
        marks[k] = k < rowLimit ? marks[k] & columnMask : 0;
        any |= marks[k];
      }
      if (!any) continue;
      TPictureTile* tile = AllocTPictureTile(target, 0);
      if (!tile) {
        AbandonEdgeTPicture(home, source, target);
        return 0;
      }
      for (uint32_t k = 0; k < 32; ++k) tile->row[k] = pixelOrderToRowWord(marks[k]);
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
