// Boolean operations over whole tiled pictures, tile by tile: marker tiles
// combine through their directory words alone, a stored tile is copied only
// when the undo journal needs its old contents, and a source can be consumed
// (emptied) as it is combined. Also inversion, packing of stored tiles back
// into markers, and the all-white and all-black tests.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Two-picture operations over the common tile grid; consume (0 or 1) empties
// the source as it goes. 1 on success; 0 with code 4 for a journaling source
// to be consumed, code 8 for a source to be consumed into itself, code 1 when
// the tiles it needs cannot be had. Every failure leaves both pictures as
// they were: the tiles are taken before any word changes.
int32_t TPictureOrTPicture(TPicture* destination, TPicture* source, int32_t consume);
int32_t TPictureAndTPicture(TPicture* destination, TPicture* source, int32_t consume);
int32_t TPictureXorTPicture(TPicture* destination, TPicture* source, int32_t consume);
// Clears in the destination every pixel set in the source.
int32_t TPictureAndNotTPicture(TPicture* destination, TPicture* source, int32_t consume);

// The destination (all white on entry, not journaling) becomes a AND b.
int32_t TPictureEqualsTPictureAndTPicture(TPicture* destination, const TPicture* a,
                                          const TPicture* b);
// Which combine TPictureReserveCombine prepares for. TPICTURE_OR_PART: an OR
// of any pictures holding only pixels of the source (taken from it later).
enum : int32_t {
  TPICTURE_OR = 0,
  TPICTURE_AND = 1,
  TPICTURE_XOR = 2,
  TPICTURE_AND_NOT = 3,
  TPICTURE_OR_PART = 4
};
// Takes into the destination's pool every tile that the combine op of the
// source into it would need as the two pictures stand, so that a recovery
// which must not fail can run later without memory (as long as nothing else
// takes tiles from that pool in between). 1, or 0 with code 1 and the pixels
// untouched.
int32_t TPictureReserveCombine(TPicture* destination, const TPicture* source, int32_t op);
// The same for a combine that will run once the destination's journal has
// been reset and is recording: every tile it changes is then copied first.
int32_t TPictureReserveJournaledCombine(TPicture* destination, const TPicture* source,
                                        int32_t op);

// Inverts every pixel; on failure the picture keeps its contents.
int32_t NotTPicture(TPicture* picture);
// Every tile ANDed with the same 32-word pattern; on failure nothing changes.
int32_t TPictureAndTile(TPicture* picture, const TPictureTile* pattern);

// Stored tiles that are all white (all black) become markers; pixels and
// journal marks stay as they were.
void PackWhiteTPicture(TPicture* picture);
void PackBlackTPicture(TPicture* picture);
int32_t TPictureIsAllWhite(TPicture* picture);
// The same answer without packing: stops at the first black pixel, so a
// picture with content costs a few tiles' reading, not the whole picture's.
int32_t TPictureHoldsOnlyWhite(const TPicture* picture);
int32_t TPictureIsAllBlack(TPicture* picture);
