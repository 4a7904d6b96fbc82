// Model space painted into a QImage through the render's own painting, so the
// view shows the pixels a PNG render of the same map shows. The painter keeps
// its image and its scratch between frames: a view redrawn while panning
// reuses their memory rather than faulting in fresh pages every frame.
#pragma once

#include <QImage>

#include "host/render/canvases.h"

namespace host {

class Database;

class ViewPainter {
public:
  // An RGB32 image of the size, white, with model space drawn through map;
  // valid until the next paint.
  const QImage &paint(Database &db, const DeviceMap &map, QSize size);

private:
  QImage image_;
  SurfaceScratch scratch_;
};

} // namespace host
