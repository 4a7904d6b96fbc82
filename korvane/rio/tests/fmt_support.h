// Test helpers for the format drivers: pages written through the frame into
// bytes and bytes read back into pixel models, bit-level row views, PBM files
// for the peer tools, and running those tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "korvane/rio/rcb.h"
#include "korvane/rio/riostream.h"
#include "tests/support/bitmap_model.h"

namespace fmttest {

using Bytes = std::vector<uint8_t>;
using testsupport::BitmapModel;

inline FILE* fileWith(const Bytes& bytes) {
  FILE* f = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

inline Bytes fileBytes(FILE* f) {
  fflush(f);
  Bytes out;
  rewind(f);
  for (int c; (c = fgetc(f)) != EOF;) out.push_back(uint8_t(c));
  return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The bytes from `at` on that equal `expected`.
inline bool bytesAt(const Bytes& b, size_t at, const Bytes& expected) {
  return at + expected.size() <= b.size() &&
         std::equal(expected.begin(), expected.end(), b.begin() + std::ptrdiff_t(at));
}

struct WriteResult {
  rioStatus openStatus = 0;
  rioStatus firstRowStatus = 0;
  rioStatus error = 0;  // recorded after the last row, before closing
  rioStatus warning = 0;
  rioStatus closeStatus = 0;
  int32_t streamOk = 1;
  Bytes bytes;
};

// Writes the model as a page of the format (rows top to bottom) into a
// temporary file; `rows` < 0 declares the model's own row count.
inline WriteResult writeModel(rioFormatId format, const BitmapModel& m, double columnDpi,
                              double rowDpi, int32_t rows = -1) {
  WriteResult r;
  size_t heapBefore = HeapBytesInUse(rastHeap);
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  RCB* rcb = rioOpenRasterWrite(out, int32_t(m.columns), rows < 0 ? int32_t(m.rows) : rows, format,
                                &r.openStatus, nullptr);
  if (rcb) {
    rioSetRasterColumnDPI(rcb, columnDpi);
    rioSetRasterRowDPI(rcb, rowDpi);
    for (uint32_t y = 0; y < m.rows; ++y) {
      std::vector<int32_t> runs = m.runs(y);
      std::memcpy(rioGetRasterSline(rcb), runs.data(), runs.size() * sizeof(int32_t));
      rioStatus st = rioWriteRasterSline(rcb);
      if (y == 0) r.firstRowStatus = st;
      rioSwapRasterSlines(rcb);
    }
    r.error = rioGetRasterError(rcb);
    r.warning = rioGetRasterWarning(rcb);
    r.closeStatus = rioCloseRaster(rcb);
  }
  r.streamOk = rioCloseStream(out);
  r.bytes = fileBytes(f);
  fclose(f);
  EXPECT_EQ(HeapBytesInUse(rastHeap), heapBefore) << "blocks left on the heap";
  return r;
}

struct ReadResult {
  rioStatus openStatus = 0;
  rioStatus error = 0;  // recorded after the last row
  rioStatus warning = 0;
  rioFormatId format = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  double columnDpi = 0;
  double rowDpi = 0;
  BitmapModel model{0, 0};
  int32_t rowsDelivered = 0;
};

// Reads a page; rows beyond the declared count (which the frame refuses) are
// not asked for. `maxRows` caps the rows decoded into the model.
inline ReadResult readBytes(const Bytes& bytes, rioFormatId format, int32_t maxRows = 1 << 20) {
  ReadResult r;
  size_t heapBefore = HeapBytesInUse(rastHeap);
  FILE* f = fileWith(bytes);
  rioStream* in = rioOpenStream(f, "r");
  if (!in) {
    fclose(f);
    r.openStatus = RIO_NO_MEMORY;
    return r;
  }
  RCB* rcb = rioOpenRasterRead(in, format, &r.openStatus, nullptr);
  if (rcb) {
    r.format = rioGetRasterReadFormat(rcb);
    r.columns = rioGetRasterColumns(rcb);
    r.rows = rioGetRasterRows(rcb);
    r.columnDpi = rioGetRasterColumnDPI(rcb);
    r.rowDpi = rioGetRasterRowDPI(rcb);
    uint32_t modelRows = uint32_t(std::min(r.rows, maxRows));
    r.model = BitmapModel(modelRows, uint32_t(r.columns));
    while (const int32_t* s = rioReadRasterSline(rcb)) {
      if (r.rowsDelivered < int32_t(modelRows))
        for (; s[0] != -1; s += 2)
          for (int32_t x = s[0]; x < s[1]; ++x)
            r.model.set(uint32_t(x), uint32_t(r.rowsDelivered), 1);
      rioSwapRasterSlines(rcb);
      ++r.rowsDelivered;
    }
    r.error = rioGetRasterError(rcb);
    r.warning = rioGetRasterWarning(rcb);
    std::free(rioGetRasterUserData(rcb));  // a reader's record is the caller's
    rioCloseRaster(rcb);
  }
  rioCloseStream(in);
  fclose(f);
  EXPECT_EQ(HeapBytesInUse(rastHeap), heapBefore) << "blocks left on the heap";
  return r;
}

inline BitmapModel randomModel(uint32_t rows, uint32_t columns, uint32_t seed) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  m.fillRandom(rng);
  return m;
}

inline uint8_t reverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// Row bytes in the usual bitmap order: leftmost pixel in the top bit, 1 black.
inline Bytes rowBytes(const BitmapModel& m, uint32_t y, size_t bytes) {
  Bytes out(bytes, 0);
  for (uint32_t x = 0; x < m.columns && x / 8 < bytes; ++x)
    if (m.get(x, y)) out[x / 8] |= uint8_t(0x80 >> (x % 8));
  return out;
}

// Sets row y of the model from bitmap bytes (pixels beyond the model ignored).
inline void setRowFromBytes(BitmapModel& m, uint32_t y, const uint8_t* bytes, size_t count) {
  for (uint32_t x = 0; x < m.columns && x / 8 < count; ++x)
    m.set(x, y, (bytes[x / 8] >> (7 - x % 8)) & 1);
}

// Scratch files for the peer tools.
inline std::filesystem::path tmpPath(const std::string& name) {
  std::filesystem::path dir = KORVANE_TEST_TMP;
  std::filesystem::create_directories(dir);
  const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return dir / ("fmt_" + std::to_string(getpid()) + "_" + test + "_" + name);
}

inline void writeFile(const std::filesystem::path& p, const Bytes& b) {
  FILE* f = fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

inline Bytes readFile(const std::filesystem::path& p) {
  FILE* f = fopen(p.c_str(), "rb");
  if (!f) return {};
  Bytes b;
  for (int c; (c = fgetc(f)) != EOF;) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

// Runs a shell command; its exit status.
inline int run(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str());
}

inline Bytes pbmBytes(const BitmapModel& m) {
  Bytes out = bytesOf("P4\n" + std::to_string(m.columns) + " " + std::to_string(m.rows) + "\n");
  size_t per = (m.columns + 7) / 8;
  for (uint32_t y = 0; y < m.rows; ++y) out = out + rowBytes(m, y, per);
  return out;
}

// A raw PBM (P4) as written by netpbm; a 0 x 0 model when it is not one.
inline BitmapModel parsePbm(const Bytes& b) {
  size_t pos = 0;
  auto token = [&]() {
    while (pos < b.size() && (isspace(b[pos]) || b[pos] == '#')) {
      if (b[pos] == '#')
        while (pos < b.size() && b[pos] != '\n') ++pos;
      else
        ++pos;
    }
    std::string t;
    while (pos < b.size() && !isspace(b[pos])) t += char(b[pos++]);
    return t;
  };
  if (token() != "P4") return BitmapModel(0, 0);
  uint32_t w = uint32_t(std::stoul(token())), h = uint32_t(std::stoul(token()));
  ++pos;
  BitmapModel m(h, w);
  size_t per = (w + 7) / 8;
  if (b.size() < pos + per * h) return BitmapModel(0, 0);
  for (uint32_t y = 0; y < h; ++y) setRowFromBytes(m, y, b.data() + pos + y * per, per);
  return m;
}

// The model's top-left rows x columns.
inline BitmapModel crop(const BitmapModel& m, uint32_t rows, uint32_t columns) {
  BitmapModel out(rows, columns);
  for (uint32_t y = 0; y < rows && y < m.rows; ++y)
    for (uint32_t x = 0; x < columns && x < m.columns; ++x) out.set(x, y, m.get(x, y));
  return out;
}

}  // namespace fmttest
