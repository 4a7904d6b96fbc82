// The render of a drawing of lines, arcs, circles and an image against
// ImageMagick's drawing of the same geometry on a canvas of the same size:
// every inked pixel of one lies within two pixels of an inked pixel of the
// other, both ways.
#include <gtest/gtest.h>

#include <array>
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

// The geometry both peers draw; its extents are x 0..200, y 0..120 (the
// lines bound everything).
const double kLines[][4] = {{0, 0, 200, 0}, {200, 0, 200, 120}, {0, 0, 80, 120}, {20, 100, 180, 60}};
const double kCircles[][3] = {{60, 40, 25}, {150, 80, 12}};
const Arc kArcs[] = {{120, 30, 20, 30, 200}, {40, 90, 15, 300, 60}};
constexpr int W = 400, H = 300, kMargin = 20;

host::CircleData circle(const double (&c)[3]) {
  host::CircleData d;
  d.center = {c[0], c[1], 0};
  d.radius = c[2];
  return d;
}

host::ArcData arc(const Arc &a) {
  host::ArcData d;
  d.center = {a.cx, a.cy, 0};
  d.radius = a.r;
  d.startAngle = a.a0 * std::numbers::pi / 180;
  d.endAngle = a.a1 * std::numbers::pi / 180;
  return d;
}

// Both ways: every inked pixel of each picture near an inked one of the other.
void expectSameInk(const host::PixelBuffer &ours, const std::string &theirsFile) {
  host::PixelBuffer theirs;
  std::string error;
  ASSERT_TRUE(host::readImageFile(theirsFile, &theirs, nullptr, &error)) << error;
  ASSERT_EQ(theirs.width(), W);
  ASSERT_EQ(theirs.height(), H);
  ASSERT_GT(inkedCount(theirs), 1000);
  EXPECT_EQ(strays(ours, theirs, 2), 0);
  EXPECT_EQ(strays(theirs, ours, 2), 0);
}

// Runs the ezdxf script on the items for a picture of the fitted window of
// the given extents; the file it wrote.
std::string ezdxfPicture(const std::string &name, const Fit &fit, const std::vector<std::string> &items) {
  const double x0 = fit.cx - W / 2.0 / fit.scale, x1 = fit.cx + W / 2.0 / fit.scale;
  const double y0 = fit.cy - H / 2.0 / fit.scale, y1 = fit.cy + H / 2.0 / fit.scale;
  const std::string file = rendertest::scratch(name + ".png");
  std::vector<std::string> argv{"/usr/bin/python3",
                                std::string(KORVANE_SOURCE_DIR) + "/host/render/tests/peers/ezdxf_render.py",
                                file,
                                std::to_string(W),
                                std::to_string(H),
                                num(x0),
                                num(x1),
                                num(y0),
                                num(y1)};
  argv.insert(argv.end(), items.begin(), items.end());
  EXPECT_TRUE(rendertest::runTool(argv));
  return file;
}

TEST(RenderPeer, LinesArcsCirclesAndAnImageMatchImageMagick) {
  host::Database db;
  rendertest::addLayer(db, "GEOMETRY", 5);
  for (const auto &l : kLines) rendertest::add(db, host::LineData{{l[0], l[1], 0}, {l[2], l[3], 0}}, 256, "GEOMETRY");
  for (const auto &c : kCircles) rendertest::add(db, circle(c), 1);
  for (const Arc &a : kArcs) rendertest::add(db, arc(a), 3);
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

  const host::PixelBuffer ours = rendertest::render(db, "peer_ours", W, H, kMargin);
  const Fit fit(0, 0, 200, 120, W, H, kMargin);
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
  for (const auto &l : kLines) draw("line " + X(l[0]) + "," + Y(l[1]) + " " + X(l[2]) + "," + Y(l[3]));
  argv.insert(argv.end(), {"-stroke", "red"});
  for (const auto &c : kCircles) draw("circle " + X(c[0]) + "," + Y(c[1]) + " " + X(c[0] + c[2]) + "," + Y(c[1]));
  argv.insert(argv.end(), {"-stroke", "green"});
  for (const Arc &a : kArcs) {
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
  expectSameInk(ours, theirsFile);
  // The image's pixels in their own colours, at the centre of each.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const host::Rgba c = ours.colour(int(fit.x(150 + 10 * x + 5)), int(fit.y(30 - 10 * y - 5)));
      EXPECT_EQ(c, pixels->colour(x, y)) << x << ", " << y;
    }
}

