// HP PCL stream (14): the documented commands and rows, resolutions that a
// command cannot carry, and a failing output.
#include "korvane/rio/fmt_pcl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct PclTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// An octal escape stops after three digits, so the E after \033 stays a letter; \x1BE would take
// it as another hex digit.
const std::string kReset = "\033E\033&l0E\033*p60Y";

TEST_F(PclTest, HeaderRowsAndTrailer) {
  BitmapModel m = randomModel(3, 2000, 4);
  Bytes b = writeModel(RIO_FMT_PCL, m, 300, 300, 3000).bytes;
  // The height sent is the 3000 rows announced at the open, though only three follow.
  std::string header = kReset + "\033*t300R\033*b0M\033*r3000T\033*r2000S\033*r0A";
  ASSERT_TRUE(bytesAt(b, 0, bytesOf(header)));
  size_t pos = header.size();
  for (uint32_t y = 0; y < 3; ++y) {
    EXPECT_TRUE(bytesAt(b, pos, {0x1B, 0x2A, 0x62, 0x32, 0x35, 0x30, 0x57}));
    EXPECT_TRUE(bytesAt(b, pos + 7, rowBytes(m, y, 250)));
    pos += 7 + 250;
  }
  // Closing early adds no white rows: the trailer comes directly after the third row.
  EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(pos), b.end()), "\033*rB\033E");
}

TEST_F(PclTest, ResolutionIsTruncatedAndEmptyRowsAreSentWhole) {
  Bytes b = writeModel(RIO_FMT_PCL, BitmapModel(1, 7), 299.9, 299.9).bytes;
  std::string header = kReset + "\033*t299R\033*b0M\033*r1T\033*r7S\033*r0A";
  EXPECT_TRUE(bytesAt(b, 0, bytesOf(header)));
  EXPECT_TRUE(bytesAt(b, header.size(), bytesOf("\033*b1W") + Bytes{0}));

  BitmapModel full(1, 7);
  for (uint32_t x = 0; x < 7; ++x) full.set(x, 0, 1);
  b = writeModel(RIO_FMT_PCL, full, 300, 300).bytes;
  // Seven black pixels fill the byte from the top and leave its lowest bit 0. It sits just before
  // the 6-byte trailer.
  EXPECT_TRUE(bytesAt(b, b.size() - 6 - 1, Bytes{0xFE}));
}

TEST_F(PclTest, ResolutionTheCommandCannotCarryIsRecordedAndNothingIsSent) {
  // 3e9 passes the 32-bit integer range. The row call still answers OK, so a caller learns of the
  // empty stream from the raster's error.
  for (double dpi : {-1.0, double(NAN), 3e9}) {
    WriteResult w = writeModel(RIO_FMT_PCL, BitmapModel(2, 16), dpi, dpi);
    EXPECT_EQ(w.firstRowStatus, RIO_OK);
    EXPECT_EQ(w.error, RIO_BAD_PARAMETER);
    EXPECT_TRUE(w.bytes.empty());
  }
  EXPECT_EQ(readBytes(bytesOf("\033E"), RIO_FMT_PCL).openStatus, RIO_NOT_IMPLEMENTED);
}

size_t refuseAll(const void*, size_t, size_t, void*) { return 0; }

TEST_F(PclTest, ShortWritesAreRecordedWhileTheWritersAnswerZero) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStreamSetWriter(out, refuseAll, nullptr);
  rioStatus st;
  RCB* r = rioOpenRasterWrite(out, 8000, 100, RIO_FMT_PCL, &st, nullptr);
  ASSERT_NE(r, nullptr);
  // The header's resolution command takes the row value, so the column value can stay unset here.
  rioSetRasterRowDPI(r, 300);
  // 45 header bytes, then 1008 bytes a row: the 16384-byte buffer is first
  // found short in row 16.
  for (int y = 0; y < 100; ++y) {
    EXPECT_EQ(rioWriteRasterSline(r), RIO_OK) << y;
    // Rows 0 to 15 bring the total to 45 + 16 x 1008 = 16173 bytes, which still fit; row 16 would
    // make it 17181.
    EXPECT_EQ(rioGetRasterError(r), y < 16 ? RIO_OK : RIO_IO_ERROR) << y;
  }
  EXPECT_EQ(rioCloseRaster(r), RIO_OK);
  EXPECT_EQ(rioCloseStream(out), 0);
  fclose(f);
}

TEST_F(PclTest, NumberedCommand) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st;
  RCB* r = rioOpenRasterWrite(out, 8, 1, RIO_FMT_PCL, &st, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pclWriteNumbered(r, "\033*r#T", 0), RIO_OK);
  EXPECT_EQ(pclWriteNumbered(r, "a#b#c", 12), RIO_OK);
  EXPECT_EQ(pclWriteNumbered(r, "plain", 5), RIO_OK);
  rioStreamFlush(out);
  // Only the first # is replaced, and text without one goes out as it is. The bytes are compared
  // before the raster is closed, so nothing sent by the close can mix in.
  EXPECT_EQ(fileBytes(f), bytesOf("\033*r0Ta12b#cplain"));
  rioCloseRaster(r);
  rioCloseStream(out);
  fclose(f);
}

}  // namespace
