// PCX (format 20). The window fields hold the first and last column and row,
// both included, as every PCX reader takes them; a row carries columns / 8 + 1
// bytes. The window is 16-bit: a page of more than 65536 columns or rows, or
// of none, cannot be written, and a header whose window holds no pixel is
// refused. A set bit is black and the palette says so (colour 0 white, 1
// black): readers that follow the palette and readers that ignore it see the
// same page. Files of this system's earlier writers (version 0, a zero
// palette) have set bits white, which the reader takes from that palette; the
// first of them held the counts in the window and one row fewer than they
// declared: they read one column and row larger, white, the missing last row
// included. A page closed short says in its window the rows it holds. A copy
// from PCX to PCX keeps its reading and writing halves apart.
#include "korvane/rio/fmt_pcx.h"

#include <algorithm>
#include <cstring>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kMaxRun = 63;
constexpr int32_t kMaxSide = 0x10000;  // the window's 16-bit last index is side - 1
constexpr int32_t kVersion = 5;
constexpr int32_t kPaletteAt = 16;
constexpr int32_t kPaletteBytes = 48;
constexpr int32_t kLastRowAt = 10;

struct PcxState {
  // Reading.
  uint16_t xmin;
  uint16_t ymin;
  rioRowBitmap readBitmap;
  int32_t readBytesPerRow;
  uint8_t readFlip;  // XOR taking a file byte to a row byte (0xFF: set bits white)
  uint8_t earlierWriter;  // version 0 with a zero palette: the last row may be missing
  // Writing.
  rioRowBitmap writeBitmap;
  int32_t writeBytesPerRow;
  uint8_t* coded;          // one coded row: at most two bytes per row byte
  rioStatus headerStatus;  // a refused header stops every later write
};

int32_t bytesPerRowFor(int32_t columns) { return columns / 8 + 1; }

int paletteBrightness(const uint8_t* rgb) { return rgb[0] + rgb[1] + rgb[2]; }

}  // namespace

rioStatus rioPcxOpen(RCB* rcb, const rioFormatDriver*) {
  bool reads = opensForReading(rcb, RIO_FMT_PCX);
  bool writes = opensForWriting(rcb, RIO_FMT_PCX);
  if (!reads && !writes) return RIO_OK;
  if (writes && (rcb->columns < 1 || rcb->columns > kMaxSide))
    return rioRecordError(rcb, RIO_BAD_COLUMNS);
  if (writes && (rcb->rows < 1 || rcb->rows > kMaxSide)) return rioRecordError(rcb, RIO_BAD_ROWS);
  auto* s = rio_state<PcxState>(rcb, rcb->pcxState);
  if (!s) return RIO_NO_MEMORY;
  if (!writes || s->writeBitmap.words) return RIO_OK;
  s->writeBytesPerRow = bytesPerRowFor(rcb->columns);
  s->coded = static_cast<uint8_t*>(heap_alloc(uint64_t(s->writeBytesPerRow) * 2));
  if (!s->coded) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rio_alloc_row_bitmap(rcb, &s->writeBitmap, int64_t(s->writeBytesPerRow) * 8);
}

rioStatus rioPcxReadHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PcxState*>(rcb->pcxState);
  uint8_t h[kHeaderBytes];
  int32_t kept = int32_t(std::min<uint64_t>(rcb->detectCount, kHeaderBytes));
  if (kept) std::memcpy(h, rcb->detectBytes, size_t(kept));
  if (rioStreamRead(h + kept, kHeaderBytes - kept, rcb->input) != kHeaderBytes - kept)
    return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  if (h[3] > 1 || h[65] > 1) return rioRecordError(rcb, RIO_BAD_HEADER);
  s->xmin = uint16_t(get16le(h + 4));
  s->ymin = uint16_t(get16le(h + 6));
  const int32_t columns = int32_t(get16le(h + 8)) - s->xmin + 1;
  const int32_t rows = int32_t(get16le(h + 10)) - s->ymin + 1;
  if (columns < 1 || rows < 1) return rioRecordError(rcb, RIO_BAD_HEADER);
  rcb->columns = columns;
  rcb->rows = rows;
  rcb->columnDpi = get16le(h + 12);
  rcb->rowDpi = get16le(h + 14);
  // Rows hold the length the header gives (other writers pad it to an even
  // number, ours add a spare byte), and at least the pixels of the window.
  // A given length too short for the window means a damaged window (a row
  // of 65,535 columns read from a page's first bytes), not a wider page.
  const int32_t bytesPerLine = int32_t(get16le(h + 66));
  if (bytesPerLine != 0 && bytesPerLine < (columns + 7) / 8)
    return rioRecordErrorDetail(rcb, RIO_BAD_HEADER, "PCX window of %d columns in rows of %d bytes",
                                int(columns), int(bytesPerLine));
  s->readBytesPerRow = std::max<int32_t>((columns + 7) / 8, bytesPerLine);
  // A set bit is white, as in our files (whose palette is zero), unless the
  // palette makes colour 1 the darker one, as some other writers do.
  s->readFlip = paletteBrightness(h + 19) < paletteBrightness(h + 16) ? 0x00 : 0xFF;
  s->earlierWriter =
      h[1] == 0 && std::all_of(h + kPaletteAt, h + kPaletteAt + kPaletteBytes, [](uint8_t b) { return b == 0; });
  return rio_alloc_row_bitmap(rcb, &s->readBitmap, int64_t(s->readBytesPerRow) * 8);
}

