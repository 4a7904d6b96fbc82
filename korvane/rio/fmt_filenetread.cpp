// Reading FileNET IMG files of header versions 2 and 3. Every size, count and
// position of the headers is checked before it is used (a tile grid the tile
// columns cannot take, tables or data beyond 2 GB and negative lengths give
// "bad header data"). The segment tables are not read ahead: each tile column
// fetches the entries of its tile's table as its rows need them, so memory
// stays bounded however many entries the tables claim.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_filenet.h"
#include "korvane/rio/fmt_filenetstate.h"
#include "korvane/rio/fmt_g4common.h"

namespace {

using namespace filenet;

// The input divided into strips, or a strip moved or selected, fails as a
// stream failure.
constexpr rioStatus kStripFailure = RIO_IO_ERROR;

// Version 2 resolution codes; 5 to 7 have no resolution of their own and read
// as the format's usual 200 dpi.
constexpr int32_t kVersion2Dpi[8] = {200, 200, 300, 400, 100, 200, 200, 200};

rioStatus seekTo(RCB* rcb, int64_t offset) {
  if (offset < 0 || offset > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
  return rio_seek_to(rcb, rcb->input, int32_t(offset));
}

// Reads the values in turn; the first failure ends it.
rioStatus readValues(RCB* rcb, std::initializer_list<std::pair<rioStatus (*)(RCB*, uint32_t*),
                                                               uint32_t*>> values) {
  for (auto [read, value] : values)
    if (rioStatus s = read(rcb, value)) return s;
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

rioStatus readVersion2(RCB* rcb, imgState* st, int32_t* columns, int32_t* rows) {
  uint32_t flags = 0, segments = 0, width = 0, height = 0;
  if (rioStatus s = readValues(rcb, {{imgRead8, &flags},
                                     {imgRead16, &segments},
                                     {imgRead16, &width},
                                     {imgRead16, &height}}))
    return s;
  *columns = int16_t(width);
  *rows = int16_t(height);
  if (*columns < 1 || *rows < 1) return rioRecordError(rcb, RIO_BAD_HEADER);
  st->placement = int32_t(flags & 3);
  rcb->columnDpi = rcb->rowDpi = kVersion2Dpi[(flags >> 4) & 7];
  st->tileWidth = *columns;
  st->tileHeight = *rows;
  st->tilesAcross = st->tilesDown = 1;
  st->tiles = static_cast<TileRef*>(heap_alloc_zeroed(1, sizeof(TileRef)));
  if (!st->tiles) return rioRecordError(rcb, RIO_NO_MEMORY);
  return checkTable(rcb, 8, int16_t(segments), &st->tiles[0]);
}

// The image header's position: the value of the directory's type-1 entry.
rioStatus findImageHeader(RCB* rcb, int64_t* position) {
  uint32_t entries = 0;
  if (rioStatus s = seekTo(rcb, 4)) return s;
  if (rioStatus s = imgRead32(rcb, &entries)) return s;
  bool found = false;
  for (int32_t k = 0; k < int32_t(entries); ++k) {
    uint32_t type = 0, value1 = 0, value2 = 0;
    if (rioStatus s =
            readValues(rcb, {{imgRead32, &type}, {imgRead32, &value1}, {imgRead32, &value2}}))
      return s;
    if (type == 1 && !found) {
      *position = int32_t(value1);
      found = true;
    }
  }
  if (!found) return rioRecordError(rcb, RIO_BAD_HEADER);
  return RIO_OK;
}

rioStatus readVersion3(RCB* rcb, imgState* st, int32_t* columns, int32_t* rows) {
  int64_t h0 = 0;
  if (rioStatus s = findImageHeader(rcb, &h0)) return s;
  uint32_t magic = 0, ignored = 0, placement = 0, dpi = 0, width = 0, height = 0, tileWidth = 0,
           tileHeight = 0;
  if (rioStatus s = seekTo(rcb, h0)) return s;
  if (rioStatus s = imgRead32(rcb, &magic)) return s;
  if (magic != kImageMagic) return rioRecordError(rcb, RIO_BAD_HEADER);
  if (rioStatus s = readValues(rcb, {{imgRead32, &ignored},
                                     {imgRead32, &ignored},
                                     {imgRead16, &ignored},
                                     {imgRead16, &placement},
                                     {imgRead32, &dpi},
                                     {imgRead32, &ignored},
                                     {imgRead32, &width},
                                     {imgRead32, &height},
                                     {imgRead32, &tileWidth},
                                     {imgRead32, &tileHeight}}))
    return s;
  st->placement = int16_t(placement);
  *columns = int32_t(width);
  *rows = int32_t(height);
  st->tileWidth = int32_t(tileWidth);
  st->tileHeight = int32_t(tileHeight);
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
  if (int32_t(dpi) > 0) rcb->columnDpi = rcb->rowDpi = int32_t(dpi);

  st->tiles = static_cast<TileRef*>(heap_alloc_zeroed(uint64_t(tiles), sizeof(TileRef)));
  if (!st->tiles) return rioRecordError(rcb, RIO_NO_MEMORY);
  for (int64_t t = 0; t < tiles; ++t) {
    uint32_t position = 0, length = 0;
    if (rioStatus s = readValues(rcb, {{imgRead32, &position}, {imgRead32, &length}})) return s;
    st->tiles[t].table = int32_t(position);  // relative to the image header for now
  }
  for (int64_t t = 0; t < tiles; ++t) {
    const int64_t position = h0 + st->tiles[t].table;
    uint32_t tileMagic = 0, count = 0;
    if (rioStatus s = seekTo(rcb, position)) return s;
    if (rioStatus s = readValues(rcb, {{imgRead32, &tileMagic}, {imgRead32, &count}})) return s;
    if (tileMagic != kTileMagic) return rioRecordError(rcb, RIO_BAD_HEADER);
    if (rioStatus s = checkTable(rcb, position + 8, int32_t(count), &st->tiles[t])) return s;
  }
  return RIO_OK;
}

// Points tile column j at its tile in the current tile row: its first segment
// is fetched with the column's first row there.
void enterTile(imgState* st, int32_t j) {
  imgColumnContext& c = st->contexts[j];
  c.tile = st->tileRow * st->tilesAcross + j;
  const TileRef& t = st->tiles[c.tile];
  c.taken = 0;
  c.nextData = int64_t(t.table) + 4 * int64_t(t.count);
  c.segment.rows = 0;
  c.rowsDone = 0;
  c.batchAt = c.batchCount = 0;
}

rioStatus readHeader(RCB* rcb, imgState* st) {
  uint32_t version = 0;
  if (rioStatus s = seekTo(rcb, 0)) return s;
  if (rioStatus s = imgRead8(rcb, &version)) return s;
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
  st->contexts = static_cast<imgColumnContext*>(
      heap_alloc_zeroed(uint64_t(st->tilesAcross), sizeof(imgColumnContext)));
  st->plainRow = AllocBitmapString(BitmapStringWords(std::min(st->tileWidth, columns)));
  if (!st->contexts || !st->plainRow) return rioRecordError(rcb, RIO_NO_MEMORY);
  if (rioStatus s = rioOpenTileColumns(rcb, &st->columns, st->tilesAcross, st->tileWidth,
                                       st->partialWidth, st->partialFirst != 0, kStripFailure))
    return s;
  for (int32_t j = 0; j < st->tilesAcross; ++j) enterTile(st, j);
  return RIO_OK;
}

// Fetches the next batch of column j's table entries through its strip.
rioStatus fetchEntries(RCB* rcb, imgState* st, int32_t j) {
  imgColumnContext& c = st->contexts[j];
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
rioStatus nextSegment(RCB* rcb, imgState* st, int32_t j) {
  imgColumnContext& c = st->contexts[j];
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
    c.segment = imgSegment{data, e[0], e[1]};
    c.rowsDone = 0;
    c.restart = 1;
    return rioStartTileColumn(rcb, &st->columns, j, int32_t(data), kStripFailure);
  }
}

// One uncompressed row of column j's tile, (width + 7) / 8 bytes.
rioStatus imgReadPlainRow(RCB* rcb, imgState* st, int32_t j) {
  rioTileColumnScope scope(rcb, &st->columns, j);
  if (!scope.selected()) return rioRecordError(rcb, kStripFailure);
  const int32_t bytes = (rcb->columns + 7) / 8;
  if (rioStreamRead(st->plainRow, bytes, rcb->input) != bytes)
    return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  BitmapStringToSline(st->plainRow, rcb->sline, 0, uint32_t(rcb->columns - 1));
  return RIO_OK;
}

// One row of column j's tile in its current segment's coding, the coder
// started afresh when `restart`; `rowsLeft` rows of the segment, this one
// included, are still to be read.
rioStatus imgDecodeTileRow(RCB* rcb, imgState* st, int32_t j, bool restart, int32_t rowsLeft) {
  switch (st->contexts[j].segment.coding) {
    case kWhite: {
      rioTileColumn& column = st->columns.column[j];
      column.sline[0] = column.sline[1] = -1;
      return RIO_OK;
    }
    case kPlain:
    case kPlain3:
    case kPlain4:
      return imgReadPlainRow(rcb, st, j);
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
  auto* st = static_cast<imgState*>(rcb->imgReadState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  rioStatus s = readHeader(rcb, st);
  if (s != RIO_OK) imgFreeStates(rcb);
  return s;
}

rioStatus rioImgReadLine(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<imgState*>(rcb->imgReadState);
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
    imgColumnContext& c = st->contexts[j];
    if (c.rowsDone >= c.segment.rows)
      if (rioStatus s = nextSegment(rcb, st, j)) return s;
    const int32_t rowsLeft = std::min({c.segment.rows - c.rowsDone,
                                       st->rowsInTileRow - st->rowIndex, rcb->rows - rcb->rowsRead});
    ++c.rowsDone;
    const bool restart = c.restart != 0;
    c.restart = 0;
    if (rioStatus s = imgDecodeTileRow(rcb, st, j, restart, rowsLeft))
      return rioRecordError(rcb, s);
    rioJoinTileColumn(rcb, &st->columns, j, &end);
  }
  ++st->rowIndex;
  return RIO_OK;
}
