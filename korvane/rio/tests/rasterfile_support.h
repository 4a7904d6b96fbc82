// Test support for format drivers: a page of a bitmap model written through
// the frame in any format and read back (tmpfile underneath), with the
// options the G3 and TIFF drivers take (declared rows, resolution, user data,
// page callbacks).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korvane/rio/tests/g4file_support.h"

namespace rasterfile {

using g4test::Bytes;
using g4test::fileBytes;
using g4test::fileWith;
using testsupport::BitmapModel;

// Options for writePage; the defaults write the whole model at 300 dpi. Setting declaredRows apart
// from rowsToWrite gives pages with missing or surplus rows.
struct PageWrite {
  double columnDpi = 300;
  double rowDpi = 300;
  int32_t declaredRows = -1;  // -1: the model's rows
  int32_t rowsToWrite = -1;   // -1: all of the model's rows
  void* userData = nullptr;
  uint64_t userDataSize = 0;
  rioWritePageFunc pageFunc = nullptr;
};

// When the open fails, openStatus holds the reason and the row, error, warning and close fields
// keep their zeros; streamOk and file are filled in either way.
struct WriteResult {
  Bytes file;
  rioStatus openStatus = 0;
  rioStatus firstRowStatus = 0;
  rioStatus error = 0;
  rioStatus warning = 0;
  rioStatus closeStatus = 0;
  bool streamOk = true;
};

inline WriteResult writePage(const BitmapModel& m, rioFormatId format, const PageWrite& o = {}) {
  WriteResult w;
  FILE* f = std::tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  int32_t rows = o.declaredRows >= 0 ? o.declaredRows : int32_t(m.rows);
  RCB* rcb = rioOpenRasterWrite(s, int32_t(m.columns), rows, format, &w.openStatus, o.pageFunc);
  if (rcb) {
    rioSetRasterColumnDPI(rcb, o.columnDpi);
    rioSetRasterRowDPI(rcb, o.rowDpi);
    if (o.userData) {
      // The block is handed over as a pointer, so it stays the caller's and must outlive this
      // call.
      rioSetRasterUserData(rcb, o.userData);
      rioSetRasterUserDataSize(rcb, int32_t(o.userDataSize));
    }
    uint32_t n = o.rowsToWrite >= 0 ? uint32_t(o.rowsToWrite) : m.rows;
    for (uint32_t y = 0; y < n; ++y) {
      // Rows past the end of the model are written blank, as a bare terminator pair.
      std::vector<int32_t> runs = y < m.rows ? m.runs(y) : std::vector<int32_t>{-1, -1};
      // The model's runs already end in the -1, -1 pair, so the copy carries the terminator along.
      // The row buffer is asked for again each time because the swap below exchanges buffers.
      std::memcpy(rioGetRasterSline(rcb), runs.data(), runs.size() * sizeof(int32_t));
      rioStatus st = rioWriteRasterSline(rcb);
      if (y == 0) w.firstRowStatus = st;
      rioSwapRasterSlines(rcb);
    }
    // Error and warning are read before the close, which ends the control block.
    w.error = rioGetRasterError(rcb);
    w.warning = rioGetRasterWarning(rcb);
    w.closeStatus = rioCloseRaster(rcb);
  }
  // Closing the stream pushes out what it still buffers but leaves the FILE open, so the bytes are
  // collected after it and before fclose removes the temporary file.
  w.streamOk = rioCloseStream(s) == 1;
  w.file = fileBytes(f);
  std::fclose(f);
  return w;
}

// A failed open leaves the page at 0 by 0 and rowsRead at 0, with the reason in openStatus.
struct ReadResult {
  rioStatus openStatus = 0;
  rioStatus error = 0;  // rioGetRasterError after the last row
  rioStatus warning = 0;
  rioFormatId format = 0;
  double columnDpi = 0, rowDpi = 0;
  BitmapModel page{0, 0};
  uint32_t rowsRead = 0;
  std::vector<char> userData;  // the block the reader left, copied by its size
};

// Reads one page; the RCB's rows and columns size the page model.
inline ReadResult readPage(const Bytes& file, rioFormatId format = RIO_FORMAT_DETECT,
                           rioReadPageFunc pageFunc = nullptr) {
  ReadResult r;
  FILE* f = fileWith(file);
  rioStream* s = rioOpenStream(f, "r");
  RCB* rcb = rioOpenRasterRead(s, format, &r.openStatus, pageFunc);
  if (rcb) {
    r.format = rioGetRasterReadFormat(rcb);
    r.columnDpi = rioGetRasterColumnDPI(rcb);
    r.rowDpi = rioGetRasterRowDPI(rcb);
    r.page = BitmapModel(uint32_t(rioGetRasterRows(rcb)), uint32_t(rioGetRasterColumns(rcb)));
    while (const int32_t* row = rioReadRasterSline(rcb)) {
      // Rows delivered beyond the declared height are counted but not drawn. A page declared with
      // 3 rows that yields 4 has rowsRead 4 and a 3-row model.
      if (r.rowsRead < r.page.rows)
        for (size_t i = 0; row[i] != -1; i += 2)
          for (int32_t x = row[i]; x < row[i + 1]; ++x) r.page.set(uint32_t(x), r.rowsRead, 1);
      ++r.rowsRead;
      rioSwapRasterSlines(rcb);
    }
    r.error = rioGetRasterError(rcb);
    r.warning = rioGetRasterWarning(rcb);
    if (void* data = rioGetRasterUserData(rcb)) {
      auto* c = static_cast<char*>(data);
      r.userData.assign(c, c + rioGetRasterUserDataSize(rcb));
      // The reader leaves the user data block to its caller, so it is copied and then freed here;
      // the pointer has to be fetched while the control block still exists.
      std::free(data);
    }
    rioCloseRaster(rcb);
  }
  rioCloseStream(s);
  std::fclose(f);
  return r;
}

// A fixed seed gives the generator the same sequence on each run, so a failing page can be
// produced again.
inline BitmapModel randomPage(uint32_t rows, uint32_t columns, uint32_t seed,
                              double density = 0.4) {
  std::mt19937 rng(seed);
  BitmapModel m(rows, columns);
  m.fillRandom(rng, density);
  return m;
}

// Bit k moves to bit 7 - k: 0x01 becomes 0x80 and 0x16 becomes 0x68. Applying it twice gives the
// original byte.
inline uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k) r |= uint8_t(((b >> k) & 1) << (7 - k));
  return r;
}

// Works on its own copy and turns the bits within each byte; the order of the bytes stays.
inline Bytes reversedBytes(Bytes b) {
  for (uint8_t& x : b) x = reversed(x);
  return b;
}

}  // namespace rasterfile
