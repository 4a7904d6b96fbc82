// Loading and saving the CCITT bit reader and writer of an RCB's stream.
#include "korvane/rio/ccittstate.h"

namespace {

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

// A word that does not fit the stream buffer goes through rioStreamWrite,
// which flushes; a failed flush shows in the stream's ok flag.
void spillToStream(ccittByteSink& sink, uint32_t word) {
  auto* s = static_cast<rioStream*>(sink.context);
  s->cur = sink.next;
  const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8),
                            uint8_t(word)};
  rioStreamWrite(bytes, 4, s);
  sink.next = s->cur;
  sink.end = s->limit;
}

}  // namespace

ccittBitReader ccittLoadReader(const rioCodecState& st, rioStream* s) {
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

void ccittSaveReader(rioCodecState& st, const ccittBitReader& r, rioStream* s) {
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

void ccittEmptyReader(rioCodecState& st) {
  st.inBits = 0;
  st.inBitsUsed = 32;
  st.savedByteIsCurrent = 0;
  st.savedByte = 0;
  st.currentByte = 0;
  st.nextByte = 0;
  st.codePosition = 16;
}

ccittBitWriter ccittLoadWriter(const rioCodecState& st, rioStream* s) {
  ccittBitWriter w{};
  w.count = st.codePosition > 31 ? 0 : 31 - st.codePosition;
  w.bits = w.count ? uint64_t(st.outBits & ~(0xFFFFFFFFu >> w.count)) << 32 : 0;
  w.reverse = st.reverseBitOrder != 0;
  w.sink = {s->cur, s->limit, spillToStream, s};
  return w;
}

void ccittSaveWriter(rioCodecState& st, const ccittBitWriter& w, rioStream* s) {
  s->cur = w.sink.next;
  st.outBits = uint32_t(w.bits >> 32);
  st.codePosition = uint16_t(31 - w.count);
}
