// Rectangle fill. The ring of border tiles goes through FillTileRect in a
// fixed order (corners, then sides) so that a failure leaves a predictable
// picture; interior tiles are never touched word by word: they become markers
// and their storage goes back to the pool.
#include "primitives/fill.h"

#include <algorithm>

#include "primitives/drawclip.h"
#include "korvane/tileops.h"

int FillTileRect(TPicture* picture, uint64_t* word, int32_t c, int32_t n, int32_t r, int32_t k,
                 int32_t colour) {
  const bool set = colour != 0;
  const uint64_t base = tileWordBase(*word);
  if (base == (set ? TILE_BLACK : TILE_WHITE)) return 1;
  TPictureTile* tile;
  if (base == (set ? TILE_WHITE : TILE_BLACK)) {
    tile = AllocTPictureTile(picture, set ? 0u : ~0u);
    if (tile == nullptr) return 0;
    *word = tileWordFor(tile);
  } else {
    tile = tileWordTile(base);
  }
  if (set) SetTileSpan(tile, c, n, r, k);
  else ClearTileSpan(tile, c, n, r, k);
  return 1;
}

int FillRectangleTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "FillRectangleTPicture")) return 0;
  const int64_t left = std::max<int64_t>(x0, 0);
  const int64_t top = std::max<int64_t>(y0, 0);
  const int64_t right = std::min<int64_t>(x1, int64_t(picture->columns) - 1);
  const int64_t bottom = std::min<int64_t>(y1, int64_t(picture->rows) - 1);
  if (left > right || top > bottom) return 1;

  const uint32_t tc0 = uint32_t(left / 32), tc1 = uint32_t(right / 32);
  const uint32_t tr0 = uint32_t(top / 32), tr1 = uint32_t(bottom / 32);
  // Column and row sub-ranges of a tile column / tile row of the range.
  auto columnsOf = [&](uint32_t tc, int32_t* c, int32_t* n) {
    int32_t first = tc == tc0 ? int32_t(left % 32) : 0;
    int32_t last = tc == tc1 ? int32_t(right % 32) : 31;
    *c = first;
    *n = last - first + 1;
  };
  auto rowsOf = [&](uint32_t tr, int32_t* r, int32_t* k) {
    int32_t first = tr == tr0 ? int32_t(top % 32) : 0;
    int32_t last = tr == tr1 ? int32_t(bottom % 32) : 31;
    *r = first;
    *k = last - first + 1;
  };
  auto border = [&](uint32_t tr, uint32_t tc) {
    int32_t c, n, r, k;
    columnsOf(tc, &c, &n);
    rowsOf(tr, &r, &k);
    return FillTileRect(picture, tpictureWord(picture, tr, tc), c, n, r, k, colour);
  };

  // Corners: top left, top right, bottom right, bottom left (each once).
  if (!border(tr0, tc0)) return 0;
  if (tc1 != tc0 && !border(tr0, tc1)) return 0;
  if (tr1 != tr0) {
    if (tc1 != tc0 && !border(tr1, tc1)) return 0;
    if (!border(tr1, tc0)) return 0;
  }
  // Left and right tile columns between the corners.
  for (uint32_t tr = tr0 + 1; tr < tr1; ++tr) {
    if (!border(tr, tc0)) return 0;
    if (tc1 != tc0 && !border(tr, tc1)) return 0;
  }
  // Top and bottom tile rows between the corners.
  for (uint32_t tc = tc0 + 1; tc < tc1; ++tc) {
    if (!border(tr0, tc)) return 0;
    if (tr1 != tr0 && !border(tr1, tc)) return 0;
  }
  // Interior tiles become the target marker.
  const uint64_t target = colour != 0 ? TILE_BLACK : TILE_WHITE;
  for (uint32_t tr = tr0 + 1; tr < tr1; ++tr) {
    uint64_t* row = tpictureWord(picture, tr, 0);
    for (uint32_t tc = tc0 + 1; tc < tc1; ++tc) {
      const uint64_t base = tileWordBase(row[tc]);
      if (base == target) continue;
      if (base != TILE_WHITE && base != TILE_BLACK) FreeTile(picture, tileWordTile(base));
      row[tc] = target;
    }
  }
  return 1;
}
