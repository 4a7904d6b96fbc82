// CalComp CCRF stream (12): the documented header and records, a decoder that
// rebuilds the pixels, and the 16-bit header fields' limits.
#include "korvane/rio/fmt_calcomp.h"

#include <gtest/gtest.h>

#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

// Writes bitmaps as a CCRF stream and takes the bytes apart again with a small decoder of its own,
// since the library does not read this format. Decode checks the fixed header and trailer and
// splits the records into rows; pixels turns those rows back into a bitmap to compare with the
// source. Other tests look at exact bytes, at how records are split, and at the sizes the 16-bit
// header fields can hold.
struct CalcompTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// These lines are 50 bytes long, which is why the binary header is looked for at offset 50.
const Bytes kPreamble = bytesOf("&&&&CALCOMP DEVICE CONTROL\nCCRF()\n^^^^END OF FILE\n");
const Bytes kTrailer = {0x00, 0x02, 0x00, 0x03, 0x00, 0x00};

struct Crf {
  uint32_t words = 0;
  uint32_t inches = 0;
  std::vector<std::vector<std::pair<int, uint32_t>>> records;  // per row: (count, group)
  std::vector<Bytes> rows;
};

Crf decode(const Bytes& b) {
  Crf c;
  EXPECT_TRUE(bytesAt(b, 0, kPreamble));
  EXPECT_TRUE(
      bytesAt(b, 50, {0x02, 0x00, 0x06, 0x08, 0x00, 0x0A, 0x01, 0x00, 0x08, 0x20, 0x00, 0x04}));
  c.words = uint32_t(b[62]) << 8 | b[63];
  EXPECT_TRUE(bytesAt(b, 64, {0x00, 0x01}));
  c.inches = uint32_t(b[66]) << 8 | b[67];
  EXPECT_EQ(b[68], 0);
  EXPECT_TRUE(bytesAt(b, b.size() - 6, kTrailer));
  // Records start after the 69 bytes of preamble and header and stop before the 6-byte trailer.
  size_t pos = 69, end = b.size() - 6;
  while (pos < end) {
    Bytes row;
    std::vector<std::pair<int, uint32_t>> recs;
    // The stream has no mark between rows: a row is over when its records have filled words * 4
    // bytes.
    while (row.size() < c.words * 4 && pos + 5 <= end) {
      int n = b[pos];
      EXPECT_GE(n, 1);
      EXPECT_LE(n, 127);
      recs.emplace_back(n, uint32_t(b[pos + 1]) << 24 | uint32_t(b[pos + 2]) << 16 |
                               uint32_t(b[pos + 3]) << 8 | b[pos + 4]);
      for (int i = 0; i < n; ++i)
        row.insert(row.end(), b.begin() + std::ptrdiff_t(pos + 1),
                   b.begin() + std::ptrdiff_t(pos + 5));
      pos += 5;
    }
    // A record running on into the next row would make this one too long.
    EXPECT_EQ(row.size(), c.words * 4);
    c.rows.push_back(row);
    c.records.push_back(recs);
  }
  EXPECT_EQ(pos, end);
  return c;
}

// The width has to come from the caller, as the header counts words only: 1234 columns are sent as
// 39 words, or 1248 pixels.
BitmapModel pixels(const Crf& c, uint32_t columns) {
  BitmapModel m(uint32_t(c.rows.size()), columns);
  for (uint32_t y = 0; y < c.rows.size(); ++y)
    setRowFromBytes(m, y, c.rows[y].data(), c.rows[y].size());
  return m;
}

