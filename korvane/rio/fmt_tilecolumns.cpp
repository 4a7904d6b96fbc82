// Tile-column reader of the tiled formats (see fmt_tilecolumns.h).
#include "korvane/rio/fmt_tilecolumns.h"

#include <algorithm>
#include <utility>

#include "korvane/rastheap.h"
#include "korvane/rio/ccitt2d.h"
#include "korvane/rio/ccittstate.h"
#include "korvane/rio/riolines.h"

namespace {

// Reads a page stored as tiles by keeping one decoder, one input strip and one set of row buffers
// per tile column. After rioOpenTileColumns, a driver points a column at a tile with
// rioStartTileColumn, then for each image row makes that column's next row available and appends
// it with rioJoinTileColumn. G4 rows come from rioDecodeTileColumnG4, which serves them from a
// batch decoded ahead; other codecs decode into the column's sline under a rioTileColumnScope.
// Both ways end in the same join, which tells them apart by `ready`.
int32_t* newRowBuffer(uint64_t bytes) {
  auto* block = static_cast<int32_t*>(heap_alloc(bytes));
  if (!block) return nullptr;
  // The guard pair lies before the returned pointer and the terminator at it, so a new buffer is a
  // row without runs.
  block[0] = block[1] = 0;
  block[2] = block[3] = -1;
  return block + 2;
}

void freeRowBuffer(int32_t* row) {
  if (row) heap_free(row - 2);
}

// The reference of a tile's first row.
constexpr int32_t kWhiteRow[4] = {0, 0, -1, -1};

// Room a batch store keeps beyond the one row it must always be able to hold.
constexpr uint64_t kStoreSlack = 4096;

// Decodes up to `count` rows into the store not holding the reference, each
// against the one before; stops early at a failure (kept for its row) or
// when the store has no room for another row of the worst kind.
void decodeBatch(RCB* rcb, rioTileColumn& c, int32_t count) {
  // The store in use holds the reference, the last row of the batch before, so it must not be
  // overwritten yet.
  int32_t* store = c.store[c.storeInUse ^ 1];
  const uint64_t worst = rioSlineValues(c.width) + 2;
  uint64_t at = 0;
  int32_t k = 0;
  ccittBitReader r = ccittLoadReader(*c.codec, rcb->input);
  const int32_t* reference = c.reference;
  // The store is one worst-case row plus the slack, so the first row passes this test whatever the
  // width.
  for (; k < count && at + worst <= c.storeValues; ++k) {
    store[at] = store[at + 1] = 0;
    int32_t* row = store + at + 2;
    const int32_t status = ccittDecode2DRow(r, reference, row, store + c.storeValues, c.width);
    if (status != CCITT_ROW_DONE) {
      c.batchStatus = status;
      break;
    }
    c.rowAt[k] = int32_t(at + 2);
    reference = row;
    while (*row != -1) row += 2;
    // Moves past the terminator pair: a first row with two runs fills values 2 to 5, ends at 6 and
    // 7, and the next guard pair starts at 8.
    at = uint64_t(row + 2 - store);
  }
  ccittSaveReader(*c.codec, r, rcb->input);
  c.batchRows = k;
  c.batchAt = 0;
  // With no row decoded the old store and reference stay current.
  if (k > 0) {
    c.storeInUse ^= 1;
    c.reference = reference;
  }
}

}  // namespace

// Dividing the limit avoids a product that could overflow: 16384 tile columns leave room for 4096
// rows.
bool rioTileLayoutFits(int64_t tilesAcross, int64_t rows) {
  return tilesAcross >= 1 && rows >= 1 && tilesAcross <= RIO_MAX_TILE_COLUMNS &&
         rows <= RIO_MAX_TILE_PIECES / tilesAcross;
}

