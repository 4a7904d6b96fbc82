// DI raster format (format 13). Every header value that steers reading is
// checked: the five section lengths before the data must be lengths (not
// negative, their sum inside the file's range), the picture must have a
// column and no more rows than its data holds at one bit a row; the DPI of a written file must fit its signed 16-bit field.
#include "korvane/rio/fmt_di.h"

#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"

namespace {

constexpr int32_t kHeaderBytes = 164;
constexpr int32_t kDpiOffset = 40;
constexpr int32_t kLengthOffsets[] = {48, 64, 80, 96, 112};
constexpr int32_t kDataLengthOffset = 128;
constexpr int32_t kCompressionOffset = 132;
constexpr int32_t kColumnsOffset = 134;
constexpr int32_t kRowsOffset = 138;
constexpr uint32_t kG4 = 4;

}  // namespace

rioStatus rioDiOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_DI) && !rcb->readState)
    if (rioStatus st = rio_g4_prepare_reader(rcb, 0)) return st;
  if (opensForWriting(rcb, RIO_FMT_DI))
    if (rioStatus st = rio_g4_prepare_writer(rcb, 0)) return st;
  return RIO_OK;
}

rioStatus rioDiReadHeader(RCB* rcb, const rioFormatDriver*) {
  uint8_t h[kHeaderBytes];
  if (rioStatus st = rio_read_at(rcb, 0, h, kHeaderBytes)) return st;
  double dpi = int16_t(get16le(h + kDpiOffset));
  int64_t dataOffset = kHeaderBytes;
  for (int32_t at : kLengthOffsets) {
    int32_t length = int32_t(get32le(h + at));
    if (length < 0) return rioRecordError(rcb, RIO_BAD_HEADER);
    dataOffset += length;
  }
  if (dataOffset > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
  if (get16le(h + kCompressionOffset) != kG4) return RIO_NOT_IMPLEMENTED;
  if (rioStatus st = rio_check_page_size(rcb, int32_t(get32le(h + kColumnsOffset)),
                                         int32_t(get32le(h + kRowsOffset))))
    return st;
  // G4 codes a row at one bit at least: the rows must fit in the data.
  const int64_t size = rioStreamSize(rcb->input);
  if (size >= 0 && rcb->rows > (size - dataOffset) * 8) return rioRecordError(rcb, RIO_BAD_HEADER);
  rcb->columnDpi = rcb->rowDpi = dpi;
  return rio_seek_to(rcb, rcb->input, int32_t(dataOffset));
}

rioStatus rioDiWriteHeader(RCB* rcb, const rioFormatDriver*) {
  double rounded = rcb->columnDpi < 0 ? rcb->columnDpi - 0.5 : rcb->columnDpi + 0.5;
  int64_t dpi;
  if (!truncateInto(rounded, INT16_MIN, INT16_MAX, &dpi))
    return rio_g4_refuse_page(rcb, RIO_BAD_PARAMETER);
  if (rioStatus st = rio_seek_to(rcb, rcb->output, 0)) return rio_g4_refuse_page(rcb, st);
  uint8_t h[kHeaderBytes] = {'D', 'I', 0xC8, 0x07, 1, 1, 1, 1, 0xC8, 0x07, 1, 1, 1, 1};
  put16le(h + kDpiOffset, uint32_t(dpi));
  put16le(h + kCompressionOffset, kG4);
  put32le(h + kColumnsOffset, uint32_t(rcb->columns));
  put32le(h + kRowsOffset, uint32_t(rcb->rows));
  rioStreamWrite(h, kHeaderBytes, rcb->output);
  return RIO_OK;
}

rioStatus rioDiFinishWrite(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus refused = rio_g4_page_refused(rcb)) return refused;
  rioStatus st = rioG4FinishPage(rcb, table);
  if (st) return rioRecordError(rcb, st);
  // Seeking restarts the stream's record of failed writes: look at it first.
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  int32_t end = rioStreamTell(rcb->output);
  uint8_t length[4];
  put32le(length, uint32_t(end - kHeaderBytes));
  if (rioStreamSeek(rcb->output, kDataLengthOffset) != RIO_SEEK_OK ||
      rioStreamWrite(length, 4, rcb->output) != 4 || rioStreamSeek(rcb->output, end) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioDiPatchRows(RCB* rcb) {
  uint8_t rows[4];
  put32le(rows, uint32_t(rcb->rowsWritten));
  return rio_patch_output(rcb, kRowsOffset, rows, 4);
}
