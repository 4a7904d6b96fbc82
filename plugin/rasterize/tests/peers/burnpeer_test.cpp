// Peer: a drawing made by a DXF library (blocks, rotated and scaled
// references, a block array of rows and columns, nested blocks, a hatch and
// a dimension) burnt into the active raster by GBURN, against the library's
// own drawing add-on rendering the same drawing at the same scale with
// antialiasing off. Pixels more than one pixel away from any edge of either
// picture must agree for all but 1 % of the ink.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plugin/rasterize/tests/burntest.h"
#include "tests/support/pbm.h"

using namespace burntest;

namespace {

bool render(const std::string &dxf, const std::string &pbm) {
  const std::string command = "/usr/bin/python3 " + std::string(KORVANE_SOURCE_DIR) +
                              "/plugin/rasterize/tests/peers/burndrawing.py render " + dxf + " " + pbm +
                              " 800 800 100 0.05";
  return std::system(command.c_str()) == 0;
}

// Whether the 3 x 3 neighbourhood of (x, y) is all one colour.
bool uniform(const BitmapModel &m, uint32_t x, uint32_t y) {
  const int v = m.get(x, y);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
      if (nx < 0 || ny < 0 || nx >= m.columns || ny >= m.rows) continue;
      if (m.get(uint32_t(nx), uint32_t(ny)) != v) return false;
    }
  return true;
}

class BurnPeer : public edittest::EditTest {};

} // namespace

TEST_F(BurnPeer, ADrawingOfBlocksArraysHatchesAndDimensionsBurnsAsTheLibraryDrawsIt) {
  const uint32_t width = 800, height = 800;
  const std::string dxf = makeDrawing("make", "burnpeer");
  const std::filesystem::path dir = std::filesystem::path(dxf).parent_path();
  const std::string pbm = (dir / "peer.pbm").string();
  ASSERT_TRUE(render(dxf, pbm));
  const auto peer = testsupport::readPbm(pbm);
  ASSERT_TRUE(peer.has_value());

  // 100 pixels a drawing unit; lines 0.05 units (5 pixels) wide; entities kept.
  BurnSession e(blank(width, height), "burnpeer", dxf, "GBURN\n0.05\nY\n");
  ASSERT_TRUE(e.opened);
  e.run();
  const BitmapModel ours = e.engine();
  ASSERT_GT(ink(ours), 10000u) << e.s.out;

  size_t compared = 0, mismatched = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      if (!uniform(ours, x, y) || !uniform(*peer, x, y)) continue;
      if (ours.get(x, y) == 0 && peer->get(x, y) == 0) continue;
      ++compared;
      if (ours.get(x, y) != peer->get(x, y)) ++mismatched;
    }
  const size_t peerInk = ink(*peer);
  RecordProperty("mismatched", static_cast<int>(mismatched));
  EXPECT_LT(double(mismatched), 0.01 * double(peerInk))
      << mismatched << " of " << compared << " inked pixels away from edges differ; peer ink " << peerInk
      << ", ours " << ink(ours) << "\n" << e.s.out;
  testsupport::writePbm((dir / "ours.pbm").string(), ours);
  std::printf("%zu of %zu inked pixels away from edges differ (peer ink %zu)\n", mismatched, compared, peerInk);
}
