// The pixel buffer an image definition holds: one picture in one of five data
// models, its palette, and the resolution it was scanned at. No file I/O here
// (host/render/imagefile.h reads and writes these), so the database can hold
// one without pulling in codecs.
//
// Layout: rows top to bottom, each row rowBytes() long with no padding beyond
// the last whole byte. Bitonal rows hold one bit per pixel, most significant
// bit first, 1 for a set (drawn) pixel; grey and palette rows one byte per
// pixel (grey 0 is black); RGB three bytes r, g, b; RGBA four bytes r, g, b, a
// (a not premultiplied).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class PixelModel : uint8_t { Bitonal, Grey8, Palette8, Rgb24, Rgba32 };

// Units of an image's resolution, numbered as image definitions store them.
enum class ResolutionUnit : int {
  None = 0,
  Millimetre = 1,
  Centimetre = 2,
  Metre = 3,
  Kilometre = 4,
  Inch = 5,
  Foot = 6,
  Yard = 7,
  Mile = 8,
  Microinch = 9,
  Mil = 10,
};

// Millimetres in one unit; 0 for None.
double millimetresPerUnit(ResolutionUnit unit);

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(Rgba, Rgba) = default;
};

enum class PixelStatus {
  Ok,
  BadSize,  // a side is zero or negative, or the buffer would pass the limits
  NoMemory, // the allocation failed
  BadPalette,
};

// Text naming a status, for messages.
const char *pixelStatusText(PixelStatus status);

class PixelBuffer {
public:
  // Sizes above these are refused before any allocation: a side has to fit
  // the int the drawing's image records use, and one buffer stays below a
  // gigabyte (an A0 page at 1200 dpi is about 280 MB bitonal).
  static constexpr int64_t kMaxSide = int64_t(1) << 20;
  static constexpr uint64_t kMaxBytes = uint64_t(1) << 30;
  static constexpr int kMaxPaletteEntries = 256;

  PixelBuffer() = default;

  // Bytes in one row and in the whole buffer for this model and size, or
  // BadSize (outputs untouched) when the size is not positive or passes the
  // limits. The check every reader makes before trusting a size from a file.
  static PixelStatus checkedSize(PixelModel model, int64_t width, int64_t height,
                                 size_t *rowBytes, size_t *totalBytes);
  static int bitsPerPixel(PixelModel model);

  // Makes a cleared buffer (all bits 0, all bytes 0) of this model and size.
  // On failure the buffer is left as it was. A Palette8 buffer starts with a
  // 256-entry grey ramp; resolution is kept.
  PixelStatus create(PixelModel model, int width, int height);
  // Takes rows a reader filled (rowBytes * height bytes, laid out as above)
  // without copying; BadSize, with data and the buffer untouched, when the
  // size is refused or data is not exactly that long.
  PixelStatus adopt(PixelModel model, int width, int height, std::vector<uint8_t> &&data);
  void reset(); // back to empty

  bool empty() const { return data_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  PixelModel model() const { return model_; }
  size_t rowBytes() const { return rowBytes_; }
  size_t byteSize() const { return data_.size(); }

  // Row y (0 is the top); y must be in [0, height).
  uint8_t *row(int y) { return data_.data() + size_t(y) * rowBytes_; }
  const uint8_t *row(int y) const { return data_.data() + size_t(y) * rowBytes_; }
  uint8_t *data() { return data_.data(); }
  const uint8_t *data() const { return data_.data(); }

  // Bitonal: whether pixel (x, y) is set; the coordinates must lie inside.
  bool bit(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void setBit(int x, int y, bool on);

  // The colour of pixel (x, y) in any model: bitonal set pixels black and
  // clear ones white, palette through the palette (an index past its end
  // black), grey and RGB opaque.
  Rgba colour(int x, int y) const;

  // Fills every byte of the data with value (0 clears a bitonal buffer).
  void fill(uint8_t value);

  const std::vector<Rgba> &palette() const { return palette_; }
  // At most kMaxPaletteEntries entries; BadPalette otherwise (kept as it was).
  PixelStatus setPalette(std::vector<Rgba> entries);

  // Pixels per unit across and down; 0 when the file gave none.
  double xResolution() const { return xResolution_; }
  double yResolution() const { return yResolution_; }
  ResolutionUnit resolutionUnit() const { return unit_; }
  void setResolution(double x, double y, ResolutionUnit unit);
  // Size of one pixel in millimetres across (x) and down (y); 0 when the
  // resolution is unknown or has no unit.
  double pixelWidthMm() const;
  double pixelHeightMm() const;

  friend bool operator==(const PixelBuffer &, const PixelBuffer &) = default;

private:
  PixelModel model_ = PixelModel::Bitonal;
  int width_ = 0;
  int height_ = 0;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> data_;
  std::vector<Rgba> palette_;
  double xResolution_ = 0;
  double yResolution_ = 0;
  ResolutionUnit unit_ = ResolutionUnit::None;
};

} // namespace host
