// The maker's header and run-length format (3): header bytes and checks, the
// resolutions' round trip, user data, row records, repair of damaged rows,
// page finishing and pages that round-trip pixel for pixel.
#include <random>

#include "korvane/rio/makerheader.h"
#include "korvane/rio/tests/rio_test_support.h"

using namespace riotest;
using testsupport::BitmapModel;
using testsupport::ScratchHeap;

namespace {

// Builds a header by hand with 32-bit big-endian fields at 10 (header length), 18 (resolution
// down, in tenths), 22 (resolution across), 26 (rows) and 30 (columns). The length field can
// disagree with the bytes really present: a length of 60 still yields 90 bytes.
Bytes header(const Page& p, uint8_t subtype = 0, uint32_t length = 128) {
  Bytes h = Bytes{'V', 'Y', 'R', ' ', subtype, 1, 3, 2, 0, 0} + be32(length) + Bytes(4, 0) +
            be32(uint32_t(p.rowDpi * 10)) + be32(uint32_t(p.columnDpi * 10)) +
            be32(uint32_t(p.rows)) + be32(uint32_t(p.columns));
  h.resize(length >= 90 && length <= 1000 ? length : 90, 0);  // a bad length claims more
  h[41] = 0x7E;
  return h;
}

// Runs may hold fewer rows than are declared, which the finishing tests use; each row is a flat
// list of start and end columns, the end not included.
Page page(int32_t columns, int32_t rows, std::vector<Row> runs = {}) {
  Page p;
  p.columns = columns;
  p.rows = rows;
  p.columnDpi = p.rowDpi = 300;
  p.runs = std::move(runs);
  return p;
}

// One record is the run's last column and then its length, so (0, 5) is rec(4, 5). Bit 15 of the
// first word marks the last record of the page, and bit 15 of the second the last record of a row.
Bytes rec(uint16_t a, uint16_t b) { return be16(a) + be16(b); }

Bytes body(const Bytes& file) { return Bytes(file.begin() + 128, file.end()); }

}  // namespace

class RnlTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(RnlTest, HeaderBytes) {
  Page p = page(1000, 800);
  Bytes file = writePage(RIO_FMT_RNL, p);
  ASSERT_GE(file.size(), 128u);
  Bytes expected = Bytes{'V', 'Y', 'R', ' ', 0, 1, 3, 2, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0} +
                   be32(3000) + be32(3000) + be32(800) + be32(1000);
  expected.resize(128, 0);
  expected[41] = 0x7E;
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), expected);
}

TEST_F(RnlTest, ResolutionsKeepTheirDirections) {
  Page p = page(20, 1, {{}});
  // Unequal values, so that a swap of the two directions would show.
  p.columnDpi = 200;
  p.rowDpi = 400;
  Bytes file = writePage(RIO_FMT_RNL, p);
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 22), be32(4000));  // vertical first
  EXPECT_EQ(Bytes(file.begin() + 22, file.begin() + 26), be32(2000));
  ReadResult r = readPage(file, 0);
  EXPECT_EQ(r.page.columnDpi, 200);
  EXPECT_EQ(r.page.rowDpi, 400);
}

TEST_F(RnlTest, ResolutionIsWrittenInRoundedTenthsAndZeroBecomes200) {
  Page p = page(20, 1, {{}});
  p.columnDpi = 0;
  p.rowDpi = 72.25;
  Bytes file = writePage(RIO_FMT_RNL, p);
  // 72.25 gives 722.5 tenths, and the half goes up to 723.
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 22), be32(723));
  EXPECT_EQ(Bytes(file.begin() + 22, file.begin() + 26), be32(2000));
}

TEST_F(RnlTest, HeaderLengthDecidesTheUserData) {
  Page p = page(20, 1);
  Bytes rows = rec(19, 0x8000);
  // Sets bit 15 of the big-endian first word, 0x0013 to 0x8013, so this single white row also ends
  // the page.
  rows[0] |= 0x80;
  // Bytes past the fixed 90 are user data: 100 leaves 10, while 90, 60 and the value with its top
  // bit set leave none, and the rows start at byte 90.
  for (uint32_t length : {100u, 90u, 60u, 0x80000000u}) {
    Bytes file = header(p, 0, length) + rows;
    FILE* f = fileWith(file);
    rioStream* in = rioOpenStream(f, "r");
    rioStatus st;
    RCB* rcb = rioOpenRasterRead(in, 0, &st, nullptr);
    ASSERT_NE(rcb, nullptr) << length;
    void* data = rioGetRasterUserData(rcb);
    if (length == 100) {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(rioGetRasterUserDataSize(rcb), 10u);
    } else {
      EXPECT_EQ(data, nullptr);
    }
    EXPECT_NE(rioReadRasterSline(rcb), nullptr) << length;
    rioCloseRaster(rcb);  // a reader leaves the block to its caller
    std::free(data);
    rioCloseStream(in);
    fclose(f);
  }
}

