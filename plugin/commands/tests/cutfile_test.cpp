// Cutting to a raster file and pasting one: the file a cut writes is read
// back by ImageMagick and compared with netpbm's pamcut of the scan; a
// file pasted lands with its lower-left corner at the insertion point; the
// name and extension are remembered only after a cut that succeeded.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "tests/support/pbm.h"

using namespace edittest;

namespace {

constexpr uint32_t kPageWidth = 1700, kPageHeight = 2200; // 8.5 x 11 in at 200 dpi

// The picture of a raster file as ImageMagick reads it.
BitmapModel readBack(const std::string &file) {
  const std::string pbm = file + ".pbm";
  const std::string command = "/usr/bin/convert " + file + " " + pbm;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  auto m = testsupport::readPbm(pbm);
  EXPECT_TRUE(m.has_value()) << pbm;
  return m ? *m : BitmapModel(1, 1);
}

} // namespace

TEST_F(EditTest, ACutToAFileHoldsTheSelectionAndTheNameIsKept) {
  const BitmapModel picture = scan(kPageWidth, kPageHeight, 71);
  const Points p{picture.rows};
  const std::string dir = (imagetest::scratch("cutfile-out")).string();
  const std::string file = dir + "/piece.tif";
  EditSession e(picture, "cutfile",
                "GCUT\nCut\n" + p.window(320, 384, 703, 671) + p(400, 400) + p(500, 500) + "File\n!file " + file + "\n");
  e.run();
  ASSERT_TRUE(std::filesystem::exists(file)) << e.s.out;
  EXPECT_EQ(std::system(("tiffinfo " + file + " > /dev/null").c_str()), 0);
  const BitmapModel region = netpbmRegion(picture, "cutfile", 320, 384, 384, 288, "cat");
  EXPECT_EQ(differences(readBack(file), region), "");
  BitmapModel cut = picture;
  for (int y = 384; y <= 671; ++y)
    for (int x = 320; x <= 703; ++x) cut.set(x, y, 0);
  EXPECT_EQ(differences(e.engine(), cut), "");
  EXPECT_EQ(differences(e.definition(), cut), "");
  EXPECT_STREQ(RastLayerTable.current->pasteFileName, file.c_str());
  EXPECT_STREQ(RastLayerTable.current->saveExt, ".tif");
}

TEST_F(EditTest, AFilePastedLandsAtTheInsertionPoint) {
  const BitmapModel picture = scan(kPageWidth, kPageHeight, 72);
  const BitmapModel piece = scan(200, 150, 73);
  const std::string file = imagetest::writeTiff(imagetest::scratch("pastefile-in") / "piece.tif", toBuffer(piece));
  const Points p{picture.rows};
  EditSession e(picture, "pastefile", "GPASTE\nFile\n!file " + file + "\n" + p(1000, 2000) + "\n");
  e.run();
  BitmapModel model = picture;
  for (uint32_t y = 0; y < piece.rows; ++y)
    for (uint32_t x = 0; x < piece.columns; ++x)
      if (piece.get(x, y)) model.set(1000 + x, 2000 - piece.rows + y, 1);
  EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
  EXPECT_EQ(differences(e.definition(), model), "");
  EXPECT_STREQ(RastLayerTable.current->pasteFileName, file.c_str());
}
