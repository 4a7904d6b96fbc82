// CalComp CCRF plot stream (format 12). The words per row and the plot length
// are 16-bit header fields: a width or length that does not fit is refused,
// and a picture without a resolution is plotted at the default one.
#include "korvane/rio/fmt_calcomp.h"

#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

// Codes a drawn picture as run-length records for a plotter, one 32-pixel group at a time. The
// open call sizes a bitmap and a record buffer from the column count, and the header call writes
// the text preamble and the binary header. Each line call then draws a row into the bitmap, codes
// it into the buffer and writes it, and the finish call adds the trailer. All of them share one
// CrfState, whose headerStatus carries a refusal on to the later calls.
constexpr int32_t kMaxRepeat = 127;

struct CrfState {
  rioRowBitmap bitmap;
  int32_t words;           // 32-pixel groups per row
  uint8_t* records;        // one coded row: at most five bytes per group
  rioStatus headerStatus;  // a refused header stops every later write
};

}  // namespace

rioStatus rioCrfOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_CRF)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (!opensForWriting(rcb, RIO_FMT_CRF)) return RIO_OK;
  int64_t words = (int64_t(rcb->columns) + 31) / 32;
  if (words > 0xFFFF) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  auto* s = rio_state<CrfState>(rcb, rcb->crfState);
  if (!s) return RIO_NO_MEMORY;
  s->words = int32_t(words);
  // A row whose groups all differ needs the most room: 10 groups code to 50 bytes and the buffer
  // has 55. The extra five keep the size above zero when there are no groups.
  s->records = static_cast<uint8_t*>(heap_alloc(uint64_t(words) * 5 + 5));
  if (!s->records) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rio_alloc_row_bitmap(rcb, &s->bitmap, words * 32);
}

rioStatus rioCrfWriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<CrfState*>(rcb->crfState);
  double dpi = dpiOrDefault(rcb->rowDpi);
  int64_t inches;
  // Rounds up to whole inches: 2201 rows at 200 dpi give 2400 / 200 = 12, while 2200 give 2399 /
  // 200, cut to 11.
  if (!truncateInto((rcb->rows + dpi - 1) / dpi, 0, 0xFFFF, &inches)) {
    s->headerStatus = RIO_BAD_ROWS;
    return rioRecordError(rcb, RIO_BAD_ROWS);
  }
  static const char preamble[] = "&&&&CALCOMP DEVICE CONTROL\nCCRF()\n^^^^END OF FILE\n";
  uint8_t header[69 - 50] = {0x02, 0x00, 0x06, 0x08, 0x00, 0x0A,
                             0x01, 0x00, 0x08, 0x20, 0x00, 0x04};
  put16be(header + 12, uint32_t(s->words));
  put16be(header + 14, 1);
  put16be(header + 16, uint32_t(inches));
  header[18] = 0;
  rioStreamWrite(preamble, int32_t(sizeof preamble - 1), rcb->output);
  rioStreamWrite(header, int32_t(sizeof header), rcb->output);
  return RIO_OK;
}

rioStatus rioCrfWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<CrfState*>(rcb->crfState);
  if (s->headerStatus) return s->headerStatus;
  const uint8_t* bytes = rio_draw_row(rcb, &s->bitmap);
  uint8_t* out = s->records;
  auto emit = [&](int32_t count, const uint8_t* group) {
    *out++ = uint8_t(count);
    std::memcpy(out, group, 4);
    out += 4;
  };
  const uint8_t* reference = bytes;
  int32_t count = 0;
  for (int32_t g = 0; g < s->words;) {
    const uint8_t* group = bytes + size_t(g) * 4;
    // A flush leaves g where it is, so the next pass compares the group with itself and counts it
    // as 1; no record gets a count of zero. 300 equal groups become records of 127, 127 and 46.
    if (count == kMaxRepeat || std::memcmp(group, reference, 4) != 0) {
      emit(count, reference);
      count = 0;
      reference = group;
    } else {
      ++count;
      ++g;
    }
  }
  if (count) emit(count, reference);
  rioStreamWrite(s->records, int32_t(out - s->records), rcb->output);
  return RIO_OK;
}

rioStatus rioCrfFinishWrite(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<CrfState*>(rcb->crfState);
  if (s && s->headerStatus) return s->headerStatus;
  static const uint8_t trailer[] = {0x00, 0x02, 0x00, 0x03, 0x00, 0x00};
  rioStreamWrite(trailer, int32_t(sizeof trailer), rcb->output);
  return RIO_OK;
}

rioStatus rioCrfClose(RCB* rcb, const rioFormatDriver*) {
  if (auto* s = static_cast<CrfState*>(rcb->crfState)) {
    // The state owns the bitmap and the records, so both go before it.
    rio_free_row_bitmap(&s->bitmap);
    if (s->records) heap_free(s->records);
  }
  rio_drop_state(rcb->crfState);
  return RIO_OK;
}
