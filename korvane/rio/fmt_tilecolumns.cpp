// Tile-column reader of the tiled formats (see fmt_tilecolumns.h).
#include "korvane/rio/fmt_tilecolumns.h"

#include <algorithm>
#include <utility>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"

namespace {

int32_t* newRowBuffer(uint64_t bytes) {
  auto* block = static_cast<int32_t*>(heap_alloc(bytes));
  if (!block) return nullptr;
  block[0] = block[1] = 0;
  block[2] = block[3] = -1;
  return block + 2;
}

void freeRowBuffer(int32_t* row) {
  if (row) heap_free(row - 2);
}

}  // namespace

bool rioTileLayoutFits(int64_t tilesAcross, int64_t rows) {
  return tilesAcross >= 1 && rows >= 1 && tilesAcross <= RIO_MAX_TILE_COLUMNS &&
         rows <= RIO_MAX_TILE_PIECES / tilesAcross;
}

rioStatus rioOpenTileColumns(RCB* rcb, rioTileColumns* tiles, int32_t count, int32_t tileWidth,
                             int32_t partialWidth, bool partialFirst, rioStatus stripFailure) {
  if (!rioStreamSetStrips(rcb->input, count, 512)) return rioRecordError(rcb, stripFailure);
  tiles->column = static_cast<rioTileColumn*>(heap_alloc_zeroed(uint64_t(count), sizeof(rioTileColumn)));
  if (!tiles->column) return rioRecordError(rcb, RIO_NO_MEMORY);
  tiles->count = count;
  int64_t offset = 0;
  for (int32_t j = 0; j < count; ++j) {
    rioTileColumn& c = tiles->column[j];
    bool partial = partialWidth > 0 && (partialFirst ? j == 0 : j == count - 1);
    c.width = partial ? partialWidth : tileWidth;
    c.offset = int32_t(std::min<int64_t>(offset, INT32_MAX));
    offset += c.width;
    c.slineBytes = rioSlineValues(c.width) * sizeof(int32_t);
    c.sline = newRowBuffer(c.slineBytes);
    c.previousSline = newRowBuffer(c.slineBytes);
    c.codec = static_cast<rioCodecState*>(heap_alloc_zeroed(1, sizeof(rioCodecState)));
    if (!c.sline || !c.previousSline || !c.codec) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return RIO_OK;
}

void rioFreeTileColumns(rioTileColumns* tiles) {
  if (!tiles->column) return;
  for (int32_t j = 0; j < tiles->count; ++j) {
    rioTileColumn& c = tiles->column[j];
    freeRowBuffer(c.sline);
    freeRowBuffer(c.previousSline);
    heap_free(c.codec);
  }
  heap_free(tiles->column);
  tiles->column = nullptr;
  tiles->count = 0;
}

rioStatus rioStartTileColumn(RCB* rcb, rioTileColumns* tiles, int32_t j, int32_t offset,
                             rioStatus stripFailure) {
  if (offset < 0 || !rioStreamSetStripOffset(rcb->input, j, offset))
    return rioRecordError(rcb, stripFailure);
  rioTileColumn& c = tiles->column[j];
  c.previousSline[0] = c.previousSline[1] = -1;
  c.sline[0] = c.sline[1] = -1;
  return RIO_OK;
}

rioTileColumnScope::rioTileColumnScope(RCB* rcb, rioTileColumns* tiles, int32_t j)
    : rcb_(rcb),
      column_(&tiles->column[j]),
      selected_(rioStreamSelectStrip(rcb->input, j) != 0),
      columns_(rcb->columns),
      sline_(rcb->sline),
      previousSline_(rcb->previousSline),
      slineBytes_(rcb->slineBytes),
      slineCount_(rcb->slineCount),
      readState_(rcb->readState) {
  rcb->columns = column_->width;
  rcb->sline = column_->sline;
  rcb->previousSline = column_->previousSline;
  rcb->slineBytes = column_->slineBytes;
  rcb->slineCount = 2;
  rcb->readState = column_->codec;
}

rioTileColumnScope::~rioTileColumnScope() {
  column_->sline = rcb_->sline;
  column_->previousSline = rcb_->previousSline;
  rcb_->columns = columns_;
  rcb_->sline = sline_;
  rcb_->previousSline = previousSline_;
  rcb_->slineBytes = slineBytes_;
  rcb_->slineCount = slineCount_;
  rcb_->readState = readState_;
}

rioStatus rioDecodeTileColumnG4(RCB* rcb, rioTileColumns* tiles, int32_t j, bool restart,
                                rioStatus stripFailure) {
  rioTileColumnScope scope(rcb, tiles, j);
  if (!scope.selected()) return rioRecordError(rcb, stripFailure);
  if (restart)
    if (rioStatus st = rioG4RestartInput(rcb)) return st;
  // At the page's first row the codec primes itself at the strip's position.
  return rioG4DecodeSline(rcb);
}

void rioJoinTileColumn(RCB* rcb, rioTileColumns* tiles, int32_t j, int32_t** end) {
  rioTileColumn& c = tiles->column[j];
  *end = rioAppendSlineWithin(*end, c.sline, c.offset, rcb->columns);
  std::swap(c.sline, c.previousSline);
}
