// Test support for vector-to-raster conversion: a blank scan attached and
// activated in a drawing (a DXF file opened first, or a new drawing), the
// module's commands run by a script, and what the engine's picture and the
// image definition hold afterwards; line thickness measured across a
// picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/db/block.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"

#include "plugin/commands/layerstate.h"
#include "plugin/commands/tests/edittest.h"

namespace burntest {

using edittest::BitmapModel;

inline BitmapModel blank(uint32_t width, uint32_t height) { return BitmapModel(height, width); }

// The scan is attached and activated in the drawing of dxf (a new drawing
// when empty); the script's commands follow.
struct BurnSession : edittest::EditSession {
  BurnSession(const BitmapModel &picture, const std::string &name, const std::string &dxf, const std::string &commands)
      : EditSession(picture, name, commands) {
    if (!dxf.empty()) {
      std::string error;
      opened = s.session.documents().openDocument(dxf, &error) != nullptr;
      EXPECT_TRUE(opened) << error;
    }
    // A drawing unit is an inch of the 100 dpi scan: the raster keeps the
    // configured units per inch (1) rather than the image's pixel size.
    RasterSettings.scaleUnitsByFactor = 0;
  }
  host::Database &db() { return s.session.documents().curDocument()->database(); }
  bool opened = false;
};

// Black pixels down column x from row top to row bottom (inclusive).
inline int inkDown(const BitmapModel &m, uint32_t x, uint32_t top, uint32_t bottom) {
  int n = 0;
  for (uint32_t y = top; y <= bottom && y < m.rows; ++y) n += m.get(x, y) ? 1 : 0;
  return n;
}

inline size_t ink(const BitmapModel &m) {
  size_t n = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) n += m.get(x, y) ? 1 : 0;
  return n;
}

// Black pixels of the engine's picture, counted a row of words at a time.
inline size_t engineInk(uint32_t width, uint32_t height) {
  std::vector<uint32_t> words((width + 31) / 32);
  size_t n = 0;
  for (uint32_t y = 0; y < height; ++y) {
    std::fill(words.begin(), words.end(), 0u);
    reditRow row{static_cast<int32_t>(y), words.data()};
    if (RasterEdit(REDIT_GET_ROW, &row) != 0) return SIZE_MAX;
    for (uint32_t w : words) n += static_cast<size_t>(__builtin_popcount(w));
  }
  return n;
}

// Black pixels of the active image's definition.
inline size_t definitionInk(edittest::EditSession &e) {
  host::Database &db = e.s.session.documents().curDocument()->database();
  auto def = db.open<host::ImageDef>(GetZevState().GetImageDefId(), host::OpenMode::ForRead);
  if (!def || !def->pixels()) return SIZE_MAX;
  const host::PixelBuffer &pixels = *def->pixels();
  size_t n = 0;
  for (int y = 0; y < pixels.height(); ++y)
    for (size_t i = 0; i < static_cast<size_t>(pixels.rowBytes()); ++i)
      n += static_cast<size_t>(__builtin_popcount(pixels.row(y)[i]));
  return n;
}

// A drawing of the peer script (make, cycle, colours) written into a scratch
// folder of its own; its path.
inline std::string makeDrawing(const std::string &kind, const std::string &name) {
  const auto dir = imagetest::scratch(name + "-drawing");
  const std::string dxf = (dir / (kind + ".dxf")).string();
  const std::string command = "/usr/bin/python3 " + std::string(KORVANE_SOURCE_DIR) +
                              "/plugin/rasterize/tests/peers/burndrawing.py " + kind + " " + dxf;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dxf;
}

// The live entities of model space by type name.
inline std::map<std::string, int> liveKinds(host::Database &db) {
  std::map<std::string, int> out;
  auto ms = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : ms->entities())
    if (auto ent = db.open<host::Entity>(id, host::OpenMode::ForRead)) ++out[host::entityTypeName(ent->data())];
  return out;
}

} // namespace burntest
