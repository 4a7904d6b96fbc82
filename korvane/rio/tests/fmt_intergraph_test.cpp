// Intergraph (31): the written header, round trips, resolution, where the data
// start, the run-coded rows, other data types, checked sizes, early closes and
// several files open at once.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct IntergraphTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

void setLe16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A header of `words` words to follow (at least one 256-byte block), then the
// data; with fewer words the data start inside the block, which the caller fills.
Bytes fileOf(uint8_t dataType, uint32_t columns, uint32_t rows, int16_t resolution,
             const Bytes& data, uint32_t words = 126) {
  const size_t headerBytes = 2 * size_t(words) + 4;
  Bytes b(std::max<size_t>(headerBytes, 256), 0);
  b[0] = 0x08;
  b[1] = 0x09;
  setLe16(b, 2, words);
  b[4] = dataType;
  setLe16(b, 184, columns);
  setLe16(b, 188, rows);
  setLe16(b, 192, uint16_t(resolution));
  return headerBytes < 256 ? b : b + data;
}

TEST_F(IntergraphTest, RoundTripsWithTheWrittenHeader) {
  struct Case {
    uint32_t rows, columns;
  };
  for (Case c : {Case{700, 500}, Case{3000, 2500}, Case{40, 1001}, Case{600, 1000}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    BitmapModel m = randomModel(c.rows, c.columns, c.columns);
    // The header has one resolution field: 300.7 is stored as -300 (D4 FE) and comes back for both
    // directions, so the row value 200 is lost.
    WriteResult w = writeModel(RIO_FMT_INTERGRAPH, m, 300.7, 200);
    ASSERT_EQ(w.openStatus, RIO_OK);
    EXPECT_EQ(w.error, RIO_OK);
    const Bytes& b = w.bytes;
    ASSERT_GT(b.size(), 1024u);
    // 0x01FE is 510 words to follow, so the data start at 2 x 510 + 4 = 1024, which the size
    // checks here rely on.
    EXPECT_TRUE(bytesAt(b, 0, {0x08, 0x09, 0xFE, 0x01, 24, 0, 3, 0}));
    EXPECT_TRUE(bytesAt(b, 184, {uint8_t(c.columns), uint8_t(c.columns >> 8), 0, 0,
                                 uint8_t(c.rows), uint8_t(c.rows >> 8), 0, 0, 0xD4, 0xFE}));
    for (size_t at = 7; at < 1024; ++at) {
      // The positions checked by value in this test are compared with themselves here; the other
      // bytes from 7 up to 1023 must be zero.
      const bool field = (at >= 184 && at <= 193) || at == 511;
      EXPECT_EQ(b[at], field ? b[at] : 0) << at;
    }
    EXPECT_EQ(b[511], 3);
    EXPECT_EQ((b.size() - 1024) % 4, 0u);
    ReadResult r = readBytes(b, RIO_FORMAT_DETECT);
    EXPECT_EQ(r.format, RIO_FMT_INTERGRAPH);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.error, RIO_EOP);
    EXPECT_EQ(r.columnDpi, 300);
    EXPECT_EQ(r.rowDpi, 300);
  }
}

TEST_F(IntergraphTest, Resolution) {
  BitmapModel m = randomModel(8, 16, 1);
  // A resolution that is not positive or does not fit the signed 16-bit field is stored as 0 and
  // read back as 0; 32767.9 is cut to 32767 and just fits.
  for (auto [dpi, field] : {std::pair{0.0, 0}, {-5.0, 0}, {40000.0, 0}, {32767.9, -32767}}) {
    Bytes b = writeModel(RIO_FMT_INTERGRAPH, m, dpi, 0).bytes;
    EXPECT_EQ(int16_t(b[192] | b[193] << 8), field) << dpi;
    EXPECT_EQ(readBytes(b, RIO_FMT_INTERGRAPH).columnDpi, -field);
  }
  Bytes b = writeModel(RIO_FMT_INTERGRAPH, m, 300, 0).bytes;
  // The sign matters: the writer stores dots per inch as a negative number, and a positive 300 is
  // not taken as dots per inch but reads as 0.
  setLe16(b, 192, 300);
  EXPECT_EQ(readBytes(b, RIO_FMT_INTERGRAPH).rowDpi, 0);
}

