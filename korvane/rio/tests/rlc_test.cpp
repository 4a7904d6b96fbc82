// Run-length plotter files (Image Systems 7, OCE 18, Graphtec 24): header and
// row bytes, size limits, rows beyond the declared count, padding at close,
// repair of damaged rows on reading (including rows declaring more runs than
// the row can hold), and random pages round-tripping pixel for pixel.
#include "korvane/rio/fmt_rlc.h"
#include "korvane/rio/tests/plotter_support.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

namespace {

// One run record: two big-endian 16-bit numbers, the first and last column, both inclusive and
// counted from 1 at the right edge. For width W, a run from s up to but not including e becomes (W
// - e + 1, W - s).
Bytes rec(uint16_t a, uint16_t b) { return be16(a) + be16(b); }

// The resolutions stay 0. The number of runs may be smaller or larger than rows, which the padding
// and size limit tests depend on.
Page page(int32_t columns, int32_t rows, std::vector<Row> runs) {
  Page p;
  p.columns = columns;
  p.rows = rows;
  p.runs = std::move(runs);
  return p;
}

// A format 7 file of the given size whose rows are the given bytes.
Bytes rlcFile(uint16_t rows, uint16_t columns, const Bytes& body) {
  // Height comes before width in the file, the reverse of the parameter order of page().
  return be16(rows) + be16(columns) + body;
}

class RlcTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

}  // namespace

TEST_F(RlcTest, RowsAreCountedRunsFromTheRightEdge) {
  // Columns 10 to 19 and 50 of a 100-column page; an empty middle row.
  Page p = page(100, 3, {{10, 20, 50, 51}, {}, {0, 100}});
  // Each row is a count followed by its records, rightmost run first. At width 100, run 50-51
  // gives (50, 50), or 0x32 twice, and run 10-20 gives (81, 90), or 0x51 and 0x5A. The empty row
  // is a bare zero count.
  const Bytes rows = be16(2) + rec(0x32, 0x32) + rec(0x51, 0x5A) + be16(0) + be16(1) + rec(1, 100);
  for (rioFormatId format : {RIO_FMT_RLC, RIO_FMT_OCE}) {
    SCOPED_TRACE(format);
    Bytes file = writePage(format, p);
    EXPECT_EQ(file, be16(3) + be16(100) + rows);
    ReadResult r = readPage(file, format);
    EXPECT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.page.columns, 100);
    EXPECT_EQ(r.page.rows, 3);
    EXPECT_EQ(r.page.runs, p.runs);
    // RIO_EOP is the normal result after the last declared row, not a failure.
    EXPECT_EQ(r.error, RIO_EOP);
    EXPECT_EQ(r.warning, RIO_OK);
  }
}

TEST_F(RlcTest, GraphtecHasItsOwnHeaderAndReadsBack) {
  Page p = page(200, 100, std::vector<Row>(100, Row{}));
  p.runs[7] = {0, 1, 199, 200};
  Bytes file = writePage(RIO_FMT_GRAPHTEC, p);
  // The 20 bytes are the 8-byte name, 2 further bytes, height 100 and width 200, two zero bytes,
  // then height and width once more.
  const Bytes header = textBytes("GRAPHTEC") + Bytes{0x00, 0x10, 0x00, 0x64, 0x00, 0xC8} +
                       Bytes{0, 0} + Bytes{0x00, 0x64, 0x00, 0xC8};
  ASSERT_TRUE(bytesAt(file, 0, header));
  // The seven blank rows before row 7 take 2 bytes each. Its outermost columns come out as (1, 1)
  // for column 199 and (200, 200) for column 0.
  EXPECT_TRUE(bytesAt(file, 20 + 7 * 2, be16(2) + rec(1, 1) + rec(200, 200)));
  EXPECT_EQ(file.size(), 20 + 100 * 2 + 2 * 4u);
  ReadResult r = readPage(file, RIO_FMT_GRAPHTEC);
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.page.columns, 200);
  EXPECT_EQ(r.page.runs, p.runs);

  Bytes wrong = file;
  // Changing the case of one letter is enough for the name to be rejected, so the match is exact.
  wrong[0] = 'g';
  EXPECT_EQ(readPage(wrong, RIO_FMT_GRAPHTEC).openStatus, RIO_BAD_HEADER);
  // One byte short of the header is reported as a failed read rather than a bad header.
  EXPECT_EQ(readPage(Bytes(file.begin(), file.begin() + 19), RIO_FMT_GRAPHTEC).openStatus,
            RIO_IO_ERROR);
}

