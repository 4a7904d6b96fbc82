// Pixel buffers to premultiplied ARGB surfaces.
#include "host/render/imagesurface.h"

#include <algorithm>

namespace host {

namespace {

uint32_t premultiplied(Rgba c) {
  const uint32_t a = c.a;
  const auto mul = [a](uint8_t v) { return uint32_t((v * a + 127) / 255); };
  return a << 24 | mul(c.r) << 16 | mul(c.g) << 8 | mul(c.b);
}

bool anySet(const PixelBuffer &p, int x0, int y0, int k) {
  const int x1 = std::min(p.width(), x0 + k), y1 = std::min(p.height(), y0 + k);
  for (int y = y0; y < y1; ++y) {
    const uint8_t *row = p.row(y);
    for (int x = x0; x < x1;) {
      if ((x & 7) == 0 && x + 8 <= x1) {
        if (row[x >> 3]) return true;
        x += 8;
      } else {
        if (p.bit(x, y)) return true;
        ++x;
      }
    }
  }
  return false;
}

} // namespace

cairo_surface_t *imageSurface(const PixelBuffer &pixels, int reduction, Rgba colour) {
  const int k = std::max(1, reduction);
  const int w = (pixels.width() + k - 1) / k, h = (pixels.height() + k - 1) / k;
  if (pixels.empty() || w > 32767 || h > 32767) return nullptr;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  colour.a = 255;
  const uint32_t ink = premultiplied(colour);
  for (int j = 0; j < h; ++j) {
    auto *out = reinterpret_cast<uint32_t *>(data + size_t(j) * size_t(stride));
    for (int i = 0; i < w; ++i) {
      if (pixels.model() == PixelModel::Bitonal) {
        out[i] = anySet(pixels, i * k, j * k, k) ? ink : 0;
      } else {
        const int x = std::min(pixels.width() - 1, i * k + k / 2), y = std::min(pixels.height() - 1, j * k + k / 2);
        out[i] = premultiplied(pixels.colour(x, y));
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

} // namespace host
