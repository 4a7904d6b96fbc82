// The tile-band writer shared by the tiled writers (FileNET IMG, C4 / B4): the
// rows of one tile row gather in a band picture, and once it is full each tile
// is coded from it in turn at the output's position, as one CCITT G4 piece,
// or as plain rows when the coded piece would not fit the format's length
// field (the readers take both). A piece is coded into a scratch block first,
// so one that turns out too long never reaches the file.
#pragma once

#include <cstdint>

#include "korvane/bitstring.h"
#include "korvane/rio/rcb.h"
#include "korvane/tpicture.h"

struct rioTileBand {
  TPicture* picture;       // band rows x the image's columns
  int32_t* sline;          // the coder's row pair, for rows of a tile's width
  int32_t* previousSline;
  uint64_t slineBytes;
  BitmapString bits;       // one plain row of a tile
  int32_t bitWords;
  rioStream* scratch;      // the coder's output while it codes a piece
  uint8_t* piece;          // what reached it, up to the length field's limit
  int64_t pieceLimit;
  int64_t pieceBytes;      // counted on past the limit
};

// A white band of `rows` rows over the RCB's columns, for tiles at most
// `tileWidth` wide whose G4 pieces may take up to `limit` bytes; -3 recorded.
rioStatus rioOpenTileBand(RCB* rcb, rioTileBand* band, int32_t rows, int32_t tileWidth,
                          int64_t limit);
void rioFreeTileBand(rioTileBand* band);
void rioClearTileBand(rioTileBand* band);

// Puts the RCB's current row, cut to the image width, into band row `row`; -3
// recorded when the picture has no room for it.
rioStatus rioPutTileBandRow(RCB* rcb, rioTileBand* band, int32_t row);

// Moves the output; a write that failed before it (which the stream forgets
// when it moves) or a failed move gives -8, recorded.
rioStatus rioSeekTileOutput(RCB* rcb, int64_t offset);

// One tile's piece at the output's position: band rows `first` to first +
// count - 1 between columns x0 and x0 + width - 1, coded as a G4 page of its
// own `codedWidth` pixels wide (white beyond `width`): white reference, the
// rows, end-of-facsimile-block, whole 32-bit units. When that would take more
// than the band's limit, the piece is plain rows of (codedWidth + 7) / 8 bytes
// instead, leftmost pixel in the top bit, padded with white rows to
// `plainRows`, and *plain is set. *bytes: the piece's size. -8 recorded when
// the output fails.
rioStatus rioWriteTilePiece(RCB* rcb, rioTileBand* band, int32_t first, int32_t count, int32_t x0,
                            int32_t width, int32_t codedWidth, int32_t plainRows, int64_t* bytes,
                            bool* plain);
