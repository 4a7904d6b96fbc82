// The file frame: open checks, the empty driver, row counting, header timing,
// closing, translation through a copy RCB, and release of everything on a
// failed open (leaks show under the sanitizer build).
#include "korvane/rio/riolines.h"
#include "korvane/rio/tests/rio_test_support.h"
#include "platform/heap.h"

using namespace riotest;
using testsupport::ScratchHeap;

namespace {

// Drives the calls that open raster files, move rows and close them, with RIO_FMT_RNL as the main
// sample, made by writePage or by hand where a faulty file is wanted. An RCB joins a stream to a
// format's driver; a copy RCB has a reader and a writer, and its loop is read, write, swap until
// the read gives null. The error then tells a normal RIO_EOP from a short page. A reader's user
// data is freed by the caller before rioCloseRaster, while a copy RCB frees its own. Streams are
// closed after the RCB, files after the streams.
Page smallPage(int32_t rows) {
  Page p;
  p.columns = 40;
  p.rows = rows;
  p.columnDpi = p.rowDpi = 200;
  for (int32_t i = 0; i < rows; ++i) p.runs.push_back({i, i + 3, 20, 40});
  return p;
}

// A maker's run-length header with the given rows, columns and header length.
Bytes rnlHeader(int32_t rows, int32_t columns, int32_t length = 128) {
  // Resolutions are kept in tenths, so 2000 is 200 dpi. The row count lands at byte 26 and the
  // column count at 30.
  Bytes h = Bytes{'V', 'Y', 'R', ' ', 0, 1, 3, 2, 0, 0} + be32(uint32_t(length)) + Bytes(4, 0) +
            be32(2000) + be32(2000) + be32(uint32_t(rows)) + be32(uint32_t(columns));
  // At least 90 bytes are made; what a larger length adds comes back from a reader as user data,
  // 128 - 90 = 38 bytes by default.
  h.resize(size_t(std::max(length, 90)), 0);
  return h;
}

// A white row takes four bytes: the last column number, then 0x8000. For 40 columns the first word
// is 0x0027, or 0x8027 on the row that ends the page. The top bit is the end mark, so columns - 1
// must stay below 0x8000.
Bytes emptyRows(int32_t n, int32_t columns, bool endPage) {
  Bytes out;
  for (int32_t i = 0; i < n; ++i) {
    uint16_t first = uint16_t(columns - 1) | (endPage && i == n - 1 ? 0x8000 : 0);
    out = out + be16(first) + be16(0x8000);
  }
  return out;
}

// Opens on construction and leaves rcb null when the open is refused, with the reason in status.
// The members f and in must keep this order, since in is opened on f and C++ initialises members
// in the order of their declaration. Cleanup runs backwards: user data, RCB, stream, file.
struct Reader {
  FILE* f;
  rioStream* in;
  RCB* rcb = nullptr;
  rioStatus status = 1;
  Reader(const Bytes& b, rioFormatId format) : f(fileWith(b)), in(rioOpenStream(f, "r")) {
    rcb = rioOpenRasterRead(in, format, &status, nullptr);
  }
  ~Reader() {
    if (rcb) {
      std::free(rioGetRasterUserData(rcb));
      rioCloseRaster(rcb);
    }
    rioCloseStream(in);
    fclose(f);
  }
};

}  // namespace

class FrameTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

// This function and the next serve for their addresses: the test compares the pointers stored in
// the RCB, not what the functions return.
int32_t firstPage(int32_t) { return 1; }
int32_t noPageToReplace(int32_t, char**) { return 0; }

// The page callback's two forms travel in the RCB to the drivers that ask.
TEST_F(FrameTest, PageCallbacksOfBothForms) {
  const rioPageFunc<int32_t> readForm = firstPage;
  const rioPageFunc<int32_t, char**> writeForm = noPageToReplace;
  Bytes file = writePage(RIO_FMT_RNL, smallPage(2));
  FILE* f = fileWith(file);
  FILE* g = tmpfile();
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(g, "w");
  rioStatus st = 1;
  RCB* r = rioOpenRasterRead(in, 0, &st, readForm);
  RCB* w = rioOpenRasterWrite(out, 8, 1, RIO_FMT_RNL, &st, writeForm);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(r->readPageFunc, readForm);
  EXPECT_EQ(w->writePageFunc, writeForm);
  std::free(rioGetRasterUserData(r));
  EXPECT_EQ(rioCloseRaster(r), RIO_OK);
  EXPECT_EQ(rioCloseRaster(w), RIO_OK);
  rioCloseStream(in);
  rioCloseStream(out);
  fclose(f);
  fclose(g);
}

