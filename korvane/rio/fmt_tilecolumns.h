// The tile-column reader shared by the tiled formats (FileNET IMG, C4 / B4,
// chunked header). A page's rows cross a row of tiles: each tile column reads
// its tile's coded data forward through its own strip of the input stream,
// with its own pair of row buffers and its own decoder position, and one image
// row is joined from one row of every tile of the current tile row, cut at the
// image width (edge tiles may reach past it). G4 rows are decoded a batch
// at a time per tile column, the bit reader staying in registers across the
// batch, so the cost of changing columns is paid once a batch, not once a row.
#pragma once

#include <cstdint>

#include "korvane/rio/rcb.h"

// Limits of a tiled page a reader takes. Tiles may hold no data (white) or
// share data, so a small file could otherwise declare a page that takes
// minutes to read, or tile columns whose buffers take gigabytes; real pages
// stay far below both (an A0 sheet at 400 dpi in 512-pixel tiles is 26 tile
// columns and half a million pieces).
constexpr int64_t RIO_MAX_TILE_COLUMNS = 1 << 14;
constexpr int64_t RIO_MAX_TILE_PIECES = int64_t(1) << 26;  // rows x tile columns

constexpr int32_t RIO_TILE_BATCH_ROWS = 64;

struct rioTileColumn {
  int32_t* sline;          // the column's current row, just past its guard pair
  int32_t* previousSline;  // its reference row
  uint64_t slineBytes;     // bytes of each of the two buffers, guard pair included
  rioCodecState* codec;    // its decoder position
  int32_t width;           // pixels of the column's tiles
  int32_t offset;          // image column of the first pixel of its tiles
  // G4 rows decoded ahead: the batch's rows lie in one of the two stores, each
  // behind a (0, 0) guard pair; the other store holds the row before them.
  int32_t* store[2];
  uint64_t storeValues;
  int32_t storeInUse;
  int32_t batchRows;
  int32_t batchAt;
  rioStatus batchStatus;     // what ended the batch early, given with the row it ended at
  const int32_t* reference;  // the reference of the next row decoded
  const int32_t* ready;      // the decoded row the next join takes; null: sline
  int32_t rowAt[RIO_TILE_BATCH_ROWS];
};

struct rioTileColumns {
  rioTileColumn* column;  // null until opened
  int32_t count;
};

// Whether a page of `rows` rows in `tilesAcross` tile columns is within the
// limits above (both at least 1).
bool rioTileLayoutFits(int64_t tilesAcross, int64_t rows);

// Divides the input into one strip per tile column (`stripFailure` recorded
// when it already has strips, -3 when memory fails) and gives every column
// its two white row buffers, its batch stores and a zero-filled decoder (-3
// recorded). Columns are `tileWidth` pixels wide,
// except one of `partialWidth` (0: none) that comes first or last.
rioStatus rioOpenTileColumns(RCB* rcb, rioTileColumns* tiles, int32_t count, int32_t tileWidth,
                             int32_t partialWidth, bool partialFirst, rioStatus stripFailure);
// Releases the columns' buffers and decoders (the strips stay with the stream).
void rioFreeTileColumns(rioTileColumns* tiles);

// Points column j's strip at the file offset where a tile's (or a segment's)
// coded data begin and empties both of its rows; `stripFailure` recorded when
// the strip cannot be set. The driver restarts the column's decoder.
rioStatus rioStartTileColumn(RCB* rcb, rioTileColumns* tiles, int32_t j, int32_t offset,
                             rioStatus stripFailure);

// While one lives, reads come from column j's strip and the RCB's row width,
// row buffers and decoder are the column's, so that the codecs' row entry
// points decode a row of its tile; the image's own come back at its end.
class rioTileColumnScope {
 public:
  rioTileColumnScope(RCB* rcb, rioTileColumns* tiles, int32_t j);
  ~rioTileColumnScope();
  rioTileColumnScope(const rioTileColumnScope&) = delete;
  rioTileColumnScope& operator=(const rioTileColumnScope&) = delete;
  // False when the column's strip could not be selected.
  bool selected() const { return selected_; }

 private:
  RCB* rcb_;
  rioTileColumn* column_;
  bool selected_;
  int32_t columns_;
  int32_t* sline_;
  int32_t* previousSline_;
  uint64_t slineBytes_;
  int32_t slineCount_;
  void* readState_;
};

// Makes the next CCITT G4 row of column j's tile ready to be joined: rows
// are decoded `rowsLeft` at most (no row the page will not ask for) and a
// batch at a time. `restart` starts the decoder afresh at the strip's position
// (a tile's or segment's first row: white reference). `stripFailure` recorded
// when the strip cannot be selected; else the codec's statuses, each given
// (and recorded) with the row it belongs to.
rioStatus rioDecodeTileColumnG4(RCB* rcb, rioTileColumns* tiles, int32_t j, bool restart,
                                int32_t rowsLeft, rioStatus stripFailure);

// Appends column j's row (the G4 row made ready, else its current buffer,
// which then becomes its reference row) to the image row (the RCB's sline)
// whose last end value, or first terminator value when empty, is at *end,
// cut at the image width.
void rioJoinTileColumn(RCB* rcb, rioTileColumns* tiles, int32_t j, int32_t** end);
