// PostScript stream: the prolog defines y (the current row's height, counting
// down from the row count) and the procedures n (next row) and l (one
// segment: move right by the gap, draw the run's length), so that a row is a
// line of "length gap l" triples ended by "n".
#include "korvane/rio/fmt_postscript.h"

#include <cstdio>
#include <cstring>

#include "korvane/rastconvert.h"

namespace {

bool put(RCB* rcb, const char* text, int n) { return rioStreamWrite(text, n, rcb->output) == n; }

bool put(RCB* rcb, const char* text) { return put(rcb, text, int(std::strlen(text))); }

template <typename... Args>
bool putf(RCB* rcb, const char* format, Args... args) {
  char line[128];
  int n = std::snprintf(line, sizeof line, format, args...);
  return n >= 0 && n < int(sizeof line) && put(rcb, line, n);
}

}  // namespace

rioStatus rioPsOpen(RCB* rcb, const rioFormatDriver*) {
  if (rcb->writing && rcb->writeFormat == RIO_FMT_PS) return RIO_OK;
  return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
}

rioStatus rioPsWriteHeader(RCB* rcb, const rioFormatDriver*) {
  // A fixed line that falls short leaves -8 and the prolog goes on; a
  // formatted one ends it.
  rioStatus status = RIO_OK;
  auto fixed = [&](const char* text) {
    if (!put(rcb, text)) status = RIO_IO_ERROR;
  };
  fixed("%!PS-Adobe-2.0\n");
  fixed("%%Creator: VYR Korvane Box\n");
  fixed("%%EndComments\n");
  if (!putf(rcb, "%%%% %d %d rows x cols\n", int(rcb->rows), int(rcb->columns)) ||
      !putf(rcb, "%%%% %d %d x y\n", int(trunc_to_int32(rcb->columnDpi)),
            int(trunc_to_int32(rcb->rowDpi))) ||
      !putf(rcb, "%%%% %d %d xe ye\n", int(rcb->xe), int(rcb->ye)))
    return rioRecordError(rcb, RIO_IO_ERROR);
  fixed("0.24 0.24 scale\n");
  if (!putf(rcb, "/y %d def\n", int(rcb->rows))) return rioRecordError(rcb, RIO_IO_ERROR);
  fixed("/n { stroke newpath /y y 1 sub def 0 y moveto } def\n");
  fixed("/l { 0 rmoveto 0 rlineto } def\n");
  if (!putf(rcb, "%f %f translate\n", 75.0, 75.0)) return rioRecordError(rcb, RIO_IO_ERROR);
  fixed("newpath 0 y moveto\n");
  return status == RIO_OK ? RIO_OK : rioRecordError(rcb, status);
}

rioStatus rioPsWriteLine(RCB* rcb, const rioFormatDriver*) {
  if (rcb->rowsWritten >= RIO_PS_MAX_ROWS) {
    rioRecordWarning(rcb, RIO_BAD_ROWS);
    return RIO_BAD_ROWS;
  }
  const int32_t* runs = rcb->sline;
  const int64_t maxRuns = (int64_t(rcb->slineBytes / sizeof(int32_t)) - 4) / 2;
  long previous = 0;
  for (int64_t i = 0; i < maxRuns && runs[2 * i] != -1; ++i) {
    long start = runs[2 * i], end = runs[2 * i + 1];
    if (!putf(rcb, "%ld %ld l ", end - start, start - previous - 1))
      return rioRecordError(rcb, RIO_IO_ERROR);
    previous = end - 1;
  }
  return put(rcb, "n\n") ? RIO_OK : RIO_IO_ERROR;
}

rioStatus rioPsFinishWrite(RCB* rcb, const rioFormatDriver*) {
  return put(rcb, "stroke showpage\n") ? RIO_OK : RIO_IO_ERROR;
}
