// CALS Type I files: the header records a fresh RCB writes, records read by
// position (other keywords, detection bytes, explicit format), the checks of
// each value, the text block that carries records 1 to 6 and 11 from a reader
// to a writer (within its size), and the G4 data behind the header.
#include "korvane/rio/fmt_cals.h"
#include "korvane/rio/tests/plotter_support.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

namespace {

// Pads the text with blanks to the 128 bytes of one header record, and cuts a longer text there:
// "notes: NONE" is 11 characters and gains 117 blanks.
std::string record(std::string text) {
  text.resize(128, ' ');
  return text;
}

// Entry i is record i + 1 of the header, so a test that wants record 10 changes index 9. The sizes
// in record 9 have to agree with smallPage(), whose G4 data the tests put behind this header.
const std::vector<std::string> kRecords = {"srcdocid: drawing 4711",
                                           "dstdocid: NONE",
                                           "txtfilid: NONE",
                                           "figid: sheet 2",
                                           "srcgph: NONE",
                                           "doccls: NONE",
                                           "rtype: 1",
                                           "rorient: 000,270",
                                           "rpelcnt: 000072,000037",
                                           "rdensty: 0300",
                                           "notes: scanned at the plant"};

// With up to 16 records the result is 16 * 128 = 2048 bytes, the offset at which the tests expect
// the coded data. Positions past the given records are filled with blank ones.
Bytes header(std::vector<std::string> records = kRecords) {
  std::string text;
  for (const std::string& r : records) text += record(r);
  for (size_t k = records.size(); k < 16; ++k) text += record("");
  return textBytes(text);
}

// The coded data of a page as the G4 codec writes it.
Bytes g4Data(const Page& p) {
  // The G4 file has 128 bytes in front of its coded data; they are dropped so that the rest can be
  // appended to a CALS header or compared with the bytes from offset 2048 on.
  Bytes file = writePage(RIO_FMT_G4, p);
  return Bytes(file.begin() + 128, file.end());
}

// A copy of what the tests compare, taken while the RCB is open because readCals closes it before
// it returns. When the open fails, openStatus is the one member that gets filled and the others
// keep their zero or empty values.
struct CalsRead {
  rioStatus openStatus = 0;
  rioStatus error = 0;
  rioStatus warning = 0;
  rioFormatId format = 0;
  int32_t columns = 0, rows = 0, pelPath = 0, lineProgression = 0;
  double columnDpi = 0, rowDpi = 0;
  std::string srcdocid, figid, notes;
  Bytes block;
  Page page;
};

CalsRead readCals(const Bytes& bytes, rioFormatId format = RIO_FORMAT_DETECT) {
  CalsRead r;
  FILE* f = fileWith(bytes);
  rioStream* in = rioOpenStream(f, "r");
  if (RCB* rcb = rioOpenRasterRead(in, format, &r.openStatus, nullptr)) {
    r.format = rcb->readFormat;
    r.columns = rcb->columns;
    r.rows = rcb->rows;
    r.pelPath = rcb->pelPath;
    r.lineProgression = rcb->lineProgression;
    r.columnDpi = rcb->columnDpi;
    r.rowDpi = rcb->rowDpi;
    r.srcdocid = rcb->srcdocid;
    r.figid = rcb->figid;
    r.notes = rcb->notes;
    // The block is copied by its stated size, not up to a terminator, since it holds several
    // strings with a zero byte after each.
    auto* block = static_cast<const uint8_t*>(rcb->userData);
    r.block.assign(block, block + rcb->userDataSize);
    r.warning = rioGetRasterWarning(rcb);  // the header's, before any row
    r.page.columns = rcb->columns;
    // The loop ends when the reader returns null, at the end of the page as well as on a failure.
    // The error fetched below tells the two apart: RIO_EOP after a complete page, another code
    // after cut data.
    while (const int32_t* s = rioReadRasterSline(rcb)) {
      r.page.runs.push_back(rowOf(s));
      rioSwapRasterSlines(rcb);
    }
    r.error = rioGetRasterError(rcb);
    // A reading RCB leaves the block to its caller, so it is fetched and freed here while the RCB
    // can still be asked for it.
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  // The RCB goes first, then the stream it reads from, then the C file, which the stream never
  // closes itself.
  rioCloseStream(in);
  fclose(f);
  return r;
}

struct CalsWrite {
  rioStatus warning = 0;
  rioStatus error = 0;
  std::string srcdocid;  // the RCB's after the header went out
  Bytes bytes;
};

// Writes the page as CALS; `prepare` sets fields of the RCB before the header.
template <typename Prepare>
CalsWrite writeCals(const Page& p, Prepare prepare) {
  CalsWrite w;
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterWrite(out, p.columns, p.rows, RIO_FMT_CALS, &st, nullptr);
  EXPECT_NE(rcb, nullptr);
  if (rcb) {
    // The page's resolutions are set before prepare runs, so that a test can override them there,
    // as the one with 1e12 dpi does.
    rioSetRasterColumnDPI(rcb, p.columnDpi);
    rioSetRasterRowDPI(rcb, p.rowDpi);
    prepare(rcb);
    for (const Row& r : p.runs) {
      putRow(rcb, r);
      rioWriteRasterSline(rcb);
      rioSwapRasterSlines(rcb);
    }
    // Fetched after the last row, so it covers the header and the rows, and before the close that
    // ends the RCB.
    w.warning = rioGetRasterWarning(rcb);
    w.error = rioGetRasterError(rcb);
    w.srcdocid = rcb->srcdocid;
    rioCloseRaster(rcb);
  }
  // The stream is closed before the file is read back, because a small file can sit whole in the
  // 16 384-byte buffer until then. The result 1 says that no write fell short.
  EXPECT_EQ(rioCloseStream(out), 1);
  w.bytes = fileBytes(f);
  fclose(f);
  return w;
}

CalsWrite writeCals(const Page& p) {
  return writeCals(p, [](RCB*) {});
}

// Records count from 1, as in the header: record 9 is bytes 1024 to 1151. The file must hold at
// least k * 128 bytes, which is not checked here.
std::string recordOf(const Bytes& file, int k) {
  return std::string(file.begin() + (k - 1) * 128, file.begin() + k * 128);
}

// 37 rows of 72 columns, the "000072,000037" of record 9 in kRecords. 72 is a multiple of 8, so
// the width draws no warning.
Page smallPage() { return pageOf(randomModel(37, 72, 7)); }

class CalsTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

}  // namespace

TEST_F(CalsTest, AFreshRcbWritesNoneTextsAndTheWritersDefaults) {
  Page p = smallPage();
  // Without a column resolution the writer falls back to 0400 in record 10.
  p.columnDpi = 0;
  CalsWrite w = writeCals(p);
  ASSERT_GE(w.bytes.size(), 2048u);
  const char* expected[16] = {"srcdocid: NONE",
                              "dstdocid: NONE",
                              "txtfilid: NONE",
                              "figid: NONE",
                              "srcgph: NONE",
                              "doccls: NONE",
                              "rtype: 1",
                              "rorient: 000,270",
                              "rpelcnt: 000072,000037",
                              "rdensty: 0400",
                              "notes: NONE",
                              "",
                              "",
                              "",
                              "",
                              ""};
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(recordOf(w.bytes, k), record(expected[k - 1])) << k;
  // The defaults are reported as a warning; the header and the page are still written in full.
  EXPECT_EQ(w.warning, RIO_BAD_HEADER);
  EXPECT_EQ(w.srcdocid, "NONE");
  // Behind the header: the page's G4 data, exactly as the codec writes it.
  EXPECT_EQ(Bytes(w.bytes.begin() + 2048, w.bytes.end()), g4Data(p));
}

TEST_F(CalsTest, OrientationAndDensityAsTheRcbHoldsThem) {
  Page p = smallPage();
  // The density is cut toward zero, not rounded, so 399.9 becomes 0399.
  p.columnDpi = 399.9;
  CalsWrite w = writeCals(p, [](RCB* rcb) {
    rioSetRasterPelPath(rcb, 90);
    rioSetRasterLineProgression(rcb, 90);
    rioSetRasterSrcdocid(rcb, std::string(200, 'd').c_str());
  });
  // The keyword, colon and blank take 10 of the 128 bytes, so 118 of the 200 letters fit and the
  // record has no padding.
  EXPECT_EQ(recordOf(w.bytes, 1), "srcdocid: " + std::string(118, 'd'));
  EXPECT_EQ(recordOf(w.bytes, 8), record("rorient: 090,090"));
  EXPECT_EQ(recordOf(w.bytes, 10), record("rdensty: 0399"));
  EXPECT_EQ(w.warning, RIO_OK);

  // The line progression is left unset this time: 270 goes into the record, as for a fresh RCB,
  // and the warning appears that the fully set orientation above did not cause.
  w = writeCals(p, [](RCB* rcb) { rioSetRasterPelPath(rcb, 90); });
  EXPECT_EQ(recordOf(w.bytes, 8), record("rorient: 090,270"));
  EXPECT_EQ(w.warning, RIO_BAD_HEADER);

  // Numbers longer than their fields lengthen the record; 128 bytes go out.
  w = writeCals(p, [](RCB* rcb) {
    rioSetRasterPelPath(rcb, -1000);
    rioSetRasterLineProgression(rcb, 270);
    // 1e12 does not fit an int32 and stops at its upper end, 2147483647, ten digits where the
    // field normally has four.
    rioSetRasterColumnDPI(rcb, 1e12);
  });
  EXPECT_EQ(recordOf(w.bytes, 8), record("rorient: -1000,270"));
  EXPECT_EQ(recordOf(w.bytes, 10), record("rdensty: 2147483647"));
  // Record 11 is still found at byte 1280, so the longer numbers in records 8 and 10 used up
  // padding and shifted nothing.
  EXPECT_EQ(recordOf(w.bytes, 11), record("notes: NONE"));
}

TEST_F(CalsTest, RecordsAreReadByPosition) {
  Page p = smallPage();
  std::vector<std::string> records = kRecords;
  // Upper case, a foreign keyword and a longer keyword in records 2, 5 and 8: the values must
  // still be found, because the position decides what a record means and the value is located by
  // its colon.
  records[1] = "DSTDOCID: upper case";
  records[4] = "other: keyword";
  records[7] = "orientation: 180,090";
  Bytes file = header(records) + g4Data(p);
  CalsRead r = readCals(file);
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.format, RIO_FMT_CALS);
  EXPECT_EQ(r.columns, 72);
  EXPECT_EQ(r.rows, 37);
  EXPECT_EQ(r.pelPath, 180);
  EXPECT_EQ(r.lineProgression, 90);
  EXPECT_EQ(r.columnDpi, 300);
  EXPECT_EQ(r.rowDpi, 300);
  EXPECT_EQ(r.warning, RIO_OK);
  // The value is the rest of the record after the colon and one blank: 128 - 10 = 118 characters,
  // 12 of text and 106 blanks. For figid it is 128 - 7 = 121.
  EXPECT_EQ(r.srcdocid, "drawing 4711" + std::string(106, ' '));  // kept blank-padded
  EXPECT_EQ(r.figid, "sheet 2" + std::string(114, ' '));
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.page.runs, p.runs);

  // Unlike the RCB's fields, the strings in the block lose their trailing blanks. They keep the
  // keyword just as the file spells it, so that a writer can put the record back unchanged.
  std::string block = std::string("Cals") + '\0' + "srcdocid: drawing 4711" + '\0' +
                      "DSTDOCID: upper case" + '\0' + "txtfilid: NONE" + '\0' + "figid: sheet 2" +
                      '\0' + "other: keyword" + '\0' + "doccls: NONE" + '\0' +
                      "notes: scanned at the plant" + '\0';
  EXPECT_EQ(r.block, textBytes(block));

  // Opened by number, record 1 is read whole from the stream.
  CalsRead explicitly = readCals(file, RIO_FMT_CALS);
  EXPECT_EQ(explicitly.srcdocid, r.srcdocid);
  EXPECT_EQ(explicitly.block, r.block);
  EXPECT_EQ(explicitly.page.runs, p.runs);
}

