// Pixel buffers to premultiplied ARGB surfaces.
#include "host/render/imagesurface.h"

#include <algorithm>
#include <vector>

namespace host {

namespace {

// Packs the colour as cairo's ARGB32 wants it, each channel already scaled by alpha. Adding 127
// rounds to nearest: 100 at alpha 128 gives 12927 / 255 = 50.
uint32_t premultiplied(Rgba c) {
  const uint32_t a = c.a;
  const auto mul = [a](uint8_t v) { return uint32_t((v * a + 127) / 255); };
  return a << 24 | mul(c.r) << 16 | mul(c.g) << 8 | mul(c.b);
}

// Whether any bit first..last (inclusive, most significant bit first) of
// the row is set.
bool anyBit(const uint8_t *row, int first, int last) {
  const int b0 = first >> 3, b1 = last >> 3;
  // head drops the bits before first, tail those after last. For bits 3 to 12 they are 0x1F on
  // byte 0 and 0xF8 on byte 1.
  const uint8_t head = uint8_t(0xFFu >> (first & 7)), tail = uint8_t(0xFFu << (7 - (last & 7)));
  // Within a single byte both masks must hold at once.
  if (b0 == b1) return row[b0] & head & tail;
  if (row[b0] & head) return true;
  for (int b = b0 + 1; b < b1; ++b)
    if (row[b]) return true;
  return row[b1] & tail;
}

// One reduced bitonal row: the k source rows of the block ORed byte by byte
// over the columns the region covers, then each output pixel's k bits tested.
void bitonalRow(const PixelBuffer &p, int k, const SurfaceRegion &r, int j, uint32_t ink, uint32_t *out,
                std::vector<uint8_t> &acc) {
  // The last block may be cut short by the picture's edge, so its end is held to the width; y1
  // does the same for rows.
  const int x0 = r.x * k, x1 = std::min(p.width(), (r.x + r.width) * k);
  const int byte0 = x0 >> 3, byte1 = (x1 - 1) >> 3;
  const uint8_t *src = p.row((r.y + j) * k) + byte0;
  acc.assign(src, src + (byte1 - byte0 + 1));
  const int y1 = std::min(p.height(), (r.y + j + 1) * k);
  for (int y = (r.y + j) * k + 1; y < y1; ++y) {
    const uint8_t *row = p.row(y) + byte0;
    for (size_t b = 0; b < acc.size(); ++b) acc[b] |= row[b];
  }
  // acc starts at byte0, so bit positions move back by this much. With k = 4 and r.x = 5 the first
  // block is bits 20 to 23, byte0 is 2, and bits 4 to 7 of acc are tested.
  const int shift = byte0 * 8;
  for (int i = 0; i < r.width; ++i) {
    const int first = (r.x + i) * k, last = std::min(x1, first + k) - 1;
    out[i] = anyBit(acc.data(), first - shift, last - shift) ? ink : 0;
  }
}

} // namespace

// Rounds up so a partial block still gets a pixel: width 10 reduced by 4 gives 3.
SurfaceRegion wholeReduced(const PixelBuffer &pixels, int reduction) {
  const int k = std::max(1, reduction);
  return {0, 0, (pixels.width() + k - 1) / k, (pixels.height() + k - 1) / k};
}

cairo_surface_t *imageSurface(const PixelBuffer &pixels, int reduction, Rgba colour, const SurfaceRegion &r,
                              SurfaceScratch *scratch) {
  const int k = std::max(1, reduction);
  const SurfaceRegion whole = wholeReduced(pixels, k);
  if (pixels.empty() || r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x + r.width > whole.width ||
      r.y + r.height > whole.height || r.width > 32767 || r.height > 32767)
    return nullptr;
  cairo_surface_t *surface = nullptr;
  if (scratch) {
    // Every pixel of the region is written below, so old contents do not matter.
    const size_t count = size_t(r.width) * size_t(r.height);
    // Grows but never shrinks, so later frames of the same size or smaller allocate nothing.
    if (scratch->pixels.size() < count) scratch->pixels.resize(count);
    surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(scratch->pixels.data()),
                                                  CAIRO_FORMAT_ARGB32, r.width, r.height, r.width * 4);
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height);
  }
  // cairo reports failure through an error surface, not a null pointer, and that surface is still
  // released.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // cairo requires a flush before its pixels are written directly, and mark_dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Ink is drawn opaque whatever alpha the caller passed.
  colour.a = 255;
  const uint32_t ink = premultiplied(colour);
  std::vector<uint8_t> acc;
  for (int j = 0; j < r.height; ++j) {
    auto *out = reinterpret_cast<uint32_t *>(data + size_t(j) * size_t(stride));
    if (pixels.model() == PixelModel::Bitonal) {
      bitonalRow(pixels, k, r, j, ink, out, acc);
      continue;
    }
    // The middle of a partial block can lie outside the picture: at height 10 and k = 4, block 2
    // gives 10, held to 9.
    const int y = std::min(pixels.height() - 1, (r.y + j) * k + k / 2);
    for (int i = 0; i < r.width; ++i) {
      const int x = std::min(pixels.width() - 1, (r.x + i) * k + k / 2);
      out[i] = premultiplied(pixels.colour(x, y));
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

} // namespace host
