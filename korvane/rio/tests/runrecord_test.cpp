// The run-record format (1): record layout, page end at the end of the file,
// round trips, and rows that would not fit the row buffer.
#include <random>

#include "korvane/rio/tests/rio_test_support.h"

using namespace riotest;
using testsupport::BitmapModel;
using testsupport::ScratchHeap;

namespace {

// Equals record(65535, 65535): start and end alike, which closes a row.
Bytes rowEnd() { return {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}; }

Bytes record(uint32_t start, uint32_t end) {
  // The low 16 bits go high byte first, then the upper 16 low byte first: 70000, or 0x00011170,
  // becomes 11 70 01 00.
  auto half = [](uint32_t v) {
    return Bytes{uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  return half(start) + half(end);
}

}  // namespace

class RunRecordTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(RunRecordTest, RowLayout) {
  Page p;
  p.columns = 100;
  p.rows = 2;
  p.runs = {{3, 5, 10, 12}, {}};
  Bytes b = writePage(RIO_FMT_RUNRECORD, p);
  EXPECT_EQ(b, (Bytes{0, 3, 0, 0, 0, 5, 0, 0, 0, 0x0A, 0, 0, 0, 0x0C, 0, 0} + rowEnd() + rowEnd()));
  ReadResult r = readPage(b, RIO_FMT_RUNRECORD);
  // The file carries no size or header, so the reader assumes 32767 by 32767, and the format has
  // to be named.
  EXPECT_EQ(r.page.columns, 32767);
  EXPECT_EQ(r.page.rows, 32767);
  EXPECT_EQ(r.page.runs, p.runs);
  EXPECT_EQ(r.error, RIO_BAD_ROWS);  // the file has no size: the page ends early
}

TEST_F(RunRecordTest, WideColumnsKeepTheirHighHalf) {
  Page p;
  p.columns = 100000;
  p.rows = 1;
  p.runs = {{70000, 70002}};
  Bytes b = writePage(RIO_FMT_RUNRECORD, p);
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(b[2], 0x01);
  EXPECT_EQ(b[3], 0x00);
  EXPECT_EQ(b, record(70000, 70002) + rowEnd());
}

TEST_F(RunRecordTest, FileEndingInsideARowDropsThatRow) {
  // The second row has a whole record but no row end before the file stops, so its (5, 9) is lost
  // as well.
  Bytes b = record(1, 4) + rowEnd() + record(5, 9) + Bytes{0, 1};
  ReadResult r = readPage(b, RIO_FMT_RUNRECORD);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{1, 4}}));
  EXPECT_EQ(r.error, RIO_BAD_ROWS);
}

TEST_F(RunRecordTest, DamagedRowsAreRepairedWithBadDataWarning) {
  // The width is 32767. In row 1 (12, 15) overlaps, (30, 30) is empty and 40000 is past the edge.
  // In row 2 the start 0xFFFFFFFF is dropped whole, not cut to (0, 3); its bytes FF FF FF FF
  // differ from the row end's FF FF 00 00.
  Bytes b = record(10, 20) + record(12, 15) + record(30, 30) + record(40000, 40010) + rowEnd() +
            record(0xFFFFFFFF, 3) + record(5, 6) + rowEnd() + record(2, 4) + record(7, 9) + rowEnd();
  ReadResult r = readPage(b, RIO_FMT_RUNRECORD);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{10, 20}, {5, 6}, {2, 4, 7, 9}}));
  EXPECT_EQ(r.rowWarning, RIO_BAD_DATA);
}

TEST_F(RunRecordTest, RowLongerThanTheBufferStaysInside) {
  // 32 767 columns hold at most 16 384 runs; this row has 40 000 records.
  Bytes b;
  // The starts go 0, 2 and so on to 39998, twice. Those up to 32766 make the 16384 runs kept; the
  // rest lie past the edge or overlap.
  for (uint32_t i = 0; i < 40000; ++i) b += record(i % 20000 * 2, i % 20000 * 2 + 1);
  b += rowEnd() + record(1, 2) + rowEnd();
  ReadResult r = readPage(b, RIO_FMT_RUNRECORD);
  ASSERT_EQ(r.page.runs.size(), 2u);
  EXPECT_EQ(r.page.runs[0].size(), 2u * 16384);
  EXPECT_EQ(r.page.runs[0].back(), 32767);
  EXPECT_EQ(r.page.runs[1], (Row{1, 2}));
  EXPECT_EQ(r.rowWarning, RIO_BAD_DATA);
}

TEST_F(RunRecordTest, RandomPagesRoundTrip) {
  std::mt19937 rng(11);
  for (uint32_t columns : {1u, 31u, 64u, 333u}) {
    BitmapModel m(17, columns);
    m.fillRandom(rng);
    Page p;
    p.columns = int32_t(columns);
    p.rows = int32_t(m.rows);
    for (uint32_t y = 0; y < m.rows; ++y) {
      Row r = m.runs(y);
      r.resize(r.size() - 2);
      p.runs.push_back(r);
    }
    // The error is not compared: such a page ends with RIO_BAD_ROWS even when whole.
    ReadResult back = readPage(writePage(RIO_FMT_RUNRECORD, p), RIO_FMT_RUNRECORD);
    EXPECT_EQ(back.page.runs, p.runs) << columns;
    EXPECT_EQ(back.rowWarning, 0);
  }
}
