// PCX (20): the documented header and row coding, reading its own files and
// foreign rows back, and the headers, sizes and inputs it refuses.
#include "korvane/rio/fmt_pcx.h"

#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct PcxTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A 128-byte header of the given size (window 0, 0 to columns - 1, rows - 1);
// bytes per row as our writer puts them.
Bytes header(uint32_t columns, uint32_t rows, uint8_t bits = 1, uint8_t planes = 1,
             int bytesPerRow = -1) {
  Bytes h(128, 0);
  h[0] = 0x0A;
  h[2] = 1;
  h[3] = bits;
  put16(h, 8, columns - 1);
  put16(h, 10, rows - 1);
  h[12] = h[14] = 200;
  h[65] = planes;
  int per = bytesPerRow < 0 ? columns / 8 + 1 : bytesPerRow;
  h[66] = uint8_t(per);
  h[67] = uint8_t(per >> 8);
  h[68] = 2;
  return h;
}

// Set bits are black: a byte of 0xC0 or more is written as a run of one.
TEST_F(PcxTest, RowCodingExamples) {
  BitmapModel m(1, 16);
  for (uint32_t x = 0; x < 4; ++x) m.set(x, 0, 1);
  Bytes b = writeModel(RIO_FMT_PCX, m, 200, 200).bytes;
  EXPECT_EQ(Bytes(b.begin() + 128, b.end()), (Bytes{0xC1, 0xF0, 0xC2, 0x00}));

  BitmapModel three(1, 8);
  for (uint32_t x = 2; x < 8; ++x) three.set(x, 0, 1);
  b = writeModel(RIO_FMT_PCX, three, 200, 200).bytes;
  EXPECT_EQ(Bytes(b.begin() + 128, b.end()), (Bytes{0x3F, 0x00}));  // spare byte

  b = writeModel(RIO_FMT_PCX, BitmapModel(1, 1592), 200, 200).bytes;  // 200 bytes a row
  EXPECT_EQ(Bytes(b.begin() + 128, b.end()),
            (Bytes{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xCB, 0x00}));
}

TEST_F(PcxTest, HeaderOfAWrittenFile) {
  BitmapModel m(480, 640);
  Bytes b = writeModel(RIO_FMT_PCX, m, 300, 300).bytes;
  b.resize(128);
  Bytes expected = header(640, 480);
  expected[1] = 5;                                      // version 3.0
  expected[16] = expected[17] = expected[18] = 0xFF;  // colour 0 white, 1 black
  expected[12] = expected[14] = 0x2C;
  expected[13] = expected[15] = 0x01;
  EXPECT_EQ(b, expected);
  // The window is 0, 0 to 639, 479, both corners included.
  EXPECT_TRUE(bytesAt(b, 4, {0x00, 0x00, 0x00, 0x00, 0x7F, 0x02, 0xDF, 0x01}));
  EXPECT_TRUE(bytesAt(b, 66, {0x51, 0x00}));
}

TEST_F(PcxTest, ReadsItsOwnFilesBack) {
  for (uint32_t columns : {1u, 7u, 8u, 9u, 333u, 1024u}) {
    BitmapModel m = randomModel(37, columns, columns);
    Bytes b = writeModel(RIO_FMT_PCX, m, 150.7, 300).bytes;
    for (rioFormatId f : {RIO_FORMAT_DETECT, rioFormatId(RIO_FMT_PCX)}) {
      ReadResult r = readBytes(b, f);
      ASSERT_EQ(r.openStatus, RIO_OK);
      EXPECT_EQ(r.format, RIO_FMT_PCX);
      EXPECT_EQ(r.model, m) << columns;
      EXPECT_EQ(r.error, RIO_EOP);
      EXPECT_EQ(r.columnDpi, 150);
      EXPECT_EQ(r.rowDpi, 300);
    }
  }
}