TEST_F(RlcTest, RandomPagesRoundTrip) {
  for (rioFormatId format : {RIO_FMT_RLC, RIO_FMT_OCE, RIO_FMT_GRAPHTEC}) {
    for (auto [rows, columns] : {std::pair(37u, 70u), std::pair(5u, 1u), std::pair(64u, 301u)}) {
      SCOPED_TRACE(std::to_string(format) + ": " + std::to_string(rows) + "x" +
                   std::to_string(columns));
      // The seed depends on size and format, so each combination gets its own page, yet the same
      // one on each run.
      BitmapModel m = randomModel(rows, columns, rows * columns + unsigned(format));
      ReadResult r = readPage(writePage(format, pageOf(m)), format);
      EXPECT_EQ(r.error, RIO_EOP);
      EXPECT_EQ(r.warning, RIO_OK);
      // Pixels are compared, not runs. The model takes its height from the rows actually
      // delivered, so a lost row also shows as a difference.
      EXPECT_TRUE(modelOf(r.page) == m);
    }
  }
}

TEST_F(RlcTest, SizesAreLimitedTo65534) {
  // Writing: the declared size is lowered, rows beyond it are dropped.
  Page tall = page(3, 70000, std::vector<Row>(70000, Row{1, 2}));
  rioStatus recorded = 0;
  Bytes file = writePage(RIO_FMT_RLC, tall, nullptr, &recorded);
  // Lowering the height is not recorded as an error, although 4466 of the 70000 rows are left out.
  EXPECT_EQ(recorded, RIO_OK);
  ASSERT_TRUE(bytesAt(file, 0, Bytes{0xFF, 0xFE, 0x00, 0x03}));
  // Each row takes 6 bytes, a 2-byte count and one 4-byte record, after the 4-byte header.
  EXPECT_EQ(file.size(), 4 + 65534 * 6u);

  // Reading: a file beyond the limit is refused.
  EXPECT_EQ(readPage(rlcFile(65535, 10, {}), RIO_FMT_RLC).openStatus, RIO_BAD_ROWS);
  EXPECT_EQ(readPage(rlcFile(10, 65535, {}), RIO_FMT_OCE).openStatus, RIO_BAD_COLUMNS);
  // Headers cut after 1 and after 3 bytes cover a loss inside the height and inside the width.
  EXPECT_EQ(readPage(Bytes{0x00}, RIO_FMT_RLC).openStatus, RIO_IO_ERROR);
  EXPECT_EQ(readPage(Bytes{0x00, 0x01, 0x00}, RIO_FMT_RLC).openStatus, RIO_IO_ERROR);
}

TEST_F(RlcTest, RowsBeyondTheDeclaredCountAreDroppedWithAWarning) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterWrite(out, 10, 1, RIO_FMT_RLC, &st, nullptr);
  ASSERT_NE(rcb, nullptr);
  for (int i = 0; i < 3; ++i) {
    putRow(rcb, {2, 4});
    // Surplus rows are dropped while the call still answers RIO_OK; the warning is the sign that
    // something was left out.
    EXPECT_EQ(rioWriteRasterSline(rcb), RIO_OK);
  }
  EXPECT_EQ(rioGetRasterWarning(rcb), RIO_BAD_ROWS);
  EXPECT_EQ(rioGetRasterError(rcb), RIO_OK);
  rioCloseRaster(rcb);
  rioCloseStream(out);
  EXPECT_EQ(fileBytes(f), rlcFile(1, 10, be16(1) + rec(7, 8)));
  fclose(f);
}

