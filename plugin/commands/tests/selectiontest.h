// Test support of the selection: a session with a real raster attached and
// active (a G4 TIFF of blobs, a bar and a ring), the engine's picked pixels
// read back, and per-pixel models of the pick shapes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "host/render/imagefile.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/tests/shellsession.h"
#include "tests/support/bitmap_model.h"

namespace selectiontest {

using shelltest::PluginSession;
using testsupport::BitmapModel;


constexpr int kWidth = 120, kHeight = 80;

// Above row 50: blobs of 4 x 4 pixels every 10 pixels from (2, 2). Below: a
// bar (rows 64 to 66, columns 5 to 54) and a ring about (90, 65) with radii
// 9 to 11.5.
inline bool inkPixel(int x, int y) {
  if (y < 50) return x % 10 >= 2 && x % 10 <= 5 && y % 10 >= 2 && y % 10 <= 5;
  if (y >= 64 && y <= 66 && x >= 5 && x <= 54) return true;
  const double r = std::hypot(x + 0.5 - 90, y + 0.5 - 65);
  return r >= 9 && r < 11.5;
}

inline BitmapModel picture() {
  BitmapModel m(kHeight, kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) m.set(x, y, inkPixel(x, y));
  return m;
}

inline std::string writePicture(const std::string &name) {
  const auto dir = shelltest::scratch("selection-" + name);
  host::PixelBuffer b;
  EXPECT_EQ(b.create(host::PixelModel::Bitonal, kWidth, kHeight), host::PixelStatus::Ok);
  const BitmapModel m = picture();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (m.get(x, y)) b.setBit(x, y, true);
  b.setResolution(100, 100, host::ResolutionUnit::Inch);
  host::ImageWriteOptions options;
  options.kind = host::ImageFileKind::Tiff;
  options.tiffCompression = 4;
  const std::string path = (dir / "blobs.tif").string();
  std::string error;
  EXPECT_TRUE(host::writeImageFile(b, path, options, &error)) << error;
  return path;
}

inline BitmapModel imageModel(rastImage image) {
  BitmapModel m(kHeight, kWidth);
  if (!image) return m;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const G_POINT p{double(x), double(y)};
      m.set(x, y, rastPixelIsBlack(image, &p) ? 1 : 0);
    }
  return m;
}

// While the engine removes, its current and selection images trade places.
inline bool removing() { return engine.sel.mode == REDIT_MODE_REMOVE; }

// The pixels picked so far: the selection and a held pick.
inline BitmapModel selected() {
  BitmapModel s = imageModel(removing() ? engine.current : engine.selection);
  if (engine.sel.pickHeld) {
    const BitmapModel a = imageModel(engine.register1);
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] |= a.pixels[i];
  }
  return s;
}

// The pixels not picked.
inline BitmapModel unpicked() { return imageModel(removing() ? engine.selection : engine.current); }

inline std::string dump(const BitmapModel &m) {
  std::string t;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) t += m.get(x, y) ? '#' : '.';
    t += '\n';
  }
  return t;
}

// Drawing coordinates of a pixel position, as a script answer.
// The picture is attached at the origin at 100 dots per drawing unit (inch),
// its first row at the top.
inline std::string at(double px, double py) {
  char text[80];
  std::snprintf(text, sizeof text, "%.9g,%.9g", px / 100.0, (kHeight - py) / 100.0);
  return text;
}

// A session with the picture attached and active; the script's answers
// after the file name drive the selection.
struct Raster {
  explicit Raster(const std::string &answers, const std::string &name = "t")
      : s("!file " + writePicture(name) + "\n" + answers) {
    resetEngineState();
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    GATTACH();
    if (GetZevState().GetImageId().isNull()) GACTIVE();
  }
  ~Raster() {
    GINACTIVE();
    RasterSettings.failed = 0;
    resetEngineState();
  }
  PluginSession s;
};

// The model's shapes, in pixel coordinates (x right, y down).
struct Box {
  double x0, y0, x1, y1;
  // The engine takes every pixel from the one holding the first corner to
  // the one holding the second.
  bool holds(int x, int y) const {
    return x >= std::floor(x0) && x <= std::floor(x1) && y >= std::floor(y0) && y <= std::floor(y1);
  }
  std::string answers() const { return at(x0, y0) + "\n" + at(x1, y1) + "\n"; }
};

// A window over parts of several blobs.
inline Box kBox() { return {13.5, 13.5, 47.5, 33.5}; }