TEST_F(PcxTest, ReadingCountsAndRowEnds) {
  // C3 FF: three white bytes; C0 07: a count of 0; a run passing the row's
  // end is cut there.
  Bytes b = header(24, 2) + Bytes{0xC3, 0xFF, 0xC0, 0x07, 0x00} + Bytes{0xC5, 0x0F};
  ReadResult r = readBytes(b, RIO_FORMAT_DETECT);
  ASSERT_EQ(r.openStatus, RIO_OK);
  ASSERT_EQ(r.rowsDelivered, 2);
  EXPECT_EQ(r.error, RIO_EOP);
  BitmapModel expected(2, 24);
  for (uint32_t x = 0; x < 24; ++x) expected.set(x, 1, (x % 8) < 4);
  EXPECT_EQ(r.model, expected);
}

TEST_F(PcxTest, RowCountEndsThePage) {
  Bytes b = header(8, 480) + Bytes(480 * 2 + 50, 0xFF);
  ReadResult r = readBytes(b, RIO_FMT_PCX);
  EXPECT_EQ(r.rowsDelivered, 480);
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST_F(PcxTest, EvenPaddedRowsOfOtherWritersRead) {
  // 16 columns take 3 bytes by our rule; a writer padding to 4 says so at 66.
  Bytes b = header(16, 2, 1, 1, 4) + Bytes{0x00, 0xC3, 0xFF, 0xC1, 0xFF, 0x00, 0xC2, 0xFF};
  ReadResult r = readBytes(b, RIO_FMT_PCX);
  ASSERT_EQ(r.rowsDelivered, 2);
  BitmapModel expected(2, 16);
  for (uint32_t x = 0; x < 8; ++x) expected.set(x, 0, 1);
  for (uint32_t x = 8; x < 16; ++x) expected.set(x, 1, 1);
  EXPECT_EQ(r.model, expected);
}

// Our files (set bits black, colour 1 black) read as written; files whose set
// bits are white, with a zero palette (our earlier writers) or one that says
// so, read as the same page.
TEST_F(PcxTest, PaletteSaysWhichColourASetBitIs) {
  BitmapModel m = randomModel(9, 50, 14);
  Bytes ours = writeModel(RIO_FMT_PCX, m, 200, 200).bytes;
  Bytes zero = header(50, 9), blackWhite = header(50, 9);
  for (int i = 0; i < 3; ++i) blackWhite[19 + i] = 0xFF;  // colour 1 white
  for (uint32_t y = 0; y < m.rows; ++y)                   // set bits white
    for (uint8_t b : rowBytes(m, y, 50 / 8 + 1)) {
      zero = zero + Bytes{0xC1, uint8_t(~b)};
      blackWhite = blackWhite + Bytes{0xC1, uint8_t(~b)};
    }
  EXPECT_EQ(readBytes(ours, RIO_FMT_PCX).model, m);
  EXPECT_EQ(readBytes(zero, RIO_FMT_PCX).model, m);
  EXPECT_EQ(readBytes(blackWhite, RIO_FMT_PCX).model, m);
}

TEST_F(PcxTest, BadHeadersAndShortInput) {
  EXPECT_EQ(readBytes(header(8, 1, 4) + Bytes(4, 0), RIO_FMT_PCX).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(readBytes(header(8, 1, 1, 3) + Bytes(4, 0), RIO_FMT_PCX).openStatus, RIO_BAD_HEADER);
  Bytes h = header(8, 1);
  EXPECT_EQ(readBytes(Bytes(h.begin(), h.begin() + 100), RIO_FMT_PCX).openStatus,
            RIO_UNEXPECTED_EOF);
  ReadResult r = readBytes(header(64, 3) + Bytes{0x00, 0x00, 0xC4}, RIO_FMT_PCX);
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.rowsDelivered, 0);
  EXPECT_EQ(r.error, RIO_UNEXPECTED_EOF);
}

TEST_F(PcxTest, WindowWithoutAPixelIsRefused) {
  struct Case {
    uint16_t xmin, ymin, xmax, ymax;
  } cases[] = {{1, 0, 0, 5}, {0, 1, 5, 0}, {9, 9, 2, 2}, {0xFFFF, 0, 0, 0}};
  for (const Case& c : cases) {
    Bytes b = header(8, 1) + Bytes(4, 0xFF);
    put16(b, 4, c.xmin);
    put16(b, 6, c.ymin);
    put16(b, 8, c.xmax);
    put16(b, 10, c.ymax);
    EXPECT_EQ(readBytes(b, RIO_FMT_PCX).openStatus, RIO_BAD_HEADER) << c.xmin << " " << c.xmax;
    EXPECT_EQ(readBytes(b, RIO_FORMAT_DETECT).openStatus, RIO_BAD_HEADER);
  }
  // A window that does not start at 0 is as wide as its corners say.
  Bytes b = header(8, 2);
  put16(b, 4, 100);
  put16(b, 6, 7);
  put16(b, 8, 100 + 11);
  put16(b, 10, 7 + 1);
  b = b + Bytes{0x00, 0x0F, 0xFF, 0xFF};
  ReadResult r = readBytes(b, RIO_FMT_PCX);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.columns, 12);
  EXPECT_EQ(r.rows, 2);
  BitmapModel expected(2, 12);
  for (uint32_t x = 0; x < 12; ++x) expected.set(x, 0, 1);
  EXPECT_EQ(r.model, expected);
}

