// Writing C4 / B4 files: the header, rows gathered a tile row (512 rows) at a
// time in a band and then coded tile after tile, and the index at the end. A
// tile whose G4 page would not fit its index count is stored plain instead;
// a writer closed early codes the rows it never got as white, so that every
// tile of the index holds a readable page.
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_g4common.h"
#include "korvane/rio/fmt_tiledg4.h"
#include "korvane/rio/fmt_tiledg4state.h"

namespace tiledg4 {

void freeWriteState(RCB* rcb) {
  auto* st = static_cast<WriteState*>(rcb->tiledG4WriteState);
  if (!st) return;
  heap_free(st->counts);
  rioFreeTileBand(&st->band);
  rio_drop_state(rcb->tiledG4WriteState);
}

}  // namespace tiledg4

namespace {

using namespace tiledg4;

// The resolution a B4 header holds: the column DPI as an integer, 0 (none)
// when it does not fit the signed 16-bit field.
int32_t b4Resolution(double dpi) {
  int64_t value = 0;
  if (!truncateInto(dpi, 0, INT16_MAX, &value)) return 0;
  return int32_t(value);
}

void fillHeader(const RCB* rcb, const WriteState* st, bool b4, uint8_t* h) {
  std::memset(h, 0, kHeaderBytes);
  const int32_t n = st->tileCount;
  put32le(h, kIndexOffset);
  put16le(h + 4, uint32_t(rcb->rows));
  put16le(h + 6, uint32_t((rcb->columns + 7) / 8));
  put32be(h + 8, uint32_t(kIndexOffset + 4 * n));
  if (b4) put16le(h + 12, uint32_t(n));
  else h[12] = uint8_t(n < kSmallIndex ? n : 0);
  put16be(h + 28, 1);
  h[36] = uint8_t(b4 || n < kSmallIndex ? 4 : 8);
  if (b4) put16be(h + 121, uint32_t(b4Resolution(rcb->columnDpi)));
  // The text of a record read from a file of this format travels on; the size
  // is checked so that no shorter block is read past.
  const auto* data = static_cast<const char*>(rcb->userData);
  if (data && rcb->userDataSize >= uint64_t(kUserDataBytes) &&
      std::memcmp(data, tagOf(rcb->writeFormat), 3) == 0)
    std::memcpy(h + kTextOffset, data + 3, kTextBytes);
}

// Codes the band's tiles left to right, then starts the next tile row.
rioStatus codeStrip(RCB* rcb, WriteState* st) {
  for (int32_t i = 0; i < st->tilesAcross; ++i) {
    const int32_t x0 = kTile * i;
    const int32_t taken = std::min(kTile, rcb->columns - x0);
    int64_t bytes = 0;
    bool plain = false;
    if (rioStatus s = rioWriteTilePiece(rcb, &st->band, 0, st->stripHeight, x0, taken, kTile,
                                        kTile, &bytes, &plain))
      return s;
    st->counts[st->tileRow * st->tilesAcross + i] = plain ? 0 : uint16_t(bytes);
  }
  ++st->tileRow;
  st->rowInStrip = 0;
  if (st->tileRow == st->tilesDown - 1) st->stripHeight = rcb->rows - kTile * st->tileRow;
  rioClearTileBand(&st->band);
  return RIO_OK;
}

}  // namespace

namespace tiledg4 {

rioStatus openWriter(RCB* rcb) {
  if (rcb->columns < 1 || rcb->columns > 8 * kMaxRowBytes)
    return rioRecordError(rcb, RIO_BAD_COLUMNS);
  if (rcb->rows < 1 || rcb->rows > kMaxRows) return rioRecordError(rcb, RIO_BAD_ROWS);
  auto* st = rio_state<WriteState>(rcb, rcb->tiledG4WriteState);
  if (!st) return RIO_NO_MEMORY;
  if (rioStatus s = rio_g4_prepare_writer(rcb, 0)) return rioRecordError(rcb, s);
  st->tilesAcross = (rcb->columns + kTile - 1) / kTile;
  st->tilesDown = (rcb->rows + kTile - 1) / kTile;
  st->tileCount = st->tilesAcross * st->tilesDown;
  st->stripHeight = st->tilesDown > 1 ? kTile : rcb->rows;
  st->counts = static_cast<uint16_t*>(heap_alloc_zeroed(uint64_t(st->tileCount), sizeof(uint16_t)));
  if (!st->counts) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rioOpenTileBand(rcb, &st->band, st->stripHeight, kTile, countLimit(rcb->writeFormat));
}

}  // namespace tiledg4

rioStatus rioTiledG4WriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<WriteState*>(rcb->tiledG4WriteState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  const bool b4 = isB4(rcb->writeFormat);
  if (b4) {
    if (rcb->columnDpi == 0) rcb->columnDpi = 200;
    if (rcb->rowDpi == 0) rcb->rowDpi = 200;
  } else {
    rcb->columnDpi = rcb->rowDpi = 0;
  }
  uint8_t h[2 * kHeaderBytes] = {};
  fillHeader(rcb, st, b4, h);
  // The filler behind the header is overwritten by the index and the tiles.
  rioStatus s = rio_seek_to(rcb, rcb->output, 0);
  if (s == RIO_OK && (rioStreamWrite(h, sizeof h, rcb->output) != int32_t(sizeof h) ||
                      !rcb->output->ok))
    s = rioRecordError(rcb, RIO_IO_ERROR);
  if (s == RIO_OK) s = rioSeekTileOutput(rcb, kIndexOffset + 4 * int64_t(st->tileCount));
  st->refused = s;
  return s;
}

rioStatus rioTiledG4WriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<WriteState*>(rcb->tiledG4WriteState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (st->refused) return st->refused;
  if (st->tileRow >= st->tilesDown) return rioRecordError(rcb, RIO_BAD_ROWS);
  if (rioStatus s = rioPutTileBandRow(rcb, &st->band, st->rowInStrip)) return s;
  if (++st->rowInStrip < st->stripHeight) return RIO_OK;
  return codeStrip(rcb, st);
}

rioStatus rioTiledG4FinishWrite(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<WriteState*>(rcb->tiledG4WriteState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (st->refused) return st->refused;
  // Rows never written are white: the tiles still to come are coded all the same.
  while (st->tileRow < st->tilesDown)
    if (rioStatus s = codeStrip(rcb, st)) return s;
  if (rioStatus s = rioSeekTileOutput(rcb, kIndexOffset)) return s;
  const bool b4 = isB4(rcb->writeFormat);
  const bool form8 = !b4 && st->tileCount >= kSmallIndex;
  for (int32_t t = 0; t < st->tileCount; ++t) {
    uint8_t e[4] = {};
    if (b4) {
      put16le(e, uint32_t(t));
    } else if (!form8) {
      e[0] = uint8_t(t);
    }
    // A plain tile has count 0, and in C4 its flag bit as well.
    if (!b4 && st->counts[t] == 0) e[1] |= 0x80;
    put16le(e + 2, st->counts[t]);
    if (rioStreamWrite(e, 4, rcb->output) != 4) return rioRecordError(rcb, RIO_IO_ERROR);
  }
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}
