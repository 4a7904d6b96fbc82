// ImageMagick as the independent model of thick lines, arcs, circles and
// outlines: each draw command on a blank page against `convert -draw` with
// antialiasing off and round caps, equal but for one pixel at the edges
// (every black pixel of either has a black pixel of the other within one
// pixel, and the counts of black pixels are close).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/commands/tests/drawtest.h"
#include "tests/support/pbm.h"

using namespace edittest;
using namespace drawtest;

namespace {

constexpr uint32_t kWidth = 200, kHeight = 150;
const Points p{kHeight};

// The model pages of every case from one run of convert (its start-up is
// most of its time): page i is written to model-i.pbm in dir.
void magick(const std::filesystem::path &dir, const std::vector<std::string> &draws) {
  std::string command = "MAGICK_THREAD_LIMIT=1 /usr/bin/convert";
  for (size_t i = 0; i < draws.size(); ++i)
    command += " \\( -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
               " xc:white +antialias -fill none -stroke black " + draws[i] + " -write " +
               (dir / ("model-" + std::to_string(i) + ".pbm")).string() + " +delete \\)";
  command += " -size 1x1 xc:white null:";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Black pixels of a with no black pixel of b within one pixel; a round cap's
// rim (a pixel centre exactly a half pen from the end) may fall either way,
// so two such pixels are let through.
std::string strays(const BitmapModel &a, const BitmapModel &b) {
  size_t n = 0;
  std::string first;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x) {
      if (!a.get(x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int u = static_cast<int>(x) + dx, v = static_cast<int>(y) + dy;
          near = u >= 0 && v >= 0 && u < static_cast<int>(b.columns) && v < static_cast<int>(b.rows) && b.get(u, v);
        }
      if (!near && ++n <= 8) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  return n <= 2 ? "" : std::to_string(n) + " strays:" + first;
}

size_t black(const BitmapModel &m) {
  size_t n = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) n += m.get(x, y) ? 1 : 0;
  return n;
}

struct Case {
  const char *name;
  std::string script;
  int width;
  std::vector<std::string> primitives;
  // The options of the model: the pen and each primitive with round caps.
  std::string draw() const {
    std::string text = "-strokewidth " + std::to_string(width);
    for (const std::string &primitive : primitives)
      text += " -draw \"stroke-linecap round stroke-linejoin " + join + " " + primitive + "\"";
    return text;
  }
  std::string join = "round";
};

} // namespace

TEST_F(EditTest, DrawCommandsMatchImageMagickWithinOnePixel) {
  const Case cases[] = {
      {"line", "GLINE2\n" + width(5) + p(20, 30) + p(170, 110) + "\n", 5, {"line 20,30 170,110"}},
      {"polyline",
       "GLINE\n" + width(4) + p(30, 130) + p(100, 40) + p(180, 130) + "\n",
       4,
       {"line 30,130 100,40", "line 100,40 180,130"}},
      {"thick-circle", "GCIRCLE\n" + width(8) + p(90, 70) + p(90, 30), 8, {"circle 90,70 90,30"}},
      {"arc", "GARC\n" + width(4) + p(40, 100) + p(100, 40) + p(160, 100), 4, {"arc 40,40 160,160 180,360"}},
      {"rectangle", "GRECTANGLE\n" + width(3) + p(30, 25) + p(170, 120), 3, {"rectangle 30,25 170,120"}},
      {"rotated-rectangle",
       "GROTRECTANGLE\n" + width(2) + p(40, 50) + p(140, 30) + p(150, 80),
       2,
       {"polygon 40,50 140,30 150,80 50,100"}},
  };
  const auto dir = imagetest::scratch("draw-peer");
  std::vector<std::string> draws;
  for (const Case &c : cases) draws.push_back(c.draw());
  magick(dir, draws);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    CloseAllRastLayers();
    resetEngineState();
    EditSession e(BitmapModel(kHeight, kWidth), std::string("draw-") + c.name, c.script);
    e.run();
    const BitmapModel ours = e.engine();
    const auto read = testsupport::readPbm((dir / ("model-" + std::to_string(i) + ".pbm")).string());
    ASSERT_TRUE(read.has_value());
    const BitmapModel &model = *read;
    EXPECT_EQ(strays(ours, model), "") << e.s.out;
    EXPECT_EQ(strays(model, ours), "");
    const double a = static_cast<double>(black(ours)), b = static_cast<double>(black(model));
    EXPECT_GT(b, 100);
    EXPECT_NEAR(a / b, 1.0, 0.15) << a << " against " << b;
    EXPECT_EQ(differences(e.definition(), ours), "");
  }
}
