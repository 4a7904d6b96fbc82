// Model space painted on a cairo context through a device map: the one
// drawing that both the PNG render and the window's view use, so a view and
// a render of the same size and map show the same pixels.
#pragma once

#include <cairo.h>

#include "host/render/canvases.h"

namespace host {

class Database;

// The map that fits the box min..max into width x height pixels less margin
// on each side, centred, one drawing unit as large across as up.
DeviceMap fitDeviceMap(Point3d min, Point3d max, int width, int height, int margin);

// The map fitting what model space draws; false (map untouched) when it
// draws nothing.
bool fitModelSpace(Database &db, int width, int height, int margin, DeviceMap *map);

// White over the whole target, then model space through the map; scratch
// as for CairoCanvas.
void paintModelSpace(Database &db, cairo_t *cr, const DeviceMap &map, SurfaceScratch *scratch = nullptr);

} // namespace host
