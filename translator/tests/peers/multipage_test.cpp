// Multi-page TIFF files made by netpbm and libtiff's tiffcp: the first page is
// translated (read back by ImageMagick against the page netpbm made), and a
// notice says how many pages were not, on the straight and the turned path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/pbm.h"
#include "translator/tests/translator_support.h"

namespace {

using namespace translatortest;
using Texts = std::vector<std::string>;

class MultiPage : public ::testing::Test {
 protected:
  // Pages of different sizes and contents, each made by pbmmake and coded G4 by pamtotiff.
  void makePage(const std::string& name, const std::string& pbmmake) {
    const std::string command = "pbmmake " + pbmmake + " > " + dir_ / (name + ".pbm") +
                                " && pamtotiff -g4 " + dir_ / (name + ".pbm") + " > " +
                                dir_ / (name + ".tif");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void join(const Texts& pages, const std::string& into) {
    std::string command = "tiffcp";
    for (const std::string& p : pages) command += " " + dir_ / (p + ".tif");
    command += " " + dir_ / into;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The translated file as ImageMagick reads it, equal to the first page's bitmap.
  void expectFirstPage(const std::string& output) {
    const std::string pbm = output + ".pbm";
    const std::string command = "/usr/bin/convert " + output + " " + pbm;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto got = testsupport::readPbm(pbm);
    auto expected = testsupport::readPbm(dir_ / "one.pbm");
    ASSERT_TRUE(got && expected);
    EXPECT_EQ(got->rows, expected->rows);
    EXPECT_EQ(got->columns, expected->columns);
    EXPECT_EQ(got->pixels, expected->pixels);
  }

  testsupport::ScratchHeap heap_;
  TempDir dir_;
};

TEST_F(MultiPage, OnlyTheFirstPageIsTranslatedAndTheRestIsCounted) {
  makePage("one", "-gray 67 41");
  makePage("two", "-black 30 20");
  makePage("three", "-white 50 50");
  join({"one", "two", "three"}, "multi.tif");
  join({"one", "two"}, "pair.tif");
  const std::string notice =
      dir_ / "multi.tif" + ": only page 1 of 3 translated; 2 pages not translated";
  {
    Messages m;
    ASSERT_EQ(translate({dir_ / "multi.tif", dir_ / "out.tif"}), 1);
    ASSERT_EQ(m.shown.size(), 1u);
    EXPECT_EQ(m.shown[0].text, notice);
    EXPECT_EQ(m.shown[0].caption, "Imgconvert");
    EXPECT_EQ(m.shown[0].style, MB_OK | MB_ICONINFORMATION);
  }
  expectFirstPage(dir_ / "out.tif");
  {
    Messages m;
    ASSERT_EQ(translate({"-rot", "180", dir_ / "multi.tif", dir_ / "turned.pcx"}), 1);
    EXPECT_EQ(m.texts(), Texts{notice});
    m.clear();
    ASSERT_EQ(translate({dir_ / "pair.tif", dir_ / "pair.pcx"}), 1);
    EXPECT_EQ(m.texts(), Texts{dir_ / "pair.tif" + ": only page 1 of 2 translated; 1 page not translated"});
    // One page: nothing to say.
    m.clear();
    ASSERT_EQ(translate({dir_ / "two.tif", dir_ / "two.pcx"}), 1);
    EXPECT_TRUE(m.texts().empty());
  }
}

}  // namespace