// In data type 9 a byte with both top bits set holds a repeat count in its low six bits, and a
// lower byte stands for itself. Cleared bits are black, so 0x0F becomes 0xF0, the first four of
// its eight pixels.
TEST_F(IntergraphTest, RunCodedRows) {
  // 12 columns: two bytes a row. A repeat of count 0 adds nothing; a repeat
  // that reaches past the row keeps what fits.
  const Bytes data = {0xC0, 0x55, 0x0F, 0x0F,  // row 0: 0xF0, 0xF0
                      0xC3, 0x00,              // row 1: 0xFF 0xFF (a third dropped)
                      0xC1, 0xFF, 0x7F};       // row 2: 0x00, 0x80
  ReadResult r = readBytes(fileOf(9, 12, 3, 0, data), RIO_FORMAT_DETECT);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.rowsDelivered, 3);
  EXPECT_EQ(r.error, RIO_EOP);
  BitmapModel want(3, 12);
  for (uint32_t x = 0; x < 4; ++x) want.set(x, 0, 1);
  for (uint32_t x = 8; x < 12; ++x) want.set(x, 0, 1);
  for (uint32_t x = 0; x < 12; ++x) want.set(x, 1, 1);
  want.set(8, 2, 1);
  EXPECT_EQ(r.model, want);
  // The data end inside a row.
  ReadResult cut = readBytes(fileOf(9, 12, 3, 0, Bytes(data.begin(), data.end() - 1)),
                             RIO_FMT_INTERGRAPH);
  // Without the final 0x7F row 2 has one byte of its two, and a row cut short is not delivered in
  // part.
  EXPECT_EQ(cut.rowsDelivered, 2);
  EXPECT_EQ(cut.error, RIO_UNEXPECTED_EOF);
}

TEST_F(IntergraphTest, DataStartFollowsWordsToFollow) {
  // Zero words: the data start at byte 4, the data type byte itself.
  Bytes b = fileOf(9, 8, 2, 0, {}, 0);
  // Byte 4 is 9, below 0xC0, so it is a literal whose complement 0xF6 leaves pixels 4 and 7 white;
  // byte 5 then gives a fully black second row.
  b[5] = 0x00;
  ReadResult r = readBytes(b, RIO_FMT_INTERGRAPH);
  ASSERT_EQ(r.openStatus, RIO_OK);
  BitmapModel want(2, 8);
  for (uint32_t x : {0u, 1u, 2u, 3u, 5u, 6u}) want.set(x, 0, 1);  // ~0x09
  for (uint32_t x = 0; x < 8; ++x) want.set(x, 1, 1);
  EXPECT_EQ(r.model, want);
  // A long header: the data after 2 x 300 + 4 bytes.
  ReadResult longer = readBytes(fileOf(9, 8, 1, 0, {0x7E}, 300), RIO_FMT_INTERGRAPH);
  BitmapModel one(1, 8);
  one.set(0, 0, 1);
  one.set(7, 0, 1);
  EXPECT_EQ(longer.model, one);
}

TEST_F(IntergraphTest, OtherDataTypes) {
  ReadResult white = readBytes(fileOf(30, 20, 5, 0, {}), RIO_FMT_INTERGRAPH);
  EXPECT_EQ(white.rowsDelivered, 5);
  EXPECT_EQ(white.model, BitmapModel(5, 20));
  EXPECT_EQ(white.error, RIO_EOP);
  // A type the driver does not decode still opens. The refusal shows in the raster's error with no
  // row delivered, so a caller must look past the open status.
  ReadResult refused = readBytes(fileOf(65, 20, 5, 0, {1, 2, 3}), RIO_FMT_INTERGRAPH);
  EXPECT_EQ(refused.openStatus, RIO_OK);
  EXPECT_EQ(refused.rowsDelivered, 0);
  EXPECT_EQ(refused.error, RIO_NOT_IMPLEMENTED);
}

