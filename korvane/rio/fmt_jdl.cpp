// JDL Express (11) and JDL4000E (28) plotter streams. Both carry the row
// width in 16-bit fields (JD4 also the row count), so sizes that do not fit
// are refused at open instead of being cut to their low bits.
#include "korvane/rio/fmt_jdl.h"

#include <cstdio>
#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

// Writes pages as two kinds of plotter stream, each with its own state kept in the RCB. Open
// checks the sizes and allocates that state, the header and row functions rely on it, and close
// frees it. Each row is drawn into the state's bitmap, then sent either raw behind its byte count
// or packed into pairs.
struct JdlState {
  rioRowBitmap bitmap;
  int32_t bytesPerRow;
  uint8_t lengthLow;
  uint8_t lengthHigh;
};

struct Jd4State {
  rioRowBitmap bitmap;
  int32_t bytesPerRow;
  uint8_t* pairs;          // one coded row: at most two bytes per row byte
  rioStatus headerStatus;  // a refused header stops every later write
};

// Widened before the addition so that a column count near the 32-bit limit cannot overflow; 17
// columns give 3 bytes.
int64_t bytesPerRowOf(const RCB* rcb) { return (int64_t(rcb->columns) + 7) / 8; }

void write(RCB* rcb, const void* bytes, int32_t count) {
  rioStreamWrite(bytes, count, rcb->output);
}

// N counts the literal's terminating zero, which must not reach the stream.
template <size_t N>
void writeText(RCB* rcb, const char (&text)[N]) {
  write(rcb, text, int32_t(N - 1));
}

// Plot size in tenths of an inch, at least 83; false when it does not fit the
// header's signed 16-bit field.
bool tenthsOfInch(int32_t pixels, double dpi, int32_t* tenths) {
  int64_t v;
  // The 0.09 lifts most fractions of a tenth to the next one before the cut: 3400 pixels at 400
  // dpi give 8.59 inches, so 85, while 3000 pixels give 75 and are raised to 83.
  if (!truncateInto((pixels / dpiOrDefault(dpi) + 0.09) * 10, 0, INT16_MAX, &v)) return false;
  *tenths = v < 83 ? 83 : int32_t(v);
  return true;
}

}  // namespace

rioStatus rioJdlOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_JDL)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (!opensForWriting(rcb, RIO_FMT_JDL)) return RIO_OK;
  int64_t bytes = bytesPerRowOf(rcb);
  // The field counts bytes here, not pixels, so up to 524,280 columns pass.
  if (bytes > 0xFFFF) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  auto* s = rio_state<JdlState>(rcb, rcb->jdlState);
  if (!s) return RIO_NO_MEMORY;
  s->bytesPerRow = int32_t(bytes);
  // Low byte first: 2550 columns make 319 bytes, 0x013F, stored as 0x3F and 0x01.
  s->lengthLow = uint8_t(bytes);
  s->lengthHigh = uint8_t(bytes >> 8);
  return rio_alloc_row_bitmap(rcb, &s->bitmap, int64_t(s->bytesPerRow) * 8);
}

rioStatus rioJdlWriteHeader(RCB* rcb, const rioFormatDriver*) {
  static const uint8_t header[] = {0x1B, 0x0D, 0x50, 0x1B, 0x7A, 0x4D, 0x01};
  write(rcb, header, sizeof header);
  return RIO_OK;
}

rioStatus rioJdlWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<JdlState*>(rcb->jdlState);
  // The last two bytes announce how many row bytes follow, so they must agree with the count
  // written below.
  const uint8_t head[] = {0x1B, 0x67, 0x49, 0x01, s->lengthLow, s->lengthHigh};
  static const uint8_t tail[] = {0x0D, 0x1B, 0x76};
  const uint8_t* bytes = rio_draw_row(rcb, &s->bitmap);
  write(rcb, head, sizeof head);
  write(rcb, bytes, s->bytesPerRow);
  write(rcb, tail, sizeof tail);
  return RIO_OK;
}

rioStatus rioJdlFinishWrite(RCB* rcb, const rioFormatDriver*) {
  static const uint8_t trailer[] = {0x1B, 0x19, 0x52};
  write(rcb, trailer, sizeof trailer);
  return RIO_OK;
}

