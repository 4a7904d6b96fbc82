// Versatec Block Format stream (16): models chosen by VYR_VBF, the documented
// blocks, a decoder that rebuilds the plotted pixels, and images wider than
// the plotter line.
#include "korvane/rio/fmt_versatec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

// Checks the block stream written for Versatec plotters through decode, which tests the fixed
// frame and returns the plotted rows. A block is a two-byte code, a two-byte big-endian length and
// that many data bytes; a file is 18 header bytes, one block a row and 10 trailer bytes. VYR_VBF
// picks the model and with it the bytes a line, whatever the image width, so rows are cut or
// filled with white. The variable belongs to the whole process, so it is cleared before and after
// each test, and a test must set it before opening the writer.
struct VersatecTest : ::testing::Test {
  testsupport::ScratchHeap heap;
  void SetUp() override { unsetenv("VYR_VBF"); }
  void TearDown() override { unsetenv("VYR_VBF"); }
};

// A 0x1802 block with 0xFFFF where a row has its byte count, then an empty 0x1803 block.
const Bytes kTrailer = {0x18, 0x02, 0x00, 0x02, 0xFF, 0xFF, 0x18, 0x03, 0x00, 0x00};

// The plotted rows of a stream, each bytesPerLine bytes.
std::vector<Bytes> decode(const Bytes& b, uint32_t* dpi = nullptr) {
  // The third block has six data bytes: 0x82 0x00, the resolution and the line length. EXPECT is
  // used here because gtest's ASSERT macros need a void function.
  EXPECT_TRUE(bytesAt(b, 0, {0x18, 0x01, 0, 0, 0x18, 0x02, 0, 0, 0x18, 0x02, 0, 6, 0x82, 0x00}));
  if (dpi) *dpi = uint32_t(b[14]) << 8 | b[15];
  uint32_t line = uint32_t(b[16]) << 8 | b[17];
  EXPECT_TRUE(bytesAt(b, b.size() - 10, kTrailer));
  std::vector<Bytes> rows;
  size_t pos = 18;
  // A round moves by the 6-byte row head and one line, and the loop stops at the 10-byte trailer.
  // The check behind it fails unless the rows meet the trailer exactly.
  while (pos + 10 < b.size()) {
    EXPECT_TRUE(bytesAt(b, pos,
                        {0x18, 0x02, uint8_t((line + 2) >> 8), uint8_t(line + 2),
                         uint8_t(line >> 8), uint8_t(line)}));
    rows.emplace_back(b.begin() + std::ptrdiff_t(pos + 6),
                      b.begin() + std::ptrdiff_t(pos + 6 + line));
    pos += 6 + line;
  }
  EXPECT_EQ(pos + 10, b.size());
  return rows;
}

// Without the variable model 1 applies, while a name not in the table gives 0, which has no line
// length. Names are matched with their case.
TEST_F(VersatecTest, ModelTable) {
  EXPECT_EQ(vbfModelFromEnvironment(), 1);
  EXPECT_EQ(vbfBytesPerLine(1), 1760);
  setenv("VYR_VBF", "V8944HR", 1);
  EXPECT_EQ(vbfModelFromEnvironment(), 32);
  EXPECT_EQ(vbfBytesPerLine(32), 2152);
  setenv("VYR_VBF", "V8770E", 1);
  EXPECT_EQ(vbfBytesPerLine(vbfModelFromEnvironment()), 1760);
  setenv("VYR_VBF", "v8624", 1);
  EXPECT_EQ(vbfModelFromEnvironment(), 0);
  EXPECT_EQ(vbfBytesPerLine(0), 0);
  EXPECT_EQ(vbfBytesPerLine(35), 0);
}

TEST_F(VersatecTest, DefaultModelHeaderAndRows) {
  BitmapModel m = randomModel(5, 300, 1);
  WriteResult w = writeModel(RIO_FMT_VBF, m, 200, 300);
  ASSERT_EQ(w.openStatus, RIO_OK);
  uint32_t dpi;
  std::vector<Bytes> rows = decode(w.bytes, &dpi);
  // 0x00FA = 250 is the mean of 200 and 300; 0x06E0 = 1760 is the line of model 1.
  EXPECT_TRUE(bytesAt(w.bytes, 14, {0x00, 0xFA, 0x06, 0xE0}));
  ASSERT_EQ(rows.size(), 5u);
  BitmapModel back(5, 300);
  for (uint32_t y = 0; y < 5; ++y) {
    setRowFromBytes(back, y, rows[y].data(), rows[y].size());
    // 300 pixels fill 37.5 bytes, so byte 38 is the first one beyond the image.
    EXPECT_EQ(Bytes(rows[y].begin() + 38, rows[y].end()), Bytes(1760 - 38, 0));
  }
  EXPECT_EQ(back, m);
  // A resolution of 200.6 is cut to 200, not rounded to 201.
  EXPECT_EQ(decode(writeModel(RIO_FMT_VBF, m, 200.6, 200.6).bytes, &dpi).size(), 5u);
  EXPECT_EQ(dpi, 200u);
}

