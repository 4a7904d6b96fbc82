// Opening and closing FileNET IMG files: each direction's state lives in the
// RCB from drvOpen to drvClose. Also the big-endian value reads and writes of
// both directions.
#include "korvane/rio/fmt_filenet.h"

#include "korvane/rastheap.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_filenetstate.h"
#include "korvane/rio/fmt_g4common.h"

namespace {

// Allocates one state per direction at open and frees both at close, and moves header values
// between the stream and integers. Reader and writer states share one struct, so a single release
// routine serves both, and format 25 or 26 selects this driver either way.
bool isImg(rioFormatId id) { return id == RIO_FMT_IMG2 || id == RIO_FMT_IMG3; }

void freeState(void*& slot) {
  auto* st = static_cast<filenet::imgState*>(slot);
  // An empty slot returns here, and rio_drop_state nulls the slot at the end, so a close after a
  // failed header read has already freed the states does nothing more to them.
  if (!st) return;
  heap_free(st->tiles);
  heap_free(st->contexts);
  rioFreeTileColumns(&st->columns);
  if (st->plainRow) FreeBitmapString(st->plainRow);
  heap_free(st->positions);
  heap_free(st->lengths);
  rioFreeTileBand(&st->band);
  rio_drop_state(slot);
}

// `bytes` may be at most 4, the size of `b`. The result is zero-extended, so callers wanting a
// signed field cast it; a short read leaves `*value` untouched.
rioStatus readValue(RCB* rcb, int32_t bytes, uint32_t* value) {
  uint8_t b[4];
  if (rioStreamRead(b, bytes, rcb->input) != bytes) return rioRecordError(rcb, RIO_IO_ERROR);
  *value = 0;
  // The bytes 01 2C give 1, then 1 * 256 + 44 = 300.
  for (int32_t k = 0; k < bytes; ++k) *value = *value << 8 | b[k];
  return RIO_OK;
}

rioStatus writeValue(RCB* rcb, int32_t bytes, uint32_t value) {
  uint8_t b[4];
  // Filled from the last byte backwards; bits above the field's width are dropped.
  for (int32_t k = bytes - 1; k >= 0; --k, value >>= 8) b[k] = uint8_t(value);
  if (rioStreamWrite(b, bytes, rcb->output) != bytes) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

}  // namespace

namespace filenet {

void imgFreeStates(RCB* rcb) {
  freeState(rcb->imgReadState);
  freeState(rcb->imgWriteState);
}

rioStatus imgRead8(RCB* rcb, uint32_t* value) { return readValue(rcb, 1, value); }
rioStatus imgRead16(RCB* rcb, uint32_t* value) { return readValue(rcb, 2, value); }
rioStatus imgRead32(RCB* rcb, uint32_t* value) { return readValue(rcb, 4, value); }
rioStatus imgWrite8(RCB* rcb, uint32_t value) { return writeValue(rcb, 1, value); }
rioStatus imgWrite16(RCB* rcb, uint32_t value) { return writeValue(rcb, 2, value); }
rioStatus imgWrite32(RCB* rcb, uint32_t value) { return writeValue(rcb, 4, value); }

}  // namespace filenet

rioStatus rioImgOpen(RCB* rcb, const rioFormatDriver*) {
  // An existing state skips the setup, so a repeated open keeps it.
  if (rcb->reading && isImg(rcb->readFormat) && !rcb->imgReadState) {
    if (!rio_state<filenet::imgState>(rcb, rcb->imgReadState)) return RIO_NO_MEMORY;
    if (rioStatus s = rio_g4_prepare_reader(rcb, 0)) return rioRecordError(rcb, s);
  }
  if (rcb->writing && isImg(rcb->writeFormat) && !rcb->imgWriteState)
    return filenet::openWriter(rcb);
  return RIO_OK;
}

rioStatus rioImgClose(RCB* rcb, const rioFormatDriver* table) {
  filenet::imgFreeStates(rcb);
  return rioG4Close(rcb, table);
}
