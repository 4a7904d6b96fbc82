// Mirrors, transposition and quarter turns done in place: directory words are
// rearranged and every stored tile is transformed into a spare tile that then
// takes its place, the tile just read becoming the next spare. Markers map onto
// themselves under every mirror and are never touched.
#include "korvane/mirror.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "korvane/rasterror.h"

namespace {

// Turns and mirrors a tiled picture within its own storage in two movements: the directory words
// go to their new places, then the pixels inside the stored tiles are transformed. The checked
// entry points go through MirrorTPicture, which takes one operation of each kind, while
// turn_quarters and unturn_quarters combine the internal helpers with a scratch directory the
// caller already holds. Directory, row pointers and shape fields must agree after each step, so a
// change of shape also rebuilds the pointers.
bool refuseJournaling(const TPicture* p, const char* name) {
  if (!pictureIsJournaling(p)) return false;
  rastFail(RAST_ERR_JOURNALING, name);
  return true;
}

// A whole-tile height or width must stay within the sizes a picture may have.
bool wholeTilesFit(uint32_t tiles, const char* name) {
  // Computed in 64 bits because the product could wrap in 32: 67108863 tiles give 2147483616 and
  // pass, one more gives 2147483648 and is refused.
  if (uint64_t(tiles) * 32 <= INT32_MAX) return true;
  rastFail(RAST_ERR_SIZE, name);
  return false;
}

void repointRows(TPicture* p) {
  uint64_t* directory = tpictureDirectory(p);
  for (uint32_t t = 0; t < p->tileRows; ++t) p->rowPointers[t] = directory + size_t(t) * p->tilesPerRow;
}

// Leaves the directory words where they are, so a true transpose must reorder them separately.
// Swapping tilesPerRow changes the row stride, which makes the old row pointers wrong until
// repointRows runs.
void swapShape(TPicture* p) {
  std::swap(p->rows, p->columns);
  std::swap(p->tileRows, p->tilesPerRow);
  std::swap(p->rowDPI, p->columnDPI);
  repointRows(p);
}

void flipDirectoryRows(TPicture* p) {
  // Contents are swapped and the row pointers stay, because the directory is also read as one flat
  // array. With 5 tile rows, 0 trades with 4, 1 with 3, and row 2 stays.
  for (uint32_t i = 0; i < p->tileRows / 2; ++i)
    std::swap_ranges(p->rowPointers[i], p->rowPointers[i] + p->tilesPerRow,
                     p->rowPointers[p->tileRows - 1 - i]);
}

void flipDirectoryColumns(TPicture* p) {
  for (uint32_t i = 0; i < p->tileRows; ++i) std::reverse(p->rowPointers[i], p->rowPointers[i] + p->tilesPerRow);
}

void transposeDirectory(TPicture* p, uint64_t* scratch) {
  const uint64_t* directory = tpictureDirectory(p);
  const size_t tileRows = p->tileRows, perRow = p->tilesPerRow;
  // A new row is tileRows words long. In a 2 x 3 directory the word at row 0, column 1 (index 1)
  // goes to index 1 * 2 + 0 = 2.
  for (size_t i = 0; i < tileRows; ++i)
    for (size_t j = 0; j < perRow; ++j) scratch[j * tileRows + i] = directory[i * perRow + j];
  std::memcpy(tpictureDirectory(p), scratch, size_t(p->tileCount) * sizeof(uint64_t));
  swapShape(p);
}

// Every stored tile is transformed into the spare, which takes its place; the
// first one lands in a local buffer that finally moves into the last freed tile.
void transformTiles(TPicture* p, TPictureTileOp tileOp) {
  TPictureTile buffer;
  TPictureTile* spare = &buffer;
  uint64_t* directory = tpictureDirectory(p);
  uint64_t* first = nullptr;
  for (size_t i = 0, n = p->tileCount; i < n; ++i) {
    if (!tileWordIsStored(directory[i])) continue;
    TPictureTile* tile = tileWordTile(directory[i]);
    // Each tile must belong to a single directory word, since it is overwritten as the next target
    // once it has been read.
    tileOp(tile, spare);
    directory[i] = tileWordFor(spare);
    if (!first) first = &directory[i];
    spare = tile;
  }
  // With tiles A, B and C, A's result goes to the buffer, B's to A and C's to B, leaving C free
  // for the buffer's words. The first directory word must then stop pointing at the buffer, which
  // dies on return.
  if (first) {
    CopyTileWords(&buffer, spare);
    *first = tileWordFor(spare);
  }
}

void mirrorRows(TPicture* p) {
  flipDirectoryRows(p);
  transformTiles(p, MirrorHorizontalTile);
  // The unused rows of the last tile row come to the top. With 40 rows in 2 tile rows, row 0 goes
  // to 63 and row 39 to 24, so a height of 40 would cut off content.
  p->rows = p->tileRows * 32;
}

void mirrorColumns(TPicture* p) {
  flipDirectoryColumns(p);
  transformTiles(p, MirrorVerticalTile);
  p->columns = p->tilesPerRow * 32;
}

void transpose(TPicture* p, uint64_t* scratch) {
  transposeDirectory(p, scratch);
  transformTiles(p, MirrorDiagonalTile);
}

// Reverses the bits of every byte of a word.
uint32_t reverseBitsInBytes(uint32_t w) {
  w = ((w >> 1) & 0x55555555u) | ((w & 0x55555555u) << 1);
  w = ((w >> 2) & 0x33333333u) | ((w & 0x33333333u) << 2);
  return ((w >> 4) & 0x0F0F0F0Fu) | ((w & 0x0F0F0F0Fu) << 4);
}

}  // namespace