rioStatus rioPcxWriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PcxState*>(rcb->pcxState);
  int64_t columnDpi, rowDpi;
  if (!truncateInto(rcb->columnDpi, 0, 0xFFFF, &columnDpi) ||
      !truncateInto(rcb->rowDpi, 0, 0xFFFF, &rowDpi)) {
    s->headerStatus = RIO_BAD_PARAMETER;
    return rioRecordError(rcb, RIO_BAD_PARAMETER);
  }
  uint8_t h[kHeaderBytes] = {0x0A, kVersion, 1, 1};
  put16le(h + 8, uint32_t(rcb->columns - 1));
  put16le(h + 10, uint32_t(rcb->rows - 1));
  put16le(h + 12, uint32_t(columnDpi));
  put16le(h + 14, uint32_t(rowDpi));
  std::memset(h + kPaletteAt, 0xFF, 3);  // colour 0 white, colour 1 (set bits) black
  h[65] = 1;
  put16le(h + 66, uint32_t(s->writeBytesPerRow));
  h[68] = 2;
  rioStreamWrite(h, kHeaderBytes, rcb->output);
  return RIO_OK;
}

rioStatus rioPcxReadLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PcxState*>(rcb->pcxState);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  uint8_t* row = rio_row_bytes(&s->readBitmap);
  FillBitmapString(s->readBitmap.words, int32_t(s->readBitmap.wordCount), 0);
  for (int32_t filled = 0; filled < s->readBytesPerRow;) {
    int b = rio_next_byte(rcb->input);
    // The earlier writer's files end one row before the window's last.
    if (b < 0 && filled == 0 && rcb->rowsRead == rcb->rows - 1 && s->earlierWriter) break;
    if (b < 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
    if ((b & 0xC0) != 0xC0) {
      row[filled++] = uint8_t(b ^ s->readFlip);
      continue;
    }
    int v = rio_next_byte(rcb->input);
    if (v < 0) return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
    int32_t n = std::min(b & 0x3F, s->readBytesPerRow - filled);
    std::memset(row + filled, v ^ s->readFlip, size_t(n));
    filled += n;
  }
  rio_bitmap_to_row(rcb, &s->readBitmap);
  return RIO_OK;
}

rioStatus rioPcxWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<PcxState*>(rcb->pcxState);
  if (s->headerStatus) return s->headerStatus;
  const uint8_t* bytes = rio_draw_row(rcb, &s->writeBitmap);
  uint8_t* out = s->coded;
  for (int32_t i = 0; i < s->writeBytesPerRow;) {
    uint8_t b = bytes[i];
    int32_t same = 0;
    while (same < kMaxRun - 1 && i + 1 + same < s->writeBytesPerRow && bytes[i + 1 + same] == b)
      ++same;
    if (same > 0 || b >= 0xC0) *out++ = uint8_t(0xC1 + same);
    *out++ = b;
    i += same + 1;
  }
  rioStreamWrite(s->coded, int32_t(out - s->coded), rcb->output);
  return RIO_OK;
}

rioStatus rioPcxFinishWrite(RCB* rcb, const rioFormatDriver*) {
  // A window holds one row at least: a page without one cannot be written.
  if (rcb->rowsWritten == 0) return rioRecordError(rcb, RIO_BAD_ROWS);
  if (rcb->rowsWritten >= rcb->rows) return RIO_OK;
  uint8_t lastRow[2];
  put16le(lastRow, uint32_t(rcb->rowsWritten - 1));
  return rio_patch_output(rcb, kLastRowAt, lastRow, 2);
}

rioStatus rioPcxClose(RCB* rcb, const rioFormatDriver*) {
  if (auto* s = static_cast<PcxState*>(rcb->pcxState)) {
    rio_free_row_bitmap(&s->readBitmap);
    rio_free_row_bitmap(&s->writeBitmap);
    if (s->coded) heap_free(s->coded);
  }
  rio_drop_state(rcb->pcxState);
  return RIO_OK;
}
