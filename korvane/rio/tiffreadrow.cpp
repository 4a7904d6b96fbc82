// TIFF reader, row side: row buffers by compression, one row of a strip or of
// a tile column (uncompressed, PackBits, G3 or G4), the rows of a tiled page
// assembled across its tile columns, and the driver's close.
//
// Fill order 2 is undone as bytes are taken (the CCITT readers turn bytes
// round themselves), so no byte of the stream is ever reversed in place.
// BlackIsZero is undone on every compression: in the row bytes, in a G3 row,
// and for G4 in the assembled row, since a G4 row in the decoder's buffers is
// the reference of the next one.
#include <algorithm>
#include <climits>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tiffstate.h"

namespace {

// Strip-buffer status of the tiled reader (the C library's ENOEXEC).
constexpr rioStatus kStripBufferFailed = 8;

// Complements a run list of a row of width w in place (the buffer has room
// for any list of that width).
void invertRow(int32_t* row, int32_t w) {
  int32_t n = 0;
  while (row[n] != -1) ++n;
  if (n > 0 && row[0] == 0) {
    std::memmove(row, row + 1, size_t(n) * sizeof(int32_t));
    --n;
  } else {
    std::memmove(row + 1, row, size_t(n) * sizeof(int32_t));
    row[0] = 0;
    ++n;
  }
  if (n > 0 && row[n - 1] == w) --n;
  else row[n++] = w;
  row[n] = row[n + 1] = -1;
}

// Appends a tile column's runs shifted right, joining a run that touches the
// last one and dropping what lies at or beyond the image width; `end` is the
// next free value of the assembled list.
int32_t* appendClipped(int32_t* end, const int32_t* begin, const int32_t* runs, int32_t shift,
                       int32_t width) {
  for (const int32_t* p = runs; p[0] != -1; p += 2) {
    const int32_t a = p[0] + shift;
    const int32_t b = std::min(p[1] + shift, width);
    if (a >= width) break;
    if (end > begin && a <= end[-1]) {
      end[-1] = std::max(end[-1], b);
    } else {
      end[0] = a;
      end[1] = b;
      end += 2;
    }
  }
  end[0] = end[1] = -1;
  return end;
}

// Uncompressed and PackBits rows: bytes into rowBits, then the run list.
rioStatus tifReadBytesRow(RCB* rcb, tifState* st) {
  const int32_t w = rcb->columns;
  const int32_t bytes = int32_t((int64_t(w) + 7) / 8);
  auto* out = reinterpret_cast<uint8_t*>(st->rowBits);
  std::memset(out, 0, size_t(st->rowWords) * 4);
  rioStream* in = rcb->input;
  if (st->compression == TIF_NONE) {
    if (rioStreamRead(out, bytes, in) != bytes) return RIO_UNEXPECTED_EOF;
    if (st->bitsReversed)
      for (int32_t i = 0; i < bytes; ++i) out[i] = rioBitReverseTable[out[i]];
  } else {
    auto next = [&](uint8_t* b) {
      if (in->cur == in->limit && rioStreamFill(in) <= 0) return false;
      *b = st->bitsReversed ? rioBitReverseTable[*in->cur] : *in->cur;
      ++in->cur;
      return true;
    };
    // Runs that reach past the row's last byte are read whole; the excess is dropped.
    for (int32_t have = 0; have < bytes;) {
      uint8_t control = 0, b = 0;
      if (!next(&control)) return RIO_UNEXPECTED_EOF;
      if (control < 128) {
        for (int32_t k = 0; k <= control; ++k) {
          if (!next(&b)) return RIO_UNEXPECTED_EOF;
          if (have < bytes) out[have++] = b;
        }
      } else if (control > 128) {
        if (!next(&b)) return RIO_UNEXPECTED_EOF;
        const int32_t n = std::min(257 - control, bytes - have);
        std::memset(out + have, b, size_t(n));
        have += n;
      }
    }
  }
  if (st->photometric == 1)
    for (int32_t i = 0; i < bytes; ++i) out[i] = uint8_t(~out[i]);
  BitmapStringToSline(st->rowBits, rcb->sline, 0, uint32_t(w - 1));
  return RIO_OK;
}

// One row of the current strip, or of the tile column whose buffers are in
// the RCB; recorded failures.
rioStatus tifReadRow(RCB* rcb, tifState* st) {
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  if (st->rowsInStrip == st->rowsPerStrip || rcb->rowsRead == 0) {
    st->rowsInStrip = 0;
    if (st->tileCount == 0) {
      if (st->currentStrip >= st->stripCount) return rioRecordError(rcb, RIO_BAD_DATA);
      if (rioStatus s = tifSeek(rcb->input, st->stripOffsets[st->currentStrip]); s != RIO_OK)
        return rioRecordError(rcb, s);
    }
    rioStatus s = RIO_OK;
    switch (st->compression) {
      case TIF_NONE:
      case TIF_PACKBITS:
        break;
      case TIF_MODIFIED_HUFFMAN:
      case TIF_T4:
        s = rioG3RestartInput(rcb);
        break;
      case TIF_T6:
        s = rioG4RestartInput(rcb);
        break;
      default:
        s = rioRecordError(rcb, RIO_INTERNAL);
    }
    if (s != RIO_OK) return s;
    ++st->currentStrip;
  }
  ++st->rowsInStrip;
  switch (st->compression) {
    case TIF_NONE:
    case TIF_PACKBITS:
      if (rioStatus s = tifReadBytesRow(rcb, st); s != RIO_OK) return rioRecordError(rcb, s);
      return RIO_OK;
    case TIF_MODIFIED_HUFFMAN:
    case TIF_T4:
      if (rioStatus s = rioG3DecodeSline(rcb); s != RIO_OK) return s;
      if (st->photometric == 1) invertRow(rcb->sline, rcb->columns);
      return RIO_OK;
    case TIF_T6:
      return rioG4DecodeSline(rcb);
    default:
      return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  }
}

// The RCB fields a tile column borrows while it is read.
struct SavedLines {
  int32_t columns, rows, slineCount;
  uint64_t slineBytes;
  int32_t* sline;
  int32_t* previousSline;
  void* readState;

