// HP RTL and NovaJET streams: page set-up commands, rows in PCL compression
// method 1 built straight from the run list (bytes between run boundaries are
// all white or all black and go out as repeats), and the page end.
#include "korvane/rio/fmt_rtl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rastconvert.h"

namespace {

// The writer's state is its row buffer: one encoded row, 2 bytes per started
// group of 8 columns.
uint8_t* rowBuffer(RCB* rcb) { return static_cast<uint8_t*>(rcb->extraState); }

bool isRtl(rioFormatId id) { return id == RIO_FMT_RTL || id == RIO_FMT_NVJ; }

// False (and -8 recorded) on a short write.
bool put(RCB* rcb, const char* text) {
  int32_t n = int32_t(std::strlen(text));
  if (rioStreamWrite(text, n, rcb->output) == n) return true;
  rioRecordError(rcb, RIO_IO_ERROR);
  return false;
}

// Sends each text only while the ones before it went out in full.
rioStatus putAll(RCB* rcb, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (!put(rcb, t)) return RIO_IO_ERROR;
  return RIO_OK;
}

double usableDpi(double dpi) { return dpi > 0 ? dpi : RIO_RTL_DEFAULT_DPI; }

int32_t resolutionOf(const RCB* rcb) { return trunc_to_int32(usableDpi(rcb->columnDpi) + 0.5); }

// Width and resolution commands of both formats' set-up.
rioStatus sendRasterSize(RCB* rcb) {
  rioStatus s = rtlWriteCommand(rcb, "\033*r#S", rcb->columns);
  if (s == RIO_OK) s = rtlWriteCommand(rcb, "\033*t#R", resolutionOf(rcb));
  return s;
}

// Method 1 encoder. B is the byte being built, standing for the columns up to
// E; F is what the bytes skipped before the next boundary hold (white before
// a run's start, black before its end).
class RowEncoder {
 public:
  explicit RowEncoder(uint8_t* out) : out_(out), p_(out) {}

  void boundary(int64_t x, bool start) {
    if (x > e_) {
      int64_t k = (x - e_ - 1) / 8 + 1;
      if (k == 1) {
        emit(0, b_);
        b_ = f_;
        e_ += 8;
      } else {
        if (b_ != f_) {
          emit(0, b_);
          b_ = f_;
          e_ += 8;
          --k;
        }
        for (int64_t left = k; left > 0;) {
          int64_t m = std::min<int64_t>(255, left);
          emit(uint8_t(m - 1), f_);
          left -= m;
        }
        e_ += 8 * k;
      }
    }
    int shift = int(x % 8);
    if (start)
      b_ |= uint8_t(0xFF >> shift);
    else
      b_ &= uint8_t(0xFF << (8 - shift));
    f_ = uint8_t(~f_);
  }

  int32_t finish(int64_t lastEnd) {
    if (lastEnd % 8 != 0) emit(0, b_);
    return int32_t(p_ - out_);
  }

 private:
  void emit(uint8_t count, uint8_t byte) {
    *p_++ = count;
    *p_++ = byte;
  }

  uint8_t* out_;
  uint8_t* p_;
  uint8_t b_ = 0;
  int64_t e_ = 7;
  uint8_t f_ = 0;
};

// Runs are cut to the row and to the end of the run before them, so that the
// boundaries ascend and the output stays within 2 bytes per started group of
// 8 columns; at most maxRuns pairs are looked at.
int32_t encodeRow(const int32_t* runs, int64_t maxRuns, int32_t columns, uint8_t* out) {
  RowEncoder encoder(out);
  int64_t previousEnd = 0;
  bool any = false;
  for (int64_t i = 0; i < maxRuns && runs[2 * i] != -1; ++i) {
    int64_t start = std::max<int64_t>(runs[2 * i], previousEnd);
    int64_t end = std::min<int64_t>(runs[2 * i + 1], columns);
    if (start >= columns) break;
    if (end <= start) continue;
    encoder.boundary(start, true);
    encoder.boundary(end, false);
    previousEnd = end;
    any = true;
  }
  return any ? encoder.finish(previousEnd) : 0;
}

}  // namespace

