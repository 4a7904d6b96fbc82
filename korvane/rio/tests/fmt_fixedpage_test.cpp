// Fixed-page format (30): the two page sizes, the end of the page, files that
// end early (white rest and a warning), and two pages read at once.
#include "korvane/rio/fmt_fixedpage.h"

#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

// The heap object lives for one test only, as gtest constructs a separate fixture for each TEST_F.
struct FixedPageTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// Rows are whole bytes with no padding bits: 872 * 8 = 6976 and 842 * 8 = 6736.
constexpr uint32_t kLargeColumns = 6976, kLargeRows = 4524, kLargeBytes = 872;
constexpr uint32_t kSmallColumns = 6736, kSmallRows = 4500, kSmallBytes = 842;

// A page file whose row y has the byte pattern (y * 7 + k) & 0x81 at byte k of
// the rows listed in `marked` and zero elsewhere.
Bytes pageFile(bool large, uint32_t rowsPresent, const std::vector<uint32_t>& marked,
               BitmapModel* model) {
  uint32_t per = large ? kLargeBytes : kSmallBytes;
  // A large page's rows start at 869 and a small page's at 839. The size mark is at 839 and 840 in
  // both, which puts it in the header of a large page but in the first two bytes of row 0 of a
  // small one.
  Bytes f(large ? 869 : 839, 0);
  f[0] = 0x12;
  for (size_t i = 1; i < f.size(); ++i) f[i] = uint8_t(i * 31);  // header bytes never looked at
  // Has to follow the filling loop, which also runs over these two bytes of the large header.
  if (large) f[839] = f[840] = 0xFF;
  *model = BitmapModel(large ? kLargeRows : kSmallRows, large ? kLargeColumns : kSmallColumns);
  for (uint32_t y = 0; y < rowsPresent; ++y) {
    Bytes row(per, 0);
    if (std::find(marked.begin(), marked.end(), y) != marked.end())
      for (uint32_t k = 0; k < per; ++k) row[k] = uint8_t((y * 7 + k) & 0x81);
    // Set after the pattern and before the model is filled, because the mark is also pixel data:
    // the model must expect those bits in row 0.
    if (!large && y == 0) row[0] = 0xFF, row[1] = 0x00;  // the size mark of a small page
    // Rows from rowsPresent onward are never set and stay white in the model, just as the reader
    // must deliver them when the file ends early.
    setRowFromBytes(*model, y, row.data(), row.size());
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

TEST_F(FixedPageTest, LargePage) {
  BitmapModel m(0, 0);
  // The last row is marked so that a page cut one row short, or read from a wrong start, cannot
  // pass as white.
  Bytes f = pageFile(true, kLargeRows, {0, 1, 2000, kLargeRows - 1}, &m);
  ReadResult r = readBytes(f, RIO_FORMAT_DETECT);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.format, RIO_FMT_FIXEDPAGE);
  EXPECT_EQ(r.columns, int32_t(kLargeColumns));
  EXPECT_EQ(r.rows, int32_t(kLargeRows));
  EXPECT_EQ(r.columnDpi, 0);
  EXPECT_EQ(r.rowsDelivered, int32_t(kLargeRows));
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, RIO_OK);
  EXPECT_EQ(r.model, m);
}

TEST_F(FixedPageTest, SmallPageStartsAtTheSizeMark) {
  BitmapModel m(0, 0);
  Bytes f = pageFile(false, kSmallRows, {0, 3, kSmallRows - 1}, &m);
  ASSERT_EQ(f[839], 0xFF);
  ASSERT_EQ(f[840], 0x00);
  ReadResult named = readBytes(f, RIO_FMT_FIXEDPAGE);
  ReadResult detected = readBytes(f, RIO_FORMAT_DETECT);
  ASSERT_EQ(named.openStatus, RIO_OK);
  EXPECT_EQ(named.columns, int32_t(kSmallColumns));
  EXPECT_EQ(named.rowsDelivered, int32_t(kSmallRows));
  EXPECT_EQ(named.model, m);
  EXPECT_EQ(detected.model, m);
}

