// Test support for the raster draw commands: widths typed in the drawing
// units the layer state converts to the pixels wanted, the entities of model
// space other than the image, and a session with hybrid mode on and a layer
// of its own made current.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/db/entitydata.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/dbhelpers.h"

namespace drawtest {

using edittest::BitmapModel;
using edittest::EditSession;

// Drawing units the width prompt turns into one pixel (unitsPerInch / dpi of
// an activated scan), found once by activating one.
inline double unitsPerPixel() {
  static const double value = [] {
    EditSession e(BitmapModel(16, 16), "units", "");
    e.run();
    const double v = RastLayerTable.current->unitsPerInch / RastLayerTable.current->dpi;
    CloseAllRastLayers();
    resetEngineState();
    return v;
  }();
  return value;
}

// The typed answer for a width of that many pixels.
inline std::string width(double pixels) {
  char text[64];
  std::snprintf(text, sizeof text, "%.12g\n", pixels * unitsPerPixel());
  return text;
}

struct Entity {
  std::string kind, layer;
  host::EntityData data;
};

// Every entity of model space but the image.
inline std::vector<Entity> drawnEntities(EditSession &e) {
  std::vector<Entity> out;
  host::Database &db = e.s.session.documents().curDocument()->database();
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : block->entities()) {
    auto entity = db.open<host::Entity>(id, host::OpenMode::ForRead);
    if (!entity || std::string(entity->kindName()) == "IMAGE") continue;
    out.push_back({entity->kindName(), entity->layer(), entity->data()});
  }
  return out;
}

// Makes the layer and makes it current, as the user would before drawing.
inline void useLayer(const char *name) {
  ASSERT_EQ(EnsureLayer(name, 3), 1);
  resbuf v{};
  v.restype = host::RTSTR;
  v.resval.rstring = const_cast<char *>(name);
  ASSERT_EQ(acedSetVar("CLAYER", &v), host::RTNORM);
}

} // namespace drawtest