TEST_F(RnlTest, ImplausibleHeaderLengthIsBadHeader) {
  Page p = page(20, 1);
  for (uint32_t length : {uint32_t(RIO_MAKER_HEADER_MAX) + 1, 0x7FFFFFFFu}) {
    Bytes file = header(p, 0, 90);
    Bytes len = be32(length);
    std::copy(len.begin(), len.end(), file.begin() + 10);
    EXPECT_EQ(readPage(file + Bytes(100, 0), 0).openStatus, RIO_BAD_HEADER) << length;
  }
  // A length the format allows but the file does not hold: short read.
  Bytes file = header(p, 0, 90);
  // 5000 asks for 4910 bytes after the fixed 90, and only 100 follow.
  Bytes len = be32(5000);
  std::copy(len.begin(), len.end(), file.begin() + 10);
  EXPECT_EQ(readPage(file + Bytes(100, 0), 0).openStatus, RIO_IO_ERROR);
}

TEST_F(RnlTest, HeaderChecks) {
  Page p = page(20, 1);
  Bytes good = header(p) + rec(0x8000 | 19, 0x8000);
  {
    Bytes b = good;
    std::copy_n("NSC ", 4, b.begin());
    ReadResult r = readPage(b, 0);
    EXPECT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.page.runs.size(), 1u);
    EXPECT_EQ(r.warning, RIO_BAD_HEADER);
  }
  const struct {
    size_t offset;
    uint8_t value;
    rioStatus status;
  } cases[] = {
      {4, 1, RIO_BAD_HEADER},  // a G3 subtype opened as format 3
      {5, 0, RIO_BAD_HEADER},
      {7, 3, RIO_BAD_HEADER},
      {6, 9, RIO_OK},  // byte 6 only matters for G3 and G4
  };
  for (const auto& c : cases) {
    Bytes b = good;
    b[c.offset] = c.value;
    EXPECT_EQ(readPage(b, RIO_FMT_RNL).openStatus, c.status) << c.offset;
  }
  // The first five cuts fall inside the fixed 90 bytes; 100 falls in the 38 further bytes that the
  // length 128 promises, of which 10 are there.
  for (size_t cut : {3u, 4u, 6u, 50u, 89u, 100u})
    EXPECT_EQ(readPage(Bytes(good.begin(), good.begin() + long(cut)), RIO_FMT_RNL).openStatus,
              RIO_IO_ERROR)
        << cut;
}

TEST_F(RnlTest, RowRecords) {
  Bytes file = writePage(RIO_FMT_RNL, page(20, 3, {{0, 5, 10, 20}, {}, {0, 5, 10, 20}}));
  // An empty row is a single record of length 0 at the last column, 19. Where the last run reaches
  // the edge, its own record carries the row bit: 10 pixels become 0x800A. Only the third row has
  // the page bit.
  EXPECT_EQ(body(file), rec(4, 5) + rec(0x13, 0x800A) + rec(0x13, 0x8000) + rec(4, 5) +
                            rec(0x8013, 0x800A));
  ReadResult r = readPage(file, 0);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{0, 5, 10, 20}, {}, {0, 5, 10, 20}}));
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, 0);
}

TEST_F(RnlTest, WriterCutsRunsAtTheEdgeAndSkipsBadOnes) {
  rioStatus recorded = 0;
  Page p = page(20, 2, {{15, 30}, {3, 3, 5, 8, 6, 9, 25, 30}});
  Bytes file = writePage(RIO_FMT_RNL, p, nullptr, &recorded);
  // (3, 3) is empty and (6, 9) overlaps: skipped; (25, 30) lies beyond the edge.
  EXPECT_EQ(body(file), rec(0x13, 0x8005) + rec(7, 3) + rec(0x8013, 0x8000));
  ReadResult r = readPage(file, 0);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{15, 20}, {5, 8}}));
}

TEST_F(RnlTest, WriterWarnsOnBeyondEdge) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st;
  RCB* rcb = rioOpenRasterWrite(out, 20, 1, RIO_FMT_RNL, &st, nullptr);
  putRow(rcb, {15, 30});
  // Cutting a run is no error for the caller; the warning is the sign of it and has to be fetched
  // before the raster is closed.
  EXPECT_EQ(rioWriteRasterSline(rcb), RIO_OK);
  EXPECT_EQ(rioGetRasterWarning(rcb), RIO_BAD_COLUMNS);
  rioCloseRaster(rcb);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(RnlTest, ExtraRowsAreDroppedWithRowsWarning) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st;
  RCB* rcb = rioOpenRasterWrite(out, 20, 1, RIO_FMT_RNL, &st, nullptr);
  for (int i = 0; i < 3; ++i) {
    putRow(rcb, {1, 2});
    EXPECT_EQ(rioWriteRasterSline(rcb), RIO_OK);
  }
  EXPECT_EQ(rioGetRasterWarning(rcb), RIO_BAD_ROWS);
  rioCloseRaster(rcb);
  rioCloseStream(out);
  ReadResult r = readPage(fileBytes(f), 0);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{1, 2}}));
  EXPECT_EQ(r.error, RIO_EOP);
  fclose(f);
}