TEST_F(VersatecTest, UnknownOrLowerCaseModelIsRefused) {
  setenv("VYR_VBF", "v8624", 1);
  EXPECT_EQ(writeModel(RIO_FMT_VBF, BitmapModel(1, 8), 200, 200).openStatus, RIO_NOT_IMPLEMENTED);
  setenv("VYR_VBF", "", 1);
  EXPECT_EQ(writeModel(RIO_FMT_VBF, BitmapModel(1, 8), 200, 200).openStatus, RIO_NOT_IMPLEMENTED);
}

TEST_F(VersatecTest, RowsAreCutOrPaddedToTheLine) {
  setenv("VYR_VBF", "V8624", 1);
  BitmapModel wide = randomModel(3, 5000, 2);
  std::vector<Bytes> rows = decode(writeModel(RIO_FMT_VBF, wide, 200, 200).bytes);
  ASSERT_EQ(rows.size(), 3u);
  // 576 bytes are 4608 pixels: the last 392 of the 5000 are dropped.
  for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(rows[y], rowBytes(wide, y, 576));

  BitmapModel narrow(1, 100);
  for (uint32_t x = 0; x < 100; ++x) narrow.set(x, 0, 1);
  rows = decode(writeModel(RIO_FMT_VBF, narrow, 200, 200).bytes);
  // 100 black pixels are 12 full bytes and 4 bits in the high half of the next.
  EXPECT_EQ(rows[0], Bytes(12, 0xFF) + Bytes{0xF0} + Bytes(576 - 13, 0));
}

TEST_F(VersatecTest, AnyImageWidthFitsTheLineBitmap) {
  // Far wider than the plotter: only the line is kept, whatever the width.
  BitmapModel huge(2, 3000000);
  for (uint32_t x = 2999000; x < 3000000; ++x) huge.set(x, 0, 1);
  huge.set(0, 1, 1);
  std::vector<Bytes> rows = decode(writeModel(RIO_FMT_VBF, huge, 200, 200).bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], Bytes(1760, 0));
  EXPECT_EQ(rows[1][0], 0x80);
}

TEST_F(VersatecTest, CopyFromAPageWiderThanTheLine) {
  // The rows of a G4 page are the reference of the next row: cutting them to
  // the plotter line must not reach back into the decoding.
  setenv("VYR_VBF", "V8810A", 1);
  BitmapModel m = randomModel(40, 3000, 5);
  FILE* in = fileWith(writeModel(RIO_FMT_DI, m, 200, 200).bytes);
  FILE* out = tmpfile();
  rioStream* si = rioOpenStream(in, "r");
  rioStream* so = rioOpenStream(out, "w");
  rioStatus st;
  RCB* r = rioOpenRasterCopy(si, RIO_FORMAT_DETECT, so, RIO_FMT_VBF, &st);
  ASSERT_NE(r, nullptr);
  while (rioReadRasterSline(r)) {
    EXPECT_EQ(rioWriteRasterSline(r), RIO_OK);
    rioSwapRasterSlines(r);
  }
  EXPECT_EQ(rioGetRasterError(r), RIO_EOP);
  rioCloseRaster(r);
  rioCloseStream(si);
  rioCloseStream(so);
  std::vector<Bytes> rows = decode(fileBytes(out));
  ASSERT_EQ(rows.size(), 40u);
  // 264 bytes keep 2112 of the 3000 columns. A reference row damaged by the cut would show from
  // the second row on.
  for (uint32_t y = 0; y < 40; ++y) EXPECT_EQ(rows[y], rowBytes(m, y, 264)) << y;
  fclose(in);
  fclose(out);
}

TEST_F(VersatecTest, RowBlockOfTheSmallestModel) {
  setenv("VYR_VBF", "V8810A", 1);
  Bytes b = writeModel(RIO_FMT_VBF, BitmapModel(1, 10), 200, 200).bytes;
  // The block length counts the two bytes of the line count as well: 264 + 2 = 0x010A.
  EXPECT_TRUE(bytesAt(b, 18, {0x18, 0x02, 0x01, 0x0A, 0x01, 0x08}));
  EXPECT_EQ(b.size(), 18 + 6 + 264 + 10u);
}

TEST_F(VersatecTest, FilesWrittenInTurnCarryTheSameFrame) {
  BitmapModel a = randomModel(2, 64, 7), b = randomModel(2, 64, 8);
  Bytes first = writeModel(RIO_FMT_VBF, a, 200, 200).bytes;
  Bytes second = writeModel(RIO_FMT_VBF, b, 200, 200).bytes;
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 18, second.begin()));
  EXPECT_TRUE(std::equal(first.end() - 10, first.end(), second.end() - 10));
  EXPECT_EQ(readBytes(first, RIO_FMT_VBF).openStatus, RIO_NOT_IMPLEMENTED);
}

}  // namespace
