// Whole-picture operations of the tiled picture: create, destroy, clear,
// resize, bounds, copy, tile allocation and the tile census. Every picture
// lives in a heap of its own, so destroying it is one heap destruction.
#include "korvane/tpicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "korvane/rasterror.h"

namespace {

// The directory's size in bytes is a 32-bit quantity.
constexpr uint64_t kMaxTileCount = uint64_t(1) << 29;

uint32_t tilesFor(uint32_t pixels) { return (pixels >> 5) + ((pixels & 31) != 0 ? 1 : 0); }

uint64_t* pictureDirectoryEnd(const TPicture* p) { return tpictureDirectory(p) + p->tileCount; }

// Clears the pixels of one tile of a grown picture that lie beyond the first
// keepColumns columns or keepRows rows (1 to 32 each), so that what an old edge
// tile held beyond the old width or height does not show in the grown area.
// Works on the new picture's own copy; a black marker becomes a stored tile.
bool clearBeyondEdge(TPicture* p, uint32_t tileRow, uint32_t tileColumn, uint32_t keepColumns,
                     uint32_t keepRows) {
  uint64_t* word = tpictureWord(p, tileRow, tileColumn);
  if (tileWordIsWhite(*word)) return true;
  TPictureTile* tile;
  if (tileWordIsBlack(*word)) {
    tile = NewTile(p);
    if (tile == nullptr) return false;
    FillTileWords(tile, ~0u);
    *word = tileWordFor(tile);
  } else {
    tile = tileWordTile(*word);
  }
  uint32_t keep = pixelOrderToRowWord(~0u << (32 - keepColumns));
  for (uint32_t k = 0; k < 32; ++k) tile->row[k] = k < keepRows ? tile->row[k] & keep : 0;
  return true;
}

}  // namespace

bool TPictureSizeFits(uint32_t rows, uint32_t columns) {
  // Run lists and coordinates are int32, and the directory's size must fit 32
  // bits.
  uint64_t tileCount = uint64_t(tilesFor(columns)) * tilesFor(rows);
  return rows >= 1 && columns >= 1 && rows <= uint32_t(INT32_MAX) &&
         columns <= uint32_t(INT32_MAX) && tileCount < kMaxTileCount;
}

TPicture* AllocTPicture(uint32_t rows, uint32_t columns) {
  // Sizes beyond the picture's reach are refused before memory is touched.
  if (!TPictureSizeFits(rows, columns)) {
    rastFail(RAST_ERR_SIZE, "AllocTPicture");
    return nullptr;
  }
  uint32_t tilesPerRow = tilesFor(columns);
  uint32_t tileRows = tilesFor(rows);
  uint64_t tileCount = uint64_t(tilesPerRow) * tileRows;
  HeapHandle heap = AllocNamedHeap(0, "AllocTPicture");
  if (heap == nullptr) return nullptr;

  uint32_t pointerCount = std::max(tileRows, tilesPerRow);
  auto* p = static_cast<TPicture*>(
      HeapAlloc(heap, 0, sizeof(TPicture) + size_t(pointerCount) * sizeof(uint64_t*)));
  auto* directory =
      p ? static_cast<uint64_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, tileCount * sizeof(uint64_t)))
        : nullptr;
  if (directory == nullptr) {
    HeapDestroy(heap);
    rastFail(RAST_ERR_NOMEM, "AllocTPicture");
    return nullptr;
  }
  p->magic = 0;
  p->rows = rows;
  p->columns = columns;
  p->tilesPerRow = tilesPerRow;
  p->tileRows = tileRows;
  p->tileCount = uint32_t(tileCount);
  p->columnDPI = 0;
  p->rowDPI = 0;
  InitPool(&p->tilePool, sizeof(TPictureTile));
  p->tilePool.heap = heap;
  p->journalingEnabled = 0;
  p->journal = nullptr;
  p->journalCount = 0;
  p->rowPointerCount = pointerCount;
  // The pointers sit right after the record, in the same block.
  p->rowPointers = reinterpret_cast<uint64_t**>(p + 1);
  for (uint32_t i = 0; i < pointerCount; ++i)
    p->rowPointers[i] = i < tileRows ? directory + size_t(i) * tilesPerRow : nullptr;
  p->magic = TPICTURE_MAGIC;
  return p;
}