// A damaged window far wider than the rows its header gives (a page's first
// bytes would read as one row of 65,535 columns) is refused; a header that
// gives no row length keeps its window.
TEST_F(PcxTest, WindowWiderThanItsRowsIsRefused) {
  Bytes b = header(1700, 3) + Bytes(3 * 214, 0xFF);
  put16(b, 8, 65534);
  put16(b, 10, 0);
  EXPECT_EQ(readBytes(b, RIO_FMT_PCX).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(readBytes(b, RIO_FORMAT_DETECT).openStatus, RIO_BAD_HEADER);
  ReadResult r = readBytes(header(16, 1, 1, 1, 0) + Bytes{0xC2, 0xFF}, RIO_FMT_PCX);
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.columns, 16);
  EXPECT_EQ(r.rowsDelivered, 1);
}

// The earlier writer put the counts where the last index belongs and wrote as
// many rows as the counts say: its files read one column and one row larger,
// the extra ones white, and every pixel of the page is there.
TEST_F(PcxTest, FilesOfTheEarlierWriterReadWithAWhiteMargin) {
  for (uint32_t columns : {1u, 7u, 8u, 9u, 16u, 33u}) {
    BitmapModel m = randomModel(5, columns, columns);
    Bytes b = header(columns + 1, 5 + 1);
    put16(b, 66, columns / 8 + 1);
    for (uint32_t y = 0; y < 5; ++y)
      for (uint8_t byte : rowBytes(m, y, columns / 8 + 1)) b = b + Bytes{0xC1, uint8_t(~byte)};
    ReadResult r = readBytes(b, RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK);
    ASSERT_EQ(r.columns, int32_t(columns) + 1);
    ASSERT_EQ(r.rows, 6);
    EXPECT_EQ(r.error, RIO_EOP) << columns;
    EXPECT_EQ(crop(r.model, 5, columns), m) << columns;
    EXPECT_EQ(r.model, crop(m, 6, columns + 1)) << columns;  // white beyond
  }
  // Only a whole missing last row is taken as white; a file that ends
  // earlier, or inside the last row, is short.
  Bytes two = header(8, 3) + Bytes{0xFF, 0xFF};
  EXPECT_EQ(readBytes(two, RIO_FMT_PCX).error, RIO_UNEXPECTED_EOF);
  EXPECT_EQ(readBytes(two + Bytes{0xFF, 0xFF, 0xFF}, RIO_FMT_PCX).error, RIO_UNEXPECTED_EOF);
  EXPECT_EQ(readBytes(two + Bytes{0xFF, 0xFF}, RIO_FMT_PCX).rowsDelivered, 3);
  // Only that writer's files (version 0, a zero palette): any other file
  // missing its last row is cut short, as netpbm takes it.
  Bytes otherVersion = two + Bytes{0xFF, 0xFF};
  otherVersion[1] = 5;
  Bytes withPalette = two + Bytes{0xFF, 0xFF};
  withPalette[16] = withPalette[17] = withPalette[18] = 0xFF;
  Bytes laterPalette = two + Bytes{0xFF, 0xFF};
  laterPalette[63] = 1;
  for (const Bytes& b : {otherVersion, withPalette, laterPalette}) {
    ReadResult r = readBytes(b, RIO_FMT_PCX);
    EXPECT_EQ(r.rowsDelivered, 2);
    EXPECT_EQ(r.error, RIO_UNEXPECTED_EOF);
  }
}

