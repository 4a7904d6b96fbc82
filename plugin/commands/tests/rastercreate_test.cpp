// Creating a new blank raster from a script: the resolution (with the
// question for more than 1200 dpi), the window it covers, and the save
// under a free name in the settings' folder; the file is read back by
// libtiff and ImageMagick, and the temporary file is gone afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "tests/support/pbm.h"

using namespace edittest;

namespace {

std::string tiffTag(const std::string &file, const std::string &tag) {
  const std::string out = file + ".info";
  EXPECT_EQ(std::system(("tiffinfo " + file + " > " + out + " 2>&1").c_str()), 0);
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.find(tag) != std::string::npos) return line;
  return "";
}

} // namespace

TEST_F(EditTest, ANewRasterCoversTheWindowAndIsSavedUnderAFreeName) {
  const std::filesystem::path dir = imagetest::scratch("create");
  // A file of the name the save would take first: the new raster must not
  // take it.
  const std::string taken = imagetest::writeTiff(dir / "raster.tif", toBuffer(scan(40, 30, 111)));
  shelltest::PluginSession s("GCREATE\n1500\nNo\n200\n\n8.27,11.69\n!file \"\"\n");
  CopySetting(RasterSettings.folder, (dir.string() + "/").c_str());
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = 0;
  ASSERT_EQ(acedSetVar("CMDDIA", &v), host::RTNORM);
  s.session.runScript();
  // The high resolution was questioned, declined, and asked again.
  EXPECT_NE(s.out.find(PromptText(60)), std::string::npos) << s.out;
  EXPECT_NE(s.out.find(PromptText(61)), std::string::npos);
  const std::string saved = (dir / "raster1.tif").string();
  ASSERT_TRUE(std::filesystem::exists(saved)) << s.out;
  EXPECT_TRUE(std::filesystem::exists(taken));
  EXPECT_NE(tiffTag(saved, "Image Width: 1654 Image Length: 2338"), "");
  // Blank: ImageMagick finds no black pixel.
  ASSERT_EQ(std::system(("/usr/bin/convert " + saved + " " + saved + ".pbm").c_str()), 0);
  const auto picture = testsupport::readPbm(saved + ".pbm");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(differences(*picture, BitmapModel(2338, 1654)), "");
  // No temporary file is left.
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind("vyrnew", 0), std::string::npos) << entry.path();
  EXPECT_STREQ(RastLayerTable.current->fileName, saved.c_str());
}
