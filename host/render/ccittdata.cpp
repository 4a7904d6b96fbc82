// Bare CCITT pages through the file layer's codecs: a control block of our
// own over a memory stream, without a file format, holds the coding state
// and the two row buffers the codecs work on.
#include "host/render/ccittdata.h"

#include <cstdio>
#include <cstring>

#include "host/render/imagecodecs.h"
#include "host/render/runrows.h"
#include "korvane/rastheap.h"
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/readfailure.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/riostream.h"

namespace host {

namespace {

// The memory stream, the control block and its coding state of one coding,
// released on every path.
class CodingSession {
public:
  // Teardown runs inward out: the control block, then the stream, then the FILE beneath it. The
  // buffer goes last, because open_memstream leaves it to the caller to free, and only after the
  // FILE is closed. Each handle may still be null when opening stopped halfway.
  ~CodingSession() {
    if (rcb_) rioFreeRCB(rcb_);
    if (stream_) rioCloseStream(stream_);
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  bool openRead(const uint8_t *data, size_t size, int columns, std::string *reason) {
    // fmemopen refuses an empty buffer; one zero byte reads as no code at all.
    static const uint8_t kNothing = 0;
    // fmemopen takes a non-const pointer, but the "rb" mode only reads, so the caller's data is
    // not written through it.
    file_ = fmemopen(const_cast<uint8_t *>(size ? data : &kNothing), size ? size : 1, "rb");
    return file_ && open("r", columns, reason);
  }
  bool openWrite(int columns, std::string *reason) {
    file_ = open_memstream(&buffer_, &bufferSize_);
    return file_ && open("w", columns, reason);
  }
  RCB *rcb() const { return rcb_; }
  // Picks the state by the direction flag that open() set, so it may be called only after an open
  // has succeeded.
  rioCodecState *state() const { return static_cast<rioCodecState *>(rcb_->reading ? rcb_->readState : rcb_->writeState); }
  // Everything written, once the stream is closed.
  bool takeOutput(std::vector<uint8_t> *out) {
    // The stream is closed first so that what it still holds reaches the FILE. Only after the
    // fflush are buffer_ and bufferSize_ up to date, as open_memstream requires. Clearing stream_
    // keeps the destructor from closing it twice.
    const int32_t flushed = rioCloseStream(stream_);
    stream_ = nullptr;
    if (!flushed || std::fflush(file_) != 0) return false;
    out->assign(reinterpret_cast<uint8_t *>(buffer_), reinterpret_cast<uint8_t *>(buffer_) + bufferSize_);
    return true;
  }

private:
  bool open(const char *mode, int columns, std::string *reason) {
    stream_ = rioOpenStream(file_, mode);
    rioStatus status = RIO_OK;
    if (stream_) rcb_ = rioAllocRCB(&status);
    // Catches both failures at once: without a stream no control block is asked for, so rcb_ is
    // still null.
    if (!rcb_) {
      *reason = pixelStatusText(PixelStatus::NoMemory);
      return false;
    }
    const bool reading = mode[0] == 'r';
    void *codec = heap_alloc_zeroed(1, sizeof(rioCodecState));
    if (!codec) {
      *reason = pixelStatusText(PixelStatus::NoMemory);
      return false;
    }
    (reading ? rcb_->readState : rcb_->writeState) = codec;
    rcb_->reading = reading;
    rcb_->writing = !reading;
    (reading ? rcb_->input : rcb_->output) = stream_;
    rcb_->columns = columns;
    // The state was zeroed above, and for writing the code position is the one field that starts
    // at another value.
    if (!reading) static_cast<rioCodecState *>(codec)->codePosition = 31;
    if (rioInitTwoLines(rcb_) != RIO_OK) {
      *reason = pixelStatusText(PixelStatus::NoMemory);
      return false;
    }
    return true;
  }

  FILE *file_ = nullptr;
  char *buffer_ = nullptr;
  size_t bufferSize_ = 0;
  rioStream *stream_ = nullptr;
  RCB *rcb_ = nullptr;
};

} // namespace

bool encodeG4(const PixelBuffer &bitonal, std::vector<uint8_t> *out, std::string *reason) {
  if (bitonal.model() != PixelModel::Bitonal || bitonal.empty()) {
    *reason = "only a bitonal picture is coded as Group 4";
    return false;
  }
  // Declared before the session, so it is destroyed after it, and the session's memory is released
  // while this heap still exists.
  const RastScratchHeap scratch("host G4 coding");
  CodingSession io;
  if (!io.openWrite(bitonal.width(), reason)) return false;
  RCB *rcb = io.rcb();
  rcb->rows = bitonal.height();
  // Group 4 codes each row against the one above it. The swap after each row turns the row just
  // coded into the reference line and frees the other buffer for the next row's runs.
  for (int y = 0; y < bitonal.height(); ++y) {
    codec::rowToRuns(bitonal.row(y), bitonal.width(), rcb->sline);
    rioG4EncodeSline(rcb);
    ++rcb->rowsWritten;
    rioSwapRasterSlines(rcb);
  }
  rioG4FinishPage(rcb);
  // The end-of-page code is written before this test, so a failure there counts too. The flag is
  // read first because takeOutput closes the stream.
  if (!rcb->output->ok || !io.takeOutput(out)) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  return true;
}

bool decodeCcitt(const uint8_t *data, size_t size, const CcittLayout &layout, const ImageReadLimits &limits,
                 PixelBuffer *out, std::string *reason) {
  if (layout.k > 0) {
    *reason = "two-dimensional Group 3 data is not read";
    return false;
  }
  if (layout.k < 0 && layout.byteAlign) {
    *reason = "byte-aligned Group 4 rows are not read";
    return false;
  }
  std::vector<uint8_t> rows;
  // The size is checked against the limits before any codec memory is set up. Rows that are never
  // decoded keep the clear bytes they get here.
  if (!codec::allocateRows(PixelModel::Bitonal, layout.columns, layout.rows, limits, &rows, reason)) return false;
  const RastScratchHeap scratch("host CCITT decoding");
  CodingSession io;
  if (!io.openRead(data, size, layout.columns, reason)) return false;
  RCB *rcb = io.rcb();
  rcb->rows = layout.rows;
  if (layout.k == 0) {
    rioCodecState *state = io.state();
    // Only one-dimensional rows get here, since Group 4 with byte alignment was refused above.
    state->byteAlignedRows = layout.byteAlign;
    (layout.endOfLine ? state->rowsAfterEol : state->rowsWithoutEol) = 1;
  }
  // Rows are padded to whole bytes: 1728 columns take 216 bytes, 1729 take 217.
  const size_t rowBytes = (size_t(layout.columns) + 7) / 8;
  int decoded = 0;
  rioStatus status = RIO_OK;
  while (decoded < layout.rows) {
    status = layout.k < 0 ? rioG4DecodeSline(rcb) : rioG3DecodeSline(rcb);
    // Both the end of the page and a coding error stop the loop. Once a row has been decoded,
    // either one still yields a picture.
    if (status != RIO_OK) break;
    codec::runsToRow(rcb->sline, rows.data() + size_t(decoded) * rowBytes, layout.columns);
    ++decoded;
    ++rcb->rowsRead;
    rioSwapRasterSlines(rcb);
  }
  if (decoded == 0) {
    *reason = status == RIO_EOP ? std::string("the coded page holds no rows")
                                : rioReadFailureText(status, rioGetRasterErrorDetail(rcb));
    return false;
  }
  // This is the first touch of *out, so a failure before it leaves the caller's buffer as it was.
  return codec::adoptRows(PixelModel::Bitonal, layout.columns, layout.rows, std::move(rows), out, reason);
}

} // namespace host
