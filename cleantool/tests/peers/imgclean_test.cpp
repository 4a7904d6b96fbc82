// The imgclean program: a page turned by a known angle, written as a G4 TIFF
// by ImageMagick, comes back straightened with the angle printed, in the
// format the output's extension names; statuses and messages follow the
// netpbm and libtiff tools.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "cleantool/tests/skewpage.h"
#include "tests/support/pbm.h"

namespace {

namespace fs = std::filesystem;

// The program is looked up beside the running test binary through Linux's /proc, so both must be
// built into one directory; the working directory does not matter.
fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "imgclean"; }
// create_directories accepts a folder that already exists, so each caller can ask for the path
// without any setup order.
fs::path scratch() {
  fs::path dir = fs::path(KORVANE_TEST_TMP) / "imgclean";
  fs::create_directories(dir);
  return dir;
}

// The status is the exit code, or -1 when the pipe could not be opened or the command did not exit
// normally.
struct Outcome {
  int status;
  std::string out, err;
};

// Standard output comes through the pipe and standard error through a file named by the test, so
// the two stay apart and neither can block the other. The arguments reach a shell unquoted: a
// space in a path would split it.
Outcome run(const std::string& arguments) {
  const fs::path err =
      scratch() / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err");
  const std::string command = program().string() + " " + arguments + " 2>" + err.string();
  Outcome r{-1, {}, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 0x0200,
  // and WEXITSTATUS takes the 2 out.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Read only after pclose has waited for the command, when its messages are complete.
  if (FILE* f = std::fopen(err.string().c_str(), "r")) {
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) r.err.append(buffer, n);
    std::fclose(f);
  }
  return r;
}

// A text page turned by the angle, as a 200 dpi G4 TIFF named by the test
// (CTest runs the tests side by side).
fs::path turnedPage(double degrees) {
  // The angle in hundredths keeps two pages of one test apart: -3.0 ends the name in -300 and 2.0
  // in 200.
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           std::to_string(int(degrees * 100));
  const auto boxes = skewpage::textRows(1100, 1000, 7);
  // Rows come before columns here, so identify reports this page, width first, as "1000 1100".
  const auto m = skewpage::drawTurned(1100, 1000, boxes, degrees * std::numbers::pi / 180);
  const fs::path pbm = scratch() / (name + ".pbm"), tif = scratch() / (name + ".tif");
  EXPECT_TRUE(testsupport::writePbm(pbm.string(), m));
  // PBM carries no resolution, so the density has to be given for the TIFF to record 200 dpi.
  const std::string convert = "/usr/bin/convert " + pbm.string() +
                              " -units PixelsPerInch -density 200 -compress Group4 " + tif.string();
  // ASSERT_EQ cannot be used in a function that returns a value, so after a failed conversion the
  // path is still returned.
  EXPECT_EQ(std::system(convert.c_str()), 0);
  return tif;
}

