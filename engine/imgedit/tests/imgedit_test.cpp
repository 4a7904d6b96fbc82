// imgedit: a sequence of edits recorded by the call trace (conversions and
// clean-ups among them) replays to the same pixels on the sample drawing
// (read as TIFF or as PCX), and every
// failure names its file (and script line) with the program's exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "engine/tests/engine_support.h"

namespace {

using enginetest::BitmapModel;
using enginetest::EngineTest;
using enginetest::fileBytes;

const std::string kSample = std::string(KORVANE_SAMPLES) + "/drawing.tif";

struct Result {
  int status;
  std::string out, err;
};

class Imgedit : public EngineTest {
 protected:
  // Runs the program through the shell, so callers put single quotes round each path in args. Both
  // output files are overwritten by the next run, but the result holds their contents as they were
  // after this one. Status -1 means there was no normal exit.
  Result imgedit(const std::string& args) {
    const std::string out = path("stdout.txt"), err = path("stderr.txt");
    const int raw = std::system((std::string("'") + IMGEDIT_PROGRAM + "' " + args + " > '" + out +
                                 "' 2> '" + err + "'").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, fileBytes(out), fileBytes(err)};
  }
  std::string script(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is handed to the program.
    std::ofstream(path(name)) << text;
    return path(name);
  }
  // Loads the file into this process's own engine and leaves it there as the current picture; a
  // later status call therefore describes the file read last.
  BitmapModel picture(const std::string& file) {
    EXPECT_EQ(enginetest::load(file), 0) << file;
    return enginetest::readModel();
  }
};

// The conversions need somewhere to deliver their results. These callbacks discard them, because
// the tests compare only the pixels the conversions leave behind.
void dropEntity(int, int*, vrRecord*) {}
void dropContour(int, void*) {}

// Tracing is switched once per process: the edits are made in a child.
void recordInChild(const std::string& trace, const std::string& direct) {
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // Must come before the first engine call in the child, while the tracing switch is still open.
    setenv("VYRTRACE", trace.c_str(), 1);
    // Starts a fresh cut selection and adds the window with the given corners to it; the command
    // that follows then works on that selection.
    auto window = [](double x0, double y0, double x1, double y1) {
      RasterEdit(REDIT_PICK_CUT, nullptr);
      RasterEdit(REDIT_ADD, nullptr);
      reditWindow w{{x0, y0, x1, y1}};
      RasterEdit(REDIT_WINDOW, &w);
    };
    enginetest::load(kSample);
    window(100, 100, 400, 300);
    RasterEdit(REDIT_ERASE, nullptr);
    RasterEdit(REDIT_CANCEL, nullptr);
    reditLine line{{50, 1000, 1650, 1000}, {}, 5};
    RasterEdit(REDIT_LINE, &line);
    window(800, 400, 1200, 700);
    // The point (1000, 550) is the middle of the window just picked: (800 + 1200) / 2 and (400 +
    // 700) / 2.
    reditRotate rotate{0.5235987755982988, {1000, 550}, 0};
    RasterEdit(REDIT_ROTATE, &rotate);
    RasterEdit(REDIT_CANCEL, nullptr);
    RasterEdit(REDIT_UNDO, nullptr);
    // The fractions, such as 420.5 and 640.25, have to survive being written to the trace as text
    // and read back.
    G_POINT triangle[] = {{300, 500}, {420.5, 520}, {310, 640.25}};
    reditPolygon polygon{{}, 3, 1, triangle};
    RasterEdit(REDIT_POLYGON, &polygon);
    RasterEdit(REDIT_PICK_CUT, nullptr);
    RasterEdit(REDIT_ADD, nullptr);
    // Lies on the line drawn above from x = 50 to 1650 at y = 1000, so moving or dropping that
    // line would leave this pick without its object.
    G_POINT onLine{100, 1000};
    RasterEdit(REDIT_OBJECT, &onLine);
    reditMove move{{0, 0}, {30.25, -12.5}, 0};
    RasterEdit(REDIT_MOVE, &move);
    RasterEdit(REDIT_CANCEL, nullptr);
    reditRasterize merge{1};
    RasterEdit(REDIT_BEGIN_RASTERIZE, &merge);
    G_POINT path[] = {{1300, 900}, {1500, 950}, {1350, 1050}};
    reditPLine pline{{{}, 3, 1, path}, 3};
    RasterEdit(REDIT_PLINE, &pline);
    RasterEdit(REDIT_END_RASTERIZE, nullptr);
    // The same begin, draw and end sequence as above with the other colour value, so the trace has
    // to carry both values for the replay to match.
    reditRasterize erase{0};
    RasterEdit(REDIT_BEGIN_RASTERIZE, &erase);
    reditCircle circle{{560, 440, 60}, {}, 9};
    RasterEdit(REDIT_CIRCLE, &circle);
    RasterEdit(REDIT_END_RASTERIZE, nullptr);
    // The earlier selections were made with the cut pick; this one puts the other pick mode into
    // the trace as well.
    RasterEdit(REDIT_PICK_SELECT, nullptr);
    RasterEdit(REDIT_ADD, nullptr);
    reditWindow block{{1000, 200, 1300, 500}};
    RasterEdit(REDIT_WINDOW, &block);
    reditRectArray array{2, 2, 320, 330};
    RasterEdit(REDIT_RECT_ARRAY, &array);
    RasterEdit(REDIT_CANCEL, nullptr);
    // Conversions that erase what they converted, and the clean-ups.
    window(1150, 550, 1550, 950);
    G_POINT rectify[] = {{0, 0}, {0, 0}};
    reditConvert convert{2, 1, 0, 0, 1, dropEntity, 1, 1, 0, 0, 1, 6, {{}, 2, 0, rectify}};
    RasterEdit(REDIT_CONVERT, &convert);
    RasterEdit(REDIT_CANCEL, nullptr);
    window(150, 650, 650, 1050);
    double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    reditContour contour{12, widths, 2, 0, 0, 0, 0, dropContour, 1, 'P'};
    RasterEdit(REDIT_CONTOUR, &contour);
    RasterEdit(REDIT_CANCEL, nullptr);
    reditClean clean{1};
    RasterEdit(REDIT_AUTOCLEANIOP, &clean);
    RasterEdit(REDIT_ERASE, nullptr);
    RasterEdit(REDIT_CANCEL, nullptr);
    RasterEdit(REDIT_AUTODESKEW, nullptr);
    RasterEdit(REDIT_CANCEL, nullptr);
    unsetenv("VYRTRACE");
    // Saved by the engine that made the edits, this is the picture the replay is measured against.
    // Its status is not looked at here: a missing or unreadable file shows up when the parent
    // loads it.
    enginetest::save(direct, 10);
    // Leaves without running the exit handlers or flushing the buffers copied from the parent, and
    // keeps the child from going on into the remaining tests.
    _exit(0);
  }
  int status = 0;
  // Waiting also makes sure that the trace and the direct result are complete before the parent
  // reads them.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Imgedit, RecordedEditsReplayToTheSamePixels) {
  const std::string trace = path("edits.c"), direct = path("direct.tif");
  recordInChild(trace, direct);
  const BitmapModel original = picture(kSample), expected = picture(direct);
  // Without this check, edits that changed nothing would let any replay pass that merely copies
  // the sample.
  ASSERT_FALSE(expected == original);

