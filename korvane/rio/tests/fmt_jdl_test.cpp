// JDL Express (11) and JDL4000E (28) streams: the documented bytes, a decoder
// that rebuilds the pixels from each stream, and the sizes and resolutions
// the streams' 16-bit fields cannot carry.
#include "korvane/rio/fmt_jdl.h"

#include <gtest/gtest.h>

#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct JdlTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

const Bytes kJdlHeader = {0x1B, 0x0D, 0x50, 0x1B, 0x7A, 0x4D, 0x01};
const Bytes kJdlTrailer = {0x1B, 0x19, 0x52};

// Rebuilds a JDL page: each row is 1B 67 49 01, a 16-bit length, the row's
// bytes, 0D 1B 76. Rows that do not parse leave the model short.
BitmapModel decodeJdl(const Bytes& b, uint32_t columns) {
  EXPECT_TRUE(bytesAt(b, 0, kJdlHeader));
  EXPECT_TRUE(bytesAt(b, b.size() - 3, kJdlTrailer));
  std::vector<Bytes> rows;
  size_t pos = kJdlHeader.size();
  while (pos + 6 <= b.size() - 3 && bytesAt(b, pos, {0x1B, 0x67, 0x49, 0x01})) {
    size_t n = b[pos + 4] | size_t(b[pos + 5]) << 8;
    pos += 6;
    rows.emplace_back(b.begin() + std::ptrdiff_t(pos), b.begin() + std::ptrdiff_t(pos + n));
    pos += n;
    EXPECT_TRUE(bytesAt(b, pos, {0x0D, 0x1B, 0x76}));
    pos += 3;
  }
  EXPECT_EQ(pos, b.size() - 3);
  BitmapModel m(uint32_t(rows.size()), columns);
  for (uint32_t y = 0; y < rows.size(); ++y) setRowFromBytes(m, y, rows[y].data(), rows[y].size());
  return m;
}

struct Jd4Stream {
  uint32_t width = 0;  // pixels, a multiple of 8
  uint32_t rows = 0;
  std::string size;  // the plot size text between "\033/A0,0," and the mode
  std::vector<Bytes> rowBytes;
};

// Parses a JD4 stream; rows are (count, byte) pairs covering width / 8 bytes.
Jd4Stream decodeJd4(const Bytes& b) {
  Jd4Stream s;
  size_t pos = 0;
  auto expect = [&](const Bytes& e) {
    EXPECT_TRUE(bytesAt(b, pos, e)) << "at " << pos;
    pos += e.size();
  };
  expect(bytesOf("\033*@\033/@JDRL:\033*H"));
  s.width = b[pos] | uint32_t(b[pos + 1]) << 8;
  pos += 2;
  expect(bytesOf("\033*I"));
  s.rows = b[pos] | uint32_t(b[pos + 1]) << 8;
  pos += 2;
  expect(bytesOf("\033/A0,0,"));
  while (pos < b.size() && b[pos] != 0x1B) s.size += char(b[pos++]);
  expect({0x1B, 0x2A, 0x45, 0x01});
  expect(bytesOf("\033*Q"));
  size_t per = s.width / 8;
  while (pos + 3 <= b.size() && !bytesAt(b, pos, bytesOf("\033*Z")) && s.rowBytes.size() < s.rows) {
    Bytes row;
    while (row.size() < per && pos + 1 < b.size()) {
      row.insert(row.end(), size_t(b[pos]) + 1, b[pos + 1]);
      pos += 2;
    }
    EXPECT_EQ(row.size(), per);
    s.rowBytes.push_back(row);
  }
  EXPECT_TRUE(bytesAt(b, pos, bytesOf("\033*Z")));
  EXPECT_EQ(pos + 3, b.size());
  return s;
}

TEST_F(JdlTest, OnePixelImageSendsOneByteRows) {
  BitmapModel m(2, 1);
  m.set(0, 1, 1);
  WriteResult w = writeModel(RIO_FMT_JDL, m, 200, 200);
  ASSERT_EQ(w.openStatus, RIO_OK);
  Bytes row0 = {0x1B, 0x67, 0x49, 0x01, 0x01, 0x00, 0x00, 0x0D, 0x1B, 0x76};
  Bytes row1 = {0x1B, 0x67, 0x49, 0x01, 0x01, 0x00, 0x80, 0x0D, 0x1B, 0x76};
  EXPECT_EQ(w.bytes, kJdlHeader + row0 + row1 + kJdlTrailer);
}

TEST_F(JdlTest, RowsOfThousandColumnsCarryTheirLengthAndDecode) {
  BitmapModel m = randomModel(40, 1000, 11);
  for (uint32_t x = 0; x < 1000; ++x) m.set(x, 7, 0);  // one empty row
  WriteResult w = writeModel(RIO_FMT_JDL, m, 300, 300);
  ASSERT_EQ(w.openStatus, RIO_OK);
  EXPECT_TRUE(bytesAt(w.bytes, 7, {0x1B, 0x67, 0x49, 0x01, 0x7D, 0x00}));
  size_t row7 = 7 + 7 * (6 + 125 + 3) + 6;
  EXPECT_TRUE(bytesAt(w.bytes, row7, Bytes(125, 0)));
  EXPECT_EQ(decodeJdl(w.bytes, 1000), m);
}

