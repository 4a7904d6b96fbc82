// Reading FileNET IMG files of header versions 2 and 3. Every size, count and
// position of the headers is checked before it is used (a tile grid the tile
// columns cannot take, tables or data beyond 2 GB and negative lengths give
// "bad header data"). The segment tables are not read ahead: each tile column
// fetches the entries of its tile's table as its rows need them, so memory
// stays bounded however many entries the tables claim.
#include <algorithm>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_filenet.h"
#include "korvane/rio/fmt_filenetstate.h"
#include "korvane/rio/fmt_g4common.h"

namespace filenet {

void freeReadState(RCB* rcb) {
  auto* st = static_cast<ReadState*>(rcb->imgReadState);
  if (!st) return;
  heap_free(st->tiles);
  heap_free(st->cursors);
  rioFreeTileColumns(&st->columns);
  if (st->plainRow) FreeBitmapString(st->plainRow);
  rio_drop_state(rcb->imgReadState);
}

}  // namespace filenet

namespace {

using namespace filenet;

// The input divided into strips, or a strip moved or selected, fails as a
// stream failure.
constexpr rioStatus kStripFailure = RIO_IO_ERROR;

// Version 2 resolution codes; 5 to 7 have no resolution of their own and read
// as the format's usual 200 dpi.
constexpr int32_t kVersion2Dpi[8] = {200, 200, 300, 400, 100, 200, 200, 200};

rioStatus readAt(RCB* rcb, int64_t offset, uint8_t* bytes, int32_t count) {
  if (offset < 0 || offset > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
  if (rioStatus s = rio_seek_to(rcb, rcb->input, int32_t(offset))) return s;
  if (rioStreamRead(bytes, count, rcb->input) != count) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

// A segment table of `count` entries at `table`, with the data after it,
// must lie within the 2 GB a stream can address.
rioStatus checkTable(RCB* rcb, int64_t table, int64_t count, TileRef* tile) {
  if (count < 0 || table + 4 * count > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
  tile->table = int32_t(table);
  tile->count = int32_t(count);
  return RIO_OK;
}

rioStatus readVersion2(RCB* rcb, ReadState* st, int32_t* columns, int32_t* rows) {
  uint8_t h[8];
  if (rioStatus s = readAt(rcb, 0, h, 8)) return s;
  *columns = int16_t(get16be(h + 4));
  *rows = int16_t(get16be(h + 6));
  if (*columns < 1 || *rows < 1) return rioRecordError(rcb, RIO_BAD_HEADER);
  st->placement = h[1] & 3;
  rcb->columnDpi = rcb->rowDpi = kVersion2Dpi[(h[1] >> 4) & 7];
  st->tileWidth = *columns;
  st->tileHeight = *rows;
  st->tilesAcross = st->tilesDown = 1;
  st->tiles = static_cast<TileRef*>(heap_alloc_zeroed(1, sizeof(TileRef)));
  if (!st->tiles) return rioRecordError(rcb, RIO_NO_MEMORY);
  return checkTable(rcb, 8, int16_t(get16be(h + 2)), &st->tiles[0]);
}

// The image header's position: the value of the directory's type-1 entry.
rioStatus findImageHeader(RCB* rcb, int64_t* position) {
  uint8_t n[4];
  if (rioStatus s = readAt(rcb, 4, n, 4)) return s;
  const auto entries = int32_t(get32be(n));
  bool found = false;
  for (int32_t k = 0; k < entries; ++k) {
    uint8_t e[12];
    if (rioStreamRead(e, 12, rcb->input) != 12) return rioRecordError(rcb, RIO_IO_ERROR);
    if (get32be(e) == 1 && !found) {
      *position = int32_t(get32be(e + 4));
      found = true;
    }
  }
  if (!found) return rioRecordError(rcb, RIO_BAD_HEADER);
  return RIO_OK;
}

rioStatus readVersion3(RCB* rcb, ReadState* st, int32_t* columns, int32_t* rows) {
  int64_t h0 = 0;
  if (rioStatus s = findImageHeader(rcb, &h0)) return s;
  uint8_t h[kImageHeaderBytes];
  if (rioStatus s = readAt(rcb, h0, h, kImageHeaderBytes)) return s;
  if (get32be(h) != kImageMagic) return rioRecordError(rcb, RIO_BAD_HEADER);
  st->placement = int16_t(get16be(h + 14));
  const auto dpi = int32_t(get32be(h + 16));
  *columns = int32_t(get32be(h + 24));
  *rows = int32_t(get32be(h + 28));
  st->tileWidth = int32_t(get32be(h + 32));
  st->tileHeight = int32_t(get32be(h + 36));
  if (*columns < 1 || *rows < 1 || *columns > RIO_MAX_COLUMNS || st->tileWidth < 1 ||
      st->tileHeight < 1)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  const int64_t across = (int64_t(*columns) + st->tileWidth - 1) / st->tileWidth;
  const int64_t down = (int64_t(*rows) + st->tileHeight - 1) / st->tileHeight;
  if (!rioTileLayoutFits(across, *rows)) return rioRecordError(rcb, RIO_BAD_HEADER);
  st->tilesAcross = int32_t(across);
  st->tilesDown = int32_t(down);
  const int64_t tiles = across * down;
  if (h0 + kImageHeaderBytes + 8 * tiles > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
  if (dpi > 0) rcb->columnDpi = rcb->rowDpi = dpi;

  st->tiles = static_cast<TileRef*>(heap_alloc_zeroed(uint64_t(tiles), sizeof(TileRef)));
  if (!st->tiles) return rioRecordError(rcb, RIO_NO_MEMORY);
  for (int64_t t = 0; t < tiles; ++t) {
    uint8_t e[8];
    if (rioStreamRead(e, 8, rcb->input) != 8) return rioRecordError(rcb, RIO_IO_ERROR);
    st->tiles[t].table = int32_t(get32be(e));  // relative to the image header for now
  }
  for (int64_t t = 0; t < tiles; ++t) {
    const int64_t position = h0 + st->tiles[t].table;
    uint8_t head[8];
    if (rioStatus s = readAt(rcb, position, head, 8)) return s;
    if (get32be(head) != kTileMagic) return rioRecordError(rcb, RIO_BAD_HEADER);
    if (rioStatus s = checkTable(rcb, position + 8, int32_t(get32be(head + 4)), &st->tiles[t]))
      return s;
  }
  return RIO_OK;
}

// Points tile column j at its tile in the current tile row: its first segment
// is fetched with the column's first row there.
void enterTile(ReadState* st, int32_t j) {
  Cursor& c = st->cursors[j];
  c.tile = st->tileRow * st->tilesAcross + j;
  const TileRef& t = st->tiles[c.tile];
  c.taken = 0;
  c.nextData = int64_t(t.table) + 4 * int64_t(t.count);
  c.rows = c.rowsDone = 0;
  c.batchAt = c.batchCount = 0;
}

rioStatus readHeader(RCB* rcb, ReadState* st) {
  uint8_t version = 0;
  if (rioStatus s = readAt(rcb, 0, &version, 1)) return s;
  int32_t columns = 0, rows = 0;
  rioStatus status = version == 2   ? readVersion2(rcb, st, &columns, &rows)
                     : version == 3 ? readVersion3(rcb, st, &columns, &rows)
                                    : rioRecordError(rcb, RIO_BAD_HEADER);
  if (status != RIO_OK) return status;
  rcb->columns = columns;
  rcb->rows = rows;

  st->partialWidth = columns % st->tileWidth;
  st->partialHeight = rows % st->tileHeight;
  st->partialFirst = st->placement == 1 || st->placement == 3;
  st->partialRowLast = st->partialHeight != 0 && !st->partialFirst;
  st->rowsInTileRow = st->tileHeight;
  if (rioStatus s = rioInitLine(rcb)) return s;
  st->cursors = static_cast<Cursor*>(heap_alloc_zeroed(uint64_t(st->tilesAcross), sizeof(Cursor)));
  st->plainRow = AllocBitmapString(BitmapStringWords(std::min(st->tileWidth, columns)));
  if (!st->cursors || !st->plainRow) return rioRecordError(rcb, RIO_NO_MEMORY);
  if (rioStatus s = rioOpenTileColumns(rcb, &st->columns, st->tilesAcross, st->tileWidth,
                                       st->partialWidth, st->partialFirst != 0, kStripFailure))
    return s;
  for (int32_t j = 0; j < st->tilesAcross; ++j) enterTile(st, j);
  return RIO_OK;
}

// Fetches the next batch of column j's table entries through its strip.
rioStatus fetchEntries(RCB* rcb, ReadState* st, int32_t j) {
  Cursor& c = st->cursors[j];
  const TileRef& t = st->tiles[c.tile];
  if (c.taken == t.count) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  const int32_t n = std::min(kEntryBatch, t.count - c.taken);
  if (rioStatus s = rioStartTileColumn(rcb, &st->columns, j, t.table + 4 * c.taken, kStripFailure))
    return s;
  rioTileColumnScope scope(rcb, &st->columns, j);
  if (!scope.selected()) return rioRecordError(rcb, kStripFailure);
  if (rioStreamRead(c.batch, 4 * n, rcb->input) != 4 * n)
    return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  c.batchAt = 0;
  c.batchCount = n;
  return RIO_OK;
}

// Makes the next segment of column j's tile that holds rows the current one.
rioStatus nextSegment(RCB* rcb, ReadState* st, int32_t j) {
  Cursor& c = st->cursors[j];
  for (;;) {
    if (c.batchAt == c.batchCount)
      if (rioStatus s = fetchEntries(rcb, st, j)) return s;
    const uint8_t* e = c.batch + 4 * c.batchAt++;
    ++c.taken;
    const int32_t length = int16_t(get16be(e + 2));
    if (length < 0) return rioRecordError(rcb, RIO_BAD_HEADER);
    const int64_t data = c.nextData;
    c.nextData += length;
    if (e[1] == 0) continue;
    if (data > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
    c.coding = e[0];
    c.rows = e[1];
    c.rowsDone = 0;
    c.restart = 1;
    return rioStartTileColumn(rcb, &st->columns, j, int32_t(data), kStripFailure);
  }
}

// One row of column j's tile in its current segment's coding; `rowsLeft`
// rows of the segment, this one included, are still to be read.
rioStatus decodeRow(RCB* rcb, ReadState* st, int32_t j, int32_t rowsLeft) {
  Cursor& c = st->cursors[j];
  const bool restart = c.restart != 0;
  c.restart = 0;
  switch (c.coding) {
    case kWhite: {
      rioTileColumn& column = st->columns.column[j];
      column.sline[0] = column.sline[1] = -1;
      return RIO_OK;
    }
    case kPlain:
    case kPlain3:
    case kPlain4: {
      rioTileColumnScope scope(rcb, &st->columns, j);
      if (!scope.selected()) return rioRecordError(rcb, kStripFailure);
      const int32_t bytes = (rcb->columns + 7) / 8;
      if (rioStreamRead(st->plainRow, bytes, rcb->input) != bytes)
        return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
      BitmapStringToSline(st->plainRow, rcb->sline, 0, uint32_t(rcb->columns - 1));
      return RIO_OK;
    }
    case kG3:
    case kG3b: {
      rioTileColumnScope scope(rcb, &st->columns, j);
      if (!scope.selected()) return rioRecordError(rcb, kStripFailure);
      if (restart)
        if (rioStatus s = rioG3RestartInput(rcb)) return s;
      return rioG3DecodeSline(rcb);
    }
    case kG4:
      return rioDecodeTileColumnG4(rcb, &st->columns, j, restart, rowsLeft, kStripFailure);
    default:
      return rioRecordError(rcb, RIO_INTERNAL);
  }
}

}  // namespace

rioStatus rioImgReadHeader(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<ReadState*>(rcb->imgReadState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  rioStatus s = readHeader(rcb, st);
  if (s != RIO_OK) freeReadState(rcb);
  return s;
}

rioStatus rioImgReadLine(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<ReadState*>(rcb->imgReadState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  if (st->rowIndex >= st->rowsInTileRow) {
    if (++st->tileRow >= st->tilesDown) return rioRecordError(rcb, RIO_BAD_HEADER);
    st->rowIndex = 0;
    st->rowsInTileRow = st->partialRowLast && st->tileRow == st->tilesDown - 1
                            ? st->partialHeight
                            : st->tileHeight;
    for (int32_t j = 0; j < st->tilesAcross; ++j) enterTile(st, j);
  }
  rcb->sline[0] = rcb->sline[1] = -1;
  int32_t* end = rcb->sline;
  for (int32_t j = 0; j < st->tilesAcross; ++j) {
    Cursor& c = st->cursors[j];
    if (c.rowsDone >= c.rows)
      if (rioStatus s = nextSegment(rcb, st, j)) return s;
    const int32_t rowsLeft = std::min({c.rows - c.rowsDone, st->rowsInTileRow - st->rowIndex,
                                       rcb->rows - rcb->rowsRead});
    ++c.rowsDone;
    if (rioStatus s = decodeRow(rcb, st, j, rowsLeft)) return rioRecordError(rcb, s);
    rioJoinTileColumn(rcb, &st->columns, j, &end);
  }
  ++st->rowIndex;
  return RIO_OK;
}
