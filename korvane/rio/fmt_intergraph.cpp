// Intergraph raster format (format 31). The header's sizes are 16-bit fields:
// a page of no rows or columns is refused on reading, larger pages and
// resolutions the fields cannot hold on writing. A run-coded row whose repeat
// reaches past the row keeps only what fits. A writer closed before its last
// row codes the missing rows white, so the page has the rows its header says.
#include "korvane/rio/fmt_intergraph.h"

#include <algorithm>
#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_g4common.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

constexpr int32_t kBlockBytes = 256;
constexpr int32_t kWrittenHeaderBytes = 1024;
constexpr int32_t kMaxSize = 0xFFFF;

enum : int32_t { kRunCoded = 9, kG4 = 24, kUnsupported = 65 };

struct IntergraphState {
  int32_t dataType;
  int32_t rowBytes;
  rioRowBitmap row;
};

IntergraphState* stateOf(const RCB* rcb) {
  return static_cast<IntergraphState*>(rcb->intergraphState);
}

// One run-coded row into the bitmap: a byte with both top bits set repeats
// the next byte (complemented) as often as its low six bits say, any other
// byte is itself complemented; a 0 bit is black in the file.
rioStatus readRunCodedRow(RCB* rcb, IntergraphState* st) {
  uint8_t* out = rio_row_bytes(&st->row);
  for (int32_t at = 0; at < st->rowBytes;) {
    int code = rio_next_byte(rcb->input);
    if (code < 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
    if ((code & 0xC0) != 0xC0) {
      out[at++] = uint8_t(~code);
      continue;
    }
    int value = rio_next_byte(rcb->input);
    if (value < 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
    const int32_t count = std::min(code & 0x3F, st->rowBytes - at);
    std::memset(out + at, uint8_t(~value), size_t(count));
    at += count;
  }
  return RIO_OK;
}

}  // namespace

rioStatus rioIntergraphOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_INTERGRAPH) && !rcb->intergraphState) {
    if (!rio_state<IntergraphState>(rcb, rcb->intergraphState)) return RIO_NO_MEMORY;
    if (rioStatus s = rio_g4_prepare_reader(rcb, 1)) return rioRecordError(rcb, s);
  }
  if (opensForWriting(rcb, RIO_FMT_INTERGRAPH)) {
    if (rcb->columns < 1 || rcb->columns > kMaxSize) return rioRecordError(rcb, RIO_BAD_COLUMNS);
    if (rcb->rows < 1 || rcb->rows > kMaxSize) return rioRecordError(rcb, RIO_BAD_ROWS);
    if (rioStatus s = rio_g4_prepare_writer(rcb, 1)) return rioRecordError(rcb, s);
  }
  return RIO_OK;
}

rioStatus rioIntergraphReadHeader(RCB* rcb, const rioFormatDriver*) {
  IntergraphState* st = stateOf(rcb);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  // The first block begins with the bytes detection took from the stream.
  uint8_t h[kBlockBytes];
  const auto kept = int32_t(std::min<uint64_t>(rcb->detectCount, kBlockBytes));
  if (kept) std::memcpy(h, rcb->detectBytes, size_t(kept));
  if (rioStreamRead(h + kept, kBlockBytes - kept, rcb->input) != kBlockBytes - kept)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  st->dataType = h[4];
  const int32_t columns = int32_t(get16le(h + 184));
  const int32_t rows = int32_t(get16le(h + 188));
  if (columns == 0 || rows == 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  rcb->columns = columns;
  rcb->rows = rows;
  const int32_t resolution = int16_t(get16le(h + 192));
  if (resolution < 0) rcb->columnDpi = rcb->rowDpi = -resolution;
  if (rioStatus s = rio_seek_to(rcb, rcb->input, 2 * int32_t(get16le(h + 2)) + 4)) return s;
  st->rowBytes = (columns + 7) / 8;
  return rio_alloc_row_bitmap(rcb, &st->row, columns);
}

rioStatus rioIntergraphReadLine(RCB* rcb, const rioFormatDriver* table) {
  IntergraphState* st = stateOf(rcb);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  switch (st->dataType) {
    case kG4:
      return rioG4DecodeSline(rcb, table);
    case kUnsupported:
      return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
    case kRunCoded:
      FillBitmapString(st->row.words, int32_t(st->row.wordCount), 0);
      if (rioStatus s = readRunCodedRow(rcb, st)) return s;
      rio_bitmap_to_row(rcb, &st->row);
      return RIO_OK;
    default:
      // Other data types have rows this reader cannot see: they read white.
      rcb->sline[0] = rcb->sline[1] = -1;
      return RIO_OK;
  }
}

rioStatus rioIntergraphWriteHeader(RCB* rcb, const rioFormatDriver*) {
  int64_t dpi = 0;
  if (!truncateInto(rcb->columnDpi, 0, INT16_MAX, &dpi)) dpi = 0;
  uint8_t h[kWrittenHeaderBytes] = {0x08, 0x09};
  put16le(h + 2, (kWrittenHeaderBytes - 4) / 2);
  h[4] = kG4;
  h[6] = 3;
  put16le(h + 184, uint32_t(rcb->columns));
  put16le(h + 188, uint32_t(rcb->rows));
  put16le(h + 192, uint32_t(-dpi));
  h[2 * kBlockBytes - 1] = 3;
  if (rioStreamWrite(h, kWrittenHeaderBytes, rcb->output) != kWrittenHeaderBytes ||
      !rcb->output->ok)
    return rio_g4_refuse_page(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioIntergraphWriteLine(RCB* rcb, const rioFormatDriver* table) {
  return rio_g4_write_row(rcb, table);
}

rioStatus rioIntergraphFinishWrite(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus refused = rio_g4_page_refused(rcb)) return refused;
  for (int32_t row = rcb->rowsWritten; row < rcb->rows; ++row) {
    rcb->sline[0] = rcb->sline[1] = -1;
    rioG4EncodeSline(rcb, table);
    rioSwapRasterSlines(rcb);
  }
  rioG4FinishPage(rcb, table);
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioIntergraphClose(RCB* rcb, const rioFormatDriver*) {
  if (IntergraphState* st = stateOf(rcb)) rio_free_row_bitmap(&st->row);
  rio_drop_state(rcb->intergraphState);
  return RIO_OK;
}
