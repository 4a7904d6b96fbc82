// One translation through TranslateMain: the straight and rotated copies, the
// input's resolution, every message of the driver with the second message of a
// failed translation, the output file's safety (same file, temporary file,
// existing files) and the printer ports.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "korvane/rio/formatkeys.h"
#include "translator/printerport.h"
#include "translator/simport.h"
#include "translator/tests/translator_support.h"

namespace {

using namespace translatortest;
using Texts = std::vector<std::string>;

// Pages are written and read around the translations with the toolkit's scratch heap.
class TranslateDriver : public ::testing::Test {
  // The fixture's members are built before a test body runs and destroyed after it, so a page made
  // inside a test lives and dies within this heap.
  testsupport::ScratchHeap heap_;
};
using PrinterPort = TranslateDriver;

// The maker's G4 format (5), with its header, written by the file layer.
void writeG4(const std::string& path, const Page& page) { writeFile(path, riotest::writePage(5, page)); }

// A format of 0 leaves the reader to find the format from the bytes. The tests use this to learn
// what was really written: the copy to "out.rnl" comes back as format 3 without being told.
riotest::ReadResult readBack(const std::string& path, rioFormatId format = 0) {
  return riotest::readPage(readFile(path), format);
}

// The plain path from end to end: a G4 input, an output format chosen by the extension, and no
// options. The page is then read back and compared field by field.
TEST_F(TranslateDriver, StraightCopyKeepsPixelsAndResolution) {
  TempDir dir;
  Messages m;
  Page page = samplePage(101, 47, 300);
  // With 300 by 150 dpi a swap of the two axes, or one value used for both, shows up. A page with
  // equal resolutions would hide it.
  page.rowDpi = 150;
  writeG4(dir / "in.g4", page);
  ASSERT_EQ(translate({dir / "in.g4", dir / "out.rnl"}), 1);
  EXPECT_TRUE(m.texts().empty());
  riotest::ReadResult r = readBack(dir / "out.rnl");
  EXPECT_EQ(r.format, 3);
  // A complete page ends with the end-of-page code, not with zero, so RIO_EOP is the good result
  // here.
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.page.columns, 101);
  EXPECT_EQ(r.page.rows, 47);
  EXPECT_EQ(r.page.columnDpi, 300);
  EXPECT_EQ(r.page.rowDpi, 150);
  EXPECT_EQ(r.page.runs, page.runs);
  // Nothing but the input and the output is left in the folder.
  EXPECT_EQ(dir.names(), (Texts{"in.g4", "out.rnl"}));
}

TEST_F(TranslateDriver, GivenDpiReplacesTheFilesAndNoneMeans200) {
  TempDir dir;
  Messages m;
  Page page = samplePage(64, 20, 300);
  writeG4(dir / "in.g4", page);
  // The page goes from 300 to 72 dpi while its runs stay equal, so -dpi only relabels the page.
  // Scaling is what -xdpi and -ydpi do, as the rotation test shows.
  ASSERT_EQ(translate({"-dpi", "72", dir / "in.g4", dir / "a.g4"}), 1);
  riotest::ReadResult r = readBack(dir / "a.g4");
  EXPECT_EQ(r.page.columnDpi, 72);
  EXPECT_EQ(r.page.rowDpi, 72);
  EXPECT_EQ(r.page.runs, page.runs);

  // A header without resolution (both zero) is taken as 200 x 200.
  Bytes bytes = riotest::writePage(3, page);
  // These eight bytes are where the header keeps its resolution; the rest of the file stays valid.
  std::fill(bytes.begin() + 18, bytes.begin() + 26, 0);
  writeFile(dir / "nodpi.rnl", bytes);
  // Checks the test's own edit. If the header's layout moved, the fill above would miss the
  // resolution, and this line would say so before the default of 200 is judged.
  ASSERT_EQ(riotest::readPage(bytes, 0).page.columnDpi, 0);
  ASSERT_EQ(translate({dir / "nodpi.rnl", dir / "b.g4"}), 1);
  r = readBack(dir / "b.g4");
  EXPECT_EQ(r.page.columnDpi, 200);
  EXPECT_EQ(r.page.rowDpi, 200);
  EXPECT_TRUE(m.texts().empty());
}

