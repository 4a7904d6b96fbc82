// The render of a drawing of lines, arcs, circles and an image against
// ImageMagick's drawing of the same geometry on a canvas of the same size:
// every inked pixel of one lies within two pixels of an inked pixel of the
// other, both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/render/tests/drawingkit.h"

namespace {

using rendertest::Fit;

struct Arc {
  double cx, cy, r, a0, a1; // degrees, counter-clockwise
};

// Inked pixels of one picture with no inked pixel of the other within the
// radius.
int strays(const host::PixelBuffer &a, const host::PixelBuffer &b, int radius) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!rendertest::inked(a.colour(x, y))) continue;
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && rendertest::inked(b.colour(u, v));
        }
      count += !found;
    }
  return count;
}

int inkedCount(const host::PixelBuffer &a) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += rendertest::inked(a.colour(x, y));
  return n;
}

std::string num(double v) { return std::to_string(v); }

TEST(RenderPeer, LinesArcsCirclesAndAnImageMatchImageMagick) {
  host::Database db;
  rendertest::addLayer(db, "GEOMETRY", 5);
  const double lines[][4] = {{0, 0, 200, 0}, {200, 0, 200, 120}, {0, 0, 80, 120}, {20, 100, 180, 60}};
  const double circles[][3] = {{60, 40, 25}, {150, 80, 12}};
  const Arc arcs[] = {{120, 30, 20, 30, 200}, {40, 90, 15, 300, 60}};
  for (const auto &l : lines) rendertest::add(db, host::LineData{{l[0], l[1], 0}, {l[2], l[3], 0}}, 256, "GEOMETRY");
  for (const auto &c : circles) {
    host::CircleData d;
    d.center = {c[0], c[1], 0};
    d.radius = c[2];
    rendertest::add(db, d, 1);
  }
  for (const Arc &a : arcs) {
    host::ArcData d;
    d.center = {a.cx, a.cy, 0};
    d.radius = a.r;
    d.startAngle = a.a0 * std::numbers::pi / 180;
    d.endAngle = a.a1 * std::numbers::pi / 180;
    rendertest::add(db, d, 3);
  }
  // A 4 x 2 image of colours, 10 units a pixel, at (150, 10).
  auto pixels = std::make_shared<host::PixelBuffer>();
  ASSERT_EQ(pixels->create(host::PixelModel::Rgb24, 4, 2), host::PixelStatus::Ok);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t *p = pixels->row(y) + 3 * x;
      p[0] = uint8_t(60 * x), p[1] = uint8_t(100 * y), p[2] = 120;
    }
  rendertest::addImage(db, pixels, {150, 10, 0}, {10, 0, 0}, {0, 10, 0});
  const std::string imageFile = rendertest::scratch("peer_image.png");
  std::string error;
  ASSERT_TRUE(host::writeImageFile(*pixels, imageFile, {}, &error)) << error;

  const int W = 400, H = 300, margin = 20;
  const host::PixelBuffer ours = rendertest::render(db, "peer_ours", W, H, margin);
  // The drawing's extents: x 0..200, y 0..120 (the lines bound everything).
  const Fit fit(0, 0, 200, 120, W, H, margin);
  std::vector<std::string> argv{"/usr/bin/convert", "-size", std::to_string(W) + "x" + std::to_string(H),
                                "xc:white", "-fill", "none", "-strokewidth", "1", "-stroke", "blue"};
  auto draw = [&](const std::string &primitive) {
    argv.push_back("-draw");
    argv.push_back(primitive);
  };
  // ImageMagick puts a pixel's centre at its integer coordinates; cairo at
  // half-integers: shift by half a pixel.
  auto X = [&](double mx) { return num(fit.x(mx) - 0.5); };
  auto Y = [&](double my) { return num(fit.y(my) - 0.5); };
  for (const auto &l : lines) draw("line " + X(l[0]) + "," + Y(l[1]) + " " + X(l[2]) + "," + Y(l[3]));
  argv.insert(argv.end(), {"-stroke", "red"});
  for (const auto &c : circles) draw("circle " + X(c[0]) + "," + Y(c[1]) + " " + X(c[0] + c[2]) + "," + Y(c[1]));
  argv.insert(argv.end(), {"-stroke", "green"});
  for (const Arc &a : arcs) {
    // Counter-clockwise with y up is clockwise on the screen, y down.
    double from = -a.a1, to = -a.a0;
    while (to < from) to += 360;
    draw("arc " + X(a.cx - a.r) + "," + Y(a.cy + a.r) + " " + X(a.cx + a.r) + "," + Y(a.cy - a.r) + " " + num(from) +
         "," + num(to));
  }
  draw("image over " + num(fit.x(150)) + "," + num(fit.y(30)) + " " + num(40 * fit.scale) + "," +
       num(20 * fit.scale) + " '" + imageFile + "'");
  const std::string theirsFile = rendertest::scratch("peer_imagemagick.png");
  argv.push_back("png24:" + theirsFile);
  ASSERT_TRUE(rendertest::runTool(argv));
  host::PixelBuffer theirs;
  ASSERT_TRUE(host::readImageFile(theirsFile, &theirs, nullptr, &error)) << error;
  ASSERT_EQ(theirs.width(), W);
  ASSERT_GT(inkedCount(ours), 1500);
  EXPECT_EQ(strays(ours, theirs, 2), 0);
  EXPECT_EQ(strays(theirs, ours, 2), 0);
  // The image's pixels in their own colours, at the centre of each.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const host::Rgba c = ours.colour(int(fit.x(150 + 10 * x + 5)), int(fit.y(30 - 10 * y - 5)));
      EXPECT_EQ(c, pixels->colour(x, y)) << x << ", " << y;
    }
}

} // namespace
