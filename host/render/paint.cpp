// The shared painting of model space.
#include "host/render/paint.h"

#include <algorithm>

#include "host/render/drawwalk.h"

namespace host {

DeviceMap fitDeviceMap(Point3d min, Point3d max, int width, int height, int margin) {
  DeviceMap map;
  // At least one pixel of room is kept, so a margin wider than the picture cannot make the scale
  // zero or negative.
  const double roomX = std::max(1, width - 2 * margin), roomY = std::max(1, height - 2 * margin);
  const double dx = max.x - min.x, dy = max.y - min.y;
  // The smaller ratio wins: a 200 x 100 box in 800 x 600 of room gets min(4, 6) = 4. A flat box
  // uses its one extent, and a single point keeps DeviceMap's default scale.
  if (dx > 0 && dy > 0) map.scale = std::min(roomX / dx, roomY / dy);
  else if (dx > 0) map.scale = roomX / dx;
  else if (dy > 0) map.scale = roomY / dy;
  map.origin = {(min.x + max.x) / 2, (min.y + max.y) / 2, 0};
  map.offsetX = width / 2.0;
  map.offsetY = height / 2.0;
  return map;
}

bool fitModelSpace(Database &db, int width, int height, int margin, DeviceMap *map) {
  ExtentsCanvas extents;
  drawModelSpace(db, extents);
  if (extents.empty()) return false;
  *map = fitDeviceMap(extents.min(), extents.max(), width, height, margin);
  return true;
}

void paintModelSpace(Database &db, cairo_t *cr, const DeviceMap &map, SurfaceScratch *scratch) {
  // Save and restore keep the white source from staying set on the caller's context.
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_restore(cr);
  CairoCanvas canvas(cr, map, scratch);
  drawModelSpace(db, canvas);
}

} // namespace host
