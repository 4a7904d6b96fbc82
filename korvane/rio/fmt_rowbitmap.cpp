// Row bitmaps shared by the byte-row drivers (see fmt_rowbitmap.h).
#include "korvane/rio/fmt_rowbitmap.h"

#include <algorithm>

#include "korvane/rio/riolines.h"

// Rounds up to whole 32-bit words, with at least one even for zero pixels: 808 pixels take 26
// words. A word count past INT32_MAX is refused before the narrowing cast and reported as lack of
// memory.
rioStatus rio_alloc_row_bitmap(RCB* rcb, rioRowBitmap* bitmap, int64_t pixels) {
  int64_t words = std::max<int64_t>(1, (pixels + 31) / 32);
  bitmap->words = words <= INT32_MAX ? AllocBitmapString(int32_t(words)) : nullptr;
  if (!bitmap->words) {
    bitmap->wordCount = 0;
    return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  bitmap->wordCount = words;
  return RIO_OK;
}

void rio_free_row_bitmap(rioRowBitmap* bitmap) {
  if (bitmap->words) FreeBitmapString(bitmap->words);
  bitmap->words = nullptr;
  bitmap->wordCount = 0;
}

const uint8_t* rio_draw_row(RCB* rcb, rioRowBitmap* bitmap) {
  rioNormalizeSline(rcb->sline, rcb->columns);
  SlineToRowBitmapString(bitmap->words, int32_t(bitmap->wordCount), rcb->sline);
  return rio_row_bytes(bitmap);
}

const uint8_t* rio_draw_row_cut(RCB* rcb, rioRowBitmap* bitmap, int32_t width, int32_t* scratch) {
  rioNormalizeSline(rcb->sline, rcb->columns);
  int32_t* out = scratch;
  // The runs ascend after normalizing, so the first one starting at or past width ends the loop,
  // as the -1 terminator does. With width 100, a run 90 to 120 becomes 90 to 100.
  for (const int32_t* run = rcb->sline; run[0] >= 0 && run[0] < width; run += 2) {
    *out++ = run[0];
    *out++ = std::min(run[1], width);
  }
  out[0] = out[1] = -1;
  SlineToRowBitmapString(bitmap->words, int32_t(bitmap->wordCount), scratch);
  return rio_row_bytes(bitmap);
}

void rio_bitmap_to_row(RCB* rcb, const rioRowBitmap* bitmap) {
  // With zero columns, columns - 1 would wrap to 4294967295 as the last column, so the row is set
  // empty directly.
  if (rcb->columns <= 0) {
    rcb->sline[0] = rcb->sline[1] = -1;
    return;
  }
  BitmapStringToSline(bitmap->words, rcb->sline, 0, uint32_t(rcb->columns - 1));
}
