// HP PCL printer stream (format 14). A short write is recorded in the RCB,
// where the caller finds it at close; the header and row writers answer 0 so
// that a page goes out whole when the printer takes it after all. A header
// that could not go out stops the rows: they would print as text.
#include "korvane/rio/fmt_pcl.h"

#include <cstdio>
#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

struct PclState {
  rioRowBitmap bitmap;
  int32_t bytesPerRow;
  rioStatus headerStatus;  // a header that did not go out stops every later write
};

rioStatus writePlain(RCB* rcb, const char* text) {
  int32_t n = int32_t(std::strlen(text));
  if (rioStreamWrite(text, n, rcb->output) != n) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

}  // namespace

rioStatus pclWriteNumbered(RCB* rcb, const char* pattern, int64_t number) {
  const char* mark = std::strchr(pattern, '#');
  if (!mark) return writePlain(rcb, pattern);
  char text[96];
  int n = std::snprintf(text, sizeof text, "%.*s%lld%s", int(mark - pattern), pattern,
                        static_cast<long long>(number), mark + 1);
  if (n < 0 || n >= int(sizeof text) || rioStreamWrite(text, n, rcb->output) != n)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioPclOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_PCL)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (!opensForWriting(rcb, RIO_FMT_PCL)) return RIO_OK;
  auto* s = rio_state<PclState>(rcb, rcb->pclState);
  if (!s) return RIO_NO_MEMORY;
  s->bytesPerRow = int32_t((int64_t(rcb->columns) + 7) / 8);
  return rio_alloc_row_bitmap(rcb, &s->bitmap, int64_t(s->bytesPerRow) * 8);
}

rioStatus rioPclWriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PclState*>(rcb->pclState);
  // "#" takes no sign: a resolution below 0 (or none at all) cannot be sent.
  int64_t dpi;
  if (!truncateInto(rcb->rowDpi, 0, INT32_MAX, &dpi)) {
    s->headerStatus = rioRecordError(rcb, RIO_BAD_PARAMETER);
    return RIO_OK;
  }
  rioStatus st = writePlain(rcb, "\033E\033&l0E\033*p60Y");
  if (!st) st = pclWriteNumbered(rcb, "\033*t#R", dpi);
  if (!st) st = pclWriteNumbered(rcb, "\033*b#M", 0);
  if (!st) st = pclWriteNumbered(rcb, "\033*r#T", rcb->rows);
  if (!st) st = pclWriteNumbered(rcb, "\033*r#S", rcb->columns);
  if (!st) st = writePlain(rcb, "\033*r0A");
  s->headerStatus = st;
  return RIO_OK;
}

rioStatus rioPclWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PclState*>(rcb->pclState);
  if (s->headerStatus) return RIO_OK;
  if (pclWriteNumbered(rcb, "\033*b#W", s->bytesPerRow)) return RIO_OK;
  const uint8_t* bytes = rio_draw_row(rcb, &s->bitmap);
  if (rioStreamWrite(bytes, s->bytesPerRow, rcb->output) != s->bytesPerRow)
    rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioPclFinishWrite(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PclState*>(rcb->pclState);
  if (!s || !s->headerStatus) writePlain(rcb, "\033*rB\033E");
  return RIO_OK;
}

rioStatus rioPclClose(RCB* rcb, const rioFormatDriver*) {
  if (auto* s = static_cast<PclState*>(rcb->pclState)) rio_free_row_bitmap(&s->bitmap);
  rio_drop_state(rcb->pclState);
  return RIO_OK;
}