  Result r = imgedit("'" + trace + "' '" + kSample + "' '" + path("replay.tif") + "'");
  EXPECT_EQ(r.status, 0);
  // Also shows that no progress bar is drawn, however long the replay takes, since standard error
  // is a file here.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(picture(path("replay.tif")) == expected);

  // The input read in another format stands in for the trace's file alike.
  ASSERT_EQ(enginetest::load(kSample), 0);
  // Made from the untouched sample, so the replay has to reach the same pixels although the trace
  // names a TIFF.
  ASSERT_EQ(enginetest::save(path("drawing.pcx"), 20), 0);
  r = imgedit("'" + trace + "' '" + path("drawing.pcx") + "' '" + path("replay.cg4") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(picture(path("replay.cg4")) == expected);
  // Describes replay.cg4, the file picture() loaded last, so this line has to stay directly after
  // that comparison. It shows that the extension of OUT, not the PCX input, chose the format.
  reditStatus s = enginetest::status();
  EXPECT_EQ(REDIT_STATUS_FORMAT(&s), 6);
}

TEST_F(Imgedit, ScriptWithoutLoadEditsTheInput) {
  // Contains no REDIT_LOAD, so the program has to load IN itself before the first line is
  // replayed.
  const std::string edit = script("line.c",
      "    REDIT_RASTERIZE_COLOR(&aHandleRasterize)   = 1;\n"
      "    RasterEdit(REDIT_BEGIN_RASTERIZE, NULL);\n"
      "    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = 2.000000;\n"
      "    G_LINE_Y1(&REDIT_LINE_SOURCE(&aHandleLine)) = 3.000000;\n"
      "    G_LINE_X2(&REDIT_LINE_SOURCE(&aHandleLine)) = 9.000000;\n"
      "    G_LINE_Y2(&REDIT_LINE_SOURCE(&aHandleLine)) = 3.000000;\n"
      "    REDIT_LINE_WIDTH(&aHandleLine) = 1;\n"
      "    RasterEdit(REDIT_LINE, &aHandleLine);\n"
      "    RasterEdit(REDIT_END_RASTERIZE, NULL);\n");
  ASSERT_EQ(enginetest::create(16, 8), 0);
  ASSERT_EQ(enginetest::save(path("blank.tif"), 10), 0);
  const Result r = imgedit("'" + edit + "' '" + path("blank.tif") + "' '" + path("line.tif") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // The model takes rows before columns: 8 rows of 16 pixels, which leaves room for x = 9.
  BitmapModel expected(8, 16);
  // Both ends of the line belong to it: x = 2 to 9 at y = 3 makes eight pixels.
  for (uint32_t x = 2; x <= 9; ++x) expected.set(x, 3, 1);
  EXPECT_TRUE(picture(path("line.tif")) == expected);
}

// The README's script: the window erased, the line drawn, the rotated window
// back as it was.
TEST_F(Imgedit, SampleScriptEditsTheSampleDrawing) {
  const Result r = imgedit(std::string("'") + KORVANE_SAMPLES + "/drawing-edit.c' '" + kSample + "' '" +
                           path("edited.tif") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const BitmapModel before = picture(kSample), after = picture(path("edited.tif"));
  // The expected picture starts as the whole original, so a stray change anywhere outside the
  // modelled areas fails the test too.
  BitmapModel expected = before;
  // The window's borders count as inside: 301 columns by 201 rows are cleared.
  for (uint32_t y = 100; y <= 300; ++y)
    for (uint32_t x = 100; x <= 400; ++x) expected.set(x, y, 0);
  // Five rows centred on y = 1000, from 998 to 1002.
  for (uint32_t y = 998; y <= 1002; ++y)
    for (uint32_t x = 60; x <= 1640; ++x) expected.set(x, y, 1);
  // The line's ends are the drawing primitive's; only its body is modelled.
  for (uint32_t y = 990; y <= 1010; ++y)
    for (uint32_t x = 40; x <= 1660; ++x)
      if (x < 60 || x > 1640) expected.set(x, y, after.get(x, y));
  EXPECT_TRUE(after == expected);
}

// Every failing command is reported with its line and the replay goes on, but
// the run fails and OUT keeps what it held.
TEST_F(Imgedit, CommandStatusesAreReportedAndTheReplayGoesOn) {
  const std::string edit = script("remove.c",
      "    REDIT_CREATE_WIDTH(&aHandleCreate) = 16;\n"
      "    REDIT_CREATE_HEIGHT(&aHandleCreate) = 8;\n"
      "    REDIT_CREATE_ROW_DPI(&aHandleCreate) = 200;\n"
      "    REDIT_CREATE_COL_DPI(&aHandleCreate) = 200;\n"
      "    RasterEdit(REDIT_CREATE, &aHandleCreate);\n"
      "    RasterEdit(REDIT_PICK_CUT, NULL);\n"
      "    RasterEdit(REDIT_REMOVE, NULL);\n"
      "    RasterEdit(REDIT_INVERT, NULL);\n");
  // With two names the second is IN, not OUT. The script loads nothing, so out.pcx would have to
  // be loaded first, and it does not exist.
  const Result ok = imgedit("'" + edit + "' '" + path("out.pcx") + "'");
  EXPECT_EQ(ok.status, 1);
  EXPECT_EQ(ok.err, "imgedit: " + path("out.pcx") + ": cannot be opened\n");
  const Result made = imgedit("-- '" + edit + "'");
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, "imgedit: " + edit + ": line 7: REDIT_REMOVE returned status 18\n"
                      "imgedit: " + edit + ": 1 command failed, the first at line 7\n");
  ASSERT_EQ(enginetest::create(16, 8), 0);
  ASSERT_EQ(enginetest::save(path("in.tif"), 10), 0);
  // Not a raster at all: any save to this name would replace the three letters, which the last
  // check would notice.
  std::ofstream(path("kept.tif")) << "old";
  const Result kept = imgedit("'" + edit + "' '" + path("in.tif") + "' '" + path("kept.tif") + "'");
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("1 command failed, the first at line 7; " + path("kept.tif") + " not written"),
            std::string::npos) << kept.err;
  EXPECT_EQ(fileBytes(path("kept.tif")), "old");
}

// The README's script run without its input: every command fails, and so
// does the run.
TEST_F(Imgedit, TheSampleScriptWithoutAnInputFails) {
  const Result r = imgedit(std::string("'") + KORVANE_SAMPLES + "/drawing-edit.c'");
  EXPECT_EQ(r.status, 1);
  // The line numbers and the count of 3 follow the layout of the sample script; moving or adding
  // commands there means changing them here.
  EXPECT_NE(r.err.find("drawing-edit.c: line 11: REDIT_WINDOW returned status 7\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("drawing-edit.c: 3 commands failed, the first at line 11\n"), std::string::npos)
      << r.err;
}

// An input read only in part, or whose header does not hold together, is
// refused as the other programs refuse it; an output that is the input, or
// the script, is refused before anything is read.
TEST_F(Imgedit, DamagedInputsAndInputAsOutputAreRefused) {
  // A script that edits nothing, so the outcome of each case depends on its file names alone.
  const std::string none = script("none.c", "    RasterEdit(REDIT_REDRAW, NULL);\n");
  ASSERT_EQ(enginetest::load(kSample), 0);
  ASSERT_EQ(enginetest::save(path("whole.pcx"), 20), 0);
  const std::string whole = fileBytes(path("whole.pcx"));
  // The first half keeps the header intact, so the page is recognised and decoding stops part way,
  // unlike the next file, which is refused for its header.
  std::ofstream(path("cut.pcx"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  // The window of a 65,535-column page of one row, over the rows of the sheet.
  std::string wide = whole;
  // In a PCX header bytes 8 and 9 hold the last column and bytes 10 and 11 the last row, low byte
  // first. FE FF is 65534, which from column 0 gives 65534 + 1 = 65535 columns; a last row of 0
  // gives one row.
  wide[8] = char(0xFE);
  wide[9] = char(0xFF);
  wide[10] = wide[11] = 0;
  std::ofstream(path("wide.pcx"), std::ios::binary) << wide;
  struct Case {
    std::string args, err;
    int status;
  } cases[] = {
      {"'" + none + "' '" + path("cut.pcx") + "' '" + path("o.tif") + "'",
       "imgedit: " + path("cut.pcx") + ": damaged, only part of the page could be read "
       "(unexpected input Stream EOF)\n", 1},
      {"'" + none + "' '" + path("wide.pcx") + "' '" + path("o.tif") + "'",
       "imgedit: " + path("wide.pcx") + ": is not a readable raster file: bad header data: "
       "PCX window of 65535 columns in rows of ", 1},
      {"'" + none + "' '" + path("whole.pcx") + "' '" + path("whole.pcx") + "'",
       "imgedit: " + path("whole.pcx") + ": the output is the input itself\n", 2},
      {"'" + none + "' '" + path("whole.pcx") + "' '" + none + "'",
       "imgedit: " + none + ": is the script itself\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = imgedit(c.args);
    EXPECT_EQ(r.status, c.status);
    // Only the beginning is compared, since the message for wide.pcx goes on with a row length
    // that the table leaves out.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_FALSE(std::filesystem::exists(path("o.tif")));
  }
  // One case names this file as both input and output; the refusal must have left every byte in
  // place.
  EXPECT_EQ(fileBytes(path("whole.pcx")), whole);
}

TEST_F(Imgedit, FailuresNameTheirFile) {
  // The first line is valid and the second is not. As the expected message has to come first on
  // standard error, the test would also notice the erase being run before the script was checked.
  const std::string bad = script("bad.c",
      "    RasterEdit(REDIT_ERASE, NULL);\n"
      "    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = 1.5x;\n");
  const std::string none = script("none.c", "    RasterEdit(REDIT_REDRAW, NULL);\n");
  // The name says TIFF but the contents do not, so the refusal has to come from reading the file.
  std::ofstream(path("text.tif")) << "not a raster\n";
  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  // The fields stand in another order than in the table of the test above: arguments, status,
  // message. The names a, b, c and d need not exist, because four files are refused by their
  // count; the 300-letter name is refused by its length.
  const Case cases[] = {
      {"", 2, "usage: imgedit SCRIPT [IN] [OUT]\n"},
      {"a b c d", 2, "usage: imgedit SCRIPT [IN] [OUT]\n"},
      {"-x", 2, "imgedit: unknown option -x\nusage: imgedit SCRIPT [IN] [OUT]\n"},
      {"'" + path("missing.c") + "'", 1,
       "imgedit: " + path("missing.c") + ": cannot be opened: No such file or directory\n"},
      {"'" + path("") + "'", 1, "imgedit: " + path("") + ": is a folder\n"},
      {"'" + bad + "' '" + kSample + "' '" + path("bad.tif") + "'", 1,
       "imgedit: " + bad + ": line 2: bad number \"1.5x\"\n"},
      {"'" + none + "' '" + path("missing.tif") + "'", 1,
       "imgedit: " + path("missing.tif") + ": cannot be opened\n"},
      {"'" + none + "' '" + path("text.tif") + "'", 1,
       "imgedit: " + path("text.tif") + ": is not a readable raster file: unknown raster format type\n"},
      {"'" + none + "' '" + kSample + "' '" + path("no/such/dir.tif") + "'", 1,
       "imgedit: " + path("no/such/dir.tif") + ": cannot be written\n"},
      {"'" + none + "' '" + kSample + "' '" + std::string(300, 'o') + "'", 1,
       "imgedit: " + std::string(300, 'o') + ": name longer than 255 characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = imgedit(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  // bad.tif was named as OUT for the script with the bad number, which must stop the run before
  // anything is saved.
  EXPECT_FALSE(std::filesystem::exists(path("bad.tif")));
}

TEST_F(Imgedit, HelpGoesToStandardOutput) {
  // Help is answered while the arguments are still being read, so the missing script is no usage
  // error.
  const Result r = imgedit("--help");
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the usage line.
  EXPECT_EQ(r.out.rfind("usage: imgedit SCRIPT [IN] [OUT]\n", 0), 0u);
  EXPECT_EQ(r.err, "");
}

}  // namespace