TEST_F(CalcompTest, HeaderAndAnAllWhiteRow) {
  BitmapModel m(1100, 1000);
  WriteResult w = writeModel(RIO_FMT_CRF, m, 200, 200);
  ASSERT_EQ(w.openStatus, RIO_OK);
  // 1000 columns round up to 32 words (0x20), and 1100 rows at 200 dpi are 5.5 inches, rounded up
  // to 6.
  EXPECT_TRUE(bytesAt(w.bytes, 62, {0x00, 0x20, 0x00, 0x01, 0x00, 0x06, 0x00}));
  EXPECT_TRUE(bytesAt(w.bytes, 69, {0x20, 0, 0, 0, 0}));
  EXPECT_EQ(w.bytes.size(), 69 + 1100 * 5 + 6u);
  // 1000 rows are exactly 5 inches, so nothing may be added.
  EXPECT_EQ(decode(writeModel(RIO_FMT_CRF, BitmapModel(1000, 8), 200, 200).bytes).inches, 5u);
}

TEST_F(CalcompTest, RecordsSplitAt127AndFollowChanges) {
  BitmapModel black(1, 9600);
  for (uint32_t x = 0; x < 9600; ++x) black.set(x, 0, 1);
  Crf c = decode(writeModel(RIO_FMT_CRF, black, 200, 200).bytes);
  using R = std::vector<std::pair<int, uint32_t>>;
  // 9600 pixels are 300 groups of 32, sent as 127 + 127 + 46.
  EXPECT_EQ(c.records[0], (R{{127, ~0u}, {127, ~0u}, {46, ~0u}}));

  BitmapModel abA(1, 96);
  for (uint32_t x = 32; x < 64; ++x) abA.set(x, 0, 1);
  EXPECT_EQ(decode(writeModel(RIO_FMT_CRF, abA, 200, 200).bytes).records[0],
            (R{{1, 0u}, {1, ~0u}, {1, 0u}}));

  BitmapModel odd(1, 33);
  odd.set(32, 0, 1);
  c = decode(writeModel(RIO_FMT_CRF, odd, 200, 200).bytes);
  EXPECT_EQ(c.words, 2u);
  // Pixel 32 is the first of the second word and therefore its highest bit.
  EXPECT_EQ(c.records[0], (R{{1, 0u}, {1, 0x80000000u}}));
}

TEST_F(CalcompTest, DecodesBackToThePixels) {
  BitmapModel m = randomModel(90, 1234, 3);
  Crf c = decode(writeModel(RIO_FMT_CRF, m, 300, 300).bytes);
  EXPECT_EQ(c.inches, 1u);
  EXPECT_EQ(pixels(c, 1234), m);
}

TEST_F(CalcompTest, PictureWithoutResolutionIsPlottedAtTheDefault) {
  BitmapModel m = randomModel(450, 64, 4);
  Bytes none = writeModel(RIO_FMT_CRF, m, 0, 0).bytes;
  // 450 rows at the default 200 dpi are 2.25 inches, hence 3.
  EXPECT_EQ(decode(none).inches, 3u);
  EXPECT_EQ(none, writeModel(RIO_FMT_CRF, m, 200, 200).bytes);
  EXPECT_EQ(writeModel(RIO_FMT_CRF, m, 0, -200).bytes, none);
}

TEST_F(CalcompTest, RefusesWhatTheHeaderCannotHold) {
  // 65535 words are the most a 16-bit field can hold; one pixel more needs another word.
  EXPECT_EQ(writeModel(RIO_FMT_CRF, BitmapModel(0, 65535 * 32), 200, 200, 1).openStatus, RIO_OK);
  EXPECT_EQ(writeModel(RIO_FMT_CRF, BitmapModel(0, 65535 * 32 + 1), 200, 200, 1).openStatus,
            RIO_BAD_COLUMNS);
  // 65536 inches of plot do not fit the length field: nothing is sent.
  WriteResult w = writeModel(RIO_FMT_CRF, BitmapModel(1, 8), 1, 1, 65536);
  // 65536 rows at 1 dpi pass the open, and the refusal comes with the first row, before any header
  // byte has gone out.
  EXPECT_EQ(w.firstRowStatus, RIO_BAD_ROWS);
  EXPECT_TRUE(w.bytes.empty());
  EXPECT_EQ(readBytes(kPreamble, RIO_FMT_CRF).openStatus, RIO_NOT_IMPLEMENTED);
}

}  // namespace
