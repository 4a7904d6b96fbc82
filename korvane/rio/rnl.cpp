// The maker's run-length format (3). A run record is two 16-bit words: the
// run's last column with the end-of-page bit, and its length with the
// end-of-row bit. The record that ends a row is held back until the next row
// begins, so that the page's last record can still receive end-of-page.
#include "korvane/rio/rnl.h"

#include "korvane/rio/rowbuilder.h"

namespace {

constexpr uint16_t kFlag = 0x8000;
constexpr uint16_t kValue = 0x7FFF;

rioCodecState* codec(void* state) { return static_cast<rioCodecState*>(state); }

void makeRecord(uint8_t* r, int32_t last, int32_t length, uint16_t endOfRow) {
  uint16_t first = uint16_t(last) & kValue;
  uint16_t second = uint16_t((uint16_t(length) & kValue) | endOfRow);
  r[0] = uint8_t(first >> 8);
  r[1] = uint8_t(first);
  r[2] = uint8_t(second >> 8);
  r[3] = uint8_t(second);
}

struct RecordWriter {
  RCB* rcb;
  rioCodecState* st;

  bool write(const uint8_t* r) { return rioStreamWrite(r, 4, rcb->output) == 4; }

  bool flushPending() {
    if (!st->rnlPending) return true;
    st->rnlPending = 0;
    return write(st->rnlPendingRecord);
  }

  void hold(int32_t last, int32_t length) {
    makeRecord(st->rnlPendingRecord, last, length, kFlag);
    st->rnlPending = 1;
  }
};

}  // namespace

rioStatus rioRnlDecodeSline(RCB* rcb, const rioFormatDriver*) {
  rioCodecState* st = codec(rcb->readState);
  if (st->rnlPageEnded) return rioRecordError(rcb, RIO_EOP);
  rioRowBuilder row(rcb);
  for (;;) {
    uint8_t r[4];
    if (rioStreamRead(r, 4, rcb->input) < 4) {
      if (!row.finish()) rioRecordWarning(rcb, RIO_BAD_DATA);
      return rioRecordError(rcb, RIO_IO_ERROR);
    }
    uint16_t first = uint16_t(r[0] << 8 | r[1]);
    uint16_t second = uint16_t(r[2] << 8 | r[3]);
    int32_t last = first & kValue;
    int32_t length = second & kValue;
    if (length > 0 && !row.add(int64_t(last) - length + 1, int64_t(last) + 1))
      rioRecordWarning(rcb, RIO_BAD_COLUMNS);
    if (second & kFlag) {
      if (!row.finish()) rioRecordWarning(rcb, RIO_BAD_DATA);
      if (first & kFlag) st->rnlPageEnded = 1;
      return RIO_OK;
    }
  }
}

rioStatus rioRnlEncodeSline(RCB* rcb, const rioFormatDriver*) {
  if (rcb->rowsWritten >= rcb->rows) {
    rioRecordWarning(rcb, RIO_BAD_ROWS);
    return RIO_OK;
  }
  RecordWriter out{rcb, codec(rcb->writeState)};
  const int32_t columns = rcb->columns;
  // Never read past the row buffer, even from a list that lost its terminator.
  const int32_t* limit = rcb->sline + (rcb->slineBytes / sizeof(int32_t) - 4);
  bool started = false;  // the previous row's pending record has gone out
  int32_t previousLast = -2;
  uint8_t r[4];
  for (const int32_t* p = rcb->sline;; p += 2) {
    bool rowEnd = p >= limit || p[0] == -1;
    bool edge = false;
    int32_t start = rowEnd ? 0 : p[0];
    int32_t last = rowEnd ? 0 : p[1] - 1;
    if (!rowEnd) {
      // Empty, backward or touching runs cannot be stored: skip them.
      if (start > last || start <= previousLast + 1) {
        rioRecordWarning(rcb, RIO_BAD_DATA);
        continue;
      }
      if (last >= columns) {
        rioRecordWarning(rcb, RIO_BAD_COLUMNS);
        rowEnd = start >= columns;
        last = columns - 1;
      }
      edge = last == columns - 1;
      previousLast = last;
    }
    if (!started) {
      if (!out.flushPending()) return rioRecordError(rcb, RIO_IO_ERROR);
      started = true;
    }
    if (rowEnd) {
      out.hold(columns - 1, 0);
      return RIO_OK;
    }
    if (edge) {
      // Every later pair starts beyond the edge and so ends the row.
      out.hold(last, last - start + 1);
      return RIO_OK;
    }
    makeRecord(r, last, last - start + 1, 0);
    if (!out.write(r)) return rioRecordError(rcb, RIO_IO_ERROR);
  }
}

rioStatus rioRnlFinishPage(RCB* rcb, const rioFormatDriver*) {
  RecordWriter out{rcb, codec(rcb->writeState)};
  if (rcb->rowsWritten > rcb->rows) rioRecordWarning(rcb, RIO_BAD_ROWS);
  bool ok = true;
  if (rcb->rowsWritten < rcb->rows) {
    ok = out.flushPending();
    uint8_t r[4];
    makeRecord(r, rcb->columns - 1, 0, kFlag);
    for (; ok && rcb->rowsWritten < rcb->rows - 1; ++rcb->rowsWritten) ok = out.write(r);
    out.hold(rcb->columns - 1, 0);
    ++rcb->rowsWritten;
  }
  if (!out.st->rnlPending) out.hold(rcb->columns - 1, 0);
  out.st->rnlPendingRecord[0] |= 0x80;
  if (!ok || !out.flushPending()) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioRnlClose(RCB* rcb, const rioFormatDriver*) {
  if (rcb->reading && rcb->readFormat == RIO_FMT_RNL && rcb->rowsRead != rcb->rows)
    rioRecordWarning(rcb, RIO_BAD_ROWS);
  if (rcb->writing && rcb->writeFormat == RIO_FMT_RNL && rcb->rowsWritten != rcb->rows)
    rioRecordWarning(rcb, RIO_BAD_ROWS);
  return RIO_OK;
}
