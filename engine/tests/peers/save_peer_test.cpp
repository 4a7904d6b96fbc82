// Files the engine saves, judged by outside readers: tifftopnm decodes the
// TIFF variants, tiffinfo reports their resolution, and ImageMagick reads a
// turned save.
#include <cstdio>
#include <cstdlib>

#include "engine/tests/engine_support.h"
#include "tests/support/pbm.h"

using namespace enginetest;

namespace {

class SavePeer : public EngineTest {};

std::string runOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

TEST_F(SavePeer, TiffVariantsDecodeToTheSamePixels) {
  const BitmapModel m = randomModel(90, 173, 41);
  ASSERT_EQ(create(173, 90, 300, 300), 0);
  ASSERT_TRUE(putModel(m));
  for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_TIFF_UNCOMPRESSED, RIO_FMT_TIFF_G3}) {
    SCOPED_TRACE(format);
    const std::string tif = path("peer.tif"), pbm = path("peer.pbm");
    ASSERT_EQ(save(tif, format), 0);
    ASSERT_EQ(std::system(("tifftopnm -quiet '" + tif + "' > '" + pbm + "'").c_str()), 0);
    const auto decoded = testsupport::readPbm(pbm);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == m);
    EXPECT_NE(runOutput("tiffinfo '" + tif + "'").find("Resolution: 300, 300"), std::string::npos);
  }
}

// A turned save as a second reader sees it: the top row becomes the left column.
TEST_F(SavePeer, TurnedSaveReadsTurnedInImageMagick) {
  BitmapModel m(20, 48);
  for (uint32_t x = 0; x < 48; ++x) m.set(x, 0, 1);
  ASSERT_EQ(create(48, 20), 0);
  ASSERT_TRUE(putModel(m));
  const std::string tif = path("turned.tif"), pbm = path("turned.pbm");
  ASSERT_EQ(save(tif, RIO_FMT_TIFF, 3.14159265358979 / 2), 0);
  ASSERT_EQ(std::system(("/usr/bin/convert '" + tif + "' '" + pbm + "'").c_str()), 0);
  const auto decoded = testsupport::readPbm(pbm);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->columns, 20u);
  ASSERT_EQ(decoded->rows, 48u);
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(decoded->get(x, y), x == 0 ? 1 : 0) << x << "," << y;
}

}  // namespace
