// PC Paintbrush files in colour and grey, our own small codec (one plane of
// one bit goes through the raster file layer instead). Reads 8-bit pictures
// of one plane (with the 256-colour palette at the end), three planes (RGB)
// or four (RGBA), and 16-colour pictures of one to four planes of one bit or
// one plane of two or four bits (header palette). Writes run-length coded
// files: grey and palette pictures as one 8-bit plane with the palette at the
// end, RGB and RGBA as three 8-bit planes.
#include <algorithm>
#include <new>

#include "host/render/codecbytes.h"

namespace host::codec {

namespace {

constexpr int kHeaderBytes = 128;

bool fail(std::string *reason, const char *why) {
  *reason = std::string("bad PCX data: ") + why;
  return false;
}

// Decoded bytes of one scan line (every plane, bytesPerLine each) from the
// run-length stream; a run may carry over into the next line.
struct RunReader {
  FILE *file;
  bool coded;
  int carry = 0, value = 0;
  bool line(uint8_t *to, size_t n) {
    for (size_t i = 0; i < n;) {
      if (carry > 0) {
        const size_t take = std::min(n - i, size_t(carry));
        std::fill(to + i, to + i + take, uint8_t(value));
        i += take;
        carry -= int(take);
        continue;
      }
      const int c = std::getc(file);
      if (c == EOF) return false;
      if (coded && (c & 0xc0) == 0xc0) {
        value = std::getc(file);
        if (value == EOF) return false;
        carry = c & 0x3f;
      } else {
        to[i++] = uint8_t(c);
      }
    }
    return true;
  }
};

} // namespace

bool isBitonalPcx(const uint8_t *head, size_t n) {
  return n >= 66 && head[0] == 0x0a && head[3] == 1 && head[65] == 1;
}

bool readPcx(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  uint8_t h[kHeaderBytes];
  if (!readExact(file, h, sizeof h) || h[0] != 0x0a || h[2] > 1) return fail(reason, "no PCX header");
  const int bits = h[3], planes = h[65];
  const int64_t width = int64_t(get16le(h + 8)) - get16le(h + 4) + 1, height = int64_t(get16le(h + 10)) - get16le(h + 6) + 1;
  const size_t bytesPerLine = get16le(h + 66);
  const bool eightBit = bits == 8 && (planes == 1 || planes == 3 || planes == 4);
  const bool sixteen = (bits == 1 && planes >= 2 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1);
  if (!eightBit && !sixteen) return fail(reason, "unsupported depth and planes");
  if (width > 0 && bytesPerLine * 8 < size_t(width) * bits) return fail(reason, "scan lines shorter than the picture");
  const bool rgb = eightBit && planes >= 3;
  const PixelModel model = !rgb ? PixelModel::Grey8 : planes == 4 ? PixelModel::Rgba32 : PixelModel::Rgb24;
  const int channels = rgb ? planes : 1;
  std::vector<uint8_t> data, line;
  if (!allocateRows(model, width, height, limits, &data, reason)) return false;
  try {
    line.resize(bytesPerLine * planes);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  RunReader runs{file, h[2] == 1};
  const int w = int(width);
  for (int64_t y = 0; y < height; ++y) {
    if (!runs.line(line.data(), line.size())) return fail(reason, "the pixel data is cut short");
    uint8_t *to = data.data() + size_t(y) * w * channels;
    for (int x = 0; x < w; ++x) {
      if (eightBit) {
        for (int c = 0; c < channels; ++c) to[channels * x + c] = line[c * bytesPerLine + x];
      } else {
        // Bit planes and packed pixels alike: the index's bits, lowest plane first.
        int index = 0;
        for (int p = 0; p < planes; ++p) {
          const size_t bit = size_t(x) * bits;
          const int v = (line[p * bytesPerLine + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
          index |= v << (p * bits);
        }
        to[x] = uint8_t(index);
      }
    }
  }
  std::vector<Rgba> palette;
  if (!rgb) {
    if (eightBit) {
      // The palette is the file's last 769 bytes, marked by 12.
      uint8_t tail[769];
      if (std::fseek(file, -769, SEEK_END) != 0 || !readExact(file, tail, sizeof tail) || tail[0] != 12)
        return fail(reason, "the 256-colour palette is missing");
      for (int i = 0; i < 256; ++i) palette.push_back({tail[1 + 3 * i], tail[2 + 3 * i], tail[3 + 3 * i], 255});
    } else {
      for (int i = 0; i < 16; ++i) palette.push_back({h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i], 255});
      palette.resize(size_t(1) << (bits * planes));
    }
  }
  PixelBuffer read;
  if (!rgb) {
    if (!adoptIndexed(w, int(height), std::move(data), std::move(palette), limits, &read, reason)) return false;
  } else if (!adoptRows(model, w, int(height), std::move(data), &read, reason)) {
    return false;
  }
  const int xdpi = get16le(h + 12), ydpi = get16le(h + 14);
  if (xdpi > 0 && ydpi > 0) read.setResolution(xdpi, ydpi, ResolutionUnit::Inch);
  *out = std::move(read);
  return true;
}

namespace {

// One plane's bytes run-length coded: runs of up to 63, and single bytes
// that look like a run count written as a run of one.
void encode(const uint8_t *from, size_t n, std::vector<uint8_t> *to) {
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && from[i + run] == from[i]) ++run;
    if (run > 1 || (from[i] & 0xc0) == 0xc0) to->push_back(uint8_t(0xc0 | run));
    to->push_back(from[i]);
    i += run;
  }
}

} // namespace

bool writePcx(FILE *file, const PixelBuffer &buffer, std::string *reason) {
  const int width = buffer.width(), height = buffer.height();
  if (width > 0xffff || height > 0xffff) {
    *reason = "the format holds at most 65535 pixels a side";
    return false;
  }
  const PixelModel model = buffer.model();
  const bool indexed = model == PixelModel::Grey8 || model == PixelModel::Palette8;
  const int planes = indexed ? 1 : 3;
  const size_t bytesPerLine = (size_t(width) + 1) & ~size_t(1); // lines of an even length
  uint8_t h[kHeaderBytes] = {0x0a, 5, 1, 8};
  put16le(h + 8, uint32_t(width - 1));
  put16le(h + 10, uint32_t(height - 1));
  const double xdpi = dotsPerInch(buffer, true) + 0.5, ydpi = dotsPerInch(buffer, false) + 0.5;
  if (xdpi >= 1 && ydpi >= 1 && xdpi < 65536 && ydpi < 65536) {
    put16le(h + 12, uint32_t(xdpi));
    put16le(h + 14, uint32_t(ydpi));
  }
  h[65] = uint8_t(planes);
  put16le(h + 66, uint32_t(bytesPerLine));
  put16le(h + 68, model == PixelModel::Grey8 ? 2 : 1);
  std::vector<uint8_t> rgb, plane, coded;
  try {
    rgb.resize(size_t(width) * 3);
    plane.resize(bytesPerLine);
    coded.reserve(2 * bytesPerLine * planes);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  bool ok = writeExact(file, h, sizeof h);
  for (int y = 0; ok && y < height; ++y) {
    coded.clear();
    if (indexed) {
      std::copy(buffer.row(y), buffer.row(y) + width, plane.begin());
      encode(plane.data(), bytesPerLine, &coded);
    } else {
      rowAsRgb(buffer, y, rgb.data());
      for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < width; ++x) plane[x] = rgb[3 * x + c];
        encode(plane.data(), bytesPerLine, &coded);
      }
    }
    ok = writeExact(file, coded.data(), coded.size());
  }
  if (ok && indexed) {
    uint8_t tail[769] = {12};
    for (int i = 0; i < 256; ++i) {
      const Rgba c = model == PixelModel::Grey8 ? Rgba{uint8_t(i), uint8_t(i), uint8_t(i), 255}
                     : size_t(i) < buffer.palette().size() ? buffer.palette()[i]
                                                            : Rgba{0, 0, 0, 255};
      tail[1 + 3 * i] = c.r, tail[2 + 3 * i] = c.g, tail[3 + 3 * i] = c.b;
    }
    ok = writeExact(file, tail, sizeof tail);
  }
  if (!ok) {
    *reason = "cannot write the PCX";
    return false;
  }
  return flushedCleanly(file, "PCX", reason);
}

} // namespace host::codec
