// Test support for renders: drawings built entity by entity, the picture a
// render wrote read back, and the map from model to picture pixels worked
// out here from the drawing's known extents (not taken from the render).
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>

#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"
#include "host/render/textrender.h"
#include "host/render/imagefile.h"
#include "host/render/render.h"
#include "host/render/tests/netpbm.h"

namespace rendertest {

// Cairo keeps its font caches for the life of the process; a test program
// lets them go at its end so that the leak checker sees only what the render
// itself left. fontconfig is not shut down: pango's font-sorting thread may
// still be letting go of its last answer, and fontconfig then aborts on the
// caches it holds. What fontconfig keeps is left out of the leak report.
class FontCaches : public testing::Environment {
public:
  void TearDown() override {
    host::releaseTextFaces();
    cairo_debug_reset_static_data();
  }
};

extern "C" __attribute__((used)) inline const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
inline testing::Environment *const kFontCaches = testing::AddGlobalTestEnvironment(new FontCaches);

inline host::ObjectId add(host::Database &db, const host::EntityData &data, int colour = host::kColorByLayer,
                          const std::string &layer = "0", host::ObjectId block = {}) {
  auto entity = std::make_unique<host::Entity>(data);
  entity->setColorIndex(colour);
  if (layer != "0") entity->setLayer(layer);
  host::ObjectId id;
  EXPECT_EQ(db.appendEntity(std::move(entity), block, &id), host::Es::Ok);
  return id;
}

inline void addLayer(host::Database &db, const std::string &name, int colour, bool off = false,
                     bool frozen = false) {
  auto layer = std::make_unique<host::LayerRecord>(name);
  layer->color = colour;
  layer->off = off;
  layer->frozen = frozen;
  ASSERT_EQ(db.addRecord(host::TableKind::Layer, std::move(layer)), host::Es::Ok);
}

inline host::ObjectId addBlock(host::Database &db, const std::string &name, host::Point3d base = {}) {
  auto block = std::make_unique<host::BlockRecord>(name);
  block->origin = base;
  host::ObjectId id;
  EXPECT_EQ(db.addRecord(host::TableKind::Block, std::move(block), &id), host::Es::Ok);
  return id;
}

// An image entity showing the buffer with the given placement.
inline host::ObjectId addImage(host::Database &db, std::shared_ptr<host::PixelBuffer> pixels, host::Point3d origin,
                               host::Vector3d u, host::Vector3d v, int colour = host::kColorByLayer) {
  auto def = std::make_unique<host::ImageDef>();
  def->sourceFile = "pixels.png";
  host::ObjectId defId;
  EXPECT_EQ(db.addImageDef(std::move(def), "", &defId), host::Es::Ok);
  const int w = pixels->width(), h = pixels->height();
  EXPECT_EQ(db.open<host::ImageDef>(defId, host::OpenMode::ForWrite)->setPixels(std::move(pixels), w, h),
            host::Es::Ok);
  host::ImageData d;
  d.definition = defId;
  d.origin = origin;
  d.u = u;
  d.v = v;
  d.width = w;
  d.height = h;
  const host::ObjectId id = add(db, d, colour);
  db.linkImage(id, defId);
  return id;
}

// The model to picture map for a drawing whose extents are known.
struct Fit {
  double scale, cx, cy, width, height;
  Fit(double minX, double minY, double maxX, double maxY, int w, int h, int margin) {
    scale = std::min((w - 2.0 * margin) / (maxX - minX), (h - 2.0 * margin) / (maxY - minY));
    cx = (minX + maxX) / 2;
    cy = (minY + maxY) / 2;
    width = w;
    height = h;
  }
  double x(double mx) const { return width / 2 + scale * (mx - cx); }
  double y(double my) const { return height / 2 - scale * (my - cy); }
};

// Renders and reads the picture back.
inline host::PixelBuffer render(host::Database &db, const std::string &name, int w, int h, int margin = 10) {
  host::RenderOptions options;
  options.width = w;
  options.height = h;
  options.margin = margin;
  const std::string file = scratch(name + ".png");
  std::string error;
  EXPECT_TRUE(host::renderModelSpace(db, file, options, &error)) << error;
  host::PixelBuffer picture;
  EXPECT_TRUE(host::readImageFile(file, &picture, nullptr, &error)) << error;
  return picture;
}

inline bool near(host::Rgba a, host::Rgba b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline bool inked(host::Rgba c) { return c.r < 200 || c.g < 200 || c.b < 200; }

} // namespace rendertest
