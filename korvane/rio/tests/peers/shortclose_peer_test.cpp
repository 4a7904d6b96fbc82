// Pages closed short of their declared rows, read by the peers: the file
// holds the rows written and every reader sees them (PCX by netpbm and
// ImageMagick, CALS by ImageMagick, TIFF by libtiff and ImageMagick).
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;

namespace {

struct ShortClosePeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

struct Reader {
  rioFormatId format;
  const char* extension;
  const char* tool;
  std::string command;  // reads the file named by the argument, a PBM on standard output
};

std::vector<Reader> readers(const std::string& f) {
  const std::string toPbm = " | ppmtopgm | pamditherbw -threshold | pamtopnm";
  const std::string magick = "/usr/bin/convert '" + f + "' pgm:-" + " | pamditherbw -threshold | pamtopnm";
  return {
      {RIO_FMT_PCX, "pcx", "pcxtoppm", "pcxtoppm '" + f + "'" + toPbm},
      {RIO_FMT_PCX, "pcx", "/usr/bin/convert", magick},
      {RIO_FMT_CALS, "cal", "/usr/bin/convert", "/usr/bin/convert 'cals:" + f + "' pgm:- | pamditherbw -threshold | pamtopnm"},
      {RIO_FMT_TIFF, "tif", "tifftopnm", "tifftopnm '" + f + "' | pamtopnm"},
      {RIO_FMT_TIFF, "tif", "/usr/bin/convert", magick},
  };
}

TEST_F(ShortClosePeerTest, PeersReadTheRowsWritten) {
  REQUIRE_TOOL("pcxtoppm");
  REQUIRE_TOOL("tifftopnm");
  REQUIRE_TOOL("/usr/bin/convert");
  for (uint32_t columns : {9u, 64u, 333u}) {
    const BitmapModel m = randomModel(7, columns, columns);
    auto file = tmpPath("page");
    auto out = tmpPath("back.pbm");
    for (const Reader& r : readers(file.string())) {
      WriteResult w = writeModel(r.format, m, 200, 200, 20);
      ASSERT_EQ(w.closeStatus, RIO_OK) << r.extension;
      writeFile(file, w.bytes);
      EXPECT_EQ(pbmFrom(r.command, out), m) << r.tool << " on " << r.extension << ", " << columns;
    }
    std::filesystem::remove(file);
    std::filesystem::remove(out);
  }
}

}  // namespace
