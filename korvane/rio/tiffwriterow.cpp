// TIFF writer, row side: rows into strips (uncompressed, G3 or G4, each strip
// coded by itself) or into bands of 512 x 512 G4 tiles, and the completion of
// the page: the last strip or band, the tables that depend on the rows
// written, and the pages after a replaced one.
#include <algorithm>
#include <climits>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tiffwrite.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

namespace {

constexpr int32_t kTableStep = 1000;

// Enlarges a pair of tables to hold at least `wanted` entries (by steps of
// 1000, or by whole bands for tiles).
bool growTables(uint32_t** a, uint32_t** b, int32_t* capacity, int64_t wanted, int32_t step) {
  if (wanted <= *capacity) return true;
  const int64_t grown = std::max<int64_t>(wanted, int64_t(*capacity) + step);
  if (grown > INT32_MAX / 4) return false;
  auto* na = static_cast<uint32_t*>(heap_alloc_zeroed(uint64_t(grown), 4));
  auto* nb = static_cast<uint32_t*>(heap_alloc_zeroed(uint64_t(grown), 4));
  if (!na || !nb) {
    if (na) heap_free(na);
    if (nb) heap_free(nb);
    return false;
  }
  if (*a) {
    std::memcpy(na, *a, size_t(*capacity) * 4);
    std::memcpy(nb, *b, size_t(*capacity) * 4);
    heap_free(*a);
    heap_free(*b);
  }
  *a = na;
  *b = nb;
  *capacity = int32_t(grown);
  return true;
}

rioStatus outputOk(RCB* rcb) {
  return rcb->output->ok ? RIO_OK : rioRecordError(rcb, RIO_IO_ERROR);
}

rioStatus tifWriteBytesRow(RCB* rcb, tifState* st) {
  SlineToRowBitmapString(st->rowBits, st->rowWords, rcb->sline);
  return tifWriteBytes(rcb, st->rowBits, st->rowBytes);
}

rioStatus finishCoder(RCB* rcb, const tifState* st) {
  return st->compression == TIF_T6 ? rioG4FinishPage(rcb) : rioG3FinishPage(rcb);
}

// A G3 or G4 row; each strip (or tile) is coded from a fresh start and ends
// with the coder's finish. G4 strips are coded against the writer's own
// reference row (`reference`), never the RCB's previous row, which a reader
// sharing the RCB may be using; tiles lend their own pair to the RCB.
rioStatus tifWriteCodedRow(RCB* rcb, tifState* st, int32_t* reference) {
  if (st->rowsInStrip == 0) {
    rioStatus s = RIO_OK;
    if (st->compression != TIF_T6) {
      s = rioG3RestartOutput(rcb);
    } else if (reference) {
      auto* codec = static_cast<rioCodecState*>(rcb->writeState);
      codec->outBits = 0;
      codec->codePosition = 31;
      reference[0] = reference[1] = -1;
    } else {
      s = rioG4RestartOutput(rcb);
    }
    if (s != RIO_OK) return s;
  }
  if (st->compression != TIF_T6) {
    rioG3EncodeSline(rcb);
  } else if (reference) {
    rioG4EncodeRow(rcb, reference, rcb->sline, rcb->columns);
    CopySline(rcb->sline, reference);
  } else {
    rioG4EncodeSline(rcb);
  }
  if (rioStatus s = outputOk(rcb); s != RIO_OK) return s;
  if (st->rowsInStrip + 1 == st->rowsPerStrip) {
    finishCoder(rcb, st);
    return outputOk(rcb);
  }
  return RIO_OK;
}

// Codes the band held in bandPicture as one row of tiles; rows of the band
// beyond those filled are white.
rioStatus encodeBand(RCB* rcb, tifState* st) {
  const int64_t first = int64_t(st->currentTileRow) * st->tilesAcross;
  if (!growTables(&st->tileOffsets, &st->tileByteCounts, &st->tileCapacity, first + st->tilesAcross,
                  st->tilesAcross * 8))
    return rioRecordError(rcb, RIO_NO_MEMORY);
  int32_t* const sline = rcb->sline;
  int32_t* const previous = rcb->previousSline;
  const int32_t slineCount = rcb->slineCount;
  const int32_t columns = rcb->columns;
  rcb->sline = st->tileCurrent;
  rcb->previousSline = st->tilePrevious;
  rcb->slineCount = 2;
  rcb->columns = st->tileWidth;
  rioStatus s = RIO_OK;
  for (int32_t i = 0; i < st->tilesAcross && s == RIO_OK; ++i) {
    const uint32_t e = uint32_t(i) * uint32_t(st->tileWidth);
    const uint32_t f = std::min<uint32_t>(e + uint32_t(st->tileWidth) - 1, uint32_t(columns) - 1);
    const int64_t j = first + i;
    st->tileOffsets[j] = uint32_t(rioStreamTell(rcb->output));
    st->rowsInStrip = 0;
    for (int32_t y = 0; y < st->tileLength && s == RIO_OK; ++y) {
      GetSlineTPicture(st->bandPicture, uint32_t(y), rcb->sline, e, f, nullptr);
      OffsetSline(rcb->sline, -int32_t(e));
      s = tifWriteCodedRow(rcb, st, nullptr);
      ++st->rowsInStrip;
      rioSwapRasterSlines(rcb);
    }
    st->tileByteCounts[j] = uint32_t(rioStreamTell(rcb->output)) - st->tileOffsets[j];
  }
  st->tileCurrent = rcb->sline;
  st->tilePrevious = rcb->previousSline;
  rcb->sline = sline;
  rcb->previousSline = previous;
  rcb->slineCount = slineCount;
  rcb->columns = columns;
  ++st->currentTileRow;
  st->rowsInStrip = 0;
  ClearTPicture(st->bandPicture);
  return s;
}

rioStatus tifWriteTiledRow(RCB* rcb, tifState* st) {
  // The tiles cover the declared rows; more find no place and are dropped.
  if (st->rowsStored >= rcb->rows) {
    rioRecordWarning(rcb, RIO_BAD_ROWS);
    return RIO_OK;
  }
  if (!PutSlineTPicture(st->bandPicture, uint32_t(st->rowsInStrip), rcb->sline, 1))
    return rioRecordError(rcb, RIO_NO_MEMORY);
  ++st->rowsInStrip;
  ++st->rowsStored;
  const int32_t bandRows =
      int32_t(std::min<int64_t>(st->tileLength, int64_t(rcb->rows) - int64_t(st->currentTileRow) * st->tileLength));
  if (st->rowsInStrip < bandRows) return RIO_OK;
  return encodeBand(rcb, st);
}

rioStatus writeStripRow(RCB* rcb, tifState* st) {
  if (st->rowsInStrip == 0) st->stripOffsets[st->currentStrip] = uint32_t(rioStreamTell(rcb->output));
  rioStatus s = RIO_OK;
  switch (st->compression) {
    case TIF_NONE:
      s = tifWriteBytesRow(rcb, st);
      break;
    case TIF_MODIFIED_HUFFMAN:
    case TIF_T4:
    case TIF_T6:
      s = tifWriteCodedRow(rcb, st, st->tilePrevious);
      break;
    default:
      s = rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  }
  if (s != RIO_OK) return s;
  ++st->rowsStored;
  if (++st->rowsInStrip == st->rowsPerStrip) {
    st->stripByteCounts[st->currentStrip] =
        uint32_t(rioStreamTell(rcb->output)) - st->stripOffsets[st->currentStrip];
    st->rowsInStrip = 0;
    ++st->currentStrip;
    if (!growTables(&st->stripOffsets, &st->stripByteCounts, &st->stripCapacity,
                    int64_t(st->currentStrip) + 1, kTableStep))
      return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return RIO_OK;
}

rioStatus finishStrips(RCB* rcb, tifState* st) {
  if (st->rowsInStrip > 0) {
    if (st->compression != TIF_NONE) {
      finishCoder(rcb, st);
      if (rioStatus s = outputOk(rcb); s != RIO_OK) return s;
    }
    st->stripByteCounts[st->currentStrip] =
        uint32_t(rioStreamTell(rcb->output)) - st->stripOffsets[st->currentStrip];
  }
  const uint32_t strips = uint32_t(st->currentStrip + (st->rowsInStrip > 0 ? 1 : 0));
  if (strips <= 1) st->rowsPerStrip = st->rowsStored;
  const uint32_t n = std::max<uint32_t>(strips, 1);
  if (rioStatus s = tifPatchEntry(rcb, st, st->stripByteCountsEntry, TIF_LONG, n, st->stripByteCounts);
      s != RIO_OK)
    return s;
  if (rioStatus s = tifPatchEntry(rcb, st, st->stripOffsetsEntry, TIF_LONG, n, st->stripOffsets);
      s != RIO_OK)
    return s;
  const uint32_t rowsPerStrip = uint32_t(st->rowsPerStrip);
  return tifPatchEntry(rcb, st, st->rowsPerStripEntry, TIF_LONG, 1, &rowsPerStrip);
}

rioStatus finishTiles(RCB* rcb, tifState* st) {
  // A band cut short by the end of the rows is coded as it stands.
  if (st->rowsInStrip > 0)
    if (rioStatus s = encodeBand(rcb, st); s != RIO_OK) return s;
  const uint32_t tiles = uint32_t(st->currentTileRow) * uint32_t(st->tilesAcross);
  if (rioStatus s = tifPatchEntry(rcb, st, st->tileOffsetsEntry, TIF_LONG, tiles, st->tileOffsets);
      s != RIO_OK)
    return s;
  return tifPatchEntry(rcb, st, st->tileByteCountsEntry, TIF_LONG, tiles, st->tileByteCounts);
}

}  // namespace

rioStatus tifWriteLine(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  tifState* st = tifWriteStateOf(rcb);
  if (!st || !rcb->output || !rcb->sline) return rioRecordError(rcb, RIO_INTERNAL);
  if (!st->fileBegun) {
    st->fileBegun = 1;
    st->beginStatus = tifBeginFile(rcb, st);
  }
  if (st->beginStatus != RIO_OK) return rioRecordError(rcb, st->beginStatus);
  // Runs beyond the width or out of order must not reach the coders.
  rioNormalizeSline(rcb->sline, rcb->columns);
  if (st->bandPicture) return tifWriteTiledRow(rcb, st);
  return writeStripRow(rcb, st);
}

rioStatus tifFinishWrite(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  tifState* st = tifWriteStateOf(rcb);
  if (!st) return RIO_OK;
  // No row, no file: a TIFF page needs at least one row, and nothing was
  // written that could be patched. The page is reported lost, not made.
  rioStatus s = !st->fileBegun ? RIO_BAD_ROWS : rcb->rowFailure ? rcb->rowFailure : st->beginStatus;
  if (s == RIO_OK) s = st->bandPicture ? finishTiles(rcb, st) : finishStrips(rcb, st);
  if (s == RIO_OK) {
    const uint32_t rows = uint32_t(st->rowsStored);
    s = tifPatchEntry(rcb, st, st->imageLengthEntry, TIF_LONG, 1, &rows);
  }
  if (s == RIO_OK) s = tifCopyTail(rcb, st);
  tifCloseOldFile(rcb, st);
  if (s == RIO_OK) return RIO_OK;
  // A page left incomplete also shows as a lost write of the output.
  rcb->output->ok = 0;
  return rioRecordError(rcb, s);
}