TEST_F(JdlTest, ClosedWithoutRowsHasOnlyTheTrailer) {
  BitmapModel m(0, 64);
  EXPECT_EQ(writeModel(RIO_FMT_JDL, m, 200, 200, 5).bytes, kJdlTrailer);
  EXPECT_EQ(writeModel(RIO_FMT_JD4, m, 200, 200, 5).bytes, bytesOf("\033*Z"));
}

TEST_F(JdlTest, RowsTooLongForTheLengthFieldAreRefused) {
  // 65535 bytes is the longest row the 16-bit length field holds.
  EXPECT_EQ(writeModel(RIO_FMT_JDL, BitmapModel(1, 524280), 200, 200).openStatus, RIO_OK);
  WriteResult w = writeModel(RIO_FMT_JDL, BitmapModel(1, 524281), 200, 200);
  EXPECT_EQ(w.openStatus, RIO_BAD_COLUMNS);
  EXPECT_TRUE(w.bytes.empty());
}

TEST_F(JdlTest, NeitherStreamCanBeRead) {
  Bytes some(64, 0x1B);
  EXPECT_EQ(readBytes(some, RIO_FMT_JDL).openStatus, RIO_NOT_IMPLEMENTED);
  EXPECT_EQ(readBytes(some, RIO_FMT_JD4).openStatus, RIO_NOT_IMPLEMENTED);
}

TEST_F(JdlTest, Jd4HeaderCarriesWidthRowsAndPlotSize) {
  // 1 x 1 inch at 200 DPI: 10 tenths are raised to the minimum 83.
  BitmapModel m(200, 200);
  WriteResult w = writeModel(RIO_FMT_JD4, m, 200, 200);
  ASSERT_EQ(w.openStatus, RIO_OK);
  Bytes header = bytesOf("\033*@\033/@JDRL:\033*H") + Bytes{0xC8, 0x00} + bytesOf("\033*I") +
                 Bytes{0xC8, 0x00} + bytesOf("\033/A0,0,83,83:") + Bytes{0x1B, 0x2A, 0x45, 0x01} +
                 bytesOf("\033*Q");
  EXPECT_TRUE(bytesAt(w.bytes, 0, header));
  // Every empty row of 25 bytes is the pair (24, 00).
  EXPECT_TRUE(bytesAt(w.bytes, header.size(), {24, 0, 24, 0}));
  EXPECT_EQ(w.bytes.size(), header.size() + 200 * 2 + 3);
}

TEST_F(JdlTest, Jd4SizeFieldsAndRuns) {
  BitmapModel one(300, 1);
  Jd4Stream s = decodeJd4(writeModel(RIO_FMT_JD4, one, 200, 200).bytes);
  EXPECT_EQ(s.width, 8u);
  EXPECT_EQ(s.rows, 300u);  // 2C 01

  // 6800 columns at 400 DPI: 17.09 inches -> 170 tenths.
  BitmapModel wide(1, 6800);
  EXPECT_EQ(decodeJd4(writeModel(RIO_FMT_JD4, wide, 400, 100).bytes).size, "170,83:");

  // A row of 300 equal bytes: (255, b) and (43, b).
  BitmapModel black(1, 2400);
  for (uint32_t x = 0; x < 2400; ++x) black.set(x, 0, 1);
  Bytes b = writeModel(RIO_FMT_JD4, black, 200, 200).bytes;
  EXPECT_TRUE(bytesAt(b, b.size() - 7, {255, 0xFF, 43, 0xFF, 0x1B, 0x2A, 0x5A}));
}

TEST_F(JdlTest, Jd4DecodesBackToThePixels) {
  BitmapModel m = randomModel(70, 333, 5);
  Jd4Stream s = decodeJd4(writeModel(RIO_FMT_JD4, m, 300, 300).bytes);
  ASSERT_EQ(s.rowBytes.size(), 70u);
  BitmapModel back(70, 333);
  for (uint32_t y = 0; y < 70; ++y)
    setRowFromBytes(back, y, s.rowBytes[y].data(), s.rowBytes[y].size());
  EXPECT_EQ(back, m);
}

TEST_F(JdlTest, Jd4WithoutResolutionUsesTheDefault) {
  BitmapModel m(10, 6800);
  Bytes none = writeModel(RIO_FMT_JD4, m, 0, 0).bytes;
  EXPECT_EQ(none, writeModel(RIO_FMT_JD4, m, 200, 200).bytes);
  EXPECT_EQ(decodeJd4(none).size, "340,83:");
  EXPECT_EQ(writeModel(RIO_FMT_JD4, m, -5, std::nan("")).bytes, none);
}

TEST_F(JdlTest, Jd4RefusesWhatItsFieldsCannotHold) {
  // The width field holds the padded width in pixels, the row field the rows.
  EXPECT_EQ(writeModel(RIO_FMT_JD4, BitmapModel(1, 65528), 200, 200).openStatus, RIO_OK);
  EXPECT_EQ(writeModel(RIO_FMT_JD4, BitmapModel(1, 65529), 200, 200).openStatus, RIO_BAD_COLUMNS);
  EXPECT_EQ(writeModel(RIO_FMT_JD4, BitmapModel(0, 8), 200, 200, 65536).openStatus, RIO_BAD_ROWS);
  // A plot longer than the signed 16-bit size field: nothing is written.
  WriteResult w = writeModel(RIO_FMT_JD4, BitmapModel(3, 8000), 0.01, 200);
  EXPECT_EQ(w.firstRowStatus, RIO_BAD_PARAMETER);
  EXPECT_EQ(w.error, RIO_BAD_PARAMETER);
  EXPECT_TRUE(w.bytes.empty());
}

}  // namespace