int32_t MirrorTPicture(TPicture* picture, TPictureDirectoryOp directoryOp, TPictureTileOp tileOp) {
  if (refuseJournaling(picture, "MirrorTPicture")) return 0;
  if (tileOp == MirrorHorizontalTile && !wholeTilesFit(picture->tileRows, "MirrorTPicture")) return 0;
  if (tileOp == MirrorVerticalTile && !wholeTilesFit(picture->tilesPerRow, "MirrorTPicture")) return 0;
  if (!directoryOp(picture)) return 0;
  transformTiles(picture, tileOp);
  if (tileOp == MirrorHorizontalTile) picture->rows = picture->tileRows * 32;
  if (tileOp == MirrorVerticalTile) picture->columns = picture->tilesPerRow * 32;
  return 1;
}

int32_t MirrorHorizontalDirectory(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorHorizontalDirectory")) return 0;
  flipDirectoryRows(picture);
  return 1;
}

int32_t MirrorVerticalDirectory(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorVerticalDirectory")) return 0;
  flipDirectoryColumns(picture);
  return 1;
}

int32_t MirrorDiagonalDirectory(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorDiagonalDirectory")) return 0;
  uint64_t* scratch = alloc_transpose_scratch(picture, "MirrorDiagonalDirectory");
  if (!scratch) return 0;
  transposeDirectory(picture, scratch);
  free_transpose_scratch(picture, scratch);
  return 1;
}

void MirrorHorizontalTile(const TPictureTile* source, TPictureTile* target) {
  for (int k = 0; k < 32; ++k) target->row[k] = source->row[31 - k];
}

void MirrorVerticalTile(const TPictureTile* source, TPictureTile* target) {
  // Reversing the bits of each byte and then the byte order reverses the whole word, so column k
  // lands in column 31 - k.
  for (int k = 0; k < 32; ++k) target->row[k] = __builtin_bswap32(reverseBitsInBytes(source->row[k]));
}

// A 32 x 32 bit-matrix transpose by block swaps: at each level the top-right and
// bottom-left blocks of every 2s x 2s block are exchanged, s = 16, 8, 4, 2, 1.
void MirrorDiagonalTile(const TPictureTile* source, TPictureTile* target) {
  uint32_t m[32];
  for (int k = 0; k < 32; ++k) m[k] = rowWordToPixelOrder(source->row[k]);
  static constexpr uint32_t rightHalves[] = {0x0000FFFFu, 0x00FF00FFu, 0x0F0F0F0Fu, 0x33333333u,
                                             0x55555555u};
  int level = 0;
  for (int s = 16; s > 0; s >>= 1, ++level) {
    const uint32_t mask = rightHalves[level];
    for (int top = 0; top < 32; top += 2 * s)
      for (int k = top; k < top + s; ++k) {
        // t marks the pixels in which the two blocks differ, and flipping those in both rows
        // exchanges the blocks. At s = 16 a lone pixel in row 0, column 16 is 0x00008000; row 0
        // becomes 0 and row 16 becomes 0x80000000, its column 0.
        uint32_t t = (m[k] ^ (m[k + s] >> s)) & mask;
        m[k] ^= t;
        m[k + s] ^= t << s;
      }
  }
  for (int k = 0; k < 32; ++k) target->row[k] = pixelOrderToRowWord(m[k]);
}

