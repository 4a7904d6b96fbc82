// Test support for colour separation: a synthetic plan of known colour
// regions (a palette picture: white ground, red bands, a green block, a blue
// diagonal), the module loaded in a session with the plan attached, the
// dialog answers that plan the separation, and what came out of it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/db/database.h"
#include "host/ui/dialogs.h"
#include "host/db/entity.h"
#include "host/db/imagedef.h"
#include "host/render/imagefile.h"
#include "plugin/images/colorsepdata.h"
#include "plugin/images/colorsepdialog.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/tests/imagetest.h"
#include "plugin/shell/tests/shellsession.h"

namespace septest {

enum Colour { White = 0, Red = 1, Green = 2, Blue = 3 };

inline int colourAt(int x, int y, int width, int height) {
  if (y % 40 < 3) return Red;
  if (x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2) return Green;
  if (std::abs(x - y) < 2) return Blue;
  return White;
}

// The plan as a palette PNG at 100 dpi, or an RGB one (its colours then
// counted in the order they first appear: red, white, blue, green).
inline std::string writePlan(const std::filesystem::path &path, int width, int height, bool rgb = false) {
  const std::vector<host::Rgba> colours = {{255, 255, 255, 255}, {255, 0, 0, 255}, {0, 160, 0, 255}, {0, 0, 255, 255}};
  host::PixelBuffer p;
  EXPECT_EQ(p.create(rgb ? host::PixelModel::Rgb24 : host::PixelModel::Palette8, width, height),
            host::PixelStatus::Ok);
  if (!rgb) {
    EXPECT_EQ(p.setPalette(colours), host::PixelStatus::Ok);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int c = colourAt(x, y, width, height);
      if (!rgb) {
        p.row(y)[x] = static_cast<uint8_t>(c);
        continue;
      }
      uint8_t *q = p.row(y) + 3 * x;
      q[0] = colours[c].r, q[1] = colours[c].g, q[2] = colours[c].b;
    }
  p.setResolution(100, 100, host::ResolutionUnit::Inch);
  std::string error;
  EXPECT_TRUE(host::writeImageFile(p, path.string(), host::ImageWriteOptions{}, &error)) << error;
  return path.string();
}

// Where the colour dialog shows slot i of a plan of colors colours.
inline std::string slot(int colors, int i, bool assigned = false) {
  CColorSepData plan;
  plan.Init(colors, 1, nullptr);
  CClrSepColorDlg dialog(nullptr, &plan, nullptr);
  dialog.OnInitDialog();
  const SepRect &r = assigned ? dialog.tiles[i].assigned : dialog.tiles[i].available;
  return std::to_string((r.left + r.right) / 2) + "," + std::to_string((r.top + r.bottom) / 2);
}

// Two images: "walls" of the red, "rooms" of the green and the blue (named
// 1 and 2 when not renamed); layer mode (1 current, 2 by name), format row
// of the bitonal list.
inline std::string planAnswers(int mode, int formatRow, bool rename = true) {
  const char *modes[] = {"", "mode_current", "mode_name", "mode_existing"};
  return std::string("!tile count 2\n!tile ") + modes[mode] + "\n!tile format " + std::to_string(formatRow) +
         "\n!accept\n" + (rename ? "!tile name walls\n!tile rename\n" : "") + "!tile slots " + slot(4, Red) +
         "\n!tile slots r:" + slot(4, Green) + "\n!tile images 1\n" + (rename ? "!tile name rooms\n!tile rename\n" : "") + "!tile slots " +
         slot(4, Green) + "," + slot(4, Blue) + "\n";
}

// Every regular file under dir with its bytes.
inline std::map<std::string, std::string> filesUnder(const std::filesystem::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().string()] = bytes.str();
  }
  return files;
}

// A session with the module loaded and the plan attached.
struct SepSession {
  SepSession(const std::string &planPath, const std::string &script) : s(script) {
    const double origin[2] = {0, 0};
    std::string name = "plan";
    EXPECT_EQ(CreateImageDefAndEntity(name, planPath, origin, 1, 1, 0, 0, 3, 1, 0, &planId, ""), 1) << s.out;
  }
  host::Database &db() { return s.session.documents().curDocument()->database(); }
  // Layer and file of every image entity but the plan's.
  std::map<std::string, std::string> results() {
    std::map<std::string, std::string> out;
    for (host::ObjectId id : db().allIds()) {
      const host::DbObject *o = db().peek(id);
      if (!o || o->isErased() || std::string(o->kindName()) != "IMAGE" || id == planId) continue;
      auto e = db().open<host::Entity>(id, host::OpenMode::ForRead);
      const auto &image = std::get<host::ImageData>(e->data());
      auto def = db().open<host::ImageDef>(image.definition, host::OpenMode::ForRead);
      out[def ? def->activeFile : "?"] = e->layer();
    }
    return out;
  }
  int liveCount(const char *kind) {
    int n = 0;
    for (host::ObjectId id : db().allIds())
      if (const host::DbObject *o = db().peek(id); o && !o->isErased() && std::string(o->kindName()) == kind) ++n;
    return n;
  }
  shelltest::PluginSession s;
  host::ObjectId planId;
};

// Pixels of the written file that differ from the set of colours wanted.
inline long wrongPixels(const std::string &path, int width, int height, std::vector<int> colours) {
  host::PixelBuffer b;
  host::ImageFileInfo info;
  std::string error;
  if (!host::readImageFile(path, &b, &info, &error)) {
    ADD_FAILURE() << error;
    return -1;
  }
  if (b.model() != host::PixelModel::Bitonal || b.width() != width || b.height() != height) return -2;
  long wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int c = colourAt(x, y, width, height);
      const bool want = std::find(colours.begin(), colours.end(), c) != colours.end();
      if (b.bit(x, y) != want) ++wrong;
    }
  return wrong;
}

} // namespace septest