TEST_F(FixedPageTest, TruncatedFileGivesWhiteRowsAndAWarning) {
  BitmapModel m(0, 0);
  Bytes f = pageFile(true, 101, {99, 100}, &m);
  // Row 100 keeps 436 of its 872 bytes, that is 3488 pixels. The loop below clears the model from
  // there on, since the missing half must read as white.
  f.resize(f.size() - kLargeBytes / 2);  // ends in the middle of row 100
  for (uint32_t x = kLargeBytes / 2 * 8; x < kLargeColumns; ++x) m.set(x, 100, 0);
  ReadResult r = readBytes(f, RIO_FMT_FIXEDPAGE);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.rowsDelivered, int32_t(kLargeRows));
  // The early end is only a warning: all 4524 rows are delivered and the page ends normally.
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, RIO_UNEXPECTED_EOF);
  EXPECT_EQ(r.model, m);
}

TEST_F(FixedPageTest, FileWithoutSizeMarkAndWriting) {
  // 840 bytes reach index 839, so just the first byte of the two-byte size mark is there and the
  // page size cannot be decided.
  Bytes f(840, 0);
  f[0] = 0x12;
  EXPECT_EQ(readBytes(f, RIO_FORMAT_DETECT).openStatus, RIO_UNEXPECTED_EOF);
  EXPECT_EQ(writeModel(RIO_FMT_FIXEDPAGE, BitmapModel(1, 8), 200, 200).openStatus,
            RIO_NOT_IMPLEMENTED);
}

TEST_F(FixedPageTest, TwoPagesReadAtOnceKeepTheirOwnRows) {
  BitmapModel ma(0, 0), mb(0, 0);
  Bytes fa = pageFile(true, kLargeRows, {0, 5, 9}, &ma);
  // Only 20 of the 4500 rows are in this file, so the rows read from 20 on must be white.
  Bytes fb = pageFile(false, 20, {1, 5, 8}, &mb);
  FILE* a = fileWith(fa);
  FILE* b = fileWith(fb);
  rioStream* sa = rioOpenStream(a, "r");
  rioStream* sb = rioOpenStream(b, "r");
  rioStatus st;
  RCB* ra = rioOpenRasterRead(sa, RIO_FORMAT_DETECT, &st, nullptr);
  RCB* rb = rioOpenRasterRead(sb, RIO_FORMAT_DETECT, &st, nullptr);
  ASSERT_TRUE(ra && rb);
  auto rowOf = [](const BitmapModel& m, uint32_t y) { return m.runs(y); };
  auto runsOf = [](const int32_t* s) {
    std::vector<int32_t> v;
    // Copies start and end pairs up to the -1 that closes the row, then adds the closing pair,
    // because runs() returns it as well.
    for (; s[0] != -1; s += 2) v.insert(v.end(), {s[0], s[1]});
    v.insert(v.end(), {-1, -1});
    return v;
  };
  for (uint32_t y = 0; y < 10; ++y) {
    EXPECT_EQ(runsOf(rioReadRasterSline(ra)), rowOf(ma, y));
    EXPECT_EQ(runsOf(rioReadRasterSline(rb)), rowOf(mb, y));
  }
  EXPECT_EQ(rioCloseRaster(ra), RIO_OK);  // closing one leaves the other's buffer alone
  // Crosses the end of the data: rows 10 to 19 come from the file, 20 to 29 are filled in, and by
  // then the warning is recorded.
  for (uint32_t y = 10; y < 30; ++y) EXPECT_EQ(runsOf(rioReadRasterSline(rb)), rowOf(mb, y));
  EXPECT_EQ(rioGetRasterWarning(rb), RIO_UNEXPECTED_EOF);
  // Closed after 30 of 4500 rows, so the status is not compared with anything.
  rioCloseRaster(rb);
  rioCloseStream(sa);
  rioCloseStream(sb);
  fclose(a);
  fclose(b);
}

}  // namespace