TEST(RenderPeer, LinesArcsAndCirclesMatchEzdxfsDrawingAddOn) {
  host::Database db;
  std::vector<std::string> items;
  for (const auto &l : kLines) {
    rendertest::add(db, host::LineData{{l[0], l[1], 0}, {l[2], l[3], 0}}, 5);
    items.insert(items.end(), {"L", num(l[0]), num(l[1]), num(l[2]), num(l[3])});
  }
  for (const auto &c : kCircles) {
    rendertest::add(db, circle(c), 5);
    items.insert(items.end(), {"C", num(c[0]), num(c[1]), num(c[2])});
  }
  for (const Arc &a : kArcs) {
    rendertest::add(db, arc(a), 5);
    items.insert(items.end(), {"A", num(a.cx), num(a.cy), num(a.r), num(a.a0), num(a.a1)});
  }
  const host::PixelBuffer ours = rendertest::render(db, "peer_ezdxf_ours", W, H, kMargin);
  expectSameInk(ours, ezdxfPicture("peer_ezdxf", Fit(0, 0, 200, 120, W, H, kMargin), items));
}

TEST(RenderPeer, EllipsesSplinesBulgesAndHatchesMatchEzdxfsDrawingAddOn) {
  host::Database db;
  std::vector<std::string> items;
  // A frame fixing the extents at x 0..200, y -10..120 (the polyline's half
  // circle dips to y -5).
  const double frame[][2] = {{0, -10}, {200, -10}, {200, 120}, {0, 120}};
  for (int i = 0; i < 4; ++i) {
    const auto &a = frame[i], &b = frame[(i + 1) % 4];
    rendertest::add(db, host::LineData{{a[0], a[1], 0}, {b[0], b[1], 0}}, 5);
    items.insert(items.end(), {"L", num(a[0]), num(a[1]), num(b[0]), num(b[1])});
  }
  host::EllipseData ellipse;
  ellipse.center = {50, 80, 0};
  ellipse.majorAxis = {30, 15, 0};
  ellipse.ratio = 0.4;
  ellipse.startParam = 0.5;
  ellipse.endParam = 5.5;
  rendertest::add(db, ellipse, 5);
  items.insert(items.end(), {"E", "50", "80", "30", "15", "0.4", "0.5", "5.5"});
  // A cubic spline of six control points with clamped uniform knots.
  const double control[][2] = {{110, 20}, {130, 90}, {150, 10}, {170, 100}, {185, 40}, {195, 110}};
  host::SplineData spline;
  spline.degree = 3;
  spline.knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  items.insert(items.end(), {"S", "6"});
  for (const auto &c : control) {
    spline.controlPoints.push_back({c[0], c[1], 0});
    items.insert(items.end(), {num(c[0]), num(c[1])});
  }
  rendertest::add(db, spline, 5);
  // A light polyline with a half circle and a shallow arc.
  const double pline[][3] = {{10, 10, 0}, {40, 10, 1}, {70, 10, -0.3}, {100, 30, 0}};
  host::LwPolylineData lw;
  items.insert(items.end(), {"P", "4"});
  for (const auto &v : pline) {
    lw.vertices.push_back({v[0], v[1], 0, 0, v[2]});
    items.insert(items.end(), {num(v[0]), num(v[1]), num(v[2])});
  }
  rendertest::add(db, lw, 5);
  // A solid hatch of a triangle.
  host::HatchData hatch;
  host::HatchPath path;
  path.flags = host::kPathExternal | host::kPathPolyline;
  items.insert(items.end(), {"H", "3"});
  for (const auto &p : {std::array<double, 2>{20, 40}, {60, 40}, {40, 60}}) {
    path.polyline.push_back({p[0], p[1]});
    items.insert(items.end(), {num(p[0]), num(p[1])});
  }
  hatch.paths.push_back(path);
  rendertest::add(db, hatch, 5);

  const host::PixelBuffer ours = rendertest::render(db, "peer_curves_ours", W, H, kMargin);
  expectSameInk(ours, ezdxfPicture("peer_curves_ezdxf", Fit(0, -10, 200, 120, W, H, kMargin), items));
}

} // namespace