std::string identify(const fs::path& file) {
  const std::string command = "/usr/bin/identify -format '%w %h' " + file.string() + " 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

TEST(Imgclean, DeskewPrintsTheAngleAndWritesTheStraightPage) {
  for (double degrees : {-3.0, 2.0}) {
    SCOPED_TRACE(degrees);
    const fs::path in = turnedPage(degrees);
    for (const char* name : {"level.pcx", "level.cg4", "level.tif"}) {
      const fs::path out = scratch() / (std::string("deskewed-") + name);
      // Without this, a file left by an earlier run could satisfy the checks on the output.
      fs::remove(out);
      const Outcome r = run("deskew " + in.string() + " " + out.string());
      ASSERT_EQ(r.status, 0) << r.err;
      // strtod reads the leading number and ignores what follows. Output without a number gives 0,
      // which lies outside the tolerance for both angles.
      EXPECT_NEAR(std::strtod(r.out.c_str(), nullptr), degrees, 0.17);
      if (std::string(name) != "level.cg4") {
        EXPECT_EQ(identify(out), "1000 1100");
      }
      EXPECT_GT(fs::file_size(out), 100u);
    }
  }
}

TEST(Imgclean, DespeckleWritesThePageInTheNamedFormat) {
  const fs::path in = turnedPage(0), out = scratch() / "clean.pcx";
  fs::remove(out);
  const Outcome r = run("despeckle --flags 2 " + in.string() + " " + out.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(identify(out), "1000 1100");
  EXPECT_TRUE(r.out.empty());
}

// The page is read and written with a progress report every row; whether
// standard error is a terminal is asked once a run, not once a row (strace
// counts the terminal queries on descriptor 2).
TEST(Imgclean, AsksOnceWhetherStandardErrorIsATerminal) {
  // A trial trace of /bin/true covers both a missing strace and a system that forbids tracing.
  if (std::system("/usr/bin/strace -o /dev/null /bin/true 2>/dev/null") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  const fs::path in = turnedPage(0), out = scratch() / "asks.tif";
  const fs::path log = scratch() / "asks.strace";
  for (const char* command : {"despeckle", "deskew"}) {
    SCOPED_TRACE(command);
    fs::remove(log);
    // The leak check of a sanitizer build cannot run under a tracer.
    const std::string line = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" /usr/bin/strace -e trace=ioctl -o " +
                             log.string() + " " +
                             program().string() + " " + command + " " + in.string() + " " +
                             out.string() + " 2>/dev/null";
    // strace passes on the exit status of the program it traces, so this also requires the command
    // itself to succeed.
    ASSERT_EQ(std::system(line.c_str()), 0);
    std::ifstream trace(log);
    int asked = 0;
    for (std::string entry; std::getline(trace, entry);)
      asked += entry.rfind("ioctl(2, TCGETS", 0) == 0 ? 1 : 0;
    // The lower bound shows that the trace really caught the query; one query per row of this
    // 1,100-row page would far exceed the upper bound.
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, 2);
  }
}

TEST(Imgclean, StatusesAndMessages) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("imgclean deskew"), std::string::npos);
  EXPECT_NE(help.out.find("descend to the right"), std::string::npos);
  // What despeckle removes, a rule just below a text row included.
  const Outcome despeckleHelp = run("despeckle --help");
  EXPECT_EQ(despeckleHelp.status, 0);
  for (const char* said : {"small objects that belong to no text row", "outside the text margins",
                           "below a text row"})
    EXPECT_NE(despeckleHelp.out.find(said), std::string::npos) << said;

  const fs::path in = turnedPage(0), out = scratch() / "statuses.tif";
  const fs::path link = scratch() / "statuses-link.tif", lzw = scratch() / "statuses-lzw.tif";
  // create_symlink throws when the name exists, so a link from an earlier run has to go first;
  // remove deletes the link, not the page it points to.
  fs::remove(link);
  fs::create_symlink(in, link);
  ASSERT_EQ(std::system(("/usr/bin/convert " + in.string() + " -compress LZW " + lzw.string()).c_str()), 0);
  // Status 2 covers bad arguments, unusable input, an unknown output extension and an output that
  // is the input, even when reached through a symlink. Status 3 is for an output whose folder does
  // not exist.
  struct Case {
    std::string arguments;
    int status;
    std::string named;  // a text the message must hold
  } cases[] = {
      {"", 2, "usage"},
      {"polish " + in.string() + " " + out.string(), 2, "polish"},
      {"deskew " + in.string(), 2, "IN OUT"},
      {"deskew " + (scratch() / "absent.tif").string() + " " + out.string(), 2, "absent.tif"},
      {"deskew " + std::string(KORVANE_SOURCE_DIR) + "/README.md " + out.string(), 2, "README.md"},
      {"deskew " + in.string() + " " + (scratch() / "x.zzz").string(), 2, "x.zzz"},
      {"deskew " + in.string() + " " + in.string(), 2, "input itself"},
      {"deskew " + in.string() + " " + link.string(), 2, "input itself"},
      {"deskew " + lzw.string() + " " + out.string(), 2, "TIFF compression LZW is not read"},
      {"despeckle --flags 32 " + in.string() + " " + out.string(), 2, "--flags"},
      {"despeckle --flags two " + in.string() + " " + out.string(), 2, "--flags"},
      {"despeckle --dpi 0 " + in.string() + " " + out.string(), 2, "--dpi"},
      {"despeckle --fast " + in.string() + " " + out.string(), 2, "--fast"},
      {"deskew " + in.string() + " " + scratch().string() + "/nofolder/x.tif", 3, "nofolder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