TEST_F(PcxTest, SizesTheWindowCannotHoldAreRefused) {
  EXPECT_EQ(writeModel(RIO_FMT_PCX, BitmapModel(0, 65536), 200, 200, 65536).openStatus, RIO_OK);
  EXPECT_EQ(writeModel(RIO_FMT_PCX, BitmapModel(0, 65537), 200, 200, 1).openStatus,
            RIO_BAD_COLUMNS);
  EXPECT_EQ(writeModel(RIO_FMT_PCX, BitmapModel(0, 8), 200, 200, 65537).openStatus, RIO_BAD_ROWS);
  EXPECT_EQ(writeModel(RIO_FMT_PCX, BitmapModel(0, 0), 200, 200, 1).openStatus, RIO_BAD_COLUMNS);
  EXPECT_EQ(writeModel(RIO_FMT_PCX, BitmapModel(0, 8), 200, 200, 0).openStatus, RIO_BAD_ROWS);
  WriteResult w = writeModel(RIO_FMT_PCX, BitmapModel(2, 8), 70000, 200);
  EXPECT_EQ(w.firstRowStatus, RIO_BAD_PARAMETER);
  EXPECT_TRUE(w.bytes.empty());
  EXPECT_EQ(writeModel(RIO_FMT_PCX, BitmapModel(2, 8), -1, 200).firstRowStatus, RIO_BAD_PARAMETER);
}

TEST_F(PcxTest, CopyFromPcxToPcxKeepsBothHalves) {
  BitmapModel m = randomModel(21, 77, 12);
  Bytes src = writeModel(RIO_FMT_PCX, m, 200, 200).bytes;
  FILE* in = fileWith(src);
  FILE* out = tmpfile();
  rioStream* si = rioOpenStream(in, "r");
  rioStream* so = rioOpenStream(out, "w");
  rioStatus st;
  RCB* r = rioOpenRasterCopy(si, RIO_FORMAT_DETECT, so, RIO_FMT_PCX, &st);
  ASSERT_NE(r, nullptr);
  while (rioReadRasterSline(r)) EXPECT_EQ(rioWriteRasterSline(r), RIO_OK);
  EXPECT_EQ(rioGetRasterError(r), RIO_EOP);
  EXPECT_EQ(rioCloseRaster(r), RIO_OK);
  rioCloseStream(si);
  rioCloseStream(so);
  EXPECT_EQ(fileBytes(out), src);
  fclose(in);
  fclose(out);
}

// A copy keeps the reader's user data for the frame to release with the RCB:
// the PCX and Raster Graphics writers leave it alone.
TEST_F(PcxTest, CopyKeepsTheReadersUserData) {
  BitmapModel m = randomModel(4, 24, 13);
  Bytes rnl = writeModel(RIO_FMT_RNL, m, 200, 200).bytes;
  for (rioFormatId to : {rioFormatId(RIO_FMT_PCX), rioFormatId(RIO_FMT_RLE)}) {
    FILE* in = fileWith(rnl);
    FILE* out = tmpfile();
    rioStream* si = rioOpenStream(in, "r");
    rioStream* so = rioOpenStream(out, "w");
    rioStatus st;
    RCB* r = rioOpenRasterCopy(si, RIO_FORMAT_DETECT, so, to, &st);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(rioGetRasterUserDataSize(r), 0u);
    EXPECT_NE(rioGetRasterUserData(r), nullptr) << to;
    while (rioReadRasterSline(r)) rioWriteRasterSline(r);
    EXPECT_EQ(rioCloseRaster(r), RIO_OK);
    rioCloseStream(si);
    rioCloseStream(so);
    fclose(in);
    fclose(out);
  }
}

}  // namespace
