// Sizes the headers of the maker's formats, CALS and RLC declare: a page of
// no rows or columns, or negative ones, is refused at open as bad header
// data, and so is a row count the data after the header cannot hold at the
// coding's fewest bits a row, before any memory is taken for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;
using testsupport::ScratchHeap;

namespace {

void putBe32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (24 - 8 * i));
}

// A page written by our own writer, then one header field changed.
Bytes written(rioFormatId format, uint32_t rows = 12, uint32_t columns = 40) {
  WriteResult w = writeModel(format, randomModel(rows, columns, 5), 200, 200);
  EXPECT_EQ(w.error, 0);
  return w.bytes;
}

Bytes withMakerSize(Bytes b, int32_t rows, int32_t columns) {
  putBe32(b, 26, rows);
  putBe32(b, 30, columns);
  return b;
}

Bytes withCalsSize(Bytes b, const char* value) {
  const std::string text(b.begin(), b.end());
  const size_t at = text.find("rpelcnt: ");
  EXPECT_NE(at, std::string::npos);
  std::memcpy(&b[at + 9], value, std::strlen(value));
  return b;
}

}  // namespace

TEST(DeclaredSize, MakersHeaderWithoutRowsOrColumns) {
  ScratchHeap heap;
  for (rioFormatId format : {RIO_FMT_RNL, RIO_FMT_G3, RIO_FMT_G4}) {
    const Bytes good = written(format);
    EXPECT_EQ(readBytes(good, format).openStatus, 0) << format;
    for (auto [rows, columns] : {std::pair{-5, 40}, {0, 40}, {12, 0}, {12, -1}})
      EXPECT_EQ(readBytes(withMakerSize(good, rows, columns), format).openStatus, RIO_BAD_HEADER)
          << format << ": " << rows << " x " << columns;
  }
}

TEST(DeclaredSize, MakersHeaderRowsBeyondTheData) {
  ScratchHeap heap;
  for (rioFormatId format : {RIO_FMT_RNL, RIO_FMT_G3, RIO_FMT_G4}) {
    const Bytes good = written(format);
    EXPECT_EQ(readBytes(withMakerSize(good, 2000000000, 40), format).openStatus, RIO_BAD_HEADER)
        << format;
  }
  // The fewest bits a row: a 4-byte run record, a 4-bit G3 run code, a 1-bit
  // G4 row; 8 data bytes hold 2, 16 and 64 rows.
  struct Case {
    rioFormatId format;
    int32_t most;
  } cases[] = {{RIO_FMT_RNL, 2}, {RIO_FMT_G3, 16}, {RIO_FMT_G4, 64}};
  for (const Case& c : cases) {
    const Bytes whole = written(c.format);
    const Bytes file = Bytes(whole.begin(), whole.begin() + 128) + Bytes(8, 0xFF);
    EXPECT_NE(readBytes(withMakerSize(file, c.most, 40), c.format).openStatus, RIO_BAD_HEADER);
    EXPECT_EQ(readBytes(withMakerSize(file, c.most + 1, 40), c.format).openStatus, RIO_BAD_HEADER);
  }
}

TEST(DeclaredSize, CalsWithoutRowsOrColumnsOrData) {
  ScratchHeap heap;
  const Bytes good = written(RIO_FMT_CALS);
  EXPECT_EQ(readBytes(good, RIO_FMT_CALS).openStatus, 0);
  // No pixels; and 999 999 rows of G4 need 125 000 bytes at least.
  for (const char* size : {"000000,000000", "000040,000000", "000000,000012", "000040,999999"})
    EXPECT_EQ(readBytes(withCalsSize(good, size), RIO_FMT_CALS).openStatus, RIO_BAD_HEADER) << size;
}

TEST(DeclaredSize, RlcWithoutRowsOrColumns) {
  ScratchHeap heap;
  const Bytes good = written(RIO_FMT_RLC);
  EXPECT_EQ(readBytes(good, RIO_FMT_RLC).openStatus, 0);
  for (auto [rows, columns] : {std::pair{0, 40}, {12, 0}}) {
    Bytes b = good;
    b[0] = uint8_t(rows >> 8);
    b[1] = uint8_t(rows);
    b[2] = uint8_t(columns >> 8);
    b[3] = uint8_t(columns);
    EXPECT_EQ(readBytes(b, RIO_FMT_RLC).openStatus, RIO_BAD_HEADER) << rows << " x " << columns;
  }
}

TEST(DeclaredSize, DiRowsBeyondTheData) {
  ScratchHeap heap;
  const Bytes good = written(RIO_FMT_DI);
  EXPECT_EQ(readBytes(good, RIO_FMT_DI).openStatus, 0);
  // Our writer leaves the sections before the data empty: the data begins at
  // byte 164, and each of its bytes holds 8 rows at most.
  const int32_t most = int32_t(good.size() - 164) * 8;
  for (auto [rows, refused] : {std::pair{most, false}, {most + 1, true}, {2000000000, true}}) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[138 + size_t(i)] = uint8_t(uint32_t(rows) >> (8 * i));
    rioStatus status = readBytes(b, RIO_FMT_DI).openStatus;
    if (refused) EXPECT_EQ(status, RIO_BAD_HEADER) << rows;
    else EXPECT_NE(status, RIO_BAD_HEADER) << rows;
  }
}
