// What the TIFF reader, writer and page replacement share: type sizes,
// values in a file's byte order, seeks, and the life of the tifState records.
#include <climits>

#include "korvane/rastheap.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiffstate.h"

// Byte-level helpers under the TIFF reader, writer and page replacement, plus creation of the read
// state and release of either state. Values are decoded in the byte order held by the tifState
// passed in, so that field has to be set before the first tifReadShort or tifReadLong. The read
// state starts zeroed, which lets tifFreeState take one that was only partly set up. Row buffers
// and codec states may also be referred to by the RCB, so freeing them clears those references
// too.
int32_t tifTypeSize(int32_t type) {
  switch (type) {
    case TIF_BYTE:
    case TIF_ASCII:
      return 1;
    case TIF_SHORT:
      return 2;
    case TIF_LONG:
      return 4;
    case TIF_RATIONAL:
      return 8;
    default:
      return 0;
  }
}

// A size of 0 makes tifCopyIfd refuse the whole page, since it could not tell how many bytes to
// move.
int32_t tifFullTypeSize(int32_t type) {
  // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL FLOAT DOUBLE
  static constexpr int32_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type >= 1 && type <= 12 ? kSizes[type] : 0;
}

uint16_t tifShortFrom(const tifState* st, const uint8_t* b) {
  // Bytes 01 02 give 258 here and 513 in the little-endian case below.
  if (st->byteOrder == TIF_BIG_ENDIAN) return uint16_t(b[0] << 8 | b[1]);
  return uint16_t(b[1] << 8 | b[0]);
}

uint32_t tifLongFrom(const tifState* st, const uint8_t* b) {
  if (st->byteOrder == TIF_BIG_ENDIAN)
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

rioStatus tifReadShort(RCB* rcb, const tifState* st, uint16_t* value) {
  uint8_t b[2];
  // On a short read *value keeps what the caller put there.
  if (rioStreamRead(b, 2, rcb->input) != 2) return rioRecordError(rcb, RIO_IO_ERROR);
  *value = tifShortFrom(st, b);
  return RIO_OK;
}

rioStatus tifReadLong(RCB* rcb, const tifState* st, uint32_t* value) {
  uint8_t b[4];
  if (rioStreamRead(b, 4, rcb->input) != 4) return rioRecordError(rcb, RIO_IO_ERROR);
  *value = tifLongFrom(st, b);
  return RIO_OK;
}

rioStatus tifSeek(rioStream* stream, int64_t offset) {
  // Stream positions are 32-bit signed, while a TIFF offset is unsigned: 0x80000000 would turn
  // negative in the cast. Nothing is recorded here; callers choose the error.
  if (offset < 0 || offset > INT32_MAX) return RIO_SEEK_FAILED;
  return rioStreamSeek(stream, int32_t(offset));
}

rioStatus tifOpenReadSide(RCB* rcb) {
  if (!rcb->tiffReadState) {
    auto* st = static_cast<tifState*>(heap_alloc_zeroed(1, sizeof(tifState)));
    if (!st) return rioRecordError(rcb, RIO_NO_MEMORY);
    st->byteOrder = TIF_BIG_ENDIAN;
    st->rowsPerStrip = -1;
    st->resolutionUnit = 2;
    st->t4Options = -1;
    st->t6Options = -1;
    // Stored before the next allocation, so that tifFreeStates still finds it if that one fails.
    rcb->tiffReadState = st;
  }
  if (!rcb->readState) {
    rcb->readState = heap_alloc_zeroed(1, sizeof(rioCodecState));
    if (!rcb->readState) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return RIO_OK;
}

namespace {

void freeBlock(void* block) {
  if (block) heap_free(block);
}

// Releases a pair of row buffers by lending them to the RCB's own release.
void freeLinePair(RCB* rcb, int32_t* current, int32_t* previous) {
  int32_t* savedCurrent = rcb->sline;
  int32_t* savedPrevious = rcb->previousSline;
  int32_t savedCount = rcb->slineCount;
  rcb->sline = current;
  rcb->previousSline = previous;
  rioFreeLines(rcb);
  // Putting back a pointer to a buffer just released would leave the RCB dangling, so it becomes
  // null instead.
  rcb->sline = savedCurrent == current || savedCurrent == previous ? nullptr : savedCurrent;
  rcb->previousSline =
      savedPrevious == current || savedPrevious == previous ? nullptr : savedPrevious;
  rcb->slineCount = savedCount;
}

}  // namespace

void tifFreeState(RCB* rcb, tifState* st) {
  if (!st) return;
  if (st->tileColumns) {
    for (int32_t i = 0; i < st->tilesAcross; ++i) {
      tifTileColumn& c = st->tileColumns[i];
      freeLinePair(rcb, c.sline, c.previousSline);
      if (c.codec) {
        // The RCB may be using this column's codec as its current one.
        if (rcb->readState == c.codec) rcb->readState = nullptr;
        heap_free(c.codec);
      }
    }
    heap_free(st->tileColumns);
  }
  // The G4 strip writer fills only tilePrevious, so either pointer alone is enough.
  if (st->tileCurrent || st->tilePrevious) freeLinePair(rcb, st->tileCurrent, st->tilePrevious);
  freeBlock(st->tileOffsets);
  freeBlock(st->tileByteCounts);
  freeBlock(st->stripOffsets);
  freeBlock(st->stripByteCounts);
  if (st->rowBits) FreeBitmapString(st->rowBits);
  if (st->bandPicture) FreeTPicture(st->bandPicture);
  freeBlock(st->documentName);
  freeBlock(st->pageName);
  freeBlock(st->oldIfds);
  // Has to run before st is freed, as it reads the stream and file from it.
  tifCloseOldFile(rcb, st);
  heap_free(st);
}

void tifFreeStates(RCB* rcb) {
  tifState* read = tifReadStateOf(rcb);
  tifState* write = tifWriteStateOf(rcb);
  // Cleared first, so the RCB does not refer to a state while it is being freed.
  rcb->tiffReadState = nullptr;
  rcb->tiffWriteState = nullptr;
  tifFreeState(rcb, read);
  tifFreeState(rcb, write);
}
