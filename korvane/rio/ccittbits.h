// Bit input and output of the CCITT codecs, independent of any container: the
// reader takes bytes from a window that its owner refills (a stream buffer, a
// strip, a tile), the writer puts whole 32-bit words into a window that its
// owner drains. Both keep 64 bits in a register so that a code costs a shift
// and an OR, and touch memory a word at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "korvane/rio/ccittcodes.h"

// The bits of every byte of a word in reverse order (codings stored least
// significant bit first).
inline uint64_t ccittReverseBytes(uint64_t w) {
  w = ((w >> 1) & 0x5555555555555555u) | ((w & 0x5555555555555555u) << 1);
  w = ((w >> 2) & 0x3333333333333333u) | ((w & 0x3333333333333333u) << 2);
  return ((w >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((w & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// ---- reading ----

// [next, end) are the input bytes at hand. refill is called when they are used
// up; it makes the following bytes available, or leaves the window empty at
// the end of the input.
struct ccittByteSource {
  const uint8_t* next;
  const uint8_t* end;
  void (*refill)(ccittByteSource& source);
  void* context;
};

// bits holds the next input bits from its most significant end; `count` of
// them are valid (the bits below are zero or the true bits that follow). Once
// the input has ended the reader goes on with zero bits and counts them in
// pastEnd, so a decoder can tell a code that lies wholly in the data from one
// completed by the padding. With reverse set the input bytes are stored least
// significant bit first and are turned round as they are taken, so the bytes
// of the source are never changed.
struct ccittBitReader {
  uint64_t bits;
  int32_t count;
  int32_t pastEnd;
  bool reverse;
  ccittByteSource source;
};

// Smallest number of valid bits after ccittFill.
constexpr int32_t CCITT_FILL_BITS = 49;

// Tops the reader up byte by byte across the end of the window; kept out of
// line because it runs once per window, and taking and giving the reader by
// value so that a decoder's reader can live in registers.
ccittBitReader ccittFillSlow(ccittBitReader r);

inline uint64_t ccittLoad64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Makes at least CCITT_FILL_BITS bits valid and never more than 56, so that a
// reader's position always fits the saved state of a row's end.
inline void ccittFill(ccittBitReader& r) {
  if (r.count >= CCITT_FILL_BITS) return;
  if (r.source.end - r.source.next >= 8) {
    uint64_t v = ccittLoad64(r.source.next);
    if (r.reverse) v = ccittReverseBytes(v);
    r.bits |= v >> r.count;
    int32_t bytes = (56 - r.count) >> 3;
    r.source.next += bytes;
    r.count += bytes * 8;
  } else {
    r = ccittFillSlow(r);
  }
}

inline void ccittSkip(ccittBitReader& r, int32_t n) {
  r.bits <<= n;
  r.count -= n;
}

// True when bits that lie past the end of the input have been consumed.
inline bool ccittPastEnd(const ccittBitReader& r) { return r.count < r.pastEnd; }

// Reads one run of the given colour's table: make-up codes, then the closing
// terminating code. Answers the run length, or -1 for bits that start no
// code. Make-up codes stop once the run passes `limit` (the caller rejects
// the run then), so a bad row cannot loop on them.
inline int32_t ccittReadRun(ccittBitReader& r, const ccittRunTable& t, int32_t limit) {
  int32_t run = 0;
  for (;;) {
    if (r.count < 16) ccittFill(r);
    ccittRunEntry e = t.root[r.bits >> (64 - CCITT_RUN_ROOT_BITS)];
    if (e.subBits) e = t.sub[e.run + ((r.bits << CCITT_RUN_ROOT_BITS) >> (64 - e.subBits))];
    if (e.length == 0) return -1;
    ccittSkip(r, e.length);
    run += e.run;
    if (e.run < 64) return run;
    if (run > limit) return run;
  }
}

// ---- writing ----

// [next, end) is free room for output bytes. spill is called with a word when
// fewer than four bytes of room remain; it stores the word and makes new room.
struct ccittByteSink {
  uint8_t* next;
  uint8_t* end;
  void (*spill)(ccittByteSink& sink, uint32_t word);
  void* context;
};

// bits holds `count` (0 to 31 between calls) code bits not yet written, from
// the most significant end. Words go out most significant byte first; with
// reverse set every byte is stored least significant bit first.
struct ccittBitWriter {
  uint64_t bits;
  int32_t count;
  bool reverse;
  ccittByteSink sink;
};

inline void ccittPutWord(ccittBitWriter& w, uint32_t word) {
  if (w.reverse) word = uint32_t(ccittReverseBytes(word));
  if (w.sink.end - w.sink.next >= 4) {
    uint32_t be = word;
    if constexpr (std::endian::native == std::endian::little) be = __builtin_bswap32(word);
    std::memcpy(w.sink.next, &be, 4);
    w.sink.next += 4;
  } else {
    w.sink.spill(w.sink, word);
  }
}

inline void ccittPut(ccittBitWriter& w, ccittCode c) {
  w.bits |= uint64_t(c.bits) << (64 - w.count - c.length);
  w.count += c.length;
  if (w.count >= 32) {
    ccittPutWord(w, uint32_t(w.bits >> 32));
    w.bits <<= 32;
    w.count -= 32;
  }
}

// A run of any length: 2560 make-up codes while it exceeds 2559, then the
// make-up code for its multiple of 64, then the terminating code (also 0).
inline void ccittPutRun(ccittBitWriter& w, const std::array<ccittCode, CCITT_RUN_CODES>& codes,
                        int32_t run) {
  for (; run > 2559; run -= 2560) ccittPut(w, codes[64 + 40]);
  if (run >= 64) ccittPut(w, codes[64 + (run >> 6)]);
  ccittPut(w, codes[run & 63]);
}

// Writes the bits still held as one whole word, completed with 0 bits.
inline void ccittFlushWord(ccittBitWriter& w) {
  if (w.count > 0) ccittPutWord(w, uint32_t(w.bits >> 32));
  w.bits = 0;
  w.count = 0;
}
