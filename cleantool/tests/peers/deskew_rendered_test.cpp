// Deskew on text that ImageMagick renders in a real font (DejaVu Sans, 10
// point at 300 dpi), turned by known angles in grey and then made one bit: the
// page is turned by the skew to within 0.05 degree, a skew read below the
// measure's accuracy (0.05 degree) leaves the page bit for bit, and so does
// a level page with noise patches over its margins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cleantool/deskew.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rasterror.h"
#include "cleantool/tests/peers/renderedtext.h"
#include "tests/support/pbm.h"

namespace {

using testsupport::BitmapModel;

constexpr int kWidth = 1800, kHeight = 1500;
constexpr const char* kLines[] = {
    "Scanned drawings come to the editor turned by the feeder, a little",
    "to the left or the right; the clean-up straightens them before the",
    "specks are judged, so that rows of text lie along the grid cells and",
    "the borders of the sheet run parallel to the edges of the picture.",
    "Title blocks, notes and dimension texts all vote with their rows, and",
    "long rules vote with their angles when the page holds no text at all.",
    "A page that is already straight must come back exactly as it was.",
    "Quick brown foxes jump over lazy dogs; 0123456789 (mm) [A-Z] x/y.",
    "Revision 4: dimensions checked, datum lines moved, notes renumbered.",
};

// The text rendered once in grey (0 black .. 255 white), row by row.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

std::optional<Grey> renderGrey() {
  const std::string out = renderedtext::scratch("deskew_rendered", "text.pgm");
  std::vector<renderedtext::Line> lines;
  int base = 200;
  for (const char* line : kLines) {
    lines.push_back({150, base, line});
    base += 120;
  }
  std::string command = renderedtext::drawCommand(kWidth, kHeight, 10, lines);
  command += " -depth 8 '" + out + "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::FILE* f = std::fopen(out.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  Grey g;
  int maximum = 0;
  const bool header = std::fscanf(f, "P5 %d %d %d", &g.width, &g.height, &maximum) == 3 &&
                      std::fgetc(f) != EOF && g.width == kWidth && g.height == kHeight && maximum == 255;
  g.pixels.resize(size_t(kWidth) * kHeight);
  const bool body = header && std::fread(g.pixels.data(), 1, g.pixels.size(), f) == g.pixels.size();
  std::fclose(f);
  if (!body) return std::nullopt;
  return g;
}

// The grey page turned about its centre by the angle (positive: rows descend
// to the right) with bilinear sampling, then made one bit at half grey, as a
// scanner does.
BitmapModel turned(const Grey& g, double degrees) {
  BitmapModel m(uint32_t(g.height), uint32_t(g.width));
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double cx = g.width / 2.0, cy = g.height / 2.0;
  auto at = [&](int x, int y) {
    return x < 0 || y < 0 || x >= g.width || y >= g.height ? 255.0 : double(g.pixels[size_t(y) * g.width + x]);
  };
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const double px = x + 0.5 - cx, py = y + 0.5 - cy;
      const double u = cx + px * c + py * s - 0.5, v = cy - px * s + py * c - 0.5;
      const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
      const double fu = u - u0, fv = v - v0;
      const double grey = (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) +
                          (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
      if (grey < 128) m.set(uint32_t(x), uint32_t(y), 1);
    }
  return m;
}

class DeskewRendered : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;

  // The angle the page was turned by, in degrees, and whether it was left.
  double straighten(const BitmapModel& m, bool* left) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = 300;
    double a = 99;
    rastLastError = RAST_OK;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_EQ(rastLastError, RAST_OK);
    *left = testsupport::modelFromPicture(p) == m;
    FreeTPicture(p);
    return a * 180 / std::numbers::pi;
  }
};

TEST_F(DeskewRendered, TurnsRenderedTextBackToWithinFiveHundredthsOfADegree) {
  const auto grey = renderGrey();
  ASSERT_TRUE(grey.has_value());
  // Rows of 1,500 pixels read their slope in steps of about 0.04 degree:
  // 0.045 reads 0.036 and -0.045 reads -0.058 here.
  for (double degrees : {-2.0, -0.4, -0.1, -0.045, 0.03, 0.045, 0.08, 0.7}) {
    SCOPED_TRACE(degrees);
    const BitmapModel page = turned(*grey, degrees);
    bool left = false;
    const double measured = straighten(page, &left);
    EXPECT_NEAR(measured, degrees, 0.05);
    // Below the measure's accuracy the page is not touched at all.
    EXPECT_TRUE(measured == 0.0 || std::fabs(measured) >= 0.05) << measured;
    EXPECT_EQ(left, measured == 0.0);
  }
  
}

// A level page with patches of speckle in its margins and between its rows:
// the speckle votes for no angle, and the page is left bit for bit.
TEST_F(DeskewRendered, LevelTextWithNoisePatchesIsLeftAsItIs) {
  const auto grey = renderGrey();
  ASSERT_TRUE(grey.has_value());
  BitmapModel page = turned(*grey, 0);
  std::mt19937 rng(38);
  std::uniform_int_distribution<int> offset(0, 119);
  for (const auto& [x0, y0] : {std::pair{20, 20}, std::pair{1500, 60}, std::pair{700, 1330},
                               std::pair{60, 900}, std::pair{1600, 1200}, std::pair{900, 240}})
    for (int k = 0; k < 900; ++k) page.set(uint32_t(x0 + offset(rng)), uint32_t(y0 + offset(rng)), 1);
  bool left = false;
  EXPECT_EQ(straighten(page, &left), 0.0);
  EXPECT_TRUE(left);
}

}  // namespace
