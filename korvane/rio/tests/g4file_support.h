// Test support for the maker's G4 format: pages written to and read from byte
// vectors through the frame (tmpfile underneath), and the 128-byte header.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "korvane/rio/rcb.h"
#include "tests/support/bitmap_model.h"

namespace g4test {

using Bytes = std::vector<uint8_t>;

// Rewinds first, so it returns the whole file wherever the caller left the position. The FILE
// stays open and remains the caller's to close.
inline Bytes fileBytes(FILE* f) {
  Bytes out;
  std::rewind(f);
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

// The returned FILE stands at its first byte, and the caller must close it, which also deletes the
// temporary file.
inline FILE* fileWith(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

struct WriteOptions {
  double columnDpi = 300;
  double rowDpi = 300;
  bool reverse = false;
  int32_t declaredRows = -1;  // -1: the model's rows
};

// The page as a format 5 file (header included).
inline Bytes writeG4(const testsupport::BitmapModel& m, const WriteOptions& o = {}) {
  FILE* f = std::tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  rioStatus status = 0;
  int32_t rows = o.declaredRows >= 0 ? o.declaredRows : int32_t(m.rows);
  RCB* rcb = rioOpenRasterWrite(s, int32_t(m.columns), rows, RIO_FMT_G4, &status, nullptr);
  // A refused open yields an empty vector, which callers can tell from a page because a written
  // file has at least its header.
  if (!rcb) {
    rioCloseStream(s);
    std::fclose(f);
    return {};
  }
  rioSetRasterColumnDPI(rcb, o.columnDpi);
  rioSetRasterRowDPI(rcb, o.rowDpi);
  if (o.reverse) rioSetRasterReverseBitOrder(rcb);
  for (uint32_t y = 0; y < m.rows; ++y) {
    std::vector<int32_t> runs = m.runs(y);
    // The list holds start and end columns of black runs, closed by two -1: black pixels 5 to 7
    // give 5, 8, -1, -1.
    std::memcpy(rioGetRasterSline(rcb), runs.data(), runs.size() * sizeof(int32_t));
    rioWriteRasterSline(rcb);
    // G4 codes each row against the one before, so the row just written has to become the
    // reference row.
    rioSwapRasterSlines(rcb);
  }
  rioCloseRaster(rcb);
  rioCloseStream(s);
  // Read only after both closes, which may still write, and before fclose, which discards the
  // temporary file.
  Bytes out = fileBytes(f);
  std::fclose(f);
  return out;
}

// When openStatus reports a refused open, the other fields keep these defaults and the page is 0
// by 0.
struct ReadResult {
  rioStatus openStatus = 0;
  rioStatus error = 0;    // rioGetRasterError after the last row
  rioStatus warning = 0;
  rioFormatId format = 0;
  double columnDpi = 0, rowDpi = 0;
  testsupport::BitmapModel page{0, 0};
  uint32_t rowsRead = 0;
};

inline ReadResult readG4(const Bytes& file, rioFormatId format = RIO_FORMAT_DETECT) {
  ReadResult r;
  FILE* f = fileWith(file);
  rioStream* s = rioOpenStream(f, "r");
  RCB* rcb = rioOpenRasterRead(s, format, &r.openStatus, nullptr);
  if (rcb) {
    r.format = rioGetRasterReadFormat(rcb);
    r.columnDpi = rioGetRasterColumnDPI(rcb);
    r.rowDpi = rioGetRasterRowDPI(rcb);
    r.page = testsupport::BitmapModel(uint32_t(rioGetRasterRows(rcb)),
                                      uint32_t(rioGetRasterColumns(rcb)));
    while (const int32_t* row = rioReadRasterSline(rcb)) {
      // Rows beyond the declared count are still counted in rowsRead but not drawn, as the model
      // has no place for them.
      if (r.rowsRead < r.page.rows)
        for (size_t i = 0; row[i] != -1; i += 2)
          for (int32_t x = row[i]; x < row[i + 1]; ++x) r.page.set(uint32_t(x), r.rowsRead, 1);
      ++r.rowsRead;
      rioSwapRasterSlines(rcb);
    }
    r.error = rioGetRasterError(rcb);
    r.warning = rioGetRasterWarning(rcb);
    std::free(rioGetRasterUserData(rcb));  // the header's extra bytes are the caller's
    rioCloseRaster(rcb);
  }
  rioCloseStream(s);
  std::fclose(f);
  return r;
}

constexpr size_t kHeader = 128;

// The file must hold at least the 128 header bytes, so writeG4's empty result must not be passed.
inline Bytes dataOf(const Bytes& file) { return Bytes(file.begin() + kHeader, file.end()); }

// The header is copied unchanged, so it goes on declaring the old size and rows whatever the new
// data holds.
inline Bytes withData(const Bytes& file, const Bytes& data) {
  Bytes out(file.begin(), file.begin() + kHeader);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace g4test
