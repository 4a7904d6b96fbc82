// Inside the C4 / B4 driver: the fixed layout, the header fields where the
// twins differ, and the per-file states of each direction (kept in the RCB, so
// any number of files of either format may be open at once).
#pragma once

#include <cstdint>

#include "korvane/rio/fmt_tileband.h"
#include "korvane/rio/fmt_tilecolumns.h"
#include "korvane/rio/rcb.h"

namespace tiledg4 {

constexpr int32_t kTile = 512;          // tile width and height
constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kIndexOffset = 128;   // where the writer puts the index
constexpr int32_t kPlainBytes = kTile * kTile / 8;
constexpr int32_t kPlainRowBytes = kTile / 8;
constexpr int32_t kTextOffset = 41;
constexpr int32_t kTextBytes = 80;
constexpr int32_t kUserDataBytes = 3 + kTextBytes;  // tag, NUL, text
constexpr int32_t kSmallIndex = 253;   // C4: from this many tiles on, index form 8

// The header's largest values: rows and bytes per row are signed 16-bit.
constexpr int32_t kMaxRows = 32767;
constexpr int32_t kMaxRowBytes = 32767;

inline bool isB4(rioFormatId id) { return id == RIO_FMT_B4; }
inline const char* tagOf(rioFormatId id) { return isB4(id) ? "B4" : "C4"; }
// The largest G4 tile the index can describe: C4 counts are unsigned 16-bit,
// a B4 count with its top bit set reads as a plain tile.
inline int64_t countLimit(rioFormatId id) { return isB4(id) ? 32767 : 65535; }

struct ReadState {
  int32_t tilesAcross;
  int32_t tilesDown;
  int32_t tileCount;
  int32_t* offsets;  // per tile: file offset of its data
  uint8_t* plain;    // per tile: 1 for 32 768 plain bytes
  rioTileColumns columns;
  int32_t rowInTileRow;
  int32_t tileRow;
  BitmapString rowBits;  // one plain tile row
};

struct WriteState {
  int32_t tilesAcross;
  int32_t tilesDown;
  int32_t tileCount;
  uint16_t* counts;  // per tile: index byte count, 0 for a plain tile
  rioTileBand band;
  int32_t stripHeight;
  int32_t rowInStrip;
  int32_t tileRow;
  rioStatus refused;  // the header failed: the page takes no rows
};

// The write side of drvOpen: size checks, the state, the encoder and the band.
rioStatus openWriter(RCB* rcb);
void freeReadState(RCB* rcb);
void freeWriteState(RCB* rcb);

}  // namespace tiledg4