  explicit SavedLines(const RCB* rcb)
      : columns(rcb->columns),
        rows(rcb->rows),
        slineCount(rcb->slineCount),
        slineBytes(rcb->slineBytes),
        sline(rcb->sline),
        previousSline(rcb->previousSline),
        readState(rcb->readState) {}

  void restore(RCB* rcb) const {
    rcb->columns = columns;
    rcb->rows = rows;
    rcb->slineCount = slineCount;
    rcb->slineBytes = slineBytes;
    rcb->sline = sline;
    rcb->previousSline = previousSline;
    rcb->readState = readState;
  }
};

rioStatus readTiledRow(RCB* rcb, tifState* st) {
  const SavedLines saved(rcb);
  int32_t* const assembled = rcb->sline;
  int32_t* end = assembled;
  end[0] = end[1] = -1;
  const int32_t strip = st->currentStrip;
  const int32_t inStrip = st->rowsInStrip;
  const bool newTileRow = rcb->rowsRead > 0 && inStrip == st->rowsPerStrip;
  if (newTileRow) ++st->currentTileRow;
  rioStatus status = RIO_OK;
  for (int32_t i = 0; i < st->tilesAcross && status == RIO_OK; ++i) {
    tifTileColumn& column = st->tileColumns[i];
    const int64_t j = int64_t(st->currentTileRow) * st->tilesAcross + i;
    if (j >= st->tileCount) {
      status = rioRecordError(rcb, RIO_BAD_DATA);
      break;
    }
    st->currentStrip = strip;
    st->rowsInStrip = inStrip;
    if (newTileRow) {
      if (st->tileOffsets[j] > uint32_t(INT32_MAX)) {
        status = rioRecordError(rcb, RIO_BAD_DATA);
        break;
      }
      if (!rioStreamSetStripOffset(rcb->input, i, int32_t(st->tileOffsets[j]))) {
        status = rioRecordError(rcb, kStripBufferFailed);
        break;
      }
    }
    rcb->columns = st->tileWidth;
    rcb->sline = column.sline;
    rcb->previousSline = column.previousSline;
    rcb->slineCount = st->tileSlineCount;
    rcb->slineBytes = uint64_t(st->tileSlineBytes);
    rcb->readState = column.codec;
    if (!rioStreamSelectStrip(rcb->input, i)) {
      status = rioRecordError(rcb, kStripBufferFailed);
      break;
    }
    status = tifReadRow(rcb, st);
    if (status != RIO_OK) break;
    end = appendClipped(end, assembled, rcb->sline, int32_t(int64_t(i) * st->tileWidth),
                        saved.columns);
    if (st->tileSlineCount == 2) std::swap(column.sline, column.previousSline);
  }
  saved.restore(rcb);
  if (status == RIO_OK && st->photometric == 1 && st->compression == TIF_T6)
    invertRow(assembled, saved.columns);
  return status;
}

rioStatus makeLines(RCB* rcb, int32_t compression) {
  switch (compression) {
    case TIF_NONE:
    case TIF_PACKBITS:
      return rioInitLine(rcb);
    case TIF_MODIFIED_HUFFMAN:
    case TIF_T4:
      return rioG3InitLines(rcb);
    case TIF_T6:
      return rioG4InitLines(rcb);
    default:
      return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  }
}

}  // namespace