rioStatus rtlWriteCommand(RCB* rcb, const char* command, int32_t value) {
  const char* mark = std::strchr(command, '#');
  char text[64];
  int n = mark ? std::snprintf(text, sizeof text, "%.*s%d%s", int(mark - command), command,
                               int(value), mark + 1)
               : std::snprintf(text, sizeof text, "%s", command);
  if (n < 0 || n >= int(sizeof text) || rioStreamWrite(text, n, rcb->output) != n)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioRtlOpen(RCB* rcb, const rioFormatDriver*) {
  if (rcb->reading && isRtl(rcb->readFormat)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (rcb->writing && isRtl(rcb->writeFormat)) {
    if (rcb->columns > RIO_MAX_COLUMNS) return rioRecordError(rcb, RIO_BAD_COLUMNS);
    const uint64_t bytes = 2 * ((uint64_t(rcb->columns) + 7) / 8);
    rcb->extraState = heap_alloc(std::max<uint64_t>(bytes, 1));
    if (!rcb->extraState) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return RIO_OK;
}

rioStatus rioRtlWriteHeader(RCB* rcb, const rioFormatDriver*) {
  // Plot size in 1/1016 inch; the height enters only when the picture is
  // taller than wide.
  const double w = double(rcb->columns) - 1, h = double(rcb->rows) - 1;
  const double columnDpi = usableDpi(rcb->columnDpi), rowDpi = usableDpi(rcb->rowDpi);
  int32_t width = trunc_to_int32(w * 1016 / columnDpi);
  int32_t length = h / rowDpi > w / columnDpi ? trunc_to_int32(h * 1016 / rowDpi)
                                              : trunc_to_int32(double(width) + 1);
  char plotSize[48];
  std::snprintf(plotSize, sizeof plotSize, "PS%d,%d;", int(length), int(width));

  rioStatus status =
      putAll(rcb, {"\033E", "\033%0B", "BP5,1;", plotSize, "PUPA0,0;", "\033%1A", "\033&a1N"});
  if (status == RIO_OK) status = sendRasterSize(rcb);
  if (rioStatus tail = putAll(rcb, {"\033v0a0b0c1I", "\033*b1M", "\033*r1A"}); status == RIO_OK)
    status = tail;
  return status == RIO_OK ? RIO_OK : rioRecordError(rcb, status);
}

rioStatus rioNovajetWriteHeader(RCB* rcb, const rioFormatDriver*) {
  rioStatus status = putAll(rcb, {"\033E"});
  if (status == RIO_OK) status = sendRasterSize(rcb);
  if (rioStatus tail = putAll(rcb, {"\033*b1M"}); status == RIO_OK) status = tail;
  return status == RIO_OK ? RIO_OK : rioRecordError(rcb, status);
}

rioStatus rioRtlWriteLine(RCB* rcb, const rioFormatDriver*) {
  uint8_t* row = rowBuffer(rcb);
  const int64_t maxRuns = (int64_t(rcb->slineBytes / sizeof(int32_t)) - 4) / 2;
  int32_t n = encodeRow(rcb->sline, maxRuns, rcb->columns, row);
  // Data behind a command that did not go out would be read as commands.
  if (rioStatus st = rtlWriteCommand(rcb, "\033*b#W", n); st != RIO_OK) return st;
  if (rioStreamWrite(row, n, rcb->output) != n) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioRtlFinishWrite(RCB* rcb, const rioFormatDriver*) {
  return putAll(rcb, {"\033*rC", "\033%0B", "PG;", "\033E"});
}

rioStatus rioNovajetFinishWrite(RCB* rcb, const rioFormatDriver*) { return putAll(rcb, {"\033E"}); }

rioStatus rioRtlClose(RCB* rcb, const rioFormatDriver*) {
  heap_free(rcb->extraState);
  rcb->extraState = nullptr;
  return RIO_OK;
}
