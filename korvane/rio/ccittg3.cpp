// CCITT Group 3 one-dimensional rows of an RCB. Runs are read code by code
// from the shared run tables so that an EOL is seen wherever it stands; the
// reading and writing positions live in the rioCodecState between rows
// (ccittstate), so a driver may restart either side at any byte boundary.
//
// eolRun holds the EOLs met since the last run code, or kAtStart at the start
// of a piece of coded data, where one leading EOL is skipped.
#include "korvane/rio/ccittg3.h"

#include <algorithm>
#include <bit>

#include "korvane/rio/ccittstate.h"
#include "korvane/rio/riolines.h"

namespace {

constexpr int32_t kAtStart = -1;

rioCodecState* codecState(void* block) { return static_cast<rioCodecState*>(block); }

bool readable(const RCB* rcb) {
  return rcb->readState && rcb->input && rcb->input->mode == RIO_STREAM_READ && rcb->sline &&
         rcb->slineBytes >= 4 * sizeof(int32_t);
}

bool writable(const RCB* rcb) {
  return rcb->writeState && rcb->output && rcb->output->mode == RIO_STREAM_WRITE && rcb->sline;
}

// The next n bits (1 to 8), not consumed; bits past the end of the input
// read as 0, and -10 when no bit of the input is left.
inline int32_t rioG3PeekBits(ccittBitReader& r, int32_t n) {
  ccittFill(r);
  if (r.count - r.pastEnd <= 0) return RIO_UNEXPECTED_EOF;
  return int32_t(r.bits >> (64 - n));
}

// Eight 0 bits begin no run code: they are an EOL, with any fill before it
// (or the end of the input, which reads as 0 bits).
inline bool atEol(ccittBitReader& r) { return rioG3PeekBits(r, 8) <= 0; }

// Consumes an EOL: eight 0 bits and four more, which close it unless they are
// 0000, when 0 fill bits go on up to and including the closing 1. False when
// the input ends first.
bool skipEol(ccittBitReader& r) {
  ccittFill(r);
  if (((r.bits >> 52) & 0xF) != 0) {
    ccittSkip(r, 12);
    return !ccittPastEnd(r);
  }
  for (;;) {
    ccittFill(r);
    const int32_t real = r.count - r.pastEnd;
    if (real <= 0) return false;
    const int32_t zeros = r.bits ? std::countl_zero(r.bits) : 64;
    if (zeros < real) {
      ccittSkip(r, zeros + 1);
      return true;
    }
    ccittSkip(r, real);
    if (r.pastEnd) return false;
  }
}

// Skips to the next EOL, over whatever bits stand before it, and consumes it
// (the recovery of fax readers). False when the input ends first.
bool syncToEol(ccittBitReader& r) {
  for (;;) {
    ccittFill(r);
    if (r.count - r.pastEnd <= 0) return false;
    if ((r.bits >> 53) == 0) return skipEol(r);
    // Fewer than 11 zeros lead: no EOL starts before the first 1.
    ccittSkip(r, std::min(std::countl_zero(r.bits) + 1, r.count - r.pastEnd));
  }
}

inline ccittRunEntry lookupRun(const ccittBitReader& r, const ccittRunTable& t) {
  ccittRunEntry e = t.root[r.bits >> (64 - CCITT_RUN_ROOT_BITS)];
  if (e.subBits) e = t.sub[e.run + ((r.bits << CCITT_RUN_ROOT_BITS) >> (64 - e.subBits))];
  return e;
}

// One row from the reader into [row, rowEnd) (room for the end pair kept).
// With rowsAfterEol, a row that does not begin after an EOL begins after the
// next one, runs of 0 inside the row change nothing, and a bad code or a run
// past the width ends the row there, white to the width, with *damaged set:
// fax readers take rows so, and the rows after a damaged one stay in place.
int32_t decodeRow(ccittBitReader& r, rioCodecState& st, int32_t* row, const int32_t* rowEnd,
                  int32_t w, bool* damaged) {
  const bool withoutEol = st.rowsWithoutEol != 0;
  const bool afterEol = st.rowsAfterEol != 0 && !withoutEol;
  int32_t* op = row;
  int32_t* const opLimit = const_cast<int32_t*>(rowEnd) - 2;
  int32_t status = RIO_OK;
  int32_t x = 0;
  int32_t pending = 0;  // make-up lengths waiting for their terminating code
  bool black = false;
  bool anyCode = false;

  if (afterEol && st.eolRun == 0) {
    if (!syncToEol(r)) {
      status = RIO_EOP;
      goto finish;
    }
    st.eolRun = 1;
  } else if (st.eolRun == kAtStart) {
    st.eolRun = 0;
    if (!withoutEol) {
      ccittFill(r);
      if (atEol(r)) {
        if (!skipEol(r)) {
          status = RIO_EOP;  // nothing but zeros
          goto finish;
        }
        st.eolRun = 1;
      }
    }
  } else if (st.byteAlignedRows) {
    ccittSkip(r, r.count & 7);
  }

  for (;;) {
    // A row ends only after a code: even a row of no columns has one.
    if (x == w && withoutEol && anyCode) {
      st.eolRun = 1;
      goto complete;
    }
    ccittFill(r);
    if (atEol(r)) {
      if (!skipEol(r)) {
        // Data that stops after a row, or after its padding, ends the page.
        if (x == w && anyCode) goto complete;
        status = anyCode ? RIO_UNEXPECTED_EOF : RIO_EOP;
        goto finish;
      }
      if (st.eolRun > 0 && !anyCode) {
        status = RIO_EOP;
        goto finish;
      }
      st.eolRun = 1;
      goto complete;
    }
    const ccittRunEntry e = lookupRun(r, black ? ccittBlackRuns : ccittWhiteRuns);
    // A full row may only be followed by runs of 0; anything else belongs to
    // what comes next (a row without its EOL, the end of a strip).
    if (x == w && anyCode && !(e.length && e.run == 0)) goto complete;
    if (e.length == 0) {
      status = r.count - 13 < r.pastEnd ? RIO_UNEXPECTED_EOF : RIO_BAD_DATA;
      if (afterEol && status == RIO_BAD_DATA) goto damage;
      goto finish;
    }
    ccittSkip(r, e.length);
    if (ccittPastEnd(r)) {
      if (x == w) goto complete;
      status = RIO_UNEXPECTED_EOF;
      goto finish;
    }
    anyCode = true;
    st.eolRun = 0;
    if (e.run >= 64) {
      pending += e.run;
      if (pending > w - x) {
        if (afterEol) goto damage;
        status = RIO_BAD_COLUMNS;
        goto finish;
      }
      continue;
    }
    const int32_t run = pending + e.run;
    pending = 0;
    if (run > w - x) {
      if (afterEol) goto damage;
      status = RIO_BAD_COLUMNS;
      goto finish;
    }
    if (x == w) {
      black = !black;  // a run of 0 after the row is full changes nothing
      continue;
    }
    // Only the first white run may be empty: any other run of 0 would repeat
    // a changing element.
    if (run == 0 && (black || op != row)) {
      if (afterEol) {
        // The run before ended here: it goes on in the next one.
        --op;
        black = !black;
        continue;
      }
      status = RIO_BAD_DATA;
      goto finish;
    }
    x += run;
    if (x < w || black) {
      if (op >= opLimit) {
        status = RIO_BAD_DATA;
        goto finish;
      }
      *op++ = x;
    }
    black = !black;
  }

damage:
  *damaged = true;
  st.eolRun = 0;
  status = RIO_OK;
complete:
  // An EOL before the width right after a white run leaves that run's end
  // written as the start of a black run; the rest of the row is white, as
  // fax readers take it, so the start is dropped.
  if ((op - row) & 1) --op;
  goto terminate;
finish:
  if ((op - row) & 1) --op;
terminate:
  op[0] = -1;
  op[1] = -1;
  return status;
}

// EOL ending on a byte boundary of the coded data: 0 to 7 fill bits first.
inline ccittCode alignedEol(const ccittBitWriter& w) {
  const int32_t fill = (8 - (w.count + 12) % 8) % 8;
  return ccittCode{1, uint8_t(12 + fill)};
}

}  // namespace

