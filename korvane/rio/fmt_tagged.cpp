// Tagged format (format 34). The header must lie within the file's first 128
// bytes and is parsed only within the bytes actually read. Once the data-length
// tag has been read after the compression tag, the coded data follow it at
// once, so a first coded byte of 0x9B is not taken for another tag. The
// writer's header layout is fixed, so nothing about a file being written is
// kept outside its RCB.
#include "korvane/rio/fmt_tagged.h"

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"

namespace {

constexpr int32_t kHeaderWindow = 128;
constexpr uint8_t kTag = 0x9B;
constexpr int32_t kHeaderBytes = 46;
constexpr int32_t kLengthField = 42;
constexpr uint8_t kG4 = 7;
constexpr uint8_t kMsbFirst = 2;
constexpr uint8_t kLastBitOrder = 3;
constexpr uint8_t kSizeWithPrefix = 18;
constexpr int32_t kRowCounts[] = {20, 28};

struct ParsedHeader {
  int64_t columns = -1;
  int64_t rows = -1;
  int32_t compression = -1;
  int32_t reverse = 0;
  double dpi = 400;
  int32_t dataStart = 0;
};

// Walks the tags of h[0..n); -11 when a tag is unknown or does not fit.
rioStatus parseTags(const uint8_t* h, int32_t n, ParsedHeader* out) {
  int32_t pos = 0;
  while (pos < n && h[pos] == kTag) {
    if (pos + 2 > n) return RIO_BAD_HEADER;
    uint8_t code = h[pos + 1];
    if (code == '_') {
      int32_t p = pos + 4;
      if (p > n) return RIO_BAD_HEADER;
      if (h[pos + 3] == kSizeWithPrefix) p += 8;
      if (p + 8 > n) return RIO_BAD_HEADER;
      out->columns = int32_t(get32be(h + p));
      out->rows = int32_t(get32be(h + p + 4));
      for (p += 8; p < n && h[p] == 0;) ++p;
      if (p >= n) return RIO_BAD_HEADER;
      pos = p;
      continue;
    }
    if (pos + 6 > n) return RIO_BAD_HEADER;
    switch (code) {
      case 'N':
      case '^':
        break;
      case 'R':
        out->dpi = h[pos + 5] ? 400 : 200;
        break;
      case ']':
        if (h[pos + 4] > kLastBitOrder) return RIO_BAD_HEADER;
        out->reverse = h[pos + 4] != kMsbFirst;
        out->compression = h[pos + 5];
        break;
      case '\\':
        if (out->compression >= 0) {
          out->dataStart = pos + 6;
          return RIO_OK;
        }
        break;
      default:
        return RIO_BAD_HEADER;
    }
    pos += 6;
  }
  if (pos >= n) return RIO_BAD_HEADER;
  out->dataStart = pos;
  return RIO_OK;
}

}  // namespace

rioStatus rioTaggedOpen(RCB* rcb, const rioFormatDriver*) {
  // In a copy between two tagged files the second call opens the writer: the
  // reader, its header already read, stays as it is.
  if (opensForReading(rcb, RIO_FMT_TAGGED) && !rcb->readState) {
    if (rioStatus st = rio_g4_prepare_reader(rcb, 0)) return st;
    rcb->columnDpi = rcb->rowDpi = 400;
  }
  if (opensForWriting(rcb, RIO_FMT_TAGGED))
    if (rioStatus st = rio_g4_prepare_writer(rcb, 1)) return st;
  return RIO_OK;
}

rioStatus rioTaggedReadHeader(RCB* rcb, const rioFormatDriver*) {
  if (rioStatus st = rio_seek_to(rcb, rcb->input, 0)) return st;
  uint8_t h[kHeaderWindow];
  int32_t n = rioStreamRead(h, kHeaderWindow, rcb->input);
  ParsedHeader header;
  if (rioStatus st = parseTags(h, n, &header)) return rioRecordError(rcb, st);
  if (header.compression != kG4) return RIO_NOT_IMPLEMENTED;
  if (rioStatus st = rio_check_page_size(rcb, header.columns, header.rows)) return st;
  rcb->columnDpi = rcb->rowDpi = header.dpi;
  static_cast<rioCodecState*>(rcb->readState)->reverseBitOrder = header.reverse;
  return rio_seek_to(rcb, rcb->input, header.dataStart);
}

rioStatus rioTaggedWriteHeader(RCB* rcb, const rioFormatDriver*) {
  if (rioStatus st = rio_seek_to(rcb, rcb->output, 0)) return rio_g4_refuse_page(rcb, st);
  // clang-format off
  uint8_t h[kHeaderBytes] = {
      kTag, 'N', 0, 2, '0', '1',                                  // at 0
      kTag, 'R', 0, 2, 0, uint8_t(rcb->columnDpi > 200 ? 1 : 0),  // at 6
      kTag, '_', 0, kSizeWithPrefix,                              // at 12
  };
  // clang-format on
  for (int32_t at : kRowCounts) put32be(h + at, uint32_t(rcb->rows));
  put32be(h + 24, uint32_t(rcb->columns));
  const uint8_t tail[] = {kTag, ']', 0, 2, 0, kG4, kTag, '\\'};
  for (int i = 0; i < 8; ++i) h[34 + i] = tail[i];
  rioStreamWrite(h, kHeaderBytes, rcb->output);
  return RIO_OK;
}

rioStatus rioTaggedReadLine(RCB* rcb, const rioFormatDriver* table) {
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  return rioG4DecodeSline(rcb, table);
}

rioStatus rioTaggedFinishWrite(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus refused = rio_g4_page_refused(rcb)) return refused;
  rioG4FinishPage(rcb, table);
  // Seeking restarts the stream's record of failed writes: look at it first.
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  int32_t end = rioStreamTell(rcb->output);
  uint8_t length[4];
  put32be(length, uint32_t(end - kHeaderBytes - 2));
  static const uint8_t closing[] = {kTag, ']', 0, 2, 0, 0};
  if (rioStreamSeek(rcb->output, kLengthField) != RIO_SEEK_OK ||
      rioStreamWrite(length, 4, rcb->output) != 4 ||
      rioStreamSeek(rcb->output, end - 2) != RIO_SEEK_OK ||
      rioStreamWrite(closing, int32_t(sizeof closing), rcb->output) != int32_t(sizeof closing))
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioTaggedPatchRows(RCB* rcb) {
  uint8_t rows[4];
  put32be(rows, uint32_t(rcb->rowsWritten));
  for (int32_t at : kRowCounts)
    if (rioStatus st = rio_patch_output(rcb, at, rows, 4)) return st;
  return RIO_OK;
}
