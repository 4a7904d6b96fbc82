// Test support for burnt text: a TrueType text style made current in the
// session's drawing, the ink boxes of the glyphs of a picture (split at
// blank columns), and the same string laid out by pango-view at the same
// pixel size, as the reference.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/db/symtab.h"
#include "host/render/tests/drawingkit.h"
#include "host/render/tests/netpbm.h"
#include "plugin/images/tests/imagetest.h"
#include "tests/support/bitmap_model.h"

namespace textburn {

using testsupport::BitmapModel;

// Font caches let go at the program's end, as the render tests do.
inline testing::Environment *const kFontCaches = testing::AddGlobalTestEnvironment(new rendertest::FontCaches);

struct Box {
  int left, top, right, bottom; // inclusive
};

// A style "SANS" on DejaVu Sans, made the drawing's current text style.
inline void useSansStyle(host::Database &db) {
  auto style = std::make_unique<host::TextStyleRecord>("SANS");
  style->fontFile = "DejaVuSans.ttf";
  db.addRecord(host::TableKind::Style, std::move(style));
  db.sysVars().set("TEXTSTYLE", std::string("SANS"));
}

// Ink boxes of the glyphs, left to right: runs of columns holding ink,
// each with the rows its ink spans.
template <class Inked> std::vector<Box> glyphBoxes(int width, int height, Inked inked) {
  std::vector<Box> boxes;
  bool open = false;
  for (int x = 0; x <= width; ++x) {
    int top = height, bottom = -1;
    for (int y = 0; x < width && y < height; ++y)
      if (inked(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    if (bottom >= 0) {
      if (!open) boxes.push_back({x, top, x, bottom}), open = true;
      Box &b = boxes.back();
      b.right = x, b.top = std::min(b.top, top), b.bottom = std::max(b.bottom, bottom);
    } else {
      open = false;
    }
  }
  return boxes;
}

inline std::vector<Box> glyphBoxes(const BitmapModel &m) {
  return glyphBoxes(int(m.columns), int(m.rows), [&](int x, int y) { return m.get(uint32_t(x), uint32_t(y)) != 0; });
}

// The string drawn by pango-view in black on white, without antialiasing or
// hinting, em pixels to the em; the glyphs' ink boxes.
inline std::vector<Box> pangoGlyphs(const std::string &text, double emPixels, const std::string &name) {
  const auto dir = imagetest::scratch(name);
  const std::string png = (dir / "pango.png").string(), pbm = (dir / "pango.pbm").string();
  char font[64];
  std::snprintf(font, sizeof font, "DejaVu Sans %.3f", emPixels);
  if (!rendertest::runTool({"/usr/bin/pango-view", "-q", "--pixels", "--antialias=none", "--hinting=none",
                            "--hint-metrics=off", "--margin=20", std::string("--font=") + font, "--text=" + text,
                            "--output=" + png}))
    return {};
  rendertest::Netpbm m;
  if (!rendertest::runTool({"/usr/bin/convert", png, "-colorspace", "gray", "-threshold", "50%", "-depth", "8",
                            "pgm:" + pbm}) ||
      !rendertest::readNetpbm(pbm, &m))
    return {};
  return glyphBoxes(m.width, m.height, [&](int x, int y) { return m.samples[size_t(y) * m.width + x] < 128; });
}

// The cap height of DejaVu Sans in ems, as pango-view draws an H 1000
// pixels to the em.
inline double pangoCapHeight(const std::string &name) {
  const std::vector<Box> h = pangoGlyphs("H", 1000, name + "-cap");
  return h.size() == 1 ? (h[0].bottom - h[0].top + 1) / 1000.0 : 0;
}

} // namespace textburn