TEST_F(RlcTest, MissingRowsArePaddedAtClose) {
  for (rioFormatId format : {RIO_FMT_RLC, RIO_FMT_OCE, RIO_FMT_GRAPHTEC}) {
    Bytes file = writePage(format, page(20, 3, {{0, 5}, {}}));
    size_t header = format == RIO_FMT_GRAPHTEC ? 20 : 4;
    // The third row is declared but not supplied, so closing adds a zero count for it. Run 0-5 at
    // width 20 is the record (16, 20).
    EXPECT_EQ(Bytes(file.begin() + std::ptrdiff_t(header), file.end()),
              be16(1) + rec(16, 20) + be16(0) + be16(0))
        << format;
    ReadResult r = readPage(file, format);
    EXPECT_EQ(r.page.runs.size(), 3u);
    EXPECT_EQ(r.error, RIO_EOP);
  }
}

TEST_F(RlcTest, WriterCutsRunsIntoTheRowWithoutDroppingAny) {
  // A run beyond the page becomes its last column, 99-100, and one over the edge is cut to 90-100.
  // When runs overlap, the earlier one ends where the next begins: 10-30 becomes 10-20 in front of
  // 20-40. Touching runs stay two records.
  struct Case {
    const char* name;
    Row runs;
    Bytes rows;
  } cases[] = {
      {"beyond the page", {150, 160}, be16(1) + rec(1, 1)},
      {"over the edge", {90, 120}, be16(1) + rec(1, 10)},
      {"overlapping", {10, 30, 20, 40}, be16(2) + rec(61, 80) + rec(81, 90)},
      {"touching", {10, 20, 20, 30}, be16(2) + rec(71, 80) + rec(81, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = writePage(RIO_FMT_RLC, page(100, 1, {c.runs}));
    EXPECT_EQ(Bytes(file.begin() + 4, file.end()), c.rows);
  }
}

// Damage is repaired within the row, and the page still ends normally with RIO_EOP.
TEST_F(RlcTest, DamagedRowsAreRepairedWithAWarning) {
  // A first value of 0 means an end one column past the row, which is cut without a warning. Runs
  // wholly outside or backward are dropped, while touching or overlapping ones are joined: 20-40
  // with 10-30 gives 10-40. With runs out of order, the later record 55-60 is what remains.
  struct Case {
    const char* name;
    Bytes row;
    Row expected;
    rioStatus warning;
  } cases[] = {
      {"run one column past the row", be16(1) + rec(0, 1), {99, 100}, RIO_OK},
      {"run starting past the row", be16(2) + rec(0, 0) + rec(50, 60), {40, 51}, RIO_BAD_DATA},
      {"run starting left of the row", be16(1) + rec(90, 200), {0, 11}, RIO_BAD_DATA},
      {"touching runs", be16(2) + rec(71, 80) + rec(81, 90), {10, 30}, RIO_BAD_DATA},
      {"overlapping runs", be16(2) + rec(61, 80) + rec(71, 90), {10, 40}, RIO_BAD_DATA},
      {"backward run", be16(2) + rec(10, 5) + rec(81, 90), {10, 20}, RIO_BAD_DATA},
      {"runs out of order", be16(2) + rec(81, 90) + rec(41, 45), {55, 60}, RIO_BAD_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = readPage(rlcFile(1, 100, c.row), RIO_FMT_RLC);
    ASSERT_EQ(r.page.runs.size(), 1u);
    EXPECT_EQ(r.page.runs[0], c.expected);
    // Checks the warning as it stood when the row was delivered, before the read that finds the
    // end of the page.
    EXPECT_EQ(r.rowWarning, c.warning);
    EXPECT_EQ(r.error, RIO_EOP);
  }
}

TEST_F(RlcTest, ARowDeclaringMoreRunsThanItCanHoldStaysInItsBuffer) {
  // Ten columns hold at most five runs; the row declares 40 (and a second
  // row follows, which must still be found).
  Bytes row = be16(40);
  for (int i = 0; i < 40; ++i) {
    // Cycles through columns 9, 7, 5, 3 and 1, so the first five records already fill the row and
    // the other 35 repeat them.
    uint16_t column = uint16_t(9 - 2 * (i % 5));
    row += rec(uint16_t(10 - column), uint16_t(10 - column));
  }
  ReadResult r = readPage(rlcFile(2, 10, row + be16(1) + rec(1, 10)), RIO_FMT_OCE);
  ASSERT_EQ(r.page.runs.size(), 2u);
  EXPECT_EQ(r.page.runs[0], (Row{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The reader must step over the surplus records too; otherwise their bytes would be taken for
  // the count of this row.
  EXPECT_EQ(r.page.runs[1], (Row{0, 10}));
  EXPECT_EQ(r.warning, RIO_BAD_DATA);
  EXPECT_EQ(r.error, RIO_EOP);

  // A one-column row: one run fits, the rest is dropped.
  r = readPage(rlcFile(1, 1, be16(3) + rec(1, 1) + rec(1, 1) + rec(1, 1)), RIO_FMT_RLC);
  ASSERT_EQ(r.page.runs.size(), 1u);
  EXPECT_EQ(r.page.runs[0], (Row{0, 1}));
  EXPECT_EQ(r.warning, RIO_BAD_DATA);
}

TEST_F(RlcTest, ShortDataAndEarlyEnds) {
  // A row cut inside its records.
  ReadResult r = readPage(rlcFile(2, 100, be16(2) + rec(1, 1) + Bytes{0, 5}), RIO_FMT_RLC);
  // The row declares two records but has 6 of their 8 bytes, and no part of it is delivered.
  EXPECT_TRUE(r.page.runs.empty());
  EXPECT_EQ(r.error, RIO_IO_ERROR);
  // A page that ends after one of its two rows.
  r = readPage(rlcFile(2, 100, be16(0)), RIO_FMT_RLC);
  EXPECT_EQ(r.page.runs.size(), 1u);
  // A declared row that is missing gives RIO_IO_ERROR, which tells a cut file from a complete one
  // ending in RIO_EOP.
  EXPECT_EQ(r.error, RIO_IO_ERROR);
  // Bytes after the last declared row are not read.
  r = readPage(rlcFile(1, 100, be16(0) + be16(7)), RIO_FMT_RLC);
  EXPECT_EQ(r.page.runs.size(), 1u);
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST_F(RlcTest, ShortWritesAreRecorded) {
  // The budget stays 0, so the sink refuses output from the very first byte.
  FailingSink sink;
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  ASSERT_EQ(rioStreamSetWriter(out, FailingSink::write, &sink), 1);
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterWrite(out, 60000, 4000, RIO_FMT_RLC, &st, nullptr);
  ASSERT_NE(rcb, nullptr);
  rioStatus first = RIO_OK;
  // Each row has ten runs and takes 42 bytes, so 4000 rows come to 168000. The amount matters
  // because a refused write shows up when the stream flushes its buffer, not at the first row.
  for (int y = 0; y < 4000 && first == RIO_OK; ++y) {
    Row runs;
    for (int32_t x = 0; x < 40; x += 4) runs.insert(runs.end(), {x, x + 2});
    putRow(rcb, runs);
    first = rioWriteRasterSline(rcb);
  }
  EXPECT_EQ(first, RIO_IO_ERROR);
  EXPECT_EQ(rioGetRasterError(rcb), RIO_IO_ERROR);
  rioCloseRaster(rcb);
  // The stream remembers the failed write and answers 0 instead of 1, so the loss is visible to
  // code that checks nothing but the close.
  EXPECT_EQ(rioCloseStream(out), 0);
  fclose(f);
}
