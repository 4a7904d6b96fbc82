// Fixed-page format (format 30). A file that ends inside the page still gives
// the page's full row count, the missing bytes white, but leaves the warning
// "unexpected input Stream EOF" in the RCB so the loss does not pass unseen.
#include "korvane/rio/fmt_fixedpage.h"

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

constexpr int32_t kSizeMarkOffset = 839;

struct Page {
  int32_t columns;
  int32_t rows;
  int32_t bytesPerRow;
  int32_t firstRow;
};
constexpr Page kLargePage = {6976, 4524, 872, 869};
constexpr Page kSmallPage = {6736, 4500, 842, 839};

struct FixedPageState {
  rioRowBitmap bitmap;
  int32_t bytesPerRow;
};

}  // namespace

rioStatus rioFixedPageOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForWriting(rcb, RIO_FMT_FIXEDPAGE)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  return RIO_OK;
}

rioStatus rioFixedPageReadHeader(RCB* rcb, const rioFormatDriver*) {
  uint8_t mark[2];
  if (rioStatus st = rio_read_at(rcb, kSizeMarkOffset, mark, 2)) return st;
  const Page& page = mark[0] == 0xFF && mark[1] == 0xFF ? kLargePage : kSmallPage;
  rcb->columns = page.columns;
  rcb->rows = page.rows;
  if (rioStatus st = rio_seek_to(rcb, rcb->input, page.firstRow)) return st;
  auto* s = rio_state<FixedPageState>(rcb, rcb->fixedPageState);
  if (!s) return RIO_NO_MEMORY;
  s->bytesPerRow = page.bytesPerRow;
  return rio_alloc_row_bitmap(rcb, &s->bitmap, int64_t(page.bytesPerRow) * 8);
}

rioStatus rioFixedPageReadLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<FixedPageState*>(rcb->fixedPageState);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  FillBitmapString(s->bitmap.words, int32_t(s->bitmap.wordCount), 0);
  if (rioStreamRead(rio_row_bytes(&s->bitmap), s->bytesPerRow, rcb->input) != s->bytesPerRow)
    rioRecordWarning(rcb, RIO_UNEXPECTED_EOF);
  rio_bitmap_to_row(rcb, &s->bitmap);
  return RIO_OK;
}

rioStatus rioFixedPageClose(RCB* rcb, const rioFormatDriver*) {
  if (auto* s = static_cast<FixedPageState*>(rcb->fixedPageState)) rio_free_row_bitmap(&s->bitmap);
  rio_drop_state(rcb->fixedPageState);
  return RIO_OK;
}