// Separates values that are accepted with a warning from those that stop the open. A density of
// 250 or a width of 71 is used as it stands, while a missing number, a negative size or another
// raster type leaves nothing to read with.
TEST_F(CalsTest, ValuesAreChecked) {
  struct Case {
    const char* name;
    int record;
    std::string text;
    rioStatus open;
    rioStatus warning;
  } cases[] = {
      {"density 250", 10, "rdensty: 250", RIO_OK, RIO_BAD_HEADER},
      {"row not a multiple of 8", 9, "rpelcnt: 000071,000037", RIO_OK, RIO_BAD_COLUMNS},
      {"odd rotation", 8, "rorient: 045,270", RIO_OK, RIO_BAD_HEADER},
      {"odd progression", 8, "rorient: 090,180", RIO_OK, RIO_BAD_HEADER},
      {"orientation unreadable", 8, "rorient: none", RIO_OK, RIO_OK},
      {"raster type 2", 7, "rtype: 2", RIO_UNKNOWN_FORMAT, 0},
      {"no size", 9, "rpelcnt: 70", RIO_BAD_HEADER, 0},
      {"no density", 10, "rdensty: high", RIO_BAD_HEADER, 0},
      {"negative columns", 9, "rpelcnt: -00070,000037", RIO_BAD_COLUMNS, 0},
      {"negative rows", 9, "rpelcnt: 000072,-00037", RIO_BAD_ROWS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> records = kRecords;
    records[size_t(c.record - 1)] = c.text;
    CalsRead r = readCals(header(records) + g4Data(smallPage()));
    EXPECT_EQ(r.openStatus, c.open);
    // A failed open gives no RCB to ask for a warning, so the last column of those cases is not
    // compared.
    if (c.open == RIO_OK) {
      EXPECT_EQ(r.warning, c.warning);
    }
  }
  std::vector<std::string> records = kRecords;
  // The unusual density is kept for both directions in spite of its warning, and an unreadable
  // orientation becomes 0 and 90.
  records[9] = "rdensty: 250";
  records[7] = "rorient: junk";
  CalsRead r = readCals(header(records) + g4Data(smallPage()));
  EXPECT_EQ(r.columnDpi, 250);
  EXPECT_EQ(r.rowDpi, 250);
  EXPECT_EQ(r.pelPath, 0);
  EXPECT_EQ(r.lineProgression, 90);

  // 1001 columns: accepted with warning -14 (the data is for 1001 columns).
  Page wide = pageOf(randomModel(3, 1001, 5));
  records = kRecords;
  records[8] = "rpelcnt: 001001,000003";
  r = readCals(header(records) + g4Data(wide));
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.columns, 1001);
  EXPECT_EQ(r.warning, RIO_BAD_COLUMNS);
  // Equal runs show that the rows were decoded for 1001 columns; a width rounded to a multiple of
  // 8 would not match the coded data.
  EXPECT_EQ(r.page.runs, wide.runs);
}