int32_t MirrorHorizontalTPicture(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorHorizontalTPicture")) return 0;
  return MirrorTPicture(picture, MirrorHorizontalDirectory, MirrorHorizontalTile);
}

int32_t MirrorVerticalTPicture(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorVerticalTPicture")) return 0;
  return MirrorTPicture(picture, MirrorVerticalDirectory, MirrorVerticalTile);
}

int32_t MirrorDiagonalTPicture(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorDiagonalTPicture")) return 0;
  return MirrorTPicture(picture, MirrorDiagonalDirectory, MirrorDiagonalTile);
}

void MirrorDiagonalTPicturePanic(TPicture* picture) {
  if (refuseJournaling(picture, "MirrorDiagonalTPicturePanic")) return;
  swapShape(picture);
}

int32_t Rotate90TPicture(TPicture* picture) {
  if (refuseJournaling(picture, "Rotate90TPicture")) return 0;
  const uint32_t rows = picture->rows;
  if (!MirrorHorizontalTPicture(picture)) return 0;
  // Only the scratch allocation can fail here. A second mirror puts the content back, but the
  // height has grown to whole tiles and needs the saved value.
  if (!MirrorDiagonalTPicture(picture)) {
    MirrorHorizontalTPicture(picture);
    picture->rows = rows;
    rastLastError = RAST_OK;
    rastFail(RAST_ERR_FAILED, "Rotate90TPicture");
    return 0;
  }
  return 1;
}

int32_t Rotate180TPicture(TPicture* picture) {
  if (refuseJournaling(picture, "Rotate180TPicture")) return 0;
  if (!wholeTilesFit(picture->tileRows, "Rotate180TPicture") ||
      !wholeTilesFit(picture->tilesPerRow, "Rotate180TPicture"))
    return 0;
  // Neither call can refuse now, as journaling and both sizes were checked above, so the picture
  // cannot end up half turned.
  MirrorHorizontalTPicture(picture);
  MirrorVerticalTPicture(picture);
  return 1;
}

int32_t Rotate270TPicture(TPicture* picture) {
  if (refuseJournaling(picture, "Rotate270TPicture")) return 0;
  // The mirror follows the transpose, when the present tilesPerRow has become tileRows, so this
  // size is tested before anything moves.
  if (!wholeTilesFit(picture->tilesPerRow, "Rotate270TPicture")) return 0;
  if (!MirrorDiagonalTPicture(picture)) {
    rastLastError = RAST_OK;
    rastFail(RAST_ERR_FAILED, "Rotate270TPicture");
    return 0;
  }
  MirrorHorizontalTPicture(picture);
  return 1;
}

// Sized by tileCount, which a transpose does not change, so one scratch serves a turn and its
// undoing. It must be freed with the same picture, whose heap owns it.
uint64_t* alloc_transpose_scratch(TPicture* picture, const char* name) {
  void* block = HeapAlloc(tpictureHeap(picture), 0, size_t(picture->tileCount) * sizeof(uint64_t));
  if (!block) rastFail(RAST_ERR_NOMEM, name);
  return static_cast<uint64_t*>(block);
}

void free_transpose_scratch(TPicture* picture, uint64_t* scratch) {
  HeapFree(tpictureHeap(picture), 0, scratch);
}

// Checks neither journaling nor size, so the caller settles both first. A count other than 1, 2 or
// 3 changes nothing.
void turn_quarters(TPicture* picture, int quarters, uint64_t* scratch) {
  switch (quarters) {
    case 1:
      mirrorRows(picture);
      transpose(picture, scratch);
      break;
    case 2:
      mirrorRows(picture);
      mirrorColumns(picture);
      break;
    case 3:
      transpose(picture, scratch);
      mirrorRows(picture);
      break;
  }
}

void unturn_quarters(TPicture* picture, int quarters, uint64_t* scratch, uint32_t rows,
                     uint32_t columns) {
  // The same steps run in reverse order, since each is its own inverse; the exact sizes come from
  // the caller because the mirrors round them up.
  switch (quarters) {
    case 1:
      transpose(picture, scratch);
      mirrorRows(picture);
      break;
    case 2:
      mirrorColumns(picture);
      mirrorRows(picture);
      break;
    case 3:
      mirrorRows(picture);
      transpose(picture, scratch);
      break;
  }
  picture->rows = rows;
  picture->columns = columns;
}
