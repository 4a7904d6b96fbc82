// Moving a finished result into the caller's picture record: every tile the
// result needs is taken from the picture's own pool first, so the content is
// replaced whole or, when memory runs short, not at all.
#include <cstring>

#include "cleantool/deskew.h"

namespace {

// Reserved tiles are chained through their first bytes until they are filled.
TPictureTile* nextReserved(TPictureTile* tile) {
  TPictureTile* next;
  std::memcpy(&next, tile->row, sizeof next);
  return next;
}

}  // namespace

int replacePictureContent(TPicture* picture, const TPicture* content) {
  if (picture->rows != content->rows || picture->columns != content->columns) return 0;
  const uint32_t tileRows = picture->tileRows, tilesPerRow = picture->tilesPerRow;
  TPictureTile* reserved = nullptr;
  for (uint32_t r = 0; r < tileRows; ++r)
    for (uint32_t c = 0; c < tilesPerRow; ++c) {
      if (!tileWordIsStored(*tpictureWord(content, r, c))) continue;
      TPictureTile* tile = NewTile(picture);
      if (tile == nullptr) {
        while (reserved != nullptr) {
          TPictureTile* next = nextReserved(reserved);
          FreeTile(picture, reserved);
          reserved = next;
        }
        return 0;
      }
      std::memcpy(tile->row, &reserved, sizeof reserved);
      reserved = tile;
    }
  for (uint32_t r = 0; r < tileRows; ++r)
    for (uint32_t c = 0; c < tilesPerRow; ++c) {
      const uint64_t w = *tpictureWord(content, r, c);
      uint64_t replacement = tileWordBase(w);
      if (tileWordIsStored(w)) {
        TPictureTile* tile = reserved;
        reserved = nextReserved(tile);
        CopyTileWords(tileWordTile(w), tile);
        replacement = tileWordFor(tile);
      }
      journal_set_word(picture, tpictureWord(picture, r, c), replacement);
    }
  return 1;
}