TPicture* AllocRegisterTPicture(const TPicture* model) {
  TPicture* p = AllocTPicture(model->rows, model->columns);
  if (p == nullptr) return nullptr;
  p->columnDPI = model->columnDPI;
  p->rowDPI = model->rowDPI;
  return p;
}

void FreeTPicture(TPicture* picture) {
  if (picture != nullptr && tpictureHeap(picture) != nullptr) HeapDestroy(tpictureHeap(picture));
}

TPictureTile* NewTile(TPicture* picture) {
  return static_cast<TPictureTile*>(AllocPoolItem(&picture->tilePool));
}

void FreeTile(TPicture* picture, TPictureTile* tile) { FreePoolItem(&picture->tilePool, tile); }

TPictureTile* AllocTPictureTile(TPicture* picture, uint32_t fill) {
  TPictureTile* tile = NewTile(picture);
  if (tile == nullptr) {
    rastFail(RAST_ERR_NOMEM, "AllocTPictureTile");
    return nullptr;
  }
  FillTileWords(tile, fill);
  return tile;
}

int32_t ReserveTiles(TPicture* picture, uint64_t count, const char* name) {
  if (ReservePoolItems(&picture->tilePool, count)) return 1;
  rastFail(RAST_ERR_NOMEM, name);
  return 0;
}

TPictureTile* CopyTile(TPicture* picture, const TPictureTile* source) {
  TPictureTile* tile = NewTile(picture);
  if (tile == nullptr) {
    rastFail(RAST_ERR_NOMEM, "CopyTile");
    return nullptr;
  }
  CopyTileWords(source, tile);
  return tile;
}

void FillTileWords(TPictureTile* tile, uint32_t word) { std::fill_n(tile->row, 32, word); }

void CopyTileWords(const TPictureTile* source, TPictureTile* destination) {
  std::memcpy(destination->row, source->row, sizeof destination->row);
}

void ClearTPicture(TPicture* picture) {
  for (uint64_t* w = tpictureDirectory(picture); w != pictureDirectoryEnd(picture); ++w)
    if (!tileWordIsWhite(*w)) journal_set_word(picture, w, TILE_WHITE);
}

TPicture* CopyTPictureWindow(const TPicture* picture, uint32_t firstTileRow,
                             uint32_t firstTileColumn, uint32_t rows, uint32_t columns) {
  TPicture* fresh = AllocTPicture(rows, columns);
  if (fresh == nullptr) return nullptr;
  fresh->columnDPI = picture->columnDPI;
  fresh->rowDPI = picture->rowDPI;
  auto overlap = [](uint32_t sourceTiles, uint32_t first, uint32_t freshTiles) {
    return first < sourceTiles ? std::min(sourceTiles - first, freshTiles) : 0u;
  };
  const uint32_t tileRows = overlap(picture->tileRows, firstTileRow, fresh->tileRows);
  const uint32_t tilesPerRow = overlap(picture->tilesPerRow, firstTileColumn, fresh->tilesPerRow);
  bool ok = true;
  for (uint32_t r = 0; r < tileRows && ok; ++r)
    for (uint32_t c = 0; c < tilesPerRow && ok; ++c) {
      uint64_t w = tileWordBase(*tpictureWord(picture, firstTileRow + r, firstTileColumn + c));
      if (tileWordIsStored(w)) {
        TPictureTile* tile = NewTile(fresh);
        ok = tile != nullptr;
        if (!ok) break;
        CopyTileWords(tileWordTile(w), tile);
        w = tileWordFor(tile);
      }
      *tpictureWord(fresh, r, c) = w;
    }
  // The window must be white beyond the picture's edges even where an edge
  // tile held pixels past its last row or column.
  const uint32_t edgeColumn = picture->tilesPerRow - 1 - firstTileColumn;
  if (ok && (picture->columns & 31) != 0 && edgeColumn < tilesPerRow &&
      uint64_t(firstTileColumn) * 32 + columns > picture->columns)
    for (uint32_t r = 0; r < tileRows && ok; ++r)
      ok = clearBeyondEdge(fresh, r, edgeColumn, picture->columns & 31, 32);
  const uint32_t edgeRow = picture->tileRows - 1 - firstTileRow;
  if (ok && (picture->rows & 31) != 0 && edgeRow < tileRows &&
      uint64_t(firstTileRow) * 32 + rows > picture->rows)
    for (uint32_t c = 0; c < tilesPerRow && ok; ++c)
      ok = clearBeyondEdge(fresh, edgeRow, c, 32, picture->rows & 31);
  if (!ok) {
    rastFail(RAST_ERR_NOMEM, "CopyTPictureWindow");
    FreeTPicture(fresh);
    return nullptr;
  }
  return fresh;
}