TEST_F(CalsTest, RecordsWithoutAValueReadNothingBeyondThemselves) {
  std::vector<std::string> records = kRecords;
  records[3] = "figid sheet 2";               // no colon
  records[10] = std::string(127, 'n') + ":";  // colon in the last column
  // The value begins two places after the colon. With the colon at index 126 that is index 128,
  // the first byte behind the record, so a reader has to check the start against the record's end.
  records[5] = std::string(126, 'd') + ":x";  // one character after the colon
  CalsRead r = readCals(header(records) + g4Data(smallPage()));
  EXPECT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.figid, "");
  EXPECT_EQ(r.notes, "");

  // These three records must yield a value. Record 7 decides whether the file is taken as this
  // format at all, hence its different status.
  for (int k : {7, 9, 10}) {
    records = kRecords;
    records[size_t(k - 1)] = std::string(127, ' ') + ":";
    EXPECT_EQ(readCals(header(records)).openStatus, k == 7 ? RIO_UNKNOWN_FORMAT : RIO_BAD_HEADER)
        << k;
    records[size_t(k - 1)] = "no colon at all";
    EXPECT_EQ(readCals(header(records)).openStatus, k == 7 ? RIO_UNKNOWN_FORMAT : RIO_BAD_HEADER)
        << k;
  }
}

