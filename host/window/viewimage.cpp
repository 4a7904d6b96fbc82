// Cairo painting straight into the QImage's pixels: both keep 32-bit xRGB
// words in native order.
#include "host/window/viewimage.h"

#include "host/render/paint.h"

namespace host {

const QImage &ViewPainter::paint(Database &db, const DeviceMap &map, QSize size) {
  size = size.expandedTo(QSize(1, 1));
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  cairo_surface_t *surface = cairo_image_surface_create_for_data(image_.bits(), CAIRO_FORMAT_RGB24, image_.width(),
                                                                 image_.height(), int(image_.bytesPerLine()));
  cairo_t *cr = cairo_create(surface);
  paintModelSpace(db, cr, map, &scratch_);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return image_;
}

} // namespace host