rioStatus rioJdlClose(RCB* rcb, const rioFormatDriver*) {
  // The bitmap goes first, as its pointers are held in the state dropped next.
  if (auto* s = static_cast<JdlState*>(rcb->jdlState)) rio_free_row_bitmap(&s->bitmap);
  rio_drop_state(rcb->jdlState);
  return RIO_OK;
}

rioStatus rioJd4Open(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_JD4)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (!opensForWriting(rcb, RIO_FMT_JD4)) return RIO_OK;
  int64_t bytes = bytesPerRowOf(rcb);
  // This format's field counts pixels padded to whole bytes: 65,528 columns pass, 65,529 would
  // need 65,536 and are refused.
  if (bytes * 8 > 0xFFFF) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  if (rcb->rows > 0xFFFF) return rioRecordError(rcb, RIO_BAD_ROWS);
  auto* s = rio_state<Jd4State>(rcb, rcb->jd4State);
  if (!s) return RIO_NO_MEMORY;
  s->bytesPerRow = int32_t(bytes);
  // A row without equal neighbours takes two bytes for each of its own; the extra 2 keeps the
  // request above zero for a page of no columns.
  s->pairs = static_cast<uint8_t*>(heap_alloc(uint64_t(bytes) * 2 + 2));
  if (!s->pairs) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rio_alloc_row_bitmap(rcb, &s->bitmap, bytes * 8);
}

rioStatus rioJd4WriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<Jd4State*>(rcb->jd4State);
  int32_t width, height;
  // Both sizes are worked out before the first write, so a refused header leaves nothing of itself
  // in the stream.
  if (!tenthsOfInch(rcb->columns, rcb->columnDpi, &width) ||
      !tenthsOfInch(rcb->rows, rcb->rowDpi, &height)) {
    s->headerStatus = RIO_BAD_PARAMETER;
    return rioRecordError(rcb, RIO_BAD_PARAMETER);
  }
  uint8_t field[2];
  writeText(rcb, "\033*@");
  writeText(rcb, "\033/@JDRL:");
  writeText(rcb, "\033*H");
  // The padded width, matching the whole bytes that the rows code: 2550 columns are declared as
  // 2552.
  put16le(field, uint32_t(s->bytesPerRow) * 8);
  write(rcb, field, 2);
  writeText(rcb, "\033*I");
  put16le(field, uint32_t(rcb->rows));
  write(rcb, field, 2);
  char size[48];
  // At most 19 characters, since neither size passes 32767.
  int n = std::snprintf(size, sizeof size, "\033/A0,0,%d,%d:", int(width), int(height));
  write(rcb, size, n);
  static const uint8_t mode[] = {0x1B, 0x2A, 0x45, 0x01};
  write(rcb, mode, sizeof mode);
  writeText(rcb, "\033*Q");
  return RIO_OK;
}

rioStatus rioJd4WriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<Jd4State*>(rcb->jd4State);
  if (s->headerStatus) return s->headerStatus;
  const uint8_t* bytes = rio_draw_row(rcb, &s->bitmap);
  uint8_t* out = s->pairs;
  for (int32_t i = 0; i < s->bytesPerRow;) {
    uint8_t b = bytes[i];
    // Counts the repeats after the first byte, so a pair covers same + 1 bytes, 256 at most: 300
    // equal bytes become the counts 255 and 43.
    int32_t same = 0;
    while (same < 255 && i + 1 + same < s->bytesPerRow && bytes[i + 1 + same] == b) ++same;
    *out++ = uint8_t(same);
    *out++ = b;
    i += same + 1;
  }
  write(rcb, s->pairs, int32_t(out - s->pairs));
  return RIO_OK;
}

rioStatus rioJd4FinishWrite(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<Jd4State*>(rcb->jd4State);
  // After a refused header there is no page to end, so the closing sequence is held back too.
  if (s && s->headerStatus) return s->headerStatus;
  writeText(rcb, "\033*Z");
  return RIO_OK;
}

rioStatus rioJd4Close(RCB* rcb, const rioFormatDriver*) {
  if (auto* s = static_cast<Jd4State*>(rcb->jd4State)) {
    rio_free_row_bitmap(&s->bitmap);
    // Still null when open failed before or at this allocation.
    if (s->pairs) heap_free(s->pairs);
  }
  rio_drop_state(rcb->jd4State);
  return RIO_OK;
}