TEST_F(CalsTest, ShortHeadersAndShortData) {
  Bytes file = header() + g4Data(smallPage());
  // 4 and 5 bytes end inside record 1, 200 inside record 2, and 2047 is one byte short of the full
  // header.
  for (size_t size : {4u, 5u, 200u, 2047u}) {
    CalsRead r = readCals(Bytes(file.begin(), file.begin() + std::ptrdiff_t(size)));
    EXPECT_EQ(r.openStatus, RIO_IO_ERROR) << size;
  }
  // The header alone: no G4 data can hold the declared rows.
  CalsRead r = readCals(header());
  EXPECT_EQ(r.openStatus, RIO_BAD_HEADER);
  // Data that ends inside the page: the rows up to there, then the end.
  Bytes data = g4Data(smallPage());
  r = readCals(header() + Bytes(data.begin(), data.begin() + std::ptrdiff_t(data.size() / 2)));
  EXPECT_EQ(r.openStatus, RIO_OK);
  // Neither code may appear: a caller that saw RIO_EOP would take the cut page for a complete one.
  EXPECT_NE(r.error, RIO_OK);
  EXPECT_NE(r.error, RIO_EOP);
}

TEST_F(CalsTest, ACopyReproducesTheIdentifyingRecords) {
  Page p = smallPage();
  std::vector<std::string> records = kRecords;
  // The second blank belongs to the value and has to survive the copy, since the records are
  // compared byte for byte.
  records[0] = "srcdocid:  two blanks";
  // Orientation and density differ from the writer's defaults 000,270 and 0400, so finding them in
  // the output proves that they were carried over.
  records[7] = "rorient: 180,090";
  records[9] = "rdensty: 0600";
  Bytes in = header(records) + g4Data(p);

  FILE* fi = fileWith(in);
  FILE* fo = tmpfile();
  rioStream* si = rioOpenStream(fi, "r");
  rioStream* so = rioOpenStream(fo, "w");
  rioStatus st = 1;
  RCB* rcb = rioOpenRasterCopy(si, RIO_FORMAT_DETECT, so, RIO_FMT_CALS, &st);
  ASSERT_NE(rcb, nullptr);
  while (rioReadRasterSline(rcb)) {
    rioWriteRasterSline(rcb);
    rioSwapRasterSlines(rcb);
  }
  rioCloseRaster(rcb);  // a copy RCB releases the reader's block itself
  rioCloseStream(so);
  Bytes out = fileBytes(fo);
  fclose(fi);
  fclose(fo);

  ASSERT_EQ(out.size(), in.size());
  // These seven travel as text in the block. Records 8 and 10 are not in it and are written from
  // the RCB's orientation and resolution.
  for (int k : {1, 2, 3, 4, 5, 6, 11}) EXPECT_EQ(recordOf(out, k), recordOf(in, k)) << k;
  EXPECT_EQ(recordOf(out, 8), record("rorient: 180,090"));
  EXPECT_EQ(recordOf(out, 10), record("rdensty: 0600"));
  EXPECT_EQ(Bytes(out.begin() + 2048, out.end()), g4Data(p));
}