TEST_F(RnlTest, FinishingPadsMissingRows) {
  Bytes file = writePage(RIO_FMT_RNL, page(20, 5, {{1, 2}, {}, {3, 4}}));
  // The third row does not carry the page bit, because two white rows are still added at the
  // close; the fifth does, with 0x8013.
  EXPECT_EQ(body(file), rec(1, 1) + rec(0x13, 0x8000) + rec(0x13, 0x8000) + rec(3, 1) +
                            rec(0x13, 0x8000) + rec(0x13, 0x8000) + rec(0x8013, 0x8000));
  ReadResult r = readPage(file, 0);
  EXPECT_EQ(r.page.runs.size(), 5u);
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST_F(RnlTest, WriterKeepsAtMost32767Columns) {
  Bytes file = writePage(RIO_FMT_RNL, page(40000, 1, {{32760, 39000}}));
  // A column shares its 16-bit word with the page bit, so 15 bits remain and 32767 is the greatest
  // value; the width at byte 30 is lowered to it.
  EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 34), be32(32767));
  ReadResult r = readPage(file, 0);
  EXPECT_EQ(r.page.columns, 32767);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{32760, 32767}}));
}

TEST_F(RnlTest, DamagedRowsAreRepaired) {
  Page p = page(20, 3);
  // Row 1: (10, 20) then (12, 15). Row 2: a run left of column 0 and one
  // beyond the width. Row 3: clean.
  Bytes b = header(p) + rec(19, 10) + rec(14, 0x8004) + rec(2, 7) + rec(30, 0x8004) +
            rec(0x8005, 0x8002);
  // rec(2, 7) would start at column -4 and is cut to (0, 3), while the run ending at column 30
  // starts at 27, past the width, and is dropped. The warning stays that of the overlap in row 1,
  // which was met first.
  ReadResult r = readPage(b, 0);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{10, 20}, {0, 3}, {4, 6}}));
  EXPECT_EQ(r.warning, RIO_BAD_DATA);
  EXPECT_EQ(r.error, RIO_EOP);

  // Out-of-width runs warn about the columns first.
  r = readPage(header(page(20, 1)) + rec(2, 7) + rec(0x8013, 0x8000), 0);
  EXPECT_EQ(r.warning, RIO_BAD_COLUMNS);
}

TEST_F(RnlTest, TruncatedDataIsAnIoError) {
  // Enough bytes for the 3 rows' records, but the third record is cut.
  Page p = page(20, 3);
  // None of the whole records has the row bit, so the data ends inside the first row and no row is
  // delivered.
  ReadResult r = readPage(header(p) + rec(3, 2) + rec(7, 1) + rec(9, 1) + Bytes{0, 1}, 0);
  EXPECT_EQ(r.page.runs.size(), 0u);
  EXPECT_EQ(r.error, RIO_IO_ERROR);
}

TEST_F(RnlTest, RowLongerThanTheBufferStaysInside) {
  Page p = page(100, 1);
  Bytes b = header(p);
  // The starts 0, 2 and so on to 98 come round 800 times. The first round gives as many separate
  // runs as 100 columns can hold, and the later ones overlap and are dropped.
  for (int i = 0; i < 40000; ++i) b += rec(uint16_t(i % 50 * 2), 1);
  b += rec(0x8063, 0x8000);
  ReadResult r = readPage(b, 0);
  ASSERT_EQ(r.page.runs.size(), 1u);
  EXPECT_EQ(r.page.runs[0].size(), 100u);  // 50 one-pixel runs
  EXPECT_EQ(r.warning, RIO_BAD_DATA);
}

TEST_F(RnlTest, RandomPagesRoundTrip) {
  std::mt19937 rng(5);
  for (uint32_t columns : {1u, 2u, 33u, 100u, 517u}) {
    BitmapModel m(23, columns);
    m.fillRandom(rng, 0.4);
    Page p = page(int32_t(columns), int32_t(m.rows));
    p.columnDpi = 150;
    p.rowDpi = 600;
    for (uint32_t y = 0; y < m.rows; ++y) {
      Row r = m.runs(y);
      // The model's list ends in two extra numbers after the runs; the page's rows hold the runs
      // alone.
      r.resize(r.size() - 2);
      p.runs.push_back(r);
    }
    ReadResult back = readPage(writePage(RIO_FMT_RNL, p), 0);
    EXPECT_EQ(back.format, RIO_FMT_RNL);
    EXPECT_EQ(back.page.runs, p.runs) << columns;
    EXPECT_EQ(back.page.columnDpi, 150);
    EXPECT_EQ(back.page.rowDpi, 600);
    EXPECT_EQ(back.error, RIO_EOP);
    EXPECT_EQ(back.warning, 0);
  }
}
