// HP-GL/2 stream (29): number encoding, the documented header and strokes, a
// decoder that replays the pen strokes into pixels, pen positions kept per
// file, and resolutions the plot cannot be scaled from.
#include "korvane/rio/fmt_hpgl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct HpglTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// The buffer of 8 holds the longest code, 7 characters for a 32-bit value. The string is cut by
// the returned length, so no terminator is relied on.
std::string encode(int32_t v) {
  char b[8];
  int32_t n = hpglEncodeNumber(b, v);
  return std::string(b, size_t(n));
}

// Splits the stream at the end of its header ("PE7<=" and the first point).
size_t headerEnd(const Bytes& b) {
  std::string s(b.begin(), b.end());
  size_t at = s.find("PE7<=__");
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? b.size() : at + 7;
}

// Replays "<" row-step column-step 0 length strokes into a model.
BitmapModel replay(const Bytes& b, uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  size_t pos = headerEnd(b);
  // Reads one number, low digit first: characters 63 to 94 carry a base-32 digit with more to
  // come, 95 to 126 the last one. The lowest bit of the sum is the sign, so "Ge" gives 8 + 6 x 32
  // = 200, which is 100, and "p" gives 17, which is -8.
  auto number = [&]() {
    int64_t v = 0, scale = 1;
    while (pos < b.size() && b[pos] >= 63 && b[pos] <= 94) {
      v += (b[pos++] - 63) * scale;
      scale *= 32;
    }
    EXPECT_TRUE(pos < b.size() && b[pos] >= 95 && b[pos] <= 126);
    v += (b[pos++] - 95) * scale;
    return v % 2 ? -(v / 2) : v / 2;
  };
  int64_t row = 0, column = 0;
  while (pos < b.size() && b[pos] == '<') {
    ++pos;
    row += number();
    column += number();
    EXPECT_EQ(number(), 0);
    int64_t end = column + number();
    for (int64_t x = column; x < end; ++x) m.set(uint32_t(x), uint32_t(row), 1);
    // The pen rests at the stroke's end, so the next column step counts from there; the row is
    // unchanged because the third number is 0.
    column = end;
  }
  // The loop stops at the first byte that opens no stroke, so anything stray after a stroke shows
  // up here as a wrong trailer.
  EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(pos), b.end()), ";PUSP0PG;");
  return m;
}

TEST_F(HpglTest, NumberEncoding) {
  EXPECT_EQ(encode(0), "_");
  EXPECT_EQ(encode(10), "s");
  EXPECT_EQ(encode(-8), "p");
  EXPECT_EQ(encode(100), "Ge");
  EXPECT_EQ(encode(500), "G~");
  EXPECT_EQ(encode(INT32_MAX).size(), 7u);
  // 2^31 * 2 + 1 needs seven base-32 digits: six below 95, the last from 95.
  std::string low = encode(INT32_MIN);
  ASSERT_EQ(low.size(), 7u);
  for (size_t i = 0; i < 6; ++i) EXPECT_LT(uint8_t(low[i]), 95);
  EXPECT_GE(uint8_t(low[6]), 95);
}

TEST_F(HpglTest, HeaderOfATallAndOfAWidePage) {
  // Sizes count 1016 plotter units to the inch over the steps between pixels, truncated: 2999 /
  // 200 x 1016 gives 15234 and 1999 / 200 x 1016 gives 10154.
  std::string tall =
      "\033%-1BBPINPS15234,10154NP2IP0,0,15234,10154;SC0,3000,0,2000;PW0.13SP1PE7<=__";
  Bytes b = writeModel(RIO_FMT_HPGL, BitmapModel(3000, 2000), 200, 200).bytes;
  EXPECT_TRUE(bytesAt(b, 0, bytesOf(tall)));
  // A white page has no strokes, so only the 9 bytes of ";PUSP0PG;" follow the header.
  EXPECT_EQ(b.size(), tall.size() + 9);
  // With 2000 rows the first size would be 10154; it is raised to that of the 3000 columns, and
  // the row range in SC likewise goes to 3000.
  std::string wide =
      "\033%-1BBPINPS15234,15234NP2IP0,0,15234,15234;SC0,3000,0,3000;PW0.13SP1PE7<=__";
  EXPECT_TRUE(bytesAt(writeModel(RIO_FMT_HPGL, BitmapModel(1, 3000), 200, 200, 2000).bytes, 0,
                      bytesOf(wide)));
}

TEST_F(HpglTest, StrokesStepFromThePenPosition) {
  BitmapModel m(11, 600);
  for (int32_t x = 10; x < 20; ++x) m.set(uint32_t(x), 0, 1);
  m.set(12, 5, 1);
  m.set(13, 5, 1);
  for (int32_t x = 100; x < 600; ++x) m.set(uint32_t(x), 10, 1);
  Bytes b = writeModel(RIO_FMT_HPGL, m, 200, 200).bytes;
  size_t at = headerEnd(b);
  Bytes strokes(b.begin() + std::ptrdiff_t(at), b.end());
  // The first stroke ends at column 20, so the second starts 12 - 20 = -8 columns on (0x70), 5
  // rows down (0x69), and is 2 long (0x63). It ends at 14, from which the third steps.
  Bytes expected = bytesOf("<_s_s") + Bytes{0x3C, 0x69, 0x70, 0x5F, 0x63} +
                   bytesOf("<" + encode(5) + encode(100 - 14) + "_" + encode(500)) +
                   bytesOf(";PUSP0PG;");
  EXPECT_EQ(strokes, expected);
  EXPECT_EQ(encode(500), "\x47\x7E");
}