TEST_F(TranslateDriver, OutputNameIsKeptAsGiven) {
  TempDir dir;
  Messages m;
  std::filesystem::create_directory(dir / "Sub.DIR");
  writeG4(dir / "in.g4", samplePage(40, 10, 200));
  // An unrelated file whose name differs only in case is another file.
  writeFile(dir / "Sub.DIR/plan.rnl", {'k', 'e', 'e', 'p'});
  // Receives the argument vector as the translation left it. Element 0 is the program name, so the
  // output name of a two-name call is element 2.
  std::vector<std::string> after;
  ASSERT_EQ(translate({dir / "in.g4", dir / "Sub.DIR/PLAN.RNL"}, &after), 1);
  EXPECT_EQ(after[2], dir / "Sub.DIR/PLAN.RNL");
  EXPECT_EQ(readBack(dir / "Sub.DIR/PLAN.RNL").format, 3);
  // Needs a file system that tells upper from lower case. If the driver lower-cased the output
  // name, the four bytes of this file would be overwritten.
  EXPECT_EQ(readFile(dir / "Sub.DIR/plan.rnl"), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(m.texts().empty());
}

// One failing call and the exact list of texts it must show, in order. A stop before reading
// begins gives one text; a failure while reading gives the cause and then the "Incomplete
// translation" line.
struct MessageCase {
  const char* what;
  std::vector<std::string> args;  // "@" stands for the folder
  Texts messages;  // "@" stands for the folder here too
};

TEST_F(TranslateDriver, EveryMessageOfAFailedTranslation) {
  TempDir dir;
  writeG4(dir / "in.g4", samplePage(64, 30, 200));
  Bytes good = riotest::writePage(5, samplePage(64, 30, 200));
  // Half of the file still holds enough to recognise the format, so this input gets past detection
  // and fails in the page data. The junk file already fails at detection.
  writeFile(dir / "short.g4", Bytes(good.begin(), good.begin() + good.size() / 2));
  writeFile(dir / "junk.g4", Bytes(300, 0x55));
  writeFile(dir / "empty.g4", {});
  std::filesystem::create_directory(dir / "folder.rnl");
  const MessageCase cases[] = {
      {"missing input", {"@/none.g4", "@/out.rnl"},
       {"Cannot open input file @/none.g4: No such file or directory"}},
      {"folder as input", {"@/folder.rnl", "@/out.g4"},
       {"Cannot open input file @/folder.rnl: Is a directory"}},
      {"no extension", {"@/in.g4", "@/out"}, {"Invalid output format type for @/out"}},
      {"dot first", {"@/in.g4", "@/.rnl"}, {"Invalid output format type for @/.rnl"}},
      {"unknown key and extension", {"-rof", "cit", "@/in.g4", "@/out.cit"},
       {"Invalid output format type for @/out.cit"}},
      {"port without format", {"@/in.g4", "LPT2"}, {"Invalid output format type for LPT2"}},
      {"port with a file format", {"-rof", "rnl", "@/in.g4", "lpt1"},
       {"Printer port only supported for large format plotters"}},
      {"port with PCL after it", {"@/in.g4", "lpt1", "-rof", "rnl"},
       {"Printer port only supported for large format plotters"}},
      {"missing folder", {"@/in.g4", "@/nowhere/out.rnl"},
       {"Cannot open output file @/nowhere/out.rnl: No such file or directory"}},
      {"folder as output", {"@/in.g4", "@/folder.rnl"},
       {"Cannot open output file @/folder.rnl: Is a directory"}},
      {"unknown bytes", {"@/junk.g4", "@/out.rnl"},
       {"Cannot read @/junk.g4: unknown raster format type", "Incomplete translation of @/junk.g4"}},
      // A short read while detecting is the stream's I/O error: a read, not a write.
      {"empty input", {"@/empty.g4", "@/out.rnl"},
       {"Cannot read @/empty.g4: Stream I/O error: the file ends early",
        "Incomplete translation of @/empty.g4"}},
      {"page ends early", {"@/short.g4", "@/out.rnl"},
       {"Cannot read @/short.g4: unexpected input Stream EOF",
        "Incomplete translation of @/short.g4"}},
  };
  // Replaces each "@" by the temporary folder's path, which is known only at run time: with the
  // folder /tmp/x, "@/in.g4" becomes "/tmp/x/in.g4".
  auto expand = [&](const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '@' ? dir.path() : std::string(1, ch);
    return out;
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    Texts expected;
    for (const std::string& t : c.messages) expected.push_back(expand(t));
    // A new collector for each case, made before the call, so texts of an earlier case cannot be
    // counted in this one.
    Messages m;
    EXPECT_EQ(translate(args), 0);
    EXPECT_EQ(m.texts(), expected);
    for (const auto& s : m.shown) EXPECT_EQ(s.caption, "Imgconvert Error");
    // Checked inside the loop so that the trace names the case that left a file. Outputs with
    // other names, such as "@/out", are caught by the folder listing after the loop.
    EXPECT_FALSE(exists(dir / "out.rnl"));
  }
  // Nothing was left behind by any of them.
  EXPECT_EQ(dir.names(), (Texts{"empty.g4", "folder.rnl", "in.g4", "junk.g4", "short.g4"}));
}

TEST_F(TranslateDriver, AnEarlyEndIsReportedAndTheShortPageNotWritten) {
  TempDir dir;
  Page page = samplePage(64, 30, 200);
  Bytes file = riotest::writePage(5, page);
  // Changing this one byte is enough, because the count of 30 and the new 31 both fit in it.
  file[29] = 31;  // the header's row count: one row more than the data holds
  writeFile(dir / "in.g4", file);
  Messages m;
  EXPECT_EQ(translate({dir / "in.g4", dir / "out.rnl"}), 0);
  // The coded data is whole here and only the row count disagrees, so the text differs from the
  // one for a file cut in the middle.
  EXPECT_EQ(m.texts(), (Texts{"Cannot read " + dir / "in.g4" + ": too many or too few rows",
                              "Incomplete translation of " + dir / "in.g4"}));
  EXPECT_FALSE(exists(dir / "out.rnl"));
}

TEST_F(TranslateDriver, RefusesToWriteOverItsInputUnderAnotherName) {
  TempDir dir;
  Page page = samplePage(64, 30, 200);
  writeG4(dir / "plan.g4", page);
  // Kept to prove that the input survives: opening it as output would already have emptied it,
  // even if the translation then stopped.
  const Bytes before = readFile(dir / "plan.g4");
  ASSERT_EQ(link((dir / "plan.g4").c_str(), (dir / "hard.g4").c_str()), 0);
  ASSERT_EQ(symlink((dir / "plan.g4").c_str(), (dir / "soft.g4").c_str()), 0);
  // In each pair the two names differ as text but lead to one file: by a hard link, by a symbolic
  // link on either side, and by a "/./" in the path. Comparing the strings, which is enough for
  // two equal names, finds none of them, so the files themselves have to be compared.
  const std::vector<std::vector<std::string>> cases = {
      {dir / "plan.g4", dir / "hard.g4"},
      {dir / "plan.g4", dir / "soft.g4"},
      {dir / "soft.g4", dir / "plan.g4"},
      {dir / "plan.g4", dir.path() + "/./plan.g4"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    Messages m;
    EXPECT_EQ(translate(args), 0);
    // One text only: the refusal comes before reading starts, so no "Incomplete translation"
    // follows.
    EXPECT_EQ(m.texts(), Texts{"Input file and output file must have different names"});
    EXPECT_EQ(readFile(dir / "plan.g4"), before);
  }
  EXPECT_EQ(dir.names(), (Texts{"hard.g4", "plan.g4", "soft.g4"}));
}

TEST_F(TranslateDriver, ExistingOutputIsReplacedOnlyBySuccess) {
  TempDir dir;
  Page page = samplePage(64, 30, 200);
  writeG4(dir / "in.g4", page);
  writeFile(dir / "bad.g4", Bytes(200, 0x55));
  writeFile(dir / "out.rnl", Bytes{'o', 'l', 'd'});
  // Set explicitly so that the umask plays no part. The mode must still be 0640 after the file has
  // been replaced, although a newly created file would usually get another one.
  chmod((dir / "out.rnl").c_str(), 0640);

  Messages m;
  EXPECT_EQ(translate({dir / "bad.g4", dir / "out.rnl"}), 0);
  // The failed run must leave the old three bytes, so the output cannot be emptied before the
  // input has proved readable.
  EXPECT_EQ(readFile(dir / "out.rnl"), (Bytes{'o', 'l', 'd'}));

  EXPECT_EQ(translate({dir / "in.g4", dir / "out.rnl"}), 1);
  EXPECT_EQ(readBack(dir / "out.rnl").page.runs, page.runs);
  struct stat st;
  ASSERT_EQ(stat((dir / "out.rnl").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A link keeps pointing at the file, which gets the output.
  ASSERT_EQ(symlink((dir / "target.rnl").c_str(), (dir / "link.rnl").c_str()), 0);
  // The link was made first and pointed at nothing until now; symlink does not need its target to
  // exist.
  writeFile(dir / "target.rnl", Bytes{'x'});
  EXPECT_EQ(translate({dir / "in.g4", dir / "link.rnl"}), 1);
  // Moving a finished temporary file onto the link's own name would turn the link into an ordinary
  // file. The output has to go to the name the link points at.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.rnl"));
  EXPECT_EQ(readBack(dir / "target.rnl").page.runs, page.runs);
  EXPECT_EQ(dir.names(), (Texts{"bad.g4", "in.g4", "link.rnl", "out.rnl", "target.rnl"}));
}

TEST_F(TranslateDriver, NamesAreFileNamesAndNothingElse) {
  TempDir dir;
  writeG4(dir / "in.g4", samplePage(40, 10, 200));
  Messages m;
  // Shell syntax in a name without a slash. If the name ever reached a shell, one of the "pwned"
  // files would appear, or the name would be cut at the semicolon, and the listing below would
  // differ.
  const std::string odd = "a;touch pwned$(touch pwned2)`touch pwned3` | x.rnl";
  ASSERT_EQ(translate({dir / "in.g4", dir / odd}), 1);
  EXPECT_EQ(dir.names(), (Texts{odd, "in.g4"}));
}

TEST_F(TranslateDriver, ReadOnlyOutputIsNotTouched) {
  // Run as an ordinary user because root may write to a file of mode 0444, and the refusal would
  // never come. The returned number tells which check failed: 1 the result, 2 the message, 3 the
  // old content; 0 means that they all held.
  const int failed = asOrdinaryUser([](const TempDir& dir) {
    writeG4(dir / "in.g4", samplePage(64, 30, 200));
    writeFile(dir / "out.rnl", Bytes{'o', 'l', 'd'});
    chmod((dir / "out.rnl").c_str(), 0444);
    Messages m;
    if (translate({dir / "in.g4", dir / "out.rnl"}) != 0) return 1;
    if (m.texts() != Texts{"Cannot open output file " + dir / "out.rnl" + ": Permission denied"})
      return 2;
    if (readFile(dir / "out.rnl") != Bytes{'o', 'l', 'd'}) return 3;
    return 0;
  });
  EXPECT_EQ(failed, 0);
}

TEST_F(TranslateDriver, AFailedWriteNamesTheOutputAndTheSystemsReason) {
  TempDir dir;
  writeG4(dir / "in.g4", samplePage(64, 30, 200));
  Messages m;
  // On Linux this device opens normally and fails writes with "no space left", which gives a write
  // error without filling a disk. It has no extension, so -rof must name the format.
  EXPECT_EQ(translate({"-rof", "rnl", dir / "in.g4", "/dev/full"}), 0);
  EXPECT_EQ(m.texts(), (Texts{"Unable to complete writing file /dev/full: No space left on device",
                              "Incomplete translation of " + dir / "in.g4"}));
}

TEST_F(TranslateDriver, DeviceOutputIsWrittenInPlaceAndNeverRemoved) {
  TempDir dir;
  writeG4(dir / "in.g4", samplePage(64, 30, 200));
  writeFile(dir / "bad.g4", Bytes(200, 0x55));
  Messages m;
  // With neither an extension nor -rof no format can be chosen, so this call fails on the name
  // alone.
  EXPECT_EQ(translate({dir / "in.g4", "/dev/null"}, nullptr), 0);  // no extension
  EXPECT_EQ(translate({"-rof", "rnl", dir / "in.g4", "/dev/null"}), 1);
  // The damaged input fails with the device as output. Cleaning up by deleting the output would
  // remove the device node itself when the tests run as root, which the next check looks for.
  EXPECT_EQ(translate({"-rof", "rnl", dir / "bad.g4", "/dev/null"}), 0);
  EXPECT_TRUE(exists("/dev/null"));
  EXPECT_EQ(dir.names(), (Texts{"bad.g4", "in.g4"}));
}

// Pixel (x, y) of the page turned counter-clockwise by quarter turns.
Page turnedByHand(const Page& page, int quarters) {
  auto px = pixels(page, page.columns, page.rows);
  const int32_t w = page.columns, h = page.rows;
  // A turn by one or three quarters exchanges width and height, so a 75 by 41 page becomes 41 by
  // 75.
  const bool swap = quarters % 2 == 1;
  const int32_t ow = swap ? h : w, oh = swap ? w : h;
  std::vector<riotest::Row> runs(static_cast<size_t>(oh));
  for (int32_t y = 0; y < oh; ++y)
    for (int32_t x = 0; x < ow;) {
      // Maps column cx of output row y back to the source. With one quarter on a page 75 wide,
      // output (0, 0) reads source (74, 0): the top right corner moves to the top left, which is
      // counter-clockwise. With three quarters and 41 rows it reads (0, 40), the bottom left
      // corner.
      auto at = [&](int32_t cx) {
        int32_t sx = cx, sy = y;
        if (quarters == 1) sx = w - 1 - y, sy = cx;
        else if (quarters == 2) sx = w - 1 - cx, sy = h - 1 - y;
        else if (quarters == 3) sx = y, sy = h - 1 - cx;
        return px[size_t(sy)][size_t(sx)] != 0;
      };
      if (!at(x)) {
        ++x;
        continue;
      }
      // x moves on until the first white pixel or the row's end, so the run is stored as its start
      // and the column after its last pixel: black at 3, 4 and 5 gives 3, 6.
      int32_t s = x;
      while (x < ow && at(x)) ++x;
      runs[size_t(y)].insert(runs[size_t(y)].end(), {s, x});
    }
  Page out = pageOf(ow, oh, 0, runs);
  // Resolutions belong to the axes and are exchanged with them: 204 by 98 dpi turned once is 98 by
  // 204.
  out.columnDpi = swap ? page.rowDpi : page.columnDpi;
  out.rowDpi = swap ? page.columnDpi : page.rowDpi;
  return out;
}

TEST_F(TranslateDriver, RotationTurnsThePageCounterClockwise) {
  TempDir dir;
  Page page = samplePage(75, 41, 204);
  page.rowDpi = 98;  // a fax page: the resolutions follow the axes
  writeG4(dir / "in.g4", page);
  // A turn by 0 is included, so giving -rot without turning must match the plain copy. The passes
  // write the same output name, each replacing the file of the one before.
  for (int quarters : {0, 1, 2, 3}) {
    SCOPED_TRACE(quarters);
    Messages m;
    ASSERT_EQ(translate({"-rot", std::to_string(quarters * 90), dir / "in.g4", dir / "out.g4"}), 1);
    EXPECT_TRUE(m.texts().empty());
    riotest::ReadResult r = readBack(dir / "out.g4");
    Page expected = turnedByHand(page, quarters);
    EXPECT_EQ(r.page.columns, expected.columns);
    EXPECT_EQ(r.page.rows, expected.rows);
    EXPECT_EQ(r.page.columnDpi, expected.columnDpi);
    EXPECT_EQ(r.page.rowDpi, expected.rowDpi);
    EXPECT_EQ(r.page.runs, expected.runs);
  }
  // Turned, then resampled: the turned page's own resolutions are scaled.
  ASSERT_EQ(translate({"-rot", "270", "-xdpi", "196", "-ydpi", "102", dir / "in.g4", dir / "both.g4"}), 1);
  // The order of the two steps decides the size. Scaling the 41 columns by the unturned page's 204
  // dpi would give about 39 columns instead of 82.
  riotest::ReadResult both = readBack(dir / "both.g4");
  EXPECT_EQ(both.page.columns, 82);  // 41 rows at 98 dpi become 82 columns at 196
  EXPECT_EQ(both.page.rows, 38);     // 75 columns at 204 dpi become 37.5 rows at 102
  // -dpi overrides both of the turned page's unequal resolutions, 98 and 204, with the one value.
  ASSERT_EQ(translate({"-rot", "90", "-dpi", "400", dir / "in.g4", dir / "dpi.g4"}), 1);
  EXPECT_EQ(readBack(dir / "dpi.g4").page.columnDpi, 400);
  EXPECT_EQ(readBack(dir / "dpi.g4").page.rowDpi, 400);
}

TEST_F(TranslateDriver, RotationRefusesADamagedInputAndLeavesNoOutput) {
  TempDir dir;
  Page page = samplePage(64, 40, 200);
  Bytes bytes = riotest::writePage(5, page);
  writeFile(dir / "short.g4", Bytes(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)));
  Messages m;
  // Without the turn the same input fails with the same text.
  EXPECT_EQ(translate({dir / "short.g4", dir / "out.g4"}), 0);
  // The plain run's texts serve as the reference for the turned runs. Only the beginning of the
  // first one is fixed below, so the test does not depend on which read error the cut happens to
  // cause.
  const Texts straight = m.texts();
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[0].rfind("Cannot read " + dir / "short.g4" + ": ", 0), 0u) << straight[0];
  for (const char* angle : {"90", "180"}) {
    SCOPED_TRACE(angle);
    // The collector lives across several translations here and would otherwise still hold the
    // texts of the run before.
    m.clear();
    EXPECT_EQ(translate({"-rot", angle, dir / "short.g4", dir / "out.g4"}), 0);
    EXPECT_EQ(m.texts(), straight);
    EXPECT_FALSE(exists(dir / "out.g4"));
  }

  writeFile(dir / "junk.g4", Bytes(100, 0x55));
  m.clear();
  EXPECT_EQ(translate({"-rot", "90", dir / "junk.g4", dir / "out.g4"}), 0);
  EXPECT_EQ(m.texts(), (Texts{"Cannot read " + dir / "junk.g4" + ": unknown raster format type",
                              "Incomplete translation of " + dir / "junk.g4"}));
  EXPECT_EQ(dir.names(), (Texts{"junk.g4", "short.g4"}));
}

TEST_F(TranslateDriver, ClippingCutsRunsAtTheWriterWidth) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  RCB* writer = rioOpenRasterWrite(out, 100, 1, 3, &st, nullptr);
  ASSERT_NE(writer, nullptr);
  // The list holds start and end pairs closed by a pair of -1. For a width of 100 the run 5 to 10
  // stays, 90 to 120 is cut to 90 to 100, and 130 to 140 is dropped.
  const int32_t row1[] = {5, 10, 90, 120, 130, 140, -1, -1};
  ClipTranslateRow(row1, writer);
  EXPECT_EQ(riotest::rowOf(writer->sline), (riotest::Row{5, 10, 90, 100}));
  // A run starting exactly at the width has no pixel left and must vanish, not stay as an empty
  // run from 100 to 100.
  const int32_t row2[] = {5, 10, 100, 101, -1, -1};
  ClipTranslateRow(row2, writer);
  EXPECT_EQ(riotest::rowOf(writer->sline), (riotest::Row{5, 10}));
  // An empty list must also clear the writer's line, which still holds the row before.
  const int32_t row3[] = {-1, -1};
  ClipTranslateRow(row3, writer);
  EXPECT_EQ(riotest::rowOf(writer->sline), riotest::Row{});
  // A list longer than any row of the width is cut where the buffer ends.
  std::vector<int32_t> many;
  // Makes 200 runs, twice each of 0-1, 1-2 and so on up to 99-100. None passes the width, so
  // clipping at column 100 removes nothing and only the limit on the buffer can stop the copy.
  for (int32_t x = 0; x < 400; x += 2) many.insert(many.end(), {x / 4, x / 4 + 1});
  many.insert(many.end(), {-1, -1});
  ClipTranslateRow(many.data(), writer);
  // At most 50 separate runs fit in 100 pixels, which is 100 numbers; the list offers 400.
  EXPECT_LE(riotest::rowOf(writer->sline).size(), 100u);
  // Closed in the reverse order of opening, since the writer uses the stream and the stream uses
  // the file.
  rioCloseRaster(writer);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(PrinterPort, WriteStopsAtEachStatusBitAndKeepsIt) {
  SimulatedPrinterPort port;
  PrinterPortSetService(&port);
  for (uint8_t bit : {PRINTER_TIMED_OUT, PRINTER_IO_ERROR, PRINTER_OUT_OF_PAPER}) {
    SCOPED_TRACE(int(bit));
    // The stopping point differs with the bit, so a count left over from another pass would not
    // match. The added 0x10 does not stop the port itself, but shows that the whole status byte is
    // kept.
    port.StopAfter(1000 + bit, uint8_t(bit | 0x10));
    PrinterPortState state;
    state.port = 2;
    // The stream has no file behind it; the writer function set next takes the bytes, with the
    // state as its context.
    rioStream* s = rioOpenStream(nullptr, "w");
    ASSERT_EQ(rioStreamSetWriter(s, PrinterPortWrite, &state), 1);
    // Far longer than the stopping point, so the port stops in the middle of the data.
    std::vector<uint8_t> block(30000, 0xA5);
    rioStreamWrite(block.data(), int32_t(block.size()), s);
    EXPECT_EQ(rioCloseStream(s), 0);
    EXPECT_EQ(state.started, 1);
    EXPECT_EQ(state.status, uint8_t(bit | 0x10));
    EXPECT_EQ(port.Received(2).size(), 1000u + bit);
    // Assigns a new value to the same object, so the installed service pointer stays valid while
    // counts and stopping point start afresh.
    port = SimulatedPrinterPort();
  }
  // Other status bits do not stop it.
  port.StopAfter(10, 0x80 | 0x40 | 0x10);
  PrinterPortState state{3, 0, 0};
  EXPECT_EQ(PrinterPortWrite("abcdefghijklmnopqrstuvwxyz", 1, 26, &state), 26u);
  EXPECT_EQ(port.Initialisations(3), 1);
  // The result counts bytes, not items: one item of two bytes gives 2. The state remembers that
  // the port was started, so it is not initialised a second time.
  EXPECT_EQ(PrinterPortWrite("ab", 2, 1, &state), 2u);
  EXPECT_EQ(port.Initialisations(3), 1);
  EXPECT_EQ(state.status, 0);
  // The service is a pointer to a local object and must be taken back before that object goes.
  PrinterPortSetService(nullptr);
}

// The first format a port takes that has a writer in the table, or 0.
rioFormatId writablePortFormat(const char** key) {
  const std::pair<rioFormatId, const char*> formats[] = {{8, "rtl"},  {11, "jdl"}, {12, "crf"},
                                                          {16, "vbf"}, {28, "jd4"}, {29, "hpg"},
                                                          {14, "pcl"}, {9, "ps"}};
  // The first entry with a real line writer wins, so the table's order is the order of preference.
  // The key is set only when a format is found.
  for (auto [f, k] : formats)
    if (rioFormatTable[f].drvWriteLine != rioDrvNotImplemented) {
      *key = k;
      return f;
    }
  return 0;
}

TEST_F(PrinterPort, TranslationToAPortAndItsMessages) {
  const char* key = nullptr;
  const rioFormatId format = writablePortFormat(&key);
  if (!format) GTEST_SKIP() << "no plotter format has a writer yet";
  TempDir dir;
  writeG4(dir / "in.g4", samplePage(64, 30, 200));
  SimulatedPrinterPort port;
  PrinterPortSetService(&port);
  Messages m;
  ASSERT_EQ(translate({dir / "in.g4", "LPT3", "-rof", key}), 1);
  EXPECT_TRUE(m.texts().empty());
  // The length of a complete run, used below to stop the port halfway through the same
  // translation.
  const size_t sent = port.Received(3).size();
  EXPECT_GT(sent, 0u);
  EXPECT_EQ(port.Initialisations(3), 1);
  EXPECT_EQ(port.Releases(3), 1);
  EXPECT_FALSE(exists("lpt3"));

  // Two of the statuses carry two bits, which fixes the order of the tests: out of paper is named
  // before an I/O error, and an I/O error before a timeout.
  const std::pair<uint8_t, const char*> stops[] = {
      {PRINTER_OUT_OF_PAPER | PRINTER_IO_ERROR, "Printer out of paper"},
      {PRINTER_IO_ERROR | PRINTER_TIMED_OUT, "Printer I/O error"},
      {PRINTER_TIMED_OUT, "Printer timed out"},
  };
  for (auto [status, text] : stops) {
    SCOPED_TRACE(text);
    port = SimulatedPrinterPort();
    port.StopAfter(sent / 2, status);
    m.clear();
    EXPECT_EQ(translate({"-rof", key, dir / "in.g4", "lpt1"}), 0);
    EXPECT_EQ(m.texts(), (Texts{text, "Incomplete translation of " + dir / "in.g4"}));
    EXPECT_EQ(port.Received(1).size(), sent / 2);
    // The port has to be released after a failure as well, exactly once. The new port object in
    // each pass keeps the earlier releases out of this count.
    EXPECT_EQ(port.Releases(1), 1);
  }
  PrinterPortSetService(nullptr);
}

}  // namespace