TEST_F(IntergraphTest, BadHeaders) {
  // Type 30 needs no data, so a refusal here can only come from the header. The 200-byte file
  // holds both size fields and the resolution, yet falls short of the 256-byte block.
  Bytes good = fileOf(30, 20, 5, 0, {});
  Bytes noColumns = good, noRows = good;
  setLe16(noColumns, 184, 0);
  setLe16(noRows, 188, 0);
  for (const Bytes& b : {noColumns, noRows, Bytes(good.begin(), good.begin() + 200)})
    EXPECT_EQ(readBytes(b, RIO_FORMAT_DETECT).openStatus, RIO_BAD_HEADER);
}

TEST_F(IntergraphTest, WriterLimitsAndEarlyClose) {
  // One more than a 16-bit count can hold, and a width of zero, are refused at the open, which
  // returns null and leaves the reason in st.
  for (auto [columns, rows, status] :
       {std::tuple{65536, 1, RIO_BAD_COLUMNS}, {1, 65536, RIO_BAD_ROWS}, {0, 4, RIO_BAD_COLUMNS}}) {
    FILE* f = tmpfile();
    rioStream* out = rioOpenStream(f, "w");
    rioStatus st = 0;
    EXPECT_EQ(rioOpenRasterWrite(out, columns, rows, RIO_FMT_INTERGRAPH, &st, nullptr), nullptr);
    EXPECT_EQ(st, status);
    rioCloseStream(out);
    fclose(f);
  }
  BitmapModel m = randomModel(30, 77, 3);
  // 50 rows are announced but only the model's 30 are sent. Closing fills in the other 20 as
  // white, so the file reads to a normal end.
  WriteResult w = writeModel(RIO_FMT_INTERGRAPH, m, 0, 0, 50);
  ReadResult r = readBytes(w.bytes, RIO_FMT_INTERGRAPH);
  EXPECT_EQ(r.rowsDelivered, 50);
  EXPECT_EQ(r.error, RIO_EOP);
  BitmapModel want(50, 77);
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 77; ++x) want.set(x, y, m.get(x, y));
  EXPECT_EQ(r.model, want);
}

TEST_F(IntergraphTest, FilesOpenSideBySide) {
  BitmapModel b = randomModel(60, 33, 2);
  Bytes fa = fileOf(9, 8, 40, 0, Bytes(40, 0x00));
  Bytes fb = writeModel(RIO_FMT_INTERGRAPH, b, 0, 0).bytes;
  FILE* f1 = fileWith(fa);
  FILE* f2 = fileWith(fb);
  rioStream* s1 = rioOpenStream(f1, "r");
  rioStream* s2 = rioOpenStream(f2, "r");
  rioStatus st = 0;
  RCB* r1 = rioOpenRasterRead(s1, RIO_FORMAT_DETECT, &st, nullptr);
  RCB* r2 = rioOpenRasterRead(s2, RIO_FORMAT_DETECT, &st, nullptr);
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  // Taking a row of each in turn would make decoder state shared between the files show as wrong
  // runs. The first file is run-coded, the second coded as our writer does it, and the second is
  // closed with 20 rows unread.
  for (uint32_t y = 0; y < 40; ++y) {
    const int32_t* x = rioReadRasterSline(r1);
    ASSERT_NE(x, nullptr);
    // Runs are pairs of start and end column, the end exclusive, closed by -1, -1.
    EXPECT_EQ(std::vector<int32_t>(x, x + 4), (std::vector<int32_t>{0, 8, -1, -1}));
    rioSwapRasterSlines(r1);
    const int32_t* z = rioReadRasterSline(r2);
    ASSERT_NE(z, nullptr);
    std::vector<int32_t> want = b.runs(y);
    EXPECT_EQ(std::vector<int32_t>(z, z + want.size()), want);
    rioSwapRasterSlines(r2);
  }
  rioCloseRaster(r1);
  rioCloseRaster(r2);
  rioCloseStream(s1);
  rioCloseStream(s2);
  fclose(f1);
  fclose(f2);
}

}  // namespace
