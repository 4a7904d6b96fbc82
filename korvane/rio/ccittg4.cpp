// CCITT Group 4 rows of an RCB: the 2-D row coding of ccitt2d over the RCB's
// two row buffers and its streams. Between rows the whole reading position
// lives in the read-side rioCodecState, so a driver may restart the reader at
// any byte boundary (a strip, a tile) and nothing is read ahead that a row
// does not need.
//
// Reading position in the state, in input order: the top 32 - inBitsUsed bits
// of inBits; savedByte when savedByteIsCurrent; the last 16 - codePosition bits
// of currentByte:nextByte; then the stream from its cursor. The state holds
// bits in coding order (turned round already when the coding is stored least
// significant bit first); the stream's bytes are turned round as they are
// taken and never changed in place, so a reader restarted anywhere in a
// buffer cannot meet bytes reversed twice.
#include "korvane/rio/ccittg4.h"

#include "korvane/rio/ccitt2d.h"
#include "korvane/rio/makerheader.h"
#include "korvane/rio/riolines.h"

namespace {

rioCodecState* codecState(void* block) { return static_cast<rioCodecState*>(block); }

// Next stream buffer for the bit reader.
void refillFromStream(ccittByteSource& source) {
  auto* s = static_cast<rioStream*>(source.context);
  s->cur = s->limit;
  rioStreamFill(s);
  source.next = s->cur;
  source.end = s->limit;
}

// Appends the low n bits (n <= 32) of value to the reader.
void appendBits(ccittBitReader& r, uint64_t value, int32_t n) {
  if (n <= 0) return;
  r.bits |= (value & ((uint64_t(1) << n) - 1)) << (64 - n - r.count);
  r.count += n;
}

ccittBitReader loadReader(const rioCodecState& st, rioStream* s) {
  ccittBitReader r{};
  r.reverse = st.reverseBitOrder != 0;
  r.source = {s->cur, s->limit, refillFromStream, s};
  int32_t head = 32 - (st.inBitsUsed < 0 ? 0 : st.inBitsUsed > 32 ? 32 : st.inBitsUsed);
  appendBits(r, uint64_t(st.inBits) >> (32 - head), head);
  if (st.savedByteIsCurrent) appendBits(r, st.savedByte, 8);
  int32_t tail = 16 - (st.codePosition > 16 ? 16 : st.codePosition);
  appendBits(r, uint64_t(st.currentByte) << 8 | st.nextByte, tail);
  return r;
}

// Keeps the reader's unread input bits (at most 56 after any fill; zeros past
// the end are dropped, the stream will give them again) in the state.
void saveReader(rioCodecState& st, const ccittBitReader& r, rioStream* s) {
  s->cur = const_cast<uint8_t*>(r.source.next);
  int32_t n = r.count - r.pastEnd;
  if (n < 0) n = 0;
  uint64_t bits = r.bits;
  int32_t tail = n < 16 ? n : 16;
  int32_t rest = n - tail;
  int32_t saved = rest > 32 ? 8 : 0;
  int32_t head = rest - saved;
  st.inBits = uint32_t((bits >> 32) & ~(0xFFFFFFFFull >> head));
  st.inBitsUsed = 32 - head;
  bits = head ? bits << head : bits;
  st.savedByteIsCurrent = saved != 0;
  st.savedByte = saved ? uint8_t(bits >> 56) : 0;
  if (saved) bits <<= 8;
  uint32_t pair = tail ? uint32_t(bits >> (64 - tail)) : 0;
  st.currentByte = uint8_t(pair >> 8);
  st.nextByte = uint8_t(pair);
  st.codePosition = uint16_t(16 - tail);
}

struct StreamOutput {
  rioStream* stream;
};

// A word that does not fit the stream buffer goes through rioStreamWrite,
// which flushes; a failed flush shows in the stream's ok flag.
void spillToStream(ccittByteSink& sink, uint32_t word) {
  rioStream* s = static_cast<StreamOutput*>(sink.context)->stream;
  s->cur = sink.next;
  const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8),
                            uint8_t(word)};
  rioStreamWrite(bytes, 4, s);
  sink.next = s->cur;
  sink.end = s->limit;
}

