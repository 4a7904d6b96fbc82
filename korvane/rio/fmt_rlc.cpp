// Run-length plotter rows (formats 7, 18 and 24): a run count, then the runs
// from right to left as (W - last column, W - first column), big-endian 16-bit.
// The reader fills the row buffer from its far end, so the runs land in
// ascending order without ever writing past the buffer whatever the count.
#include "korvane/rio/fmt_rlc.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kGraphtecMagic[10] = {'G', 'R', 'A', 'P', 'H', 'T', 'E', 'C', 0x00, 0x10};
constexpr int32_t kGraphtecHeaderBytes = 20;

uint16_t be16(const uint8_t* b) { return uint16_t(b[0] << 8 | b[1]); }

void putBe16(uint8_t* b, int64_t v) {
  b[0] = uint8_t(uint16_t(v) >> 8);
  b[1] = uint8_t(v);
}

// Pairs a row buffer holds before its terminator.
int64_t pairSlots(const RCB* rcb) { return (int64_t(rcb->slineBytes / sizeof(int32_t)) - 4) / 2; }

// Takes rows and columns from the header; -15 / -14 recorded when the file's
// sizes pass what the RCB allows.
rioStatus takeSize(RCB* rcb, uint16_t rows, uint16_t columns) {
  if (rows == 0 || columns == 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  if (rows > rcb->rows) return rioRecordError(rcb, RIO_BAD_ROWS);
  rcb->rows = rows;
  if (columns > rcb->columns) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  rcb->columns = columns;
  return RIO_OK;
}

// Sizes the 16-bit fields cannot carry (only possible before drvOpen ran).
rioStatus checkWriteSize(RCB* rcb) {
  if (rcb->rows > 65535) return rioRecordError(rcb, RIO_BAD_ROWS);
  if (rcb->columns > 65535) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  return RIO_OK;
}

rioStatus writeAll(RCB* rcb, const uint8_t* bytes, int32_t n) {
  if (rioStreamWrite(bytes, n, rcb->output) != n) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

}  // namespace

rioStatus rioRlcOpen(RCB* rcb, const rioFormatDriver*) {
  rcb->columns = std::min(rcb->columns, RIO_RLC_MAX_SIZE);
  rcb->rows = std::min(rcb->rows, RIO_RLC_MAX_SIZE);
  return RIO_OK;
}

rioStatus rioRlcReadHeader(RCB* rcb, const rioFormatDriver*) {
  uint8_t b[2];
  if (rioStreamRead(b, 2, rcb->input) < 2) return rioRecordError(rcb, RIO_IO_ERROR);
  const uint16_t rows = be16(b);
  if (rioStreamRead(b, 2, rcb->input) < 2) return rioRecordError(rcb, RIO_IO_ERROR);
  return takeSize(rcb, rows, be16(b));
}

rioStatus rioGraphtecReadHeader(RCB* rcb, const rioFormatDriver*) {
  uint8_t h[kGraphtecHeaderBytes];
  if (rioStreamRead(h, kGraphtecHeaderBytes, rcb->input) < kGraphtecHeaderBytes)
    return rioRecordError(rcb, RIO_IO_ERROR);
  if (std::memcmp(h, kGraphtecMagic, 8) != 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  return takeSize(rcb, be16(h + 10), be16(h + 12));
}

rioStatus rioRlcWriteHeader(RCB* rcb, const rioFormatDriver*) {
  if (rioStatus s = checkWriteSize(rcb); s != RIO_OK) return s;
  uint8_t h[4];
  putBe16(h, rcb->rows);
  putBe16(h + 2, rcb->columns);
  return writeAll(rcb, h, 4);
}

rioStatus rioGraphtecWriteHeader(RCB* rcb, const rioFormatDriver*) {
  if (rioStatus s = checkWriteSize(rcb); s != RIO_OK) return s;
  uint8_t h[kGraphtecHeaderBytes] = {};
  std::memcpy(h, kGraphtecMagic, sizeof kGraphtecMagic);
  putBe16(h + 10, rcb->rows);
  putBe16(h + 12, rcb->columns);
  putBe16(h + 16, rcb->rows);
  putBe16(h + 18, rcb->columns);
  return writeAll(rcb, h, kGraphtecHeaderBytes);
}

rioStatus rioRlcDecodeSline(RCB* rcb, const rioFormatDriver*) {
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  int32_t* list = rcb->sline;
  const int32_t width = rcb->columns;
  const int64_t slots = pairSlots(rcb);
  int64_t stored = 0;
  bool damaged = false;
  // The runs sit at the far end of the buffer; move them to its start and
  // end the list, cut into the row (a run may end one column past it).
  auto finish = [&]() {
    std::memmove(list, list + 2 * (slots - stored), size_t(stored) * 2 * sizeof(int32_t));
    list[2 * stored] = list[2 * stored + 1] = -1;
    rioNormalizeSline(list, width);
    if (damaged) rioRecordWarning(rcb, RIO_BAD_DATA);
  };

  uint8_t b[4];
  if (rioStreamRead(b, 2, rcb->input) < 2) {
    finish();
    return rioRecordError(rcb, RIO_IO_ERROR);
  }
  const uint32_t count = be16(b);
  int32_t previousFirst = width + 2;
  for (uint32_t i = 0; i < count; ++i) {
    if (rioStreamRead(b, 4, rcb->input) < 4) {
      finish();
      return rioRecordError(rcb, RIO_IO_ERROR);
    }
    int32_t last = width - be16(b);
    int32_t first = width - be16(b + 2);
    if (first < 0 || last < 0 || first >= width || last > width || last >= previousFirst - 1 ||
        first > last)
      damaged = true;
    previousFirst = first;
    if (stored == slots) {
      damaged = true;  // more runs than the row can hold: the leftmost are dropped
      continue;
    }
    int64_t slot = slots - 1 - stored++;
    list[2 * slot] = first;
    list[2 * slot + 1] = last + 1;
  }
  finish();
  return RIO_OK;
}

rioStatus rioRlcEncodeSline(RCB* rcb, const rioFormatDriver*) {
  if (rcb->rowsWritten >= rcb->rows) {
    rioRecordWarning(rcb, RIO_BAD_ROWS);
    return RIO_OK;
  }
  const int32_t* runs = rcb->sline;
  const int64_t slots = pairSlots(rcb);
  int64_t count = 0;
  while (count < slots && runs[2 * count] != -1) ++count;
  uint8_t b[4];
  putBe16(b, count);
  if (rioStatus s = writeAll(rcb, b, 2); s != RIO_OK) return s;

  const int64_t width = rcb->columns;
  int64_t previousFirst = width + 1;
  for (int64_t j = count - 1; j >= 0; --j) {
    int64_t last = std::min<int64_t>(int64_t(runs[2 * j + 1]) - 1, previousFirst - 1);
    last = std::min<int64_t>(std::max<int64_t>(last, 0), width - 1);
    int64_t first = std::max<int64_t>(std::min<int64_t>(runs[2 * j], last), 0);
    putBe16(b, width - last);
    putBe16(b + 2, width - first);
    if (rioStatus s = writeAll(rcb, b, 4); s != RIO_OK) return s;
    previousFirst = first;
  }
  return RIO_OK;
}

rioStatus rioRlcFinishPage(RCB* rcb, const rioFormatDriver*) {
  static constexpr uint8_t kEmptyRow[2] = {0, 0};
  rioStatus status = RIO_OK;
  while (rcb->rowsWritten < rcb->rows) {
    if ((status = writeAll(rcb, kEmptyRow, 2)) != RIO_OK) break;
    ++rcb->rowsWritten;
  }
  if (rcb->rowsWritten > rcb->rows) rioRecordWarning(rcb, RIO_BAD_ROWS);
  return status;
}

rioStatus rioRlcClose(RCB* rcb, const rioFormatDriver*) {
  if (rcb->reading && rcb->readFormat == RIO_FMT_RLC && rcb->rowsRead != rcb->rows)
    rioRecordWarning(rcb, RIO_BAD_ROWS);
  if (rcb->writing && (rcb->writeFormat == RIO_FMT_RLC || rcb->writeFormat == RIO_FMT_GRAPHTEC) &&
      rcb->rowsWritten != rcb->rows)
    rioRecordWarning(rcb, RIO_BAD_ROWS);
  return RIO_OK;
}
