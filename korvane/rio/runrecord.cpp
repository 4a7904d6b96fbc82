// The run-record format (1): rows of 8-byte (start, end + 1) records, each
// value as its low 16 bits most significant byte first and then its high 16
// bits least significant byte first, a row ended by the record (65535, 65535).
#include "korvane/rio/runrecord.h"

#include <algorithm>

#include "korvane/rio/rowbuilder.h"

namespace {

constexpr uint32_t kRowEnd = 65535;
constexpr int32_t kMaxSize = 32767;

uint32_t decode(const uint8_t* b) {
  return uint32_t(b[0]) << 8 | uint32_t(b[1]) | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void encode(uint32_t v, uint8_t* b) {
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}

}  // namespace

rioStatus rioRunRecordReadHeader(RCB* rcb, const rioFormatDriver*) {
  rcb->columns = std::min(rcb->columns, kMaxSize);
  rcb->rows = std::min(rcb->rows, kMaxSize);
  return RIO_OK;
}

rioStatus rioRunRecordReadLine(RCB* rcb, const rioFormatDriver*) {
  rioRowBuilder row(rcb);
  for (;;) {
    uint8_t record[8];
    if (rioStreamRead(record, 8, rcb->input) < 8) {
      row.finish();
      return rioRecordError(rcb, RIO_EOP);
    }
    uint32_t start = decode(record);
    uint32_t end = decode(record + 4);
    if (start == kRowEnd && end == kRowEnd) break;
    row.add(start, end);
  }
  if (!row.finish()) rioRecordWarning(rcb, RIO_BAD_DATA);
  return RIO_OK;
}

rioStatus rioRunRecordWriteLine(RCB* rcb, const rioFormatDriver*) {
  // Never read past the row buffer, even from a list that lost its terminator.
  const int32_t* limit = rcb->sline + (rcb->slineBytes / sizeof(int32_t) - 4);
  uint8_t record[8];
  for (const int32_t* p = rcb->sline; p < limit && p[0] != -1; p += 2) {
    encode(uint32_t(p[0]), record);
    encode(uint32_t(p[1]), record + 4);
    if (rioStreamWrite(record, 8, rcb->output) < 8) return rioRecordError(rcb, RIO_IO_ERROR);
  }
  encode(kRowEnd, record);
  encode(kRowEnd, record + 4);
  if (rioStreamWrite(record, 8, rcb->output) < 8) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}