rioStatus rioG3InitLines(RCB* rcb, const rioFormatDriver* table) {
  return rioInitTwoLines(rcb, table);
}

rioStatus rioG3RestartInput(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!rcb->readState || !rcb->input) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->readState);
  ccittEmptyReader(st);
  st.eolRun = kAtStart;
  return RIO_OK;
}

rioStatus rioG3PrimeInput(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus s = rioG3RestartInput(rcb, table); s != RIO_OK) return s;
  rioStream* s = rcb->input;
  if (s->cur == s->limit && rioStreamFill(s) <= 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  return RIO_OK;
}

rioStatus rioG3DecodeSline(RCB* rcb, const rioFormatDriver* table) {
  if (!rcb) return RIO_BAD_RCB;
  if (!readable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  if (rcb->rowsRead == 0)
    if (rioStatus s = rioG3PrimeInput(rcb, table); s != RIO_OK) return s;
  rioCodecState& st = *codecState(rcb->readState);
  ccittBitReader r = ccittLoadReader(st, rcb->input);
  const int32_t* rowEnd = rcb->sline + (rcb->slineBytes / sizeof(int32_t) - 2);
  bool damaged = false;
  int32_t status = decodeRow(r, st, rcb->sline, rowEnd, rcb->columns, &damaged);
  ccittSaveReader(st, r, rcb->input);
  if (status != RIO_OK) return rioRecordError(rcb, status);
  if (damaged) rioRecordWarning(rcb, RIO_BAD_DATA);
  return RIO_OK;
}

rioStatus rioG3EncodeSline(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!writable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  ccittBitWriter w = ccittLoadWriter(st, rcb->output);
  if (rcb->rowsWritten == 0) ccittPut(w, CCITT_EOL_CODE);
  const int32_t width = std::max(rcb->columns, 0);
  int32_t x = 0;
  bool black = false;
  for (const int32_t* p = rcb->sline; x < width; ++p) {
    const int32_t v = *p < 0 ? width : std::clamp(*p, x, width);
    ccittPutRun(w, black ? ccittBlackCodes : ccittWhiteCodes, v - x);
    black = !black;
    x = v;
    if (*p < 0) break;
  }
  ccittPut(w, alignedEol(w));
  ccittSaveWriter(st, w, rcb->output);
  return RIO_OK;
}

rioStatus rioG3FinishPage(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!writable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  ccittBitWriter w = ccittLoadWriter(st, rcb->output);
  for (int i = 0; i < 5; ++i) ccittPut(w, CCITT_EOL_CODE);
  ccittFlushWord(w);
  ccittSaveWriter(st, w, rcb->output);
  return RIO_OK;
}

rioStatus rioG3RestartOutput(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (!writable(rcb)) return rioRecordError(rcb, RIO_WRONG_MODE);
  rioCodecState& st = *codecState(rcb->writeState);
  st.outBits = 0;
  st.codePosition = 31;
  if (rcb->rowsWritten > 0) {
    ccittBitWriter w = ccittLoadWriter(st, rcb->output);
    ccittPut(w, CCITT_EOL_CODE);
    ccittSaveWriter(st, w, rcb->output);
  }
  return RIO_OK;
}

rioStatus rioG3Close(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if ((rcb->reading && rcb->rowsRead != rcb->rows) ||
      (rcb->writing && rcb->rowsWritten != rcb->rows))
    rioRecordWarning(rcb, RIO_BAD_ROWS);
  return RIO_OK;
}
