// Shared steps of the small codecs: palette kinds, indexes into buffers,
// colour rows and resolution in the units the file headers take.
#include "host/render/codecbytes.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

namespace host::codec {

// The match is exact and includes alpha, so a near-black or a translucent entry gives -1. White
// followed by black gives 1.
int blackOfTwoTone(const std::vector<Rgba> &palette) {
  if (palette.size() != 2) return -1;
  const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  if (palette[0] == black && palette[1] == white) return 0;
  if (palette[0] == white && palette[1] == black) return 1;
  return -1;
}

bool isGreyRamp(const std::vector<Rgba> &palette) {
  if (palette.size() != 256) return false;
  for (int i = 0; i < 256; ++i)
    if (!(palette[i] == Rgba{uint8_t(i), uint8_t(i), uint8_t(i), 255})) return false;
  return true;
}

bool adoptIndexed(int width, int height, std::vector<uint8_t> &&indexes, std::vector<Rgba> palette,
                  const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  const int black = blackOfTwoTone(palette);
  if (black >= 0) {
    std::vector<uint8_t> bits;
    // The bits must start clear, because the loop below only sets those of black pixels. Pixel 10,
    // for example, sets mask 0x20 in byte 1.
    if (!allocateRows(PixelModel::Bitonal, width, height, limits, &bits, reason)) return false;
    const size_t rowBytes = (size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
      const uint8_t *from = indexes.data() + size_t(y) * width;
      uint8_t *to = bits.data() + size_t(y) * rowBytes;
      for (int x = 0; x < width; ++x)
        if (from[x] == black) to[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    return adoptRows(PixelModel::Bitonal, width, height, std::move(bits), out, reason);
  }
  // On the ramp an index equals its grey level, so the index rows serve as grey rows unchanged.
  if (isGreyRamp(palette)) return adoptRows(PixelModel::Grey8, width, height, std::move(indexes), out, reason);
  if (!adoptRows(PixelModel::Palette8, width, height, std::move(indexes), out, reason)) return false;
  // The palette comes second because it is attached to the buffer that adoptRows has just filled.
  const PixelStatus status = out->setPalette(std::move(palette));
  if (status != PixelStatus::Ok) *reason = pixelStatusText(status);
  return status == PixelStatus::Ok;
}

void rowAsRgb(const PixelBuffer &buffer, int y, uint8_t *rgb) {
  const uint8_t *row = buffer.row(y);
  const int width = buffer.width();
  switch (buffer.model()) {
  case PixelModel::Rgb24: std::memcpy(rgb, row, size_t(width) * 3); return;
  case PixelModel::Rgba32:
    // Copying three bytes of each four leaves the alpha behind.
    for (int x = 0; x < width; ++x) std::memcpy(rgb + 3 * x, row + 4 * x, 3);
    return;
  case PixelModel::Grey8:
    for (int x = 0; x < width; ++x) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = row[x];
    return;
  // The remaining models are looked up pixel by pixel through colour(), which is slower than the
  // direct copies above.
  default:
    for (int x = 0; x < width; ++x) {
      const Rgba c = buffer.colour(x, y);
      rgb[3 * x] = c.r, rgb[3 * x + 1] = c.g, rgb[3 * x + 2] = c.b;
    }
  }
}

uint32_t pixelsPerMetre(const PixelBuffer &buffer, bool across) {
  const double mm = millimetresPerUnit(buffer.resolutionUnit());
  const double perUnit = across ? buffer.xResolution() : buffer.yResolution();
  // At 300 pixels an inch this is 300 * 1000 / 25.4 = 11811.02, rounded to 11811. Results below 1
  // or beyond a signed 32-bit field become 0, the value for no resolution.
  const double perMetre = mm > 0 ? std::round(perUnit * 1000.0 / mm) : 0;
  return perMetre >= 1 && perMetre <= 2147483647.0 ? uint32_t(perMetre) : 0;
}

double dotsPerInch(const PixelBuffer &buffer, bool across) {
  const double mm = millimetresPerUnit(buffer.resolutionUnit());
  // A resolution of 100 pixels a centimetre gives 100 * 25.4 / 10 = 254.
  return mm > 0 ? (across ? buffer.xResolution() : buffer.yResolution()) * 25.4 / mm : 0;
}

bool flushedCleanly(FILE *file, const char *what, std::string *reason) {
  // ferror stays set after an earlier failed write, so this one test also covers writes made
  // before the flush.
  if (std::fflush(file) == 0 && !std::ferror(file)) return true;
  *reason = std::string("cannot write the ") + what + ": " + std::strerror(errno);
  return false;
}

} // namespace host::codec
