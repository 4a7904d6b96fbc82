// Test helpers for the file layer: C streams holding given bytes, the bytes a
// stream ended up with, and whole pages written and read through the frame.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "korvane/rio/rcb.h"
#include "korvane/rio/riostream.h"
#include "tests/support/bitmap_model.h"

namespace riotest {

using Bytes = std::vector<uint8_t>;
using Row = std::vector<int32_t>;  // runs as (start, end) values, no terminator

// A temporary file (removed when closed) holding the bytes, rewound.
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

inline Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes& operator+=(Bytes& a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void putRow(RCB* rcb, const Row& runs) {
  int32_t* s = rioGetRasterSline(rcb);
  if (!runs.empty()) std::memcpy(s, runs.data(), runs.size() * sizeof(int32_t));
  s[runs.size()] = s[runs.size() + 1] = -1;
}

inline Row rowOf(const int32_t* s) {
  Row r;
  for (; s[0] != -1; s += 2) {
    r.push_back(s[0]);
    r.push_back(s[1]);
  }
  return r;
}

struct Page {
  int32_t columns = 0;
  int32_t rows = 0;
  double columnDpi = 0;
  double rowDpi = 0;
  std::vector<Row> runs;
};

// Writes the page in the format; the bytes of the whole file.
inline Bytes writePage(rioFormatId format, const Page& page, rioStatus* closeStatus = nullptr,
                       rioStatus* recorded = nullptr) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 1;
  RCB* rcb = rioOpenRasterWrite(out, page.columns, page.rows, format, &st, nullptr);
  EXPECT_EQ(st, RIO_OK);
  EXPECT_NE(rcb, nullptr);
  if (!rcb) {
    rioCloseStream(out);
    fclose(f);
    return {};
  }
  rioSetRasterColumnDPI(rcb, page.columnDpi);
  rioSetRasterRowDPI(rcb, page.rowDpi);
  for (const Row& r : page.runs) {
    putRow(rcb, r);
    rioWriteRasterSline(rcb);
    rioSwapRasterSlines(rcb);
  }
  if (recorded) *recorded = rioGetRasterError(rcb);
  rioStatus c = rioCloseRaster(rcb);
  if (closeStatus) *closeStatus = c;
  EXPECT_EQ(rioCloseStream(out), 1);
  Bytes bytes = fileBytes(f);
  fclose(f);
  return bytes;
}

struct ReadResult {
  rioStatus openStatus = 0;
  rioStatus error = 0;    // recorded error after the last row
  rioStatus warning = 0;
  rioStatus rowWarning = 0;  // warning after the last row delivered (an early
                             // end of the page clears the recorded warning)
  rioFormatId format = 0;
  Page page;
};

inline ReadResult readPage(const Bytes& bytes, rioFormatId format) {
  ReadResult r;
  FILE* f = fileWith(bytes);
  rioStream* in = rioOpenStream(f, "r");
  RCB* rcb = rioOpenRasterRead(in, format, &r.openStatus, nullptr);
  if (rcb) {
    r.format = rioGetRasterReadFormat(rcb);
    r.page.columns = rioGetRasterColumns(rcb);
    r.page.rows = rioGetRasterRows(rcb);
    r.page.columnDpi = rioGetRasterColumnDPI(rcb);
    r.page.rowDpi = rioGetRasterRowDPI(rcb);
    while (const int32_t* s = rioReadRasterSline(rcb)) {
      r.page.runs.push_back(rowOf(s));
      r.rowWarning = rioGetRasterWarning(rcb);
      rioSwapRasterSlines(rcb);
    }
    r.error = rioGetRasterError(rcb);
    r.warning = rioGetRasterWarning(rcb);
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  rioCloseStream(in);
  fclose(f);
  return r;
}

}  // namespace riotest