TEST_F(HpglTest, StrokesReplayIntoThePixels) {
  BitmapModel m = randomModel(64, 200, 9);
  EXPECT_EQ(replay(writeModel(RIO_FMT_HPGL, m, 300, 300).bytes, 64, 200), m);
}

TEST_F(HpglTest, TwoFilesWrittenTogetherKeepTheirOwnPen) {
  BitmapModel a = randomModel(20, 96, 1), b = randomModel(20, 96, 2);
  Bytes aloneA = writeModel(RIO_FMT_HPGL, a, 200, 200).bytes;
  Bytes aloneB = writeModel(RIO_FMT_HPGL, b, 200, 200).bytes;

  FILE* fa = tmpfile();
  FILE* fb = tmpfile();
  rioStream* sa = rioOpenStream(fa, "w");
  rioStream* sb = rioOpenStream(fb, "w");
  rioStatus st;
  RCB* ra = rioOpenRasterWrite(sa, 96, 20, RIO_FMT_HPGL, &st, nullptr);
  RCB* rb = rioOpenRasterWrite(sb, 96, 20, RIO_FMT_HPGL, &st, nullptr);
  ASSERT_TRUE(ra && rb);
  for (RCB* r : {ra, rb}) {
    rioSetRasterColumnDPI(r, 200);
    rioSetRasterRowDPI(r, 200);
  }
  // Alternating the rows puts strokes of one file between two rows of the other, so a shared pen
  // position would change the steps and with them the bytes.
  for (uint32_t y = 0; y < 20; ++y)
    for (auto [r, m] : {std::pair{ra, &a}, std::pair{rb, &b}}) {
      std::vector<int32_t> runs = m->runs(y);
      std::memcpy(rioGetRasterSline(r), runs.data(), runs.size() * 4);
      EXPECT_EQ(rioWriteRasterSline(r), RIO_OK);
    }
  EXPECT_EQ(rioCloseRaster(ra), RIO_OK);  // closing one leaves the other's pen alone
  EXPECT_EQ(rioCloseRaster(rb), RIO_OK);
  rioCloseStream(sa);
  rioCloseStream(sb);
  EXPECT_EQ(fileBytes(fa), aloneA);
  EXPECT_EQ(fileBytes(fb), aloneB);
  fclose(fa);
  fclose(fb);
}

TEST_F(HpglTest, PlotWithoutUsableResolutionIsScaledAt200Dpi) {
  BitmapModel m = randomModel(4, 40, 3);
  const Bytes at200 = writeModel(RIO_FMT_HPGL, m, 200, 200).bytes;
  for (auto [c, r] : {std::pair{0.0, 0.0},
                      {0.0, 200.0},
                      {200.0, 0.0},
                      {-300.0, -300.0},
                      {NAN, 200.0},
                      {200.0, INFINITY}}) {
    WriteResult w = writeModel(RIO_FMT_HPGL, m, c, r);
    EXPECT_EQ(w.firstRowStatus, RIO_OK) << c << " " << r;
    EXPECT_EQ(w.bytes, at200) << c << " " << r;
  }
  // A resolution so fine that the plot size passes the HP-GL/2 number range.
  WriteResult w = writeModel(RIO_FMT_HPGL, m, 1e-6, 1e-6);
  EXPECT_EQ(w.firstRowStatus, RIO_BAD_PARAMETER);
  EXPECT_TRUE(w.bytes.empty());
  EXPECT_EQ(readBytes(bytesOf("\033%-1B"), RIO_FMT_HPGL).openStatus, RIO_NOT_IMPLEMENTED);
}

size_t refuseAll(const void*, size_t, size_t, void*) { return 0; }

TEST_F(HpglTest, AFailingOutputStopsTheRows) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStreamSetWriter(out, refuseAll, nullptr);
  rioStatus st;
  RCB* r = rioOpenRasterWrite(out, 4000, 400, RIO_FMT_HPGL, &st, nullptr);
  ASSERT_NE(r, nullptr);
  rioSetRasterColumnDPI(r, 200);
  rioSetRasterRowDPI(r, 200);
  std::vector<int32_t> comb;
  // 1000 runs of two pixels make a row of about 5000 bytes, so the stream's buffer fills after a
  // few rows and the refusal reaches the row writer long before row 400.
  for (int32_t x = 0; x < 4000; x += 4) comb.insert(comb.end(), {x, x + 2});
  comb.insert(comb.end(), {-1, -1});
  rioStatus last = RIO_OK;
  for (int y = 0; y < 400 && last == RIO_OK; ++y) {
    std::memcpy(rioGetRasterSline(r), comb.data(), comb.size() * 4);
    last = rioWriteRasterSline(r);
  }
  EXPECT_EQ(last, RIO_IO_ERROR);
  EXPECT_EQ(rioGetRasterError(r), RIO_IO_ERROR);
  rioCloseRaster(r);
  // The stream's close answers 0 although its output was refused, so the failure has to be taken
  // from the row status or the raster's error.
  EXPECT_EQ(rioCloseStream(out), 0);
  fclose(f);
}

}  // namespace
