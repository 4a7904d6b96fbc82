// Reading C4 / B4 files: the header with its checks, the tile index (each
// entry must name a tile of the grid that no other entry named), and rows
// joined from one row of every tile of the current tile row, each tile column
// read forward through its own strip of the input stream.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_g4common.h"
#include "korvane/rio/fmt_tiledg4.h"
#include "korvane/rio/fmt_tiledg4state.h"

namespace tiledg4 {

void freeReadState(RCB* rcb) {
  auto* st = static_cast<ReadState*>(rcb->tiledG4ReadState);
  if (!st) return;
  heap_free(st->offsets);
  heap_free(st->plain);
  rioFreeTileColumns(&st->columns);
  if (st->rowBits) FreeBitmapString(st->rowBits);
  rio_drop_state(rcb->tiledG4ReadState);
}

}  // namespace tiledg4

namespace {

using namespace tiledg4;

// These readers report a stream that cannot be divided into strips, or a
// strip that cannot be positioned or selected, as the C library's error 8.
constexpr rioStatus kStripFailure = 8;

// The header's text travels to the caller as "C4" (or "B4"), a NUL and the 80
// bytes, in a block of the C library's that the caller frees.
rioStatus keepText(RCB* rcb, const uint8_t* header, rioFormatId id) {
  auto* record = static_cast<char*>(std::malloc(kUserDataBytes));
  if (!record) return rioRecordError(rcb, RIO_NO_MEMORY);
  std::memcpy(record, tagOf(id), 3);
  std::memcpy(record + 3, header + kTextOffset, kTextBytes);
  rcb->userData = record;
  rcb->userDataSize = kUserDataBytes;
  return RIO_OK;
}

// C4 in form 8 names no tiles: entry k is tile k. The reader cannot trust the
// form byte, so a large index whose first ten entries all start with a zero
// byte is taken for form 8.
rioStatus detectForm8(RCB* rcb, int64_t indexOffset, bool* form8) {
  uint8_t probe[40];
  if (rioStreamRead(probe, 40, rcb->input) != 40) return rioRecordError(rcb, RIO_IO_ERROR);
  *form8 = true;
  for (int i = 0; i < 40; i += 4)
    if (probe[i] != 0) *form8 = false;
  return rio_seek_to(rcb, rcb->input, int32_t(indexOffset));
}

rioStatus readIndex(RCB* rcb, ReadState* st, int64_t indexOffset, int64_t dataOffset, bool b4) {
  if (rioStatus s = rio_seek_to(rcb, rcb->input, int32_t(indexOffset))) return s;
  bool form8 = false;
  if (!b4 && st->tileCount >= kSmallIndex)
    if (rioStatus s = detectForm8(rcb, indexOffset, &form8)) return s;
  for (int32_t t = 0; t < st->tileCount; ++t) st->offsets[t] = -1;
  int64_t running = dataOffset;
  for (int32_t k = 0; k < st->tileCount; ++k) {
    uint8_t e[4];
    if (rioStreamRead(e, 4, rcb->input) != 4) return rioRecordError(rcb, RIO_IO_ERROR);
    int32_t tile;
    int64_t count;
    bool plain;
    if (b4) {
      tile = int16_t(get16le(e));
      count = int16_t(get16le(e + 2));
      plain = count <= 0;
    } else {
      tile = form8 ? k : int32_t(e[0] | (e[1] & 0x7F) << 8);
      count = get16le(e + 2);
      plain = (e[1] & 0x80) != 0 || count == 0;
    }
    // A tile number outside the grid, or one named twice, would leave a tile
    // without data or index past the tables.
    if (tile < 0 || tile >= st->tileCount || st->offsets[tile] != -1 || running > INT32_MAX)
      return rioRecordError(rcb, RIO_BAD_HEADER);
    st->offsets[tile] = int32_t(running);
    st->plain[tile] = plain ? 1 : 0;
    running += plain ? kPlainBytes : count;
  }
  return RIO_OK;
}

rioStatus readHeader(RCB* rcb, ReadState* st, rioFormatId id) {
  const bool b4 = isB4(id);
  uint8_t h[kHeaderBytes];
  if (rioStatus s = rio_seek_to(rcb, rcb->input, 0)) return s;
  if (rioStreamRead(h, kHeaderBytes, rcb->input) != kHeaderBytes)
    return rioRecordError(rcb, RIO_IO_ERROR);
  int64_t indexOffset = get32le(h);
  if (!b4 && ((indexOffset != 0 && indexOffset != kIndexOffset) || h[36] > 8))
    return rioRecordError(rcb, RIO_BAD_HEADER);
  if (b4 && get16be(h + 28) != 1) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (rioStatus s = keepText(rcb, h, id)) return s;

  const int32_t rows = int16_t(get16le(h + 4));
  const int32_t rowBytes = int16_t(get16le(h + 6));
  if (rows < 1 || rowBytes < 1) return rioRecordError(rcb, RIO_BAD_HEADER);
  rcb->columns = 8 * rowBytes;
  rcb->rows = rows;
  st->tilesAcross = (rowBytes + kPlainRowBytes - 1) / kPlainRowBytes;
  st->tilesDown = (rows + kTile - 1) / kTile;
  st->tileCount = st->tilesAcross * st->tilesDown;
  if (indexOffset == 0) indexOffset = kIndexOffset;
  int64_t dataOffset = b4 ? get32be(h + 8) : 0;
  if (dataOffset == 0) dataOffset = kIndexOffset + 4 * int64_t(st->tileCount);
  if (indexOffset > INT32_MAX || dataOffset > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);

  st->offsets = static_cast<int32_t*>(heap_alloc_zeroed(uint64_t(st->tileCount), sizeof(int32_t)));
  st->plain = static_cast<uint8_t*>(heap_alloc_zeroed(uint64_t(st->tileCount), 1));
  st->rowBits = AllocBitmapString(BitmapStringWords(kTile));
  if (!st->offsets || !st->plain || !st->rowBits) return rioRecordError(rcb, RIO_NO_MEMORY);
  if (rioStatus s = readIndex(rcb, st, indexOffset, dataOffset, b4)) return s;

  if (rioStatus s = rioOpenTileColumns(rcb, &st->columns, st->tilesAcross, kTile, 0, false,
                                       kStripFailure))
    return s;
  for (int32_t j = 0; j < st->tilesAcross; ++j)
    if (rioStatus s = rioStartTileColumn(rcb, &st->columns, j, st->offsets[j], kStripFailure))
      return s;
  const int32_t dpi = b4 ? int16_t(get16be(h + 121)) : int16_t(get16le(h + 38));
  if (dpi > 0) rcb->columnDpi = rcb->rowDpi = dpi;
  return RIO_OK;
}

// One row of a plain tile: 64 bytes, leftmost pixel in the top bit.
rioStatus readPlainRow(RCB* rcb, ReadState* st, int32_t j) {
  rioTileColumnScope scope(rcb, &st->columns, j);
  if (!scope.selected()) return rioRecordError(rcb, kStripFailure);
  if (rioStreamRead(st->rowBits, kPlainRowBytes, rcb->input) != kPlainRowBytes)
    return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  BitmapStringToSline(st->rowBits, rcb->sline, 0, kTile - 1);
  return RIO_OK;
}

}  // namespace

