// The maker's raster header: the common open of formats 3, 4 and 5, the
// reader's checks and the writer's 128 bytes. Numbers are most significant
// byte first; the vertical resolution lies at offset 18, the horizontal at 22.
#include "korvane/rio/makerheader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/fmt_driver.h"

namespace {

constexpr int32_t kWriteFormat3MaxColumns = 32767;

int32_t be32(const uint8_t* b) {
  return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

void putBe32(uint8_t* b, int32_t v) {
  auto u = uint32_t(v);
  b[0] = uint8_t(u >> 24);
  b[1] = uint8_t(u >> 16);
  b[2] = uint8_t(u >> 8);
  b[3] = uint8_t(u);
}

// Tenths of a dot per inch, an exact half going away from zero.
int32_t tenths(double dpi) {
  double t = std::round(dpi * 10.0);
  if (!(t > INT32_MIN)) return INT32_MIN;
  if (!(t < INT32_MAX)) return INT32_MAX;
  return int32_t(t);
}

rioCodecState* codec(void* state) { return static_cast<rioCodecState*>(state); }

}  // namespace

rioStatus rioHeaderOpen(RCB* rcb, const rioFormatDriver*) {
  // Run records hold 15-bit columns and a row-end record names the last
  // column, so a wider format 3 page could not be read back.
  if (rcb->writing && rcb->writeFormat == RIO_FMT_RNL)
    rcb->columns = std::min(rcb->columns, kWriteFormat3MaxColumns);
  if (rcb->reading && !rcb->readState) {
    rcb->readState = heap_alloc_zeroed(1, sizeof(rioCodecState));
    if (!rcb->readState) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  if (rcb->writing && !rcb->writeState) {
    rcb->writeState = heap_alloc_zeroed(1, sizeof(rioCodecState));
    if (!rcb->writeState) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return RIO_OK;
}

rioStatus rioHeaderRead(RCB* rcb, const rioFormatDriver*) {
  // The fixed part, the first bytes from detection when it kept them; the
  // fields are then checked in file order, a field past the end of the data
  // being a short read.
  uint8_t h[RIO_MAKER_HEADER_FIXED] = {};
  int32_t have = int32_t(std::min<uint64_t>(rcb->detectCount, 5));
  if (have > 0) std::memcpy(h, rcb->detectBytes, size_t(have));
  heap_free(rcb->detectBytes);
  rcb->detectBytes = nullptr;
  rcb->detectCount = 0;
  have += rioStreamRead(h + have, RIO_MAKER_HEADER_FIXED - have, rcb->input);
  auto present = [have](int32_t end) { return have >= end; };
  auto shortRead = [rcb] { return rioRecordError(rcb, RIO_IO_ERROR); };
  auto badHeader = [rcb] { return rioRecordError(rcb, RIO_BAD_HEADER); };

  if (!present(4)) return shortRead();
  std::memcpy(rcb->creator, h, 4);
  if (std::memcmp(h, "VYR ", 4) != 0) rioRecordWarning(rcb, RIO_BAD_HEADER);
  if (!present(5)) return shortRead();
  if (h[4] != rcb->readFormat - RIO_FMT_RNL) return badHeader();
  if (!present(6)) return shortRead();
  if (rcb->readFormat == RIO_FMT_RNL && h[5] != 1) return badHeader();
  if (!present(7)) return shortRead();
  if (rcb->readFormat != RIO_FMT_RNL && h[6] != 2 && h[6] != 3) rioRecordWarning(rcb, RIO_BAD_HEADER);
  if (!present(8)) return shortRead();
  if (h[7] != 2) return badHeader();
  if (!present(RIO_MAKER_HEADER_FIXED)) return shortRead();

  int32_t headerLength = be32(h + 10);
  if (headerLength > RIO_MAKER_HEADER_MAX) return badHeader();
  rcb->rowDpi = be32(h + 18) / 10.0;
  rcb->columnDpi = be32(h + 22) / 10.0;
  rcb->rows = std::min(rcb->rows, be32(h + 26));
  rcb->columns = std::min(rcb->columns, be32(h + 30));
  if (rcb->rows < 1 || rcb->columns < 1) return badHeader();
  rcb->headerByte = h[41];
  rcb->ye = be32(h + 42);
  rcb->xe = be32(h + 46);
  if (rioCodecState* st = codec(rcb->readState)) {
    st->codingOptions = int32_t(h[50]) << 8 | h[51];
    st->byteAlignedRows = h[53] == 1;
    st->reverseBitOrder = h[54] == 1;
  }

  rcb->userData = nullptr;
  rcb->userDataSize = 0;
  int64_t extra = int64_t(headerLength) - RIO_MAKER_HEADER_FIXED;
  if (extra > 0) {
    void* block = std::malloc(size_t(extra));
    if (!block) return rioRecordError(rcb, RIO_NO_MEMORY);
    if (rioStreamRead(block, int32_t(extra), rcb->input) < extra) {
      std::free(block);
      return shortRead();
    }
    rcb->userData = block;
    rcb->userDataSize = uint64_t(extra);
  }
  // The rows must fit in the data after the header at the coding's fewest
  // bits a row: a run record, a G3 run code, a G4 row like the one before.
  const int64_t size = rioStreamSize(rcb->input);
  const int64_t bitsPerRow = rcb->readFormat == RIO_FMT_RNL ? 32
                             : rcb->readFormat == RIO_FMT_G3 ? 4
                                                             : 1;
  if (size >= 0 && rcb->rows > (size - rioStreamTell(rcb->input)) * 8 / bitsPerRow) {
    std::free(rcb->userData);
    rcb->userData = nullptr;
    rcb->userDataSize = 0;
    return badHeader();
  }
  return RIO_OK;
}

rioStatus rioHeaderWrite(RCB* rcb, const rioFormatDriver*) {
  uint8_t h[RIO_MAKER_HEADER_WRITTEN] = {};
  std::memcpy(h, "VYR ", 4);
  h[4] = uint8_t(rcb->writeFormat - RIO_FMT_RNL);
  h[5] = 1;
  h[6] = 3;
  h[7] = 2;
  putBe32(h + 10, RIO_MAKER_HEADER_WRITTEN);
  if (rcb->columnDpi == 0.0) rcb->columnDpi = 200.0;
  if (rcb->rowDpi == 0.0) rcb->rowDpi = 200.0;
  putBe32(h + 18, tenths(rcb->rowDpi));
  putBe32(h + 22, tenths(rcb->columnDpi));
  putBe32(h + 26, rcb->rows);
  putBe32(h + 30, rcb->columns);
  h[41] = uint8_t(rcb->headerByte);
  const rioCodecState* st = codec(rcb->writeState);
  if (rcb->writeFormat != RIO_FMT_RNL && st) {
    h[50] = uint8_t(st->codingOptions >> 8);
    h[51] = uint8_t(st->codingOptions);
    h[53] = st->byteAlignedRows == 1;
    h[54] = uint8_t(st->reverseBitOrder);
  }
  if (rioStreamWrite(h, sizeof h, rcb->output) < int32_t(sizeof h))
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioHeaderPatchRows(RCB* rcb) {
  uint8_t rows[4];
  putBe32(rows, rcb->rowsWritten);
  return rio_patch_output(rcb, 26, rows, 4);
}
