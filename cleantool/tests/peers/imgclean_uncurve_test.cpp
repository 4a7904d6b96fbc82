// imgclean uncurve: a curled book page made a G4 TIFF by ImageMagick comes
// back with straight text rows; the switch file in the folder it runs in
// turns it off with a message and no output; a page without a border is
// written unchanged.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cleantool/tests/curvedpage.h"
#include "tests/support/pbm.h"

namespace {

namespace fs = std::filesystem;

// The binary is looked for beside the running test executable, so the tests work from whatever
// folder they are started in. /proc/self/exe ties this to Linux.
fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "imgclean"; }

class ImgcleanUncurve : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(KORVANE_TEST_TMP) / "imgclean_uncurve" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each test owns a folder named after it. Emptying it first matters because a leftover
    // ~ucfg.txt would switch uncurving off and a leftover out.tif would fail the check that no
    // output was written.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  // Runs imgclean in the test's folder; the status and standard error.
  int run(const std::string& arguments, std::string* err) {
    const fs::path errFile = folder / "stderr.txt";
    // The cd comes first because imgclean takes the switch file from the folder it runs in, and
    // because the arguments and stderr.txt are relative names. The redirection thus writes the
    // very file that errFile names.
    const std::string command =
        "cd '" + folder.string() + "' && '" + program().string() + "' " + arguments + " 2>stderr.txt";
    const int raw = std::system(command.c_str());
    std::ifstream in(errFile);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // std::system returns a wait status, in which exit code 1 reads as 256 on Linux, so it has to
    // be decoded. The -1 covers a shell that could not be started or did not exit normally.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // The page as a 200 dpi G4 TIFF in the folder.
  fs::path tiff(const testsupport::BitmapModel& m, const std::string& name) {
    const fs::path pbm = folder / (name + ".pbm"), tif = folder / (name + ".tif");
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function and this one
    // returns a path.
    EXPECT_TRUE(testsupport::writePbm(pbm.string(), m));
    const std::string convert =
        "/usr/bin/convert " + pbm.string() + " -units PixelsPerInch -density 200 -compress Group4 " + tif.string();
    EXPECT_EQ(std::system(convert.c_str()), 0);
    return tif;
  }
  std::optional<testsupport::BitmapModel> readBack(const fs::path& file) {
    // The suffix keeps the result apart from the page tiff() wrote: straight.tif becomes
    // straight-back.pbm.
    const fs::path pbm = folder / (file.stem().string() + "-back.pbm");
    const std::string convert = "/usr/bin/convert " + file.string() + " " + pbm.string();
    if (std::system(convert.c_str()) != 0) return std::nullopt;
    return testsupport::readPbm(pbm.string());
  }
  fs::path folder;
};

TEST_F(ImgcleanUncurve, CurledPageComesBackStraight) {
  const curvedpage::Page geometry;
  tiff(curvedpage::draw(geometry, true), "curled");
  std::string err;
  ASSERT_EQ(run("uncurve curled.tif straight.tif", &err), 0) << err;
  EXPECT_EQ(err, "");
  const auto out = readBack(folder / "straight.tif");
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->rows, geometry.rows);
  // Samples strips 8 pixels wide, one every 32, across the text. Each window runs from bar - 15 to
  // bar + 19, so its middle is bar + 2, the centre a straightened bar must have to within 2 pixels
  // at each strip; a bar still curled would drift from strip to strip.
  for (int32_t x = geometry.textLeft; x + 8 <= geometry.textRight; x += 32)
    for (int32_t bar : geometry.bars())
      EXPECT_NEAR(curvedpage::inkCentre(*out, x, x + 8, bar - 15, bar + 19), bar + 2, 2.0) << bar << " " << x;
}

TEST_F(ImgcleanUncurve, TheSwitchFileTurnsItOff) {
  tiff(curvedpage::draw(curvedpage::Page{}, true), "curled");
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {Case{"0\n", "uncurving is turned off by ~ucfg.txt (it holds 0)"},
                        Case{"off\n", "~ucfg.txt does not start with an integer; it should hold one integer, "
                                       "0 to turn uncurving off"},
                        Case{"1x\n", "~ucfg.txt has other characters right after its integer (a blank or the end "
                                     "must follow it); it should hold one integer, 0 to turn uncurving off"}}) {
    // Opening the stream truncates the file, so each case replaces the one before. The temporary
    // is closed at the end of the statement, which puts the text on disk before imgclean starts.
    std::ofstream(folder / "~ucfg.txt") << c.text;
    std::string err;
    EXPECT_EQ(run("uncurve curled.tif out.tif", &err), 1) << c.text;
    EXPECT_EQ(err, std::string("imgclean uncurve: ") + c.message + "\n");
    EXPECT_FALSE(fs::exists(folder / "out.tif"));
  }
}

TEST_F(ImgcleanUncurve, APageWithoutBorderIsWrittenUnchanged) {
  testsupport::BitmapModel m(600, 500);
  for (uint32_t y = 100; y < 500; y += 40)
    for (uint32_t x = 50; x < 450; ++x)
      for (uint32_t k = 0; k < 4; ++k) m.set(x, y + k, (x / 20) % 2);
  tiff(m, "plain");
  std::string err;
  // Having no border is no failure: the status is 0 even though a message goes to standard error.
  ASSERT_EQ(run("uncurve plain.tif plain-out.tif", &err), 0) << err;
  EXPECT_EQ(err, "imgclean uncurve: plain.tif: no border to straighten by; written unchanged\n");
  const auto out = readBack(folder / "plain-out.tif");
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(*out == m);
}

}  // namespace