rioStatus rioTiledG4ReadHeader(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<ReadState*>(rcb->tiledG4ReadState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  rioStatus s = readHeader(rcb, st, rcb->readFormat);
  if (s != RIO_OK) freeReadState(rcb);
  return s;
}

rioStatus rioTiledG4ReadLine(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<ReadState*>(rcb->tiledG4ReadState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  if (st->rowInTileRow == kTile) {
    ++st->tileRow;
    st->rowInTileRow = 0;
    for (int32_t j = 0; j < st->tilesAcross; ++j)
      if (rioStatus s = rioStartTileColumn(rcb, &st->columns, j,
                                           st->offsets[st->tileRow * st->tilesAcross + j],
                                           kStripFailure))
        return s;
  }
  const bool restart = st->rowInTileRow == 0;
  const int32_t rowsLeft = std::min(kTile - st->rowInTileRow, rcb->rows - rcb->rowsRead);
  rcb->sline[0] = rcb->sline[1] = -1;
  int32_t* end = rcb->sline;
  for (int32_t j = 0; j < st->tilesAcross; ++j) {
    const int32_t tile = st->tileRow * st->tilesAcross + j;
    rioStatus s = st->plain[tile] ? readPlainRow(rcb, st, j)
                                  : rioDecodeTileColumnG4(rcb, &st->columns, j, restart,
                                                          rowsLeft, kStripFailure);
    if (s != RIO_OK) return rioRecordError(rcb, s);
    rioJoinTileColumn(rcb, &st->columns, j, &end);
  }
  ++st->rowInTileRow;
  return RIO_OK;
}
