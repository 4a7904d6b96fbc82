// HP-GL/2 plot stream (format 29). The pen position belongs to the file being
// written. The plot's scaling and pen width come from the resolution; a
// picture without a usable one is plotted at the plotters' default, and one
// whose plot size passes the HP-GL/2 number range is refused.
#include "korvane/rio/fmt_hpgl.h"

#include <cstdio>
#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"

namespace {

constexpr double kUnitsPerInch = 1016;
// HP-GL/2 integers lie in -2^30 to 2^30 - 1.
constexpr int64_t kMaxCoordinate = (int64_t(1) << 30) - 1;

struct HpgState {
  int32_t penRow;          // row of the last row that had a run
  int32_t penColumn;       // column where the pen last stopped
  rioStatus headerStatus;  // a refused header stops every later write
};

rioStatus writeAll(RCB* rcb, const char* text, int32_t n) {
  if (rioStreamWrite(text, n, rcb->output) != n) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

}  // namespace

int32_t hpglEncodeNumber(char* buffer, int32_t value) {
  uint64_t v = value >= 0 ? uint64_t(value) * 2 : uint64_t(-int64_t(value)) * 2 + 1;
  int32_t n = 0;
  while (v >= 32) {
    buffer[n++] = char(63 + v % 32);
    v /= 32;
  }
  buffer[n++] = char(95 + v);
  return n;
}

rioStatus rioHpgOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_HPGL)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (!opensForWriting(rcb, RIO_FMT_HPGL)) return RIO_OK;
  return rio_state<HpgState>(rcb, rcb->hpgState) ? RIO_OK : RIO_NO_MEMORY;
}

rioStatus rioHpgWriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<HpgState*>(rcb->hpgState);
  s->penRow = s->penColumn = 0;
  int64_t x = 0, y = 0;
  char text[256];
  int n = -1;
  const double rowDpi = dpiOrDefault(rcb->rowDpi), columnDpi = dpiOrDefault(rcb->columnDpi);
  if (truncateInto((rcb->rows - 1.0) * kUnitsPerInch / rowDpi, -kMaxCoordinate, kMaxCoordinate,
                   &y) &&
      truncateInto((rcb->columns - 1.0) * kUnitsPerInch / columnDpi, -kMaxCoordinate,
                   kMaxCoordinate, &x)) {
    long a = long(x > y ? x : y), b = long(x), h = long(x > y ? rcb->columns : rcb->rows);
    n = std::snprintf(
        text, sizeof text,
        "%c%%-1BBPINPS%ld,%ldNP2IP%ld,%ld,%ld,%ld;SC%ld,%ld,%ld,%ld;PW%1.2fSP1PE7<=", 27, a, b, 0L,
        0L, a, b, 0L, h, 0L, long(rcb->columns), 25.4 / rowDpi + 0.005);
  }
  if (n < 0 || n >= int(sizeof text)) {
    s->headerStatus = RIO_BAD_PARAMETER;
    return rioRecordError(rcb, RIO_BAD_PARAMETER);
  }
  rioStatus st = writeAll(rcb, text, n);
  if (!st) st = writeAll(rcb, "__", 2);
  s->headerStatus = st;
  return st;
}

rioStatus rioHpgWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<HpgState*>(rcb->hpgState);
  if (s->headerStatus) return s->headerStatus;
  rioNormalizeSline(rcb->sline, rcb->columns);
  int32_t row = rcb->rowsWritten;
  int32_t rowStep = row - s->penRow;
  bool stroked = false;
  for (const int32_t* run = rcb->sline; run[0] >= 0; run += 2) {
    char piece[1 + 4 * 7];
    int32_t n = 0;
    piece[n++] = '<';
    n += hpglEncodeNumber(piece + n, rowStep);
    n += hpglEncodeNumber(piece + n, run[0] - s->penColumn);
    n += hpglEncodeNumber(piece + n, 0);
    n += hpglEncodeNumber(piece + n, run[1] - run[0]);
    s->penColumn = run[1];
    rowStep = 0;
    stroked = true;
    if (rioStatus st = writeAll(rcb, piece, n)) return st;
  }
  if (stroked) s->penRow = row;
  return RIO_OK;
}

rioStatus rioHpgFinishWrite(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<HpgState*>(rcb->hpgState);
  if (s && s->headerStatus) return s->headerStatus;
  static const char trailer[] = ";PUSP0PG;";
  return writeAll(rcb, trailer, int32_t(sizeof trailer - 1));
}

rioStatus rioHpgClose(RCB* rcb, const rioFormatDriver*) {
  rio_drop_state(rcb->hpgState);
  return RIO_OK;
}
