// Inside the FileNET IMG driver: the fixed values of the layout and the
// per-file states of each direction (the RCB's imgReadState, imgWriteState).
#pragma once

#include <cstdint>

#include "korvane/rio/fmt_tileband.h"
#include "korvane/rio/fmt_tilecolumns.h"
#include "korvane/rio/rcb.h"

namespace filenet {

constexpr uint32_t kImageMagic = 0x12345678;
constexpr uint32_t kTileMagic = 0x33323349;  // "323I"
constexpr int32_t kImageHeaderBytes = 40;
constexpr int32_t kWrittenImageHeader = 1024;
constexpr int32_t kWrittenTileWidth = 1024;
constexpr int32_t kWrittenSegmentRows = 64;
constexpr int32_t kSegmentLimit = 32767;  // a segment's length field is signed 16-bit

enum : uint8_t { kWhite = 0, kPlain = 1, kG3 = 2, kPlain3 = 3, kPlain4 = 4, kG3b = 5, kG4 = 6 };

// A tile's segment table: `count` entries of 4 bytes from `table`; the
// segments' data follow the table back to back.
struct TileRef {
  int32_t table;
  int32_t count;
};

// One segment: where its data begin (reading) or how long they code
// (writing), its coding and its rows.
struct imgSegment {
  int64_t position;
  uint8_t coding;
  uint8_t rows;
};

constexpr int32_t kEntryBatch = 32;

// Where a tile column stands in its tile: entries are fetched from the table
// a batch at a time as the column needs them, so a reader holds no more than
// that whatever the tables claim. The column's row buffers and decoder state
// are in the state's rioTileColumns.
struct imgColumnContext {
  int32_t tile;
  int32_t taken;       // entries of the tile's table taken
  int64_t nextData;    // where the data of the next entry begin
  imgSegment segment;  // the current one
  int32_t rowsDone;    // in the current segment
  int32_t restart;     // the segment's first row is next
  int32_t batchAt;
  int32_t batchCount;
  uint8_t batch[4 * kEntryBatch];
};

// The state of one direction of a file (the RCB's imgReadState or
// imgWriteState): the tile grid and where rows stand in it, then what only
// the reader or only the writer uses.
struct imgState {
  int32_t tileWidth;
  int32_t tileHeight;
  int32_t tilesAcross;
  int32_t tilesDown;
  int32_t tileCount;
  int32_t partialWidth;
  int32_t partialHeight;
  int32_t tileRow;
  int32_t rowsInTileRow;
  int32_t rowIndex;
  // Reading.
  int32_t placement;
  int32_t partialFirst;    // a narrow tile column comes first
  int32_t partialRowLast;  // the last tile row is the partial one
  TileRef* tiles;
  imgColumnContext* contexts;
  rioTileColumns columns;
  BitmapString plainRow;
  // Writing.
  int64_t nextTile;     // file position of the next tile
  int32_t* positions;   // per tile
  int32_t* lengths;
  rioTileBand band;
  rioStatus refused;    // the header failed: the page takes no rows
};

// The write side of drvOpen: size checks, state, encoder and band.
rioStatus openWriter(RCB* rcb);

// Releases both directions' states with everything they own.
void imgFreeStates(RCB* rcb);

// One big-endian value from the input; -8 recorded on a short read.
rioStatus imgRead8(RCB* rcb, uint32_t* value);
rioStatus imgRead16(RCB* rcb, uint32_t* value);
rioStatus imgRead32(RCB* rcb, uint32_t* value);
// One value to the output, big-endian; -8 recorded on a short write.
rioStatus imgWrite8(RCB* rcb, uint32_t value);
rioStatus imgWrite16(RCB* rcb, uint32_t value);
rioStatus imgWrite32(RCB* rcb, uint32_t value);

}  // namespace filenet