TEST_F(CalsTest, ACallersBlockIsReadWithinItsSize) {
  Page p = smallPage();
  const std::string full = std::string("Cals") + '\0' + "srcdocid: a" + '\0' + "dstdocid: b" +
                           '\0' + "txtfilid: c" + '\0' + "figid: d" + '\0' + "srcgph: e" + '\0' +
                           "doccls: f" + '\0' + "notes: g" + '\0';
  const char* all[] = {"srcdocid: a", "dstdocid: b", "txtfilid: c", "figid: d",
                       "srcgph: e",   "doccls: f",   "notes: g"};
  // The seventh string goes to record 11, because records 7 to 10 are not taken from the block.
  const int recordOfString[] = {1, 2, 3, 4, 5, 6, 11};

  // Handed over by pointer alone, as the picture export does.
  Bytes block = textBytes(full);
  // No size is given here, so the strings are bounded by their zero bytes; the block has to
  // outlive the writing of the header.
  CalsWrite w = writeCals(p, [&](RCB* rcb) { rioSetRasterUserData(rcb, block.data()); });
  for (int i = 0; i < 7; ++i) EXPECT_EQ(recordOf(w.bytes, recordOfString[i]), record(all[i]));

  // With its size: the strings past the size are not used; the records they
  // would have given come from the RCB. The copy is exactly that long, so
  // reading past it would be caught.
  void* copy = nullptr;
  w = writeCals(p, [&](RCB* rcb) {
    // 5 bytes for "Cals" and its zero, 12 for "srcdocid: a" and its zero, then 6 of the next
    // string: 23 in all. The cut string is still used, as "dstdoc".
    rioSetRasterUserDataCopy(rcb, 5 + 12 + 6, full.data());  // "dstdocid: b" cut to "dstdoc"
    copy = rioGetRasterUserData(rcb);
    rioSetRasterFigid(rcb, "own figure");
  });
  // The copy is the caller's to free, and not before writeCals has returned, since the header is
  // written from it.
  std::free(copy);
  EXPECT_EQ(recordOf(w.bytes, 1), record("srcdocid: a"));
  EXPECT_EQ(recordOf(w.bytes, 2), record("dstdoc"));
  EXPECT_EQ(recordOf(w.bytes, 3), record("txtfilid: NONE"));
  EXPECT_EQ(recordOf(w.bytes, 4), record("figid: own figure"));
  EXPECT_EQ(recordOf(w.bytes, 11), record("notes: NONE"));

  // A pointer-only block whose first string never ends within a record is
  // not read beyond one record and gives no records.
  Bytes unterminated = textBytes(std::string("Cals") + '\0' + std::string(200, 'x'));
  w = writeCals(p, [&](RCB* rcb) { rioSetRasterUserData(rcb, unterminated.data()); });
  EXPECT_EQ(recordOf(w.bytes, 1), record("srcdocid: NONE"));

  // Anything else is no block.
  for (const char* other : {"Tiff", "Cal", "Calsx"}) {
    Bytes b = textBytes(std::string(other) + '\0' + "srcdocid: z" + '\0');
    w = writeCals(p, [&](RCB* rcb) { rioSetRasterUserData(rcb, b.data()); });
    EXPECT_EQ(recordOf(w.bytes, 1), record("srcdocid: NONE")) << other;
  }
}