ccittBitWriter loadWriter(const rioCodecState& st, StreamOutput& out) {
  ccittBitWriter w{};
  w.count = st.codePosition > 31 ? 0 : 31 - st.codePosition;
  w.bits = w.count ? uint64_t(st.outBits & ~(0xFFFFFFFFu >> w.count)) << 32 : 0;
  w.reverse = st.reverseBitOrder != 0;
  w.sink = {out.stream->cur, out.stream->limit, spillToStream, &out};
  return w;
}

void saveWriter(rioCodecState& st, const ccittBitWriter& w, StreamOutput& out) {
  out.stream->cur = w.sink.next;
  st.outBits = uint32_t(w.bits >> 32);
  st.codePosition = uint16_t(31 - w.count);
}

bool hasInput(const RCB* rcb) {
  return rcb->readState && rcb->input && rcb->input->mode == RIO_STREAM_READ;
}

bool hasOutput(const RCB* rcb) {
  return rcb->writeState && rcb->output && rcb->output->mode == RIO_STREAM_WRITE;
}

bool readable(const RCB* rcb) { return hasInput(rcb) && rcb->sline && rcb->previousSline; }

bool writable(const RCB* rcb) { return hasOutput(rcb) && rcb->sline && rcb->previousSline; }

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
  while (got < 2 && (s->cur < s->limit || rioStreamFill(s) > 0)) {
    uint8_t b = *s->cur++;
    bytes[got++] = st.reverseBitOrder ? rioBitReverseTable[b] : b;
  }
  st.eolRun = 0;
  st.inBits = 0;
  st.inBitsUsed = 32;
  st.savedByteIsCurrent = 0;
  st.savedByte = 0;
  // A single byte sits in nextByte: the last 8 bits of the pair.
  st.currentByte = got == 2 ? bytes[0] : 0;
  st.nextByte = got == 2 ? bytes[1] : bytes[0];
  st.codePosition = uint16_t(16 - 8 * got);
  if (got == 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  return RIO_OK;
}

rioStatus rioG4DecodeSline(RCB* rcb, const rioFormatDriver* table) {
  if (!rcb) return RIO_BAD_RCB;
  if (!readable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  if (rcb->rowsRead == 0)
    if (rioStatus s = rioG4PrimeInput(rcb, table); s != RIO_OK) return s;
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
  ccittBitReader r = loadReader(st, rcb->input);
  int32_t status = ccittDecode2DRow(r, reference, row, rowEnd, columns);
  saveReader(st, r, rcb->input);
  if (status != CCITT_ROW_DONE) return rioRecordError(rcb, status);
  return RIO_OK;
}

rioStatus rioG4EncodeRow(RCB* rcb, const int32_t* reference, const int32_t* row,
                         int32_t columns) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasOutput(rcb) || !reference || !row || columns < 0)
    return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  StreamOutput out{rcb->output};
  ccittBitWriter w = loadWriter(st, out);
  ccittEncode2DRow(w, reference, row, columns);
  saveWriter(st, w, out);
  return RIO_OK;
}

rioStatus rioG4FinishPage(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasOutput(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  StreamOutput out{rcb->output};
  ccittBitWriter w = loadWriter(st, out);
  ccittPut(w, CCITT_EOL_CODE);
  ccittPut(w, CCITT_EOL_CODE);
  ccittFlushWord(w);
  // Everything held has gone out: a writer that goes on starts from empty.
  saveWriter(st, w, out);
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
  if (rcb->previousSline) emptyList(rcb->previousSline);
  st.eolRun = 0;
  st.inBits = 0;
  st.inBitsUsed = 32;
  st.savedByteIsCurrent = 0;
  st.codePosition = 16;
  return RIO_OK;
}

rioStatus rioG4RestartOutput(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!hasOutput(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  if (rcb->previousSline) emptyList(rcb->previousSline);
  st.outBits = 0;
  st.codePosition = 31;
  return RIO_OK;
}