rioStatus rioOpenTileColumns(RCB* rcb, rioTileColumns* tiles, int32_t count, int32_t tileWidth,
                             int32_t partialWidth, bool partialFirst, rioStatus stripFailure) {
  // On a stream without strips only memory can fail the division.
  if (rcb->input->strips) return rioRecordError(rcb, stripFailure);
  if (!rioStreamSetStrips(rcb->input, count, 512)) return rioRecordError(rcb, RIO_NO_MEMORY);
  // Zeroed, so that after a failure part way rioFreeTileColumns finds null pointers in the columns
  // not reached.
  tiles->column =
      static_cast<rioTileColumn*>(heap_alloc_zeroed(uint64_t(count), sizeof(rioTileColumn)));
  if (!tiles->column) return rioRecordError(rcb, RIO_NO_MEMORY);
  tiles->count = count;
  int64_t offset = 0;
  for (int32_t j = 0; j < count; ++j) {
    rioTileColumn& c = tiles->column[j];
    // With three columns, tiles of 512 and a partial width of 100, the offsets are 0, 100, 612
    // when it comes first and 0, 512, 1024 when it comes last.
    bool partial = partialWidth > 0 && (partialFirst ? j == 0 : j == count - 1);
    c.width = partial ? partialWidth : tileWidth;
    // The sum is kept in 64 bits and capped; a column starting at the cap lies beyond what a
    // 32-bit image width can show.
    c.offset = int32_t(std::min<int64_t>(offset, INT32_MAX));
    offset += c.width;
    c.slineBytes = rioSlineValues(c.width) * sizeof(int32_t);
    c.sline = newRowBuffer(c.slineBytes);
    c.previousSline = newRowBuffer(c.slineBytes);
    c.codec = static_cast<rioCodecState*>(heap_alloc_zeroed(1, sizeof(rioCodecState)));
    c.storeValues = rioSlineValues(c.width) + 2 + kStoreSlack;
    for (int32_t*& store : c.store)
      store = static_cast<int32_t*>(heap_alloc(c.storeValues * sizeof(int32_t)));
    c.reference = kWhiteRow + 2;
    if (!c.sline || !c.previousSline || !c.codec || !c.store[0] || !c.store[1])
      return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return RIO_OK;
}

void rioFreeTileColumns(rioTileColumns* tiles) {
  if (!tiles->column) return;
  for (int32_t j = 0; j < tiles->count; ++j) {
    rioTileColumn& c = tiles->column[j];
    freeRowBuffer(c.sline);
    freeRowBuffer(c.previousSline);
    // `reference` and `ready` only point into the stores or at kWhiteRow, so they are not
    // released.
    heap_free(c.codec);
    heap_free(c.store[0]);
    heap_free(c.store[1]);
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
  // Both rows are emptied because the join exchanges them: a column that is started but not
  // decoded therefore joins as white on every row.
  c.previousSline[0] = c.previousSline[1] = -1;
  c.sline[0] = c.sline[1] = -1;
  // Drops rows decoded ahead from the previous tile. The reference is left alone here, so the
  // first G4 row needs `restart`.
  c.batchRows = c.batchAt = 0;
  c.batchStatus = RIO_OK;
  c.ready = nullptr;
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
  // The codec may have exchanged the two buffers, so the column takes back the pointers as they
  // now stand. The selected strip is not put back.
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
                                int32_t rowsLeft, rioStatus stripFailure) {
  rioTileColumn& c = tiles->column[j];
  if (restart) {
    ccittEmptyReader(*c.codec);
    c.reference = kWhiteRow + 2;
    c.batchRows = c.batchAt = 0;
    c.batchStatus = RIO_OK;
  }
  if (c.batchAt == c.batchRows) {
    // Reached only after the good rows are used up: if row 11 of a batch fails, ten calls succeed
    // and the eleventh gives the status, as does each later one until a restart.
    if (c.batchStatus != RIO_OK) return rioRecordError(rcb, c.batchStatus);
    if (!rioStreamSelectStrip(rcb->input, j)) return rioRecordError(rcb, stripFailure);
    // With 150 rows left and room in the store, the batches are 64, 64 and 22 rows; a count below
    // 1 still decodes one.
    decodeBatch(rcb, c, std::clamp(rowsLeft, 1, RIO_TILE_BATCH_ROWS));
    if (c.batchRows == 0) return rioRecordError(rcb, c.batchStatus);
  }
  // The row is not copied; it stays valid while the next batch fills the other store.
  c.ready = c.store[c.storeInUse] + c.rowAt[c.batchAt++];
  return RIO_OK;
}

void rioJoinTileColumn(RCB* rcb, rioTileColumns* tiles, int32_t j, int32_t** end) {
  rioTileColumn& c = tiles->column[j];
  if (c.ready) {
    *end = rioAppendSlineWithin(*end, c.ready, c.offset, rcb->columns);
    // Cleared so that the row cannot be joined twice. No exchange is needed, as decodeBatch keeps
    // the G4 reference itself.
    c.ready = nullptr;
    return;
  }
  *end = rioAppendSlineWithin(*end, c.sline, c.offset, rcb->columns);
  // The row just joined becomes the reference, and the older buffer is free for the next decode.
  std::swap(c.sline, c.previousSline);
}