TEST_F(CalsTest, ShortWriteOfAHeaderRecordIsRecorded) {
  // The first filler leaves 100 bytes free, so record 1 already crosses the end of the buffer. The
  // second leaves 1202: nine records take 1152, and record 10 crosses with 50 left. A failure is
  // thus met at the start and in the middle of the header.
  for (int32_t filler : {16384 - 100, 16384 - 128 * 9 - 50}) {
    FailingSink sink;
    FILE* f = tmpfile();
    rioStream* out = rioOpenStream(f, "w");
    ASSERT_EQ(rioStreamSetWriter(out, FailingSink::write, &sink), 1);
    Bytes pad(size_t(filler), 0);
    rioStreamWrite(pad.data(), filler, out);  // the next write meets a full buffer
    rioStatus st = 0;
    RCB* rcb = rioOpenRasterWrite(out, 16, 1, RIO_FMT_CALS, &st, nullptr);
    // The open succeeds although the sink will fail, because the header goes out with the first
    // row; that call is the one that must report the error, and the RCB must keep it.
    ASSERT_NE(rcb, nullptr);
    putRow(rcb, {0, 8});
    EXPECT_EQ(rioWriteRasterSline(rcb), RIO_IO_ERROR);
    EXPECT_EQ(rioGetRasterError(rcb), RIO_IO_ERROR);
    rioCloseRaster(rcb);
    rioCloseStream(out);
    fclose(f);
  }
}
