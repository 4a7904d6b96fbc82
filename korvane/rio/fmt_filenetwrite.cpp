// Writing FileNET IMG files (header version 3): the directory and image
// header first, then each tile row once its rows are in: every tile as
// "323I", its segment table and its segments of 64 rows, each a G4 stream of
// its own, or plain rows when the G4 stream would not fit the signed 16-bit
// length. The image part's length and the tile directory are filled in at the
// end; a writer closed before its last row codes the missing rows white, so
// every tile the directory names is there.
#include <algorithm>

#include "korvane/rastheap.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_filenet.h"
#include "korvane/rio/fmt_filenetstate.h"
#include "korvane/rio/fmt_g4common.h"

namespace filenet {

rioStatus openWriter(RCB* rcb) {
  if (rcb->columns < 1) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  if (rcb->rows < 1) return rioRecordError(rcb, RIO_BAD_ROWS);
  auto* st = rio_state<imgState>(rcb, rcb->imgWriteState);
  if (!st) return RIO_NO_MEMORY;
  if (rioStatus s = rio_g4_prepare_writer(rcb, 0)) return rioRecordError(rcb, s);
  st->tileHeight = std::min(rcb->rows, kWrittenImageHeader);
  st->tilesAcross = int32_t((int64_t(rcb->columns) + kWrittenTileWidth - 1) / kWrittenTileWidth);
  st->tilesDown = (rcb->rows + st->tileHeight - 1) / st->tileHeight;
  st->partialHeight = rcb->rows % st->tileHeight;
  st->rowsInTileRow = st->tilesDown == 1 && st->partialHeight ? st->partialHeight : st->tileHeight;
  const int64_t tiles = int64_t(st->tilesAcross) * st->tilesDown;
  if (tiles > INT32_MAX / 8) return rioRecordError(rcb, RIO_BAD_ROWS);
  st->tileCount = int32_t(tiles);
  st->positions = static_cast<int32_t*>(heap_alloc_zeroed(uint64_t(tiles), sizeof(int32_t)));
  st->lengths = static_cast<int32_t*>(heap_alloc_zeroed(uint64_t(tiles), sizeof(int32_t)));
  if (!st->positions || !st->lengths) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rioOpenTileBand(rcb, &st->band, st->tileHeight, kWrittenTileWidth, kSegmentLimit);
}

}  // namespace filenet

namespace {

using namespace filenet;

constexpr int32_t kDirectoryPosition = kWrittenImageHeader + kImageHeaderBytes;
constexpr int32_t kImageLengthField = 28;
constexpr int32_t kMaxSegments = kWrittenImageHeader / kWrittenSegmentRows;

// Codes the band's tiles, then starts the next tile row.
rioStatus imgEncodeTileRow(RCB* rcb, imgState* st) {
  const int32_t segments = (st->rowsInTileRow + kWrittenSegmentRows - 1) / kWrittenSegmentRows;
  for (int32_t i = 0; i < st->tilesAcross; ++i) {
    const int32_t x0 = kWrittenTileWidth * i;
    const int32_t width = std::min(kWrittenTileWidth, rcb->columns - x0);
    const int64_t position = st->nextTile;
    imgSegment table[kMaxSegments];
    if (rioStatus s = rioSeekTileOutput(rcb, position + 8 + 4 * segments)) return s;
    for (int32_t k = 0; k < segments; ++k) {
      const int32_t first = k * kWrittenSegmentRows;
      const int32_t rows = std::min(kWrittenSegmentRows, st->rowsInTileRow - first);
      int64_t bytes = 0;
      bool plain = false;
      if (rioStatus s = rioWriteTilePiece(rcb, &st->band, first, rows, x0, width, width, rows,
                                          &bytes, &plain))
        return s;
      table[k] = imgSegment{bytes, plain ? kPlain : kG4, uint8_t(rows)};
    }
    const int64_t end = rioStreamTell(rcb->output);
    if (rioStatus s = rioSeekTileOutput(rcb, position)) return s;
    imgWrite32(rcb, kTileMagic);
    imgWrite32(rcb, uint32_t(segments));
    for (int32_t k = 0; k < segments; ++k) {
      imgWrite8(rcb, table[k].coding);
      imgWrite8(rcb, table[k].rows);
      imgWrite16(rcb, uint32_t(table[k].position));
    }
    const int32_t tile = st->tileRow * st->tilesAcross + i;
    st->positions[tile] = int32_t(position);
    st->lengths[tile] = int32_t(end - position);
    st->nextTile = end;
  }
  ++st->tileRow;
  st->rowIndex = 0;
  if (st->tileRow == st->tilesDown - 1 && st->partialHeight) st->rowsInTileRow = st->partialHeight;
  rioClearTileBand(&st->band);
  return RIO_OK;
}

}  // namespace