TEST_F(FrameTest, ReadOpenRefusals) {
  FILE* f = fileWith({0, 0, 0, 0, 0});
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  // Numbers outside the table get RIO_UNKNOWN_FORMAT, whereas 2, further down, is in the table
  // with an empty driver and gets RIO_NOT_IMPLEMENTED.
  for (rioFormatId bad : {36, -1}) {
    EXPECT_EQ(rioOpenRasterRead(in, bad, &st, nullptr), nullptr);
    EXPECT_EQ(st, RIO_UNKNOWN_FORMAT);
  }
  EXPECT_EQ(rioOpenRasterRead(nullptr, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_STREAM);
  EXPECT_EQ(rioOpenRasterRead(out, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_STREAM);
  EXPECT_EQ(rioOpenRasterRead(in, 2, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_NOT_IMPLEMENTED);
  rioCloseStream(in);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(FrameTest, WriteOpenRefusals) {
  FILE* f = tmpfile();
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  EXPECT_EQ(rioOpenRasterWrite(in, 10, 10, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_STREAM);
  EXPECT_EQ(rioOpenRasterWrite(nullptr, 10, 10, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_STREAM);
  // With both sizes wrong the column status is the one given, so columns are checked before rows.
  EXPECT_EQ(rioOpenRasterWrite(out, -1, -1, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_COLUMNS);
  EXPECT_EQ(rioOpenRasterWrite(out, 1, -1, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_ROWS);
  // 0 asks for detection, which a reader accepts but a writer has nothing to detect from.
  for (rioFormatId bad : {0, 36}) {
    EXPECT_EQ(rioOpenRasterWrite(out, 1, 1, bad, &st, nullptr), nullptr);
    EXPECT_EQ(st, RIO_UNKNOWN_FORMAT);
  }
  EXPECT_EQ(rioOpenRasterWrite(out, 1, 1, 2, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_NOT_IMPLEMENTED);
  EXPECT_EQ(rioOpenRasterWrite(out, RIO_MAX_COLUMNS + 1, 1, 1, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_BAD_COLUMNS);
  rioCloseStream(in);
  EXPECT_EQ(rioCloseStream(out), 1);
  EXPECT_TRUE(fileBytes(f).empty());
  fclose(f);
}

TEST_F(FrameTest, EmptyDriverAnswersNotImplementedInEverySlot) {
  const rioFormatDriver& d = rioFormatTable[2];
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  for (rioDriverOp op : {d.drvOpen, d.drvReadHeader, d.drvWriteHeader, d.drvInitLines, d.drvReadLine,
                         d.drvWriteLine, d.drvUnused6, d.drvUnused7, d.drvUnused8, d.drvFinishWrite,
                         d.drvClose})
    EXPECT_EQ(op(rcb, rioFormatTable), RIO_NOT_IMPLEMENTED);
  EXPECT_EQ(rcb->firstError, 0);  // nothing recorded
  // The same status, but rioDrvRefuse also records it in firstError, which the empty slots leave
  // at 0.
  EXPECT_EQ(rioDrvRefuse(rcb, rioFormatTable), RIO_NOT_IMPLEMENTED);
  EXPECT_EQ(rcb->firstError, RIO_NOT_IMPLEMENTED);
  rioFreeRCB(rcb);
}

TEST_F(FrameTest, PageWithTheDeclaredRowsEndsWithEndOfPage) {
  ReadResult r = readPage(writePage(RIO_FMT_RNL, smallPage(4)), 0);
  EXPECT_EQ(r.page.runs.size(), 4u);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, 0);
}

TEST_F(FrameTest, PageEndingEarlyGivesRowsStatusAndNoWarning) {
  // Declares 6 rows; 4 follow, the last with end-of-page (and bytes after it,
  // so that the file could hold 6). A doubtful creator warning is dropped
  // when the page turns out short.
  Bytes file = rnlHeader(6, 40) + emptyRows(4, 40, true) + Bytes(8, 0);
  file[0] = 'N';
  ReadResult r = readPage(file, RIO_FMT_RNL);
  EXPECT_EQ(r.page.runs.size(), 4u);
  EXPECT_EQ(r.error, RIO_BAD_ROWS);
  EXPECT_EQ(r.warning, 0);
}

TEST_F(FrameTest, RowBeyondTheDeclaredOnesIsRefused) {
  Bytes file = rnlHeader(2, 40) + emptyRows(3, 40, true);
  Reader rd(file, 0);
  ASSERT_NE(rd.rcb, nullptr);
  EXPECT_NE(rioReadRasterSline(rd.rcb), nullptr);
  EXPECT_NE(rioReadRasterSline(rd.rcb), nullptr);
  // The file does hold a third row, but the declared 2 win: the read gives null with RIO_BAD_ROWS,
  // not RIO_EOP, and the refused row is not counted.
  EXPECT_EQ(rioReadRasterSline(rd.rcb), nullptr);
  EXPECT_EQ(rioGetRasterError(rd.rcb), RIO_BAD_ROWS);
  EXPECT_EQ(rd.rcb->rowsRead, 2);
}

TEST_F(FrameTest, RowCallsOnTheWrongKindOfBlock) {
  EXPECT_EQ(rioReadRasterSline(nullptr), nullptr);
  EXPECT_EQ(rioWriteRasterSline(nullptr), RIO_BAD_RCB);
  EXPECT_EQ(rioCloseRaster(nullptr), RIO_BAD_RCB);
  Reader rd(writePage(RIO_FMT_RNL, smallPage(1)), 0);
  ASSERT_NE(rd.rcb, nullptr);
  // The status is both returned and kept in the block; for the null block above there is only the
  // return value.
  EXPECT_EQ(rioWriteRasterSline(rd.rcb), RIO_WRONG_MODE);
  EXPECT_EQ(rioGetRasterError(rd.rcb), RIO_WRONG_MODE);

  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st;
  RCB* w = rioOpenRasterWrite(out, 10, 1, RIO_FMT_RUNRECORD, &st, nullptr);
  EXPECT_EQ(rioReadRasterSline(w), nullptr);
  // The opposite mistake has another status: reading from a writer leaves RIO_UNKNOWN_FORMAT, not
  // RIO_WRONG_MODE.
  EXPECT_EQ(rioGetRasterError(w), RIO_UNKNOWN_FORMAT);
  rioCloseRaster(w);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(FrameTest, HeaderGoesOutOnceBeforeTheFirstRow) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st;
  RCB* rcb = rioOpenRasterWrite(out, 40, 3, RIO_FMT_RNL, &st, nullptr);
  ASSERT_NE(rcb, nullptr);
  EXPECT_EQ(rcb->headerWritten, 0);
  // Set after open, still in the header: it goes out with the first row.
  rioSetRasterColumnDPI(rcb, 123.4);
  for (int i = 0; i < 3; ++i) {
    putRow(rcb, {});
    EXPECT_EQ(rioWriteRasterSline(rcb), RIO_OK);
    EXPECT_EQ(rcb->headerWritten, 1);
  }
  EXPECT_EQ(rioCloseRaster(rcb), RIO_OK);
  rioCloseStream(out);
  Bytes b = fileBytes(f);
  EXPECT_EQ(b.size(), 128u + 3 * 4);
  // Bytes 22 to 25 hold the column resolution in tenths, big-endian: 123.4 becomes 1234.
  EXPECT_EQ(Bytes(b.begin() + 22, b.begin() + 26), be32(1234));
  fclose(f);
}

TEST_F(FrameTest, ClosingAWriterWithoutRowsStillGivesAReadablePage) {
  Page p = smallPage(0);
  // Two rows are declared and none given, so closing must write the header and two white rows of 4
  // bytes.
  p.rows = 2;
  Bytes file = writePage(RIO_FMT_RNL, p);
  EXPECT_EQ(file.size(), 128u + 2 * 4);
  ReadResult r = readPage(file, 0);
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.page.runs, (std::vector<Row>{{}, {}}));
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST_F(FrameTest, CopyTranslatesAndFreesTheReadersUserData) {
  Page p = smallPage(5);
  Bytes rnl = writePage(RIO_FMT_RNL, p);
  FILE* f = fileWith(rnl);
  FILE* g = tmpfile();
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(g, "w");
  rioStatus st = 1;
  RCB* rcb = rioOpenRasterCopy(in, 0, out, RIO_FMT_RUNRECORD, &st);
  ASSERT_NE(rcb, nullptr);
  EXPECT_EQ(st, RIO_OK);
  EXPECT_NE(rioGetRasterUserData(rcb), nullptr);  // the 38 extra header bytes
  while (rioReadRasterSline(rcb)) {
    ASSERT_EQ(rioWriteRasterSline(rcb), RIO_OK);
    rioSwapRasterSlines(rcb);
  }
  EXPECT_EQ(rioGetRasterError(rcb), RIO_EOP);
  EXPECT_EQ(rioCloseRaster(rcb), RIO_OK);  // the block goes with the copy RCB
  rioCloseStream(in);
  rioCloseStream(out);
  ReadResult back = readPage(fileBytes(g), RIO_FMT_RUNRECORD);
  EXPECT_EQ(back.page.runs, p.runs);
  fclose(f);
  fclose(g);
}

TEST_F(FrameTest, CopyWithinOneFormatKeepsEverything) {
  Page p = smallPage(6);
  // Unequal values, so that exchanging or losing one would change the header bytes compared at the
  // end.
  p.columnDpi = 300;
  p.rowDpi = 150;
  Bytes rnl = writePage(RIO_FMT_RNL, p);
  FILE* f = fileWith(rnl);
  FILE* g = tmpfile();
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(g, "w");
  rioStatus st = 1;
  RCB* rcb = rioOpenRasterCopy(in, RIO_FMT_RNL, out, RIO_FMT_RNL, &st);
  ASSERT_NE(rcb, nullptr);
  while (rioReadRasterSline(rcb)) {
    ASSERT_EQ(rioWriteRasterSline(rcb), RIO_OK);
    rioSwapRasterSlines(rcb);
  }
  EXPECT_EQ(rioCloseRaster(rcb), RIO_OK);
  rioCloseStream(in);
  rioCloseStream(out);
  EXPECT_EQ(fileBytes(g), rnl);
  fclose(f);
  fclose(g);
}

TEST_F(FrameTest, CopyRefusals) {
  FILE* f = fileWith(writePage(RIO_FMT_RNL, smallPage(1)));
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  EXPECT_EQ(rioOpenRasterCopy(out, 0, out, 1, &st), nullptr);
  EXPECT_EQ(st, RIO_BAD_STREAM);
  EXPECT_EQ(rioOpenRasterCopy(in, 0, nullptr, 1, &st), nullptr);
  EXPECT_EQ(st, RIO_BAD_STREAM);
  EXPECT_EQ(rioOpenRasterCopy(in, 40, out, 1, &st), nullptr);
  EXPECT_EQ(st, RIO_UNKNOWN_FORMAT);
  // A bad output format wins over whatever the reader did (here: read the
  // header and made user data, which must not leak).
  rioStreamMakeSeekable(in);
  rioStreamSeek(in, 0);
  EXPECT_EQ(rioOpenRasterCopy(in, 0, out, 0, &st), nullptr);
  EXPECT_EQ(st, RIO_UNKNOWN_FORMAT);
  rioCloseStream(in);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(FrameTest, FailedOpenReleasesUserDataAndState) {
  // The header (with 200 extra bytes) is read, then the width is refused.
  Bytes file = rnlHeader(5, RIO_MAX_COLUMNS + 1, 290) + emptyRows(5, 40, true);
  // 290 - 90 = 200 bytes of user data exist when the width check fails. No RCB comes back to free
  // them through, so the open itself must release them.
  Reader rd(file, 0);
  EXPECT_EQ(rd.rcb, nullptr);
  EXPECT_EQ(rd.status, RIO_BAD_COLUMNS);
}

TEST_F(FrameTest, EveryAllocationOfAnOpenCanFail) {
  Bytes file = writePage(RIO_FMT_RNL, smallPage(3));
  // Runs one open with its failAt-th allocation refused; 0 refuses none. File and stream are made
  // before heapFailAt, so step 1 is the open's own first allocation. The count is read before
  // heapFailAt is called again, and failures are switched off before the cleanup.
  auto open = [&file](long failAt) {
    FILE* f = fileWith(file);
    rioStream* in = rioOpenStream(f, "r");
    heapFailAt(failAt);
    rioStatus st = 0;
    RCB* rcb = rioOpenRasterRead(in, 0, &st, nullptr);
    long used = heapAllocationCount();
    if (failAt > 0) {
      EXPECT_TRUE(heapFailureSeen()) << failAt;
    }
    heapFailAt(0);
    if (rcb) {
      std::free(rioGetRasterUserData(rcb));
      rioCloseRaster(rcb);
    }
    rioCloseStream(in);
    fclose(f);
    return std::pair{st, used};
  };
  // The first run learns how many allocations an open makes, and the check pins the number at 4 so
  // that an added one gets noticed. Then each of them is refused in turn.
  long steps = open(0).second;  // block, detection bytes, coding state, row buffer
  ASSERT_EQ(steps, 4);
  for (long step = 1; step <= steps; ++step) EXPECT_EQ(open(step).first, RIO_NO_MEMORY) << step;
}