// Connected ink (4-neighbours): component number per pixel, 0 for none.
inline std::vector<int> components(const BitmapModel &m) {
  std::vector<int> label(m.pixels.size(), 0);
  int next = 0;
  for (int y0 = 0; y0 < kHeight; ++y0)
    for (int x0 = 0; x0 < kWidth; ++x0) {
      if (!m.get(x0, y0) || label[size_t(y0) * kWidth + x0]) continue;
      ++next;
      std::vector<std::pair<int, int>> stack{{x0, y0}};
      label[size_t(y0) * kWidth + x0] = next;
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        const int around[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto &n : around) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= kWidth || n[1] >= kHeight || !m.get(n[0], n[1])) continue;
          int &l = label[size_t(n[1]) * kWidth + n[0]];
          if (!l) l = next, stack.push_back({n[0], n[1]});
        }
      }
    }
  return label;
}

// Ink in the box; whole objects touching it; whole objects within it; ink
// outside it.
enum class BoxRule { Window, Crossing, Inside, Outside };

// The rule applied to the pixels in a shape given by its membership test.
inline BitmapModel shapeModel(const std::function<bool(int, int)> &in, BoxRule rule) {
  const BitmapModel ink = picture();
  const std::vector<int> label = components(ink);
  std::vector<int> touching(label.size() + 1, 0), leaving(label.size() + 1, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (int l = label[size_t(y) * kWidth + x]) (in(x, y) ? touching : leaving)[size_t(l)] = 1;
  BitmapModel m(kHeight, kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int l = label[size_t(y) * kWidth + x];
      if (!l) continue;
      bool on = false;
      switch (rule) {
      case BoxRule::Window: on = in(x, y); break;
      case BoxRule::Crossing: on = touching[size_t(l)]; break;
      case BoxRule::Inside: on = touching[size_t(l)] && !leaving[size_t(l)]; break;
      case BoxRule::Outside: on = !in(x, y); break;
      }
      m.set(x, y, on);
    }
  return m;
}

inline BitmapModel boxModel(const Box &b, BoxRule rule) {
  return shapeModel([&](int x, int y) { return b.holds(x, y); }, rule);
}

// Ink whose pixel centre lies inside the polygon (even-odd).
inline bool insidePolygon(const std::vector<G_POINT> &v, double px, double py) {
  bool in = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    if ((v[i].y > py) != (v[j].y > py) && px < (v[j].x - v[i].x) * (py - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      in = !in;
  return in;
}

inline double edgeDistance(const std::vector<G_POINT> &v, double px, double py) {
  double best = 1e9;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const double dx = v[i].x - v[j].x, dy = v[i].y - v[j].y;
    double t = ((px - v[j].x) * dx + (py - v[j].y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(px - v[j].x - t * dx, py - v[j].y - t * dy));
  }
  return best;
}

// Pixels of the objects that come within limit of an outline (distance of
// a pixel centre given by far): whether the engine counts them as touching
// the outline is left open.
inline std::function<bool(int, int)> nearObjects(const std::function<double(double, double)> &far, double limit) {
  const BitmapModel ink = picture();
  const std::vector<int> label = components(ink);
  std::vector<int> near(label.size() + 1, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (int l = label[size_t(y) * kWidth + x]; l && far(x + 0.5, y + 0.5) < limit) near[size_t(l)] = 1;
  return [label, near](int x, int y) { return near[size_t(label[size_t(y) * kWidth + x])] != 0; };
}

// Where the engine's selection and the model differ, a pixel a rule may
// leave open (near an edge) aside; the selection never holds a pixel that
// is not ink, and current and selection together hold every ink pixel.
inline void expectSelection(const BitmapModel &expected, const std::function<bool(int, int)> &open, const char *what,
                     const std::string &out) {
  const BitmapModel got = selected(), ink = picture(), rest = unpicked();
  int wrong = 0, taken = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      taken += got.get(x, y);
      if (got.get(x, y) && !ink.get(x, y)) ++wrong;
      if ((got.get(x, y) | rest.get(x, y)) != ink.get(x, y)) ++wrong;
      if (got.get(x, y) != expected.get(x, y) && !(open && open(x, y))) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << what << "\nselected:\n" << dump(got) << "expected:\n" << dump(expected) << out;
  EXPECT_GT(taken, 0) << what;
}

} // namespace selectiontest