rioStatus rioImgWriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<imgState*>(rcb->imgWriteState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  int64_t dpi = 0;
  if (!truncateInto(rcb->columnDpi, 0, INT32_MAX, &dpi)) dpi = 0;
  st->nextTile = kDirectoryPosition + 8 * int64_t(st->tileCount);
  rioStatus s = rio_seek_to(rcb, rcb->output, 0);
  for (uint32_t v : {0x03000000u, 2u, 2u, uint32_t(rcb->columns), uint32_t(rcb->rows), 1u,
                     uint32_t(kWrittenImageHeader)})
    if (s == RIO_OK) s = imgWrite32(rcb, v);
  // Zeros up to the image header.
  static const uint8_t zeros[kWrittenImageHeader - 7 * 4] = {};
  constexpr auto kZeros = int32_t(sizeof zeros);
  if (s == RIO_OK && rioStreamWrite(zeros, kZeros, rcb->output) != kZeros)
    s = rioRecordError(rcb, RIO_IO_ERROR);
  for (uint32_t v : {kImageMagic, 3u, 2u})
    if (s == RIO_OK) s = imgWrite32(rcb, v);
  // A reserved word, then the placement code.
  if (s == RIO_OK) s = imgWrite16(rcb, 0);
  if (s == RIO_OK) s = imgWrite16(rcb, 0);
  for (uint32_t v : {uint32_t(dpi), 0u, uint32_t(rcb->columns), uint32_t(rcb->rows),
                     uint32_t(kWrittenTileWidth), uint32_t(st->tileHeight)})
    if (s == RIO_OK) s = imgWrite32(rcb, v);
  if (s == RIO_OK && !rcb->output->ok) s = rioRecordError(rcb, RIO_IO_ERROR);
  st->refused = s;
  return s;
}

rioStatus rioImgWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<imgState*>(rcb->imgWriteState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (st->refused) return st->refused;
  if (st->tileRow >= st->tilesDown) return rioRecordError(rcb, RIO_BAD_ROWS);
  if (rioStatus s = rioPutTileBandRow(rcb, &st->band, st->rowIndex)) return s;
  if (++st->rowIndex < st->rowsInTileRow) return RIO_OK;
  return imgEncodeTileRow(rcb, st);
}

rioStatus rioImgFinishWrite(RCB* rcb, const rioFormatDriver*) {
  auto* st = static_cast<imgState*>(rcb->imgWriteState);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (st->refused) return st->refused;
  // Rows never written are white: the tiles still to come are coded all the same.
  while (st->tileRow < st->tilesDown)
    if (rioStatus s = imgEncodeTileRow(rcb, st)) return s;
  if (rioStatus s = rioSeekTileOutput(rcb, kImageLengthField)) return s;
  imgWrite32(rcb, uint32_t(st->nextTile - kWrittenImageHeader));
  if (rioStatus s = rioSeekTileOutput(rcb, kDirectoryPosition)) return s;
  for (int32_t t = 0; t < st->tileCount; ++t) {
    imgWrite32(rcb, uint32_t(st->positions[t] - kWrittenImageHeader));
    imgWrite32(rcb, uint32_t(st->lengths[t]));
  }
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}
