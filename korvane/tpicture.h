// The tiled 1-bit picture: rows x columns pixels (1 black) as 32 x 32 tiles.
// A directory word per tile says white, black or points at a stored tile; bit 0
// of the word marks a tile recorded in the undo journal since protection.
#pragma once

#include <bit>
#include <cstdint>

#include "korvane/rastheap.h"

constexpr uint32_t TPICTURE_MAGIC = 0x17ce398d;

constexpr uint64_t TILE_WHITE = 0;
constexpr uint64_t TILE_BLACK = 0xFFFFFFFFFFFFFFFEull;
constexpr uint64_t TILE_JOURNALED = 1;

// 32 row words; pixel j of a word is bit 7 - (j mod 8) of byte j / 8 in memory.
struct TPictureTile {
  uint32_t row[32];
};

struct TPictureJournalEntry {
  uint64_t* wordAddress;  // null: the entry counts for nothing
  uint64_t savedWord;     // the word before its first change, bit 0 clear
};

struct TPicture {
  uint32_t magic;
  uint32_t rows;
  uint32_t columns;
  uint32_t tilesPerRow;
  uint32_t tileRows;
  uint32_t tileCount;
  float columnDPI;
  float rowDPI;
  rastPool tilePool;  // its heap is the picture's own heap
  int32_t journalingEnabled;
  TPictureJournalEntry* journal;
  int32_t journalCount;
  uint32_t rowPointerCount;  // max(tileRows, tilesPerRow)
  uint64_t** rowPointers;    // rowPointers[i]: first directory word of tile row i
};

inline HeapHandle tpictureHeap(const TPicture* p) { return p->tilePool.heap; }
inline uint64_t* tpictureDirectory(const TPicture* p) { return p->rowPointers[0]; }
inline uint64_t* tpictureWord(const TPicture* p, uint32_t tileRow, uint32_t tileColumn) {
  return p->rowPointers[tileRow] + tileColumn;
}

inline uint64_t tileWordBase(uint64_t w) { return w & ~TILE_JOURNALED; }
inline bool tileWordIsWhite(uint64_t w) { return tileWordBase(w) == TILE_WHITE; }
inline bool tileWordIsBlack(uint64_t w) { return tileWordBase(w) == TILE_BLACK; }
inline bool tileWordIsStored(uint64_t w) {
  uint64_t b = tileWordBase(w);
  return b != TILE_WHITE && b != TILE_BLACK;
}
inline TPictureTile* tileWordTile(uint64_t w) {
  return reinterpret_cast<TPictureTile*>(static_cast<uintptr_t>(tileWordBase(w)));
}
// Asks for a stored tile's memory ahead of its use: a walk over a directory
// meets tiles lying anywhere in the pool, and would otherwise wait on each.
// Asked this many directory words ahead.
constexpr uint32_t kTilesAhead = 8;
inline void prefetchTileWord(uint64_t w) {
  if (!tileWordIsStored(w)) return;
  const char* t = reinterpret_cast<const char*>(tileWordTile(w));
  __builtin_prefetch(t);
  __builtin_prefetch(t + sizeof(TPictureTile) - 1);
}
inline uint64_t tileWordFor(const TPictureTile* t) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t));
}
inline bool pictureIsJournaling(const TPicture* p) {
  return p->journal != nullptr && p->journalingEnabled != 0;
}
inline bool pictureIsProtected(const TPicture* p) { return p->journal != nullptr; }

// A row word as it lies in memory <-> pixel order (pixel 0 in bit 31), for
// arithmetic shifts across pixels.
constexpr uint32_t rowWordToPixelOrder(uint32_t w) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(w);
  else return w;
}
constexpr uint32_t pixelOrderToRowWord(uint32_t w) { return rowWordToPixelOrder(w); }

// Whether a picture of this size can exist (AllocTPicture refuses the others
// with code 9 before taking memory).
bool TPictureSizeFits(uint32_t rows, uint32_t columns);
TPicture* AllocTPicture(uint32_t rows, uint32_t columns);
TPicture* AllocRegisterTPicture(const TPicture* model);
void FreeTPicture(TPicture* picture);
TPictureTile* NewTile(TPicture* picture);
void FreeTile(TPicture* picture, TPictureTile* tile);
TPictureTile* AllocTPictureTile(TPicture* picture, uint32_t fill);
// Makes sure the next count tiles of the picture's pool come without a heap
// call. 0 with code 1 reported under name when they cannot; the pixels never
// change.
int32_t ReserveTiles(TPicture* picture, uint64_t count, const char* name);
TPictureTile* CopyTile(TPicture* picture, const TPictureTile* source);
void FillTileWords(TPictureTile* tile, uint32_t word);
void CopyTileWords(const TPictureTile* source, TPictureTile* destination);
void ClearTPicture(TPicture* picture);
TPicture* ResizeTPicture(TPicture* picture, uint32_t rows, uint32_t columns);
// A new picture of rows x columns holding the picture's tiles from tile
// (firstTileRow, firstTileColumn) on, white beyond the picture's edges, with
// its DPI; the picture is kept. Null when the size is refused (code 9) or
// memory ran out (code 1).
TPicture* CopyTPictureWindow(const TPicture* picture, uint32_t firstTileRow,
                             uint32_t firstTileColumn, uint32_t rows, uint32_t columns);
void GetTPictureBounds(const TPicture* picture, uint32_t* firstColumn, uint32_t* firstRow,
                       uint32_t* lastColumn, uint32_t* lastRow);
TPicture* CopyTPicture(const TPicture* picture);
uint32_t PrintTileStatistics(const TPicture* picture);

// Undo journal.
int UndoProtectTPicture(TPicture* picture);
int UndoEnableTPicture(TPicture* picture);
int UndoDisableTPicture(TPicture* picture);
void UndoAbandonTPicture(TPicture* picture);
void UndoResetTPicture(TPicture* picture);
void UndoToggleTPicture(TPicture* picture);
int UndoInquireTPicture(TPicture* picture, TPicture* target);

// Helpers for writers that obey the journal. Both work whether journaling is
// on or off and keep the picture unchanged when they fail.
// Replaces the tile of *word by the marker or stored tile `replacement` (bit 0
// clear): records the old word when the journal wants it, otherwise returns a
// replaced tile to the pool; sets bit 0 while journaling is on.
void journal_set_word(TPicture* picture, uint64_t* word, uint64_t replacement);
// A stored tile behind *word that the writer may alter in place: a shared tile
// is recorded and replaced by a copy, a marker by a new tile of its colour.
// Null when no tile can be had (code 1 reported).
TPictureTile* journal_writable_tile(TPicture* picture, uint64_t* word);
