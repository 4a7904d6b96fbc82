// Shared pieces of the G4 page drivers (see fmt_g4common.h).
#include "korvane/rio/fmt_g4common.h"

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/riolines.h"

namespace {

rioCodecState* codecState(void*& slot) {
  if (!slot) slot = heap_alloc_zeroed(1, sizeof(rioCodecState));
  return static_cast<rioCodecState*>(slot);
}

}  // namespace

rioStatus rio_g4_prepare_reader(RCB* rcb, int32_t reverseBitOrder) {
  rioCodecState* state = codecState(rcb->readState);
  if (!state) return RIO_NO_MEMORY;
  state->reverseBitOrder = reverseBitOrder;
  return RIO_OK;
}

rioStatus rio_g4_prepare_writer(RCB* rcb, int32_t reverseBitOrder) {
  rioCodecState* state = codecState(rcb->writeState);
  if (!state) return RIO_NO_MEMORY;
  state->outBits = 0;
  state->codePosition = 31;
  state->reverseBitOrder = reverseBitOrder;
  return RIO_OK;
}

rioStatus rio_seek_to(RCB* rcb, rioStream* stream, int32_t offset) {
  if (rioStreamMakeSeekable(stream) != RIO_SEEK_OK || rioStreamSeek(stream, offset) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rio_read_at(RCB* rcb, int32_t offset, void* bytes, int32_t count) {
  if (rioStatus st = rio_seek_to(rcb, rcb->input, offset)) return st;
  if (rioStreamRead(bytes, count, rcb->input) != count)
    return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  return RIO_OK;
}

rioStatus rio_g4_refuse_page(RCB* rcb, rioStatus status) {
  rio_drop_state(rcb->writeState);
  return rioRecordError(rcb, status);
}

rioStatus rio_g4_page_refused(const RCB* rcb) {
  if (rcb->writeState) return RIO_OK;
  return rcb->firstError != RIO_OK ? rcb->firstError : RIO_INTERNAL;
}

rioStatus rio_g4_write_row(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus st = rio_g4_page_refused(rcb)) return st;
  rioNormalizeSline(rcb->sline, rcb->columns);
  rioG4EncodeSline(rcb, table);
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rio_check_page_size(RCB* rcb, int64_t columns, int64_t rows) {
  if (columns < 1 || columns > INT32_MAX || rows < 0 || rows > INT32_MAX)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  rcb->columns = int32_t(columns);
  rcb->rows = int32_t(rows);
  return RIO_OK;
}