rioStatus tifSetUpTiles(RCB* rcb, tifState* st) {
  st->tileColumns =
      static_cast<tifTileColumn*>(heap_alloc_zeroed(uint64_t(st->tilesAcross), sizeof(tifTileColumn)));
  if (!st->tileColumns) return rioRecordError(rcb, RIO_NO_MEMORY);
  const SavedLines saved(rcb);
  // Room for each column's data to flow: up to 1 MB in all, 512 bytes at least.
  const int32_t stripBytes = std::clamp((1 << 20) / st->tilesAcross, 512, RIO_STREAM_BUFFER_BYTES);
  // The counts are within the stream's limits here: only memory can fail.
  if (!rioStreamSetStrips(rcb->input, st->tilesAcross, stripBytes))
    return rioRecordError(rcb, RIO_NO_MEMORY);
  const auto* codec = static_cast<const rioCodecState*>(saved.readState);
  rcb->columns = st->tileWidth;
  rcb->rows = st->tileLength;
  rioStatus status = RIO_OK;
  for (int32_t i = 0; i < st->tilesAcross && status == RIO_OK; ++i) {
    tifTileColumn& column = st->tileColumns[i];
    if (st->tileOffsets[i] > uint32_t(INT32_MAX)) {
      status = rioRecordError(rcb, RIO_BAD_HEADER);
      break;
    }
    if (!rioStreamSetStripOffset(rcb->input, i, int32_t(st->tileOffsets[i]))) {
      status = rioRecordError(rcb, kStripBufferFailed);
      break;
    }
    rcb->slineCount = 0;
    rcb->sline = rcb->previousSline = nullptr;
    status = makeLines(rcb, st->compression);
    column.sline = rcb->sline;
    column.previousSline = rcb->previousSline;
    if (status != RIO_OK) break;
    column.codec = static_cast<rioCodecState*>(heap_alloc_zeroed(1, sizeof(rioCodecState)));
    if (!column.codec) {
      status = rioRecordError(rcb, RIO_NO_MEMORY);
      break;
    }
    column.codec->rowsWithoutEol = codec->rowsWithoutEol;
    column.codec->byteAlignedRows = codec->byteAlignedRows;
    column.codec->reverseBitOrder = codec->reverseBitOrder;
  }
  st->tileSlineBytes = int64_t(rcb->slineBytes);
  st->tileSlineCount = rcb->slineCount;
  saved.restore(rcb);
  st->rowsPerStrip = st->tileLength;
  return status;
}

rioStatus tifInitLines(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  const tifState* st = nullptr;
  if (rcb->writing && tifIsFormat(rcb->writeFormat) && tifWriteStateOf(rcb))
    st = tifWriteStateOf(rcb);
  else if (rcb->reading && tifIsFormat(rcb->readFormat) && tifReadStateOf(rcb))
    st = tifReadStateOf(rcb);
  if (!st) return RIO_OK;
  return makeLines(rcb, st->compression);
}

rioStatus tifReadLine(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  tifState* st = tifReadStateOf(rcb);
  if (!st || !st->rowBits || !rcb->sline) return rioRecordError(rcb, RIO_INTERNAL);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  if (st->tileCount == 0) return tifReadRow(rcb, st);
  return readTiledRow(rcb, st);
}

rioStatus tifClose(RCB* rcb, const rioFormatDriver* table) {
  if (!rcb) return RIO_BAD_RCB;
  tifFreeStates(rcb);
  return rioG4Close(rcb, table);
}
