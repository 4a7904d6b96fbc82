// Raster Graphics RLE plot stream (format 21). A row carries columns / 8 + 1
// bytes; the image size goes out as 32-bit fields, so the row length is kept
// in 32 bits as well and no width is cut.
#include "korvane/rio/fmt_rastergraphics.h"

#include <algorithm>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

// Largest count one packet can carry: a literal of 128 bytes gets control byte 127, a repeat of
// 128 gets 1 - 128 = -127, stored as 129.
constexpr int32_t kMaxPacket = 128;

struct RleState {
  rioRowBitmap bitmap;
  int32_t bytesPerRow;
  uint8_t* coded;
};

}  // namespace

uint8_t* rleWriteLiteral(const uint8_t* bytes, int32_t count, uint8_t* out) {
  while (count > 0) {
    int32_t n = std::min(count, kMaxPacket);
    *out++ = uint8_t(n - 1);
    std::copy(bytes, bytes + n, out);
    out += n;
    bytes += n;
    count -= n;
  }
  return out;
}

// Looks for stretches of equal bytes and holds everything else back as one pending literal, sent
// when a repeat interrupts it or the row ends. AA AA BB BB BB BB CC becomes 01 AA AA, FD BB, 00
// CC.
uint8_t* rlePackRow(const uint8_t* bytes, int32_t count, uint8_t* out) {
  int32_t literal = 0;  // start of the pending literal stretch
  int32_t i = 0;
  while (i < count) {
    int32_t run = 1;
    while (run < kMaxPacket && i + run < count && bytes[i + run] == bytes[i]) ++run;
    // A pair stays in the literal: its repeat packet would take two bytes as well, and splitting
    // the literal around it could cost one more control byte.
    if (run >= 3) {
      out = rleWriteLiteral(bytes + literal, i - literal, out);
      *out++ = uint8_t(1 - run);
      *out++ = bytes[i];
      literal = i + run;
    }
    i += run;
  }
  return rleWriteLiteral(bytes + literal, count - literal, out);
}

rioStatus rioRleOpen(RCB* rcb, const rioFormatDriver*) {
  if (!opensForWriting(rcb, RIO_FMT_RLE)) return RIO_OK;
  auto* s = rio_state<RleState>(rcb, rcb->rleState);
  if (!s) return RIO_NO_MEMORY;
  // 800 columns give 101 bytes, the last of which holds no pixel of the row and goes out white.
  s->bytesPerRow = rcb->columns / 8 + 1;
  s->coded = static_cast<uint8_t*>(heap_alloc(uint64_t(s->bytesPerRow) * 2 + 2));
  if (!s->coded) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rio_alloc_row_bitmap(rcb, &s->bitmap, int64_t(s->bytesPerRow) * 8);
}

rioStatus rioRleWriteHeader(RCB* rcb, const rioFormatDriver*) {
  uint8_t h[76] = {'P', 'G', ';', 'X', 'R', '0', ';', 'I', 'N', ';', 'Z', 'N', 1, 1};
  if (rcb->columnDpi >= 400) h[5] = '1';
  put32le(h + 24, uint32_t(rcb->columns));
  put32le(h + 28, uint32_t(rcb->rows));
  rioStreamWrite(h, int32_t(sizeof h), rcb->output);
  return RIO_OK;
}

rioStatus rioRleWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<RleState*>(rcb->rleState);
  const uint8_t* bytes = rio_draw_row(rcb, &s->bitmap);
  uint8_t* end = rlePackRow(bytes, s->bytesPerRow, s->coded);
  rioStreamWrite(s->coded, int32_t(end - s->coded), rcb->output);
  return RIO_OK;
}

rioStatus rioRleClose(RCB* rcb, const rioFormatDriver*) {
  // There is no state when rioRleOpen had nothing to write, and coded is null when its allocation
  // failed.
  if (auto* s = static_cast<RleState*>(rcb->rleState)) {
    rio_free_row_bitmap(&s->bitmap);
    if (s->coded) heap_free(s->coded);
  }
  rio_drop_state(rcb->rleState);
  return RIO_OK;
}
