// Peers read what GSEPARATE writes: tifftopnm / ImageMagick turn each result
// into a PBM whose every pixel must be set exactly where the plan has the
// result's colours, and tiffinfo names the compression of the chosen format.
#include <cstdlib>
#include <fstream>

#include "plugin/images/tests/septest.h"
#include "tests/support/pbm.h"

using namespace septest;

namespace {

constexpr int kWidth = 200, kHeight = 130;

std::string run(const std::filesystem::path &dir, const std::string &command) {
  const std::string out = (dir / "peer.txt").string();
  EXPECT_EQ(std::system((command + " > " + out + " 2>&1").c_str()), 0) << command;
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pixels of the peer's reading that differ from the plan's colours.
long peerDifferences(const std::filesystem::path &pbm, std::vector<int> colours) {
  const auto m = testsupport::readPbm(pbm.string());
  if (!m || m->columns != kWidth || m->rows != kHeight) return -1;
  long wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int c = colourAt(x, y, kWidth, kHeight);
      const bool want = std::find(colours.begin(), colours.end(), c) != colours.end();
      wrong += m->get(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != want;
    }
  return wrong;
}

} // namespace

TEST(ColorSeparatePeer, PeersReadEveryColourWhereThePlanHasIt) {
  const struct {
    int formatRow;
    const char *extension;
    const char *compression; // tiffinfo's word; empty for CALS
  } cases[] = {
      {0, "tif", "CCITT Group 4"},
      {1, "tif", "None"},
      {2, "tif", "CCITT Group 3"},
      {3, "cg4", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.extension + std::string(" row ") + std::to_string(c.formatRow));
    const auto dir = imagetest::scratch("separate-peer");
    const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
    SepSession e(plan, "GSEPARATE\n" + planAnswers(2, c.formatRow) + "!accept\n");
    e.s.session.runScript();
    e.s.session.shutdown();
    for (const auto &[name, colours] : std::vector<std::pair<std::string, std::vector<int>>>{
             {"walls", {Red}}, {"rooms", {Green, Blue}}}) {
      const auto file = dir / (name + "_plan." + c.extension);
      const auto pbm = dir / (name + ".pbm");
      if (*c.compression) {
        EXPECT_NE(run(dir, "tiffinfo " + file.string()).find(std::string("Compression Scheme: ") + c.compression),
                  std::string::npos)
            << e.s.out;
        run(dir, "sh -c 'tifftopnm " + file.string() + " > " + pbm.string() + "'");
      } else {
        run(dir, "/usr/bin/convert CALS:" + file.string() + " pbm:" + pbm.string());
      }
      EXPECT_EQ(peerDifferences(pbm, colours), 0) << name;
    }
  }
}
