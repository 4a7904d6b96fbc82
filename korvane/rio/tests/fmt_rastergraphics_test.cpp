// Raster Graphics RLE stream (21): the documented header and PackBits packets,
// and a decoder that rebuilds the pixels from a whole stream.
#include "korvane/rio/fmt_rastergraphics.h"

#include <gtest/gtest.h>

#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct RasterGraphicsTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

Bytes pack(const Bytes& row) {
  Bytes out(row.size() * 2 + 2);
  out.resize(size_t(rlePackRow(row.data(), int32_t(row.size()), out.data()) - out.data()));
  return out;
}

// Undoes PackBits until `bytes` bytes are out; pos moves past what was used.
Bytes unpack(const Bytes& b, size_t& pos, size_t bytes) {
  Bytes out;
  while (out.size() < bytes && pos < b.size()) {
    int8_t c = int8_t(b[pos++]);
    if (c >= 0) {
      out.insert(out.end(), b.begin() + std::ptrdiff_t(pos),
                 b.begin() + std::ptrdiff_t(pos + size_t(c) + 1));
      pos += size_t(c) + 1;
    } else {
      EXPECT_NE(c, -128);
      out.insert(out.end(), size_t(1 - c), b[pos++]);
    }
  }
  return out;
}

TEST_F(RasterGraphicsTest, PackBitsPackets) {
  EXPECT_EQ(pack(Bytes(10, 0)), (Bytes{0xF7, 0x00}));
  EXPECT_EQ(pack({1, 2, 3, 3, 3, 4}), (Bytes{0x01, 0x01, 0x02, 0xFE, 0x03, 0x00, 0x04}));
  EXPECT_EQ(pack({5, 5, 6}), (Bytes{0x02, 0x05, 0x05, 0x06}));
  EXPECT_EQ(pack(Bytes(200, 9)), (Bytes{0x81, 9, 0xB9, 9}));
  Bytes distinct(300);
  for (size_t i = 0; i < 300; ++i) distinct[i] = uint8_t(i % 2 ? i : 255 - i);
  Bytes p = pack(distinct);
  ASSERT_EQ(p.size(), 303u);
  EXPECT_EQ(p[0], 0x7F);
  EXPECT_EQ(p[129], 0x7F);
  EXPECT_EQ(p[258], 0x2B);
  size_t pos = 0;
  EXPECT_EQ(unpack(p, pos, 300), distinct);
}

TEST_F(RasterGraphicsTest, HeaderCarriesTheSizeAndResolutionDigit) {
  // The header goes out with the first row: a page of one row declared as 3.
  Bytes b = writeModel(RIO_FMT_RLE, BitmapModel(1, 800), 399.9, 399.9, 3).bytes;
  Bytes header = bytesOf("PG;XR0;IN;ZN") + Bytes{1, 1} + Bytes(10, 0) + Bytes{0x20, 0x03, 0, 0} +
                 Bytes{3, 0, 0, 0} + Bytes(44, 0);
  ASSERT_GT(b.size(), header.size());
  EXPECT_EQ(Bytes(b.begin(), b.begin() + std::ptrdiff_t(header.size())), header);
  b = writeModel(RIO_FMT_RLE, BitmapModel(1, 800), 400, 100, 3).bytes;
  ASSERT_GT(b.size(), 5u);
  EXPECT_EQ(b[5], '1');
}

TEST_F(RasterGraphicsTest, RowsCarryASpareByteAndDecode) {
  BitmapModel m = randomModel(50, 800, 6);
  Bytes b = writeModel(RIO_FMT_RLE, m, 300, 300).bytes;
  size_t pos = 76;
  BitmapModel back(50, 800);
  for (uint32_t y = 0; y < 50; ++y) {
    Bytes row = unpack(b, pos, 101);
    ASSERT_EQ(row.size(), 101u);
    EXPECT_EQ(row[100], 0);
    setRowFromBytes(back, y, row.data(), row.size());
  }
  EXPECT_EQ(pos, b.size());
  EXPECT_EQ(back, m);
}

TEST_F(RasterGraphicsTest, WidthsBeyondSixteenBitsAreWhole) {
  // 600000 columns: 75001 bytes a row, more than a 16-bit count holds.
  BitmapModel m(1, 600000);
  m.set(599999, 0, 1);
  Bytes b = writeModel(RIO_FMT_RLE, m, 200, 200).bytes;
  size_t pos = 76;
  Bytes row = unpack(b, pos, 75001);
  ASSERT_EQ(row.size(), 75001u);
  EXPECT_EQ(row[74999], 0x01);
  EXPECT_EQ(pos, b.size());
  EXPECT_EQ(readBytes(b, RIO_FMT_RLE).openStatus, RIO_NOT_IMPLEMENTED);
}

}  // namespace
