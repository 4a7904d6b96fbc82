// Model space painted into a QImage through the render's own painting, so the
// view shows the pixels a PNG render of the same map shows.
#pragma once

#include <QImage>

#include "host/render/canvases.h"

namespace host {

class Database;

// An RGB32 image of the size, white, with model space drawn through map.
QImage paintView(Database &db, const DeviceMap &map, QSize size);

} // namespace host
