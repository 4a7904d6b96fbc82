// CCITT Group 4 rows of an RCB: the 2-D row coding of ccitt2d over the RCB's
// two row buffers and its streams, through the RCB-bound bit reader and writer
// of ccittstate (which keep the whole position in the rioCodecState between
// rows, so a driver may restart the reader at any byte boundary and nothing is
// read ahead that a row does not need).
#include "korvane/rio/ccittg4.h"

#include "korvane/rio/ccitt2d.h"
#include "korvane/rio/ccittstate.h"
#include "korvane/rio/makerheader.h"
#include "korvane/rio/riolines.h"

namespace {

rioCodecState* codecState(void* block) { return static_cast<rioCodecState*>(block); }

// Row buffers are checked separately in readable, so a driver that decodes into buffers of its own
// needs only the state and an open input stream.
bool hasInput(const RCB* rcb) {
  return rcb->readState && rcb->input && rcb->input->mode == RIO_STREAM_READ;
}

bool hasOutput(const RCB* rcb) {
  return rcb->writeState && rcb->output && rcb->output->mode == RIO_STREAM_WRITE;
}

bool readable(const RCB* rcb) { return hasInput(rcb) && rcb->sline && rcb->previousSline; }

bool writable(const RCB* rcb) { return hasOutput(rcb) && rcb->sline && rcb->previousSline; }

// An end pair at the very start is a row without changing elements, all white, which is the
// reference a fresh piece of coded data begins with.
void emptyList(int32_t* list) { list[0] = list[1] = -1; }

}  // namespace

rioStatus rioG4InitLines(RCB* rcb, const rioFormatDriver* table) {
  return rioInitTwoLines(rcb, table);
}

rioStatus rioG4PrimeInput(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!readable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->readState);
  rioStream* s = rcb->input;
  uint8_t bytes[2] = {0, 0};
  int32_t got = 0;
  // The two bytes may lie in different stream buffers, so the limit is tested before each one and
  // a refill that yields nothing ends the loop.
  while (got < 2 && (s->cur < s->limit || rioStreamFill(s) > 0)) {
    uint8_t b = *s->cur++;
    // The state holds bits in coding order and ccittLoadReader does not turn them again, so a
    // stored 0x01 must become 0x80 here.
    bytes[got++] = st.reverseBitOrder ? rioBitReverseTable[b] : b;
  }
  st.eolRun = 0;
  st.inBits = 0;
  // 32 marks inBits as used up, so reading starts with the byte pair below.
  st.inBitsUsed = 32;
  st.savedByteIsCurrent = 0;
  st.savedByte = 0;
  // A single byte sits in nextByte: the last 8 bits of the pair.
  st.currentByte = got == 2 ? bytes[0] : 0;
  st.nextByte = got == 2 ? bytes[1] : bytes[0];
  // ccittLoadReader takes the last 16 - codePosition bits of the pair: two bytes give 0 (16 bits),
  // one gives 8 (8 bits), none gives 16 (nothing held).
  st.codePosition = uint16_t(16 - 8 * got);
  if (got == 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  return RIO_OK;
}

rioStatus rioG4DecodeSline(RCB* rcb, const rioFormatDriver* table) {
  if (!rcb) return RIO_BAD_RCB;
  if (!readable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  // Priming overwrites the held position and takes bytes from the cursor, so it may run only
  // before the first row. The row count and the exchange of the two rows are left to the caller.
  if (rcb->rowsRead == 0)
    if (rioStatus s = rioG4PrimeInput(rcb, table); s != RIO_OK) return s;
  // The bound stays two values short of slineBytes: 64 bytes hold 16 values and give sline + 14.
  // With 12 bytes the bound is sline + 1, which rioG4DecodeRow refuses.
  const int32_t* rowEnd = rcb->sline + (rcb->slineBytes / sizeof(int32_t) - 2);
  return rioG4DecodeRow(rcb, rcb->previousSline, rcb->sline, rowEnd, rcb->columns);
}

rioStatus rioG4EncodeSline(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!writable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  return rioG4EncodeRow(rcb, rcb->previousSline, rcb->sline, rcb->columns);
}

rioStatus rioG4DecodeRow(RCB* rcb, const int32_t* reference, int32_t* row, const int32_t* rowEnd,
                         int32_t columns) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasInput(rcb) || !reference || !row || rowEnd - row < 2 || columns < 0)
    return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->readState);
  ccittBitReader r = ccittLoadReader(st, rcb->input);
  int32_t status = ccittDecode2DRow(r, reference, row, rowEnd, columns);
  // The reader is a local copy, so it is saved before the status is looked at; otherwise a failed
  // row would leave the cursor and the held bits out of step.
  ccittSaveReader(st, r, rcb->input);
  if (status != CCITT_ROW_DONE) return rioRecordError(rcb, status);
  return RIO_OK;
}

rioStatus rioG4EncodeRow(RCB* rcb, const int32_t* reference, const int32_t* row,
                         int32_t columns) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasOutput(rcb) || !reference || !row || columns < 0)
    return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  ccittBitWriter w = ccittLoadWriter(st, rcb->output);
  ccittEncode2DRow(w, reference, row, columns);
  // A failed flush does not change the result; it shows only in the stream's ok flag.
  ccittSaveWriter(st, w, rcb->output);
  return RIO_OK;
}

rioStatus rioG4FinishPage(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasOutput(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  ccittBitWriter w = ccittLoadWriter(st, rcb->output);
  // Two EOL codes in a row form the 24-bit EOFB; they must go in before the flush pads the last
  // word.
  ccittPut(w, CCITT_EOL_CODE);
  ccittPut(w, CCITT_EOL_CODE);
  ccittFlushWord(w);
  // Everything held has gone out: a writer that goes on starts from empty.
  ccittSaveWriter(st, w, rcb->output);
  return RIO_OK;
}

rioStatus rioG4Close(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if ((rcb->reading && rcb->rowsRead != rcb->rows) ||
      (rcb->writing && rcb->rowsWritten != rcb->rows))
    rioRecordWarning(rcb, RIO_BAD_ROWS);
  return RIO_OK;
}

rioStatus rioG4RestartInput(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasInput(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->readState);
  // A driver with its own reference buffer must empty that one itself.
  if (rcb->previousSline) emptyList(rcb->previousSline);
  st.eolRun = 0;
  // Bits still held from the previous piece are dropped without moving the cursor. Nothing is read
  // here, so an empty input is not noticed yet.
  ccittEmptyReader(st);
  return RIO_OK;
}

rioStatus rioG4RestartOutput(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasOutput(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  if (rcb->previousSline) emptyList(rcb->previousSline);
  st.outBits = 0;
  // ccittLoadWriter counts 31 - codePosition held bits, so 31 means none; bits not flushed by
  // rioG4FinishPage before this are lost.
  st.codePosition = 31;
  return RIO_OK;
}