TPicture* ResizeTPicture(TPicture* picture, uint32_t rows, uint32_t columns) {
  TPicture* fresh = CopyTPictureWindow(picture, 0, 0, rows, columns);
  if (fresh == nullptr) return picture;
  // Protection carries over, the recorded history does not. The old picture
  // keeps its journal until it is destroyed, so a failure returns it whole.
  if (pictureIsProtected(picture)) {
    if (!UndoProtectTPicture(fresh)) {
      FreeTPicture(fresh);
      return picture;
    }
    fresh->journalingEnabled = picture->journalingEnabled;
  }
  FreeTPicture(picture);
  return fresh;
}

void GetTPictureBounds(const TPicture* picture, uint32_t* firstColumn, uint32_t* firstRow,
                       uint32_t* lastColumn, uint32_t* lastRow) {
  uint32_t minC = UINT32_MAX, minR = UINT32_MAX, maxC = 0, maxR = 0;
  for (uint32_t r = 0; r < picture->tileRows; ++r) {
    const uint64_t* row = picture->rowPointers[r];
    for (uint32_t c = 0; c < picture->tilesPerRow; ++c)
      if (row[c] > TILE_JOURNALED) {
        minC = std::min(minC, c);
        maxC = std::max(maxC, c);
        minR = std::min(minR, r);
        maxR = r;
      }
  }
  if (minC == UINT32_MAX) {
    *firstColumn = *firstRow = *lastColumn = *lastRow = 0;
    return;
  }
  *firstColumn = minC * 32;
  *firstRow = minR * 32;
  *lastColumn = maxC * 32 + 31;
  *lastRow = maxR * 32 + 31;
}

TPicture* CopyTPicture(const TPicture* picture) {
  TPicture* copy = AllocRegisterTPicture(picture);
  if (copy == nullptr) return nullptr;
  const uint64_t* from = tpictureDirectory(picture);
  uint64_t* to = tpictureDirectory(copy);
  for (uint32_t i = 0; i < picture->tileCount; ++i) {
    uint64_t w = tileWordBase(from[i]);
    if (tileWordIsStored(w)) {
      TPictureTile* tile = NewTile(copy);
      if (tile == nullptr) {
        rastFail(RAST_ERR_NOMEM, "CopyTPicture");
        FreeTPicture(copy);
        return nullptr;
      }
      CopyTileWords(tileWordTile(w), tile);
      w = tileWordFor(tile);
    }
    to[i] = w;
  }
  return copy;
}

uint32_t PrintTileStatistics(const TPicture* picture) {
  uint32_t count[3] = {}, journaled[3] = {};
  const uint64_t* dir = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i) {
    int kind = tileWordIsWhite(dir[i]) ? 0 : tileWordIsBlack(dir[i]) ? 1 : 2;
    ++count[kind];
    if (dir[i] & TILE_JOURNALED) ++journaled[kind];
  }
  std::printf("W = %d, B = %d, G = %d WP= %d, BP=%d, GP=%d\n", int(count[0]), int(count[1]),
              int(count[2]), int(journaled[0]), int(journaled[1]), int(journaled[2]));
  return count[0] + count[1] + count[2];
}
