// Shared pieces of the G4 page drivers (see fmt_g4common.h).
#include "korvane/rio/fmt_g4common.h"

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/riolines.h"

namespace {

// Both prepare functions get their codec state here: one already in the slot is kept with its
// contents, a missing one is made zero-filled. The write state doubles as the page's go-ahead:
// refusing a page drops it, and row coding checks for it first.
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
  // Set explicitly because the state may be an existing one, and a zero fill would not give
  // position 31 anyway.
  state->outBits = 0;
  state->codePosition = 31;
  state->reverseBitOrder = reverseBitOrder;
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
  // The coder's own result is not looked at; the stream's flag shows the failure.
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}
