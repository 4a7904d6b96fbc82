// Cairo painting straight into the QImage's pixels: both keep 32-bit xRGB
// words in native order.
#include "host/window/viewimage.h"

#include "host/render/paint.h"

namespace host {

QImage paintView(Database &db, const DeviceMap &map, QSize size) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  cairo_surface_t *surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_RGB24, image.width(),
                                                                 image.height(), int(image.bytesPerLine()));
  cairo_t *cr = cairo_create(surface);
  paintModelSpace(db, cr, map);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return image;
}

} // namespace host
