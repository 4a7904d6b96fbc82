// Pixel buffers: the checked size, the one allocation, and per-pixel colour.
#include "host/db/pixels.h"

#include <new>
#include <utility>

namespace host {

// Holds the size rules, storage and colour lookup of a picture, and turns its resolution into
// millimetres. create allocates cleared bytes and hands them to adopt, which checks the size again
// and then sets model, sides, row length, data and palette together. Steps that can fail work on
// locals first, so an error leaves the buffer as it was. Pixel access relies on the fields
// agreeing and does not check coordinates.
double millimetresPerUnit(ResolutionUnit unit) {
  switch (unit) {
  case ResolutionUnit::None: return 0;
  case ResolutionUnit::Millimetre: return 1;
  case ResolutionUnit::Centimetre: return 10;
  case ResolutionUnit::Metre: return 1000;
  case ResolutionUnit::Kilometre: return 1e6;
  case ResolutionUnit::Inch: return 25.4;
  case ResolutionUnit::Foot: return 304.8;
  case ResolutionUnit::Yard: return 914.4;
  case ResolutionUnit::Mile: return 1609344;
  case ResolutionUnit::Microinch: return 25.4e-6;
  case ResolutionUnit::Mil: return 25.4e-3;
  }
  return 0;
}

const char *pixelStatusText(PixelStatus status) {
  switch (status) {
  case PixelStatus::Ok: return "done";
  case PixelStatus::BadSize: return "the image size is zero or beyond the limits";
  case PixelStatus::NoMemory: return "not enough memory for the image";
  case PixelStatus::BadPalette: return "the palette has more than 256 entries";
  }
  return "unknown status";
}

int PixelBuffer::bitsPerPixel(PixelModel model) {
  switch (model) {
  case PixelModel::Bitonal: return 1;
  case PixelModel::Grey8:
  case PixelModel::Palette8: return 8;
  case PixelModel::Rgb24: return 24;
  case PixelModel::Rgba32: return 32;
  }
  // A model value outside the enum gets 0, which checkedSize turns into BadSize.
  return 0;
}

PixelStatus PixelBuffer::checkedSize(PixelModel model, int64_t width, int64_t height, size_t *rowBytes,
                                     size_t *totalBytes) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return PixelStatus::BadSize;
  const int bits = bitsPerPixel(model);
  if (bits == 0) return PixelStatus::BadSize;
  // Both sides are below 2^20, so neither product can overflow 64 bits.
  const uint64_t row = (uint64_t(width) * uint64_t(bits) + 7) / 8;
  // Rows are rounded up to whole bytes: a bitonal picture 10 wide and 3 high has (10 + 7) / 8 = 2
  // bytes a row, 6 in all.
  const uint64_t total = row * uint64_t(height);
  // The side limit alone is not enough: an Rgba32 picture with both sides at 2^20 would need 2^42
  // bytes.
  if (total > kMaxBytes) return PixelStatus::BadSize;
  *rowBytes = size_t(row);
  *totalBytes = size_t(total);
  return PixelStatus::Ok;
}

PixelStatus PixelBuffer::create(PixelModel model, int width, int height) {
  size_t row = 0, total = 0;
  const PixelStatus sized = checkedSize(model, width, height, &row, &total);
  if (sized != PixelStatus::Ok) return sized;
  std::vector<uint8_t> data;
  try {
    // The new bytes are built beside the old ones, so both are in memory until adopt replaces
    // them.
    data.assign(total, 0);
  } catch (const std::bad_alloc &) {
    return PixelStatus::NoMemory;
  }
  return adopt(model, width, height, std::move(data));
}

// data is moved from only at the end, so the caller still has its bytes after a failure. The
// palette is replaced as well, so call setPalette after this, not before.
PixelStatus PixelBuffer::adopt(PixelModel model, int width, int height, std::vector<uint8_t> &&data) {
  size_t row = 0, total = 0;
  if (checkedSize(model, width, height, &row, &total) != PixelStatus::Ok || data.size() != total)
    return PixelStatus::BadSize;
  std::vector<Rgba> palette;
  if (model == PixelModel::Palette8) {
    try {
      palette.resize(kMaxPaletteEntries);
    } catch (const std::bad_alloc &) {
      return PixelStatus::NoMemory;
    }
    for (int i = 0; i < kMaxPaletteEntries; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
  }
  model_ = model;
  width_ = width;
  height_ = height;
  rowBytes_ = row;
  data_ = std::move(data);
  palette_ = std::move(palette);
  return PixelStatus::Ok;
}

// Resolution and unit are left as they are.
void PixelBuffer::reset() {
  model_ = PixelModel::Bitonal;
  width_ = height_ = 0;
  rowBytes_ = 0;
  data_ = {};
  palette_ = {};
}

void PixelBuffer::setBit(int x, int y, bool on) {
  uint8_t &byte = row(y)[x >> 3];
  // The leftmost pixel is the highest bit: x = 10 is in byte 1 with mask 0x80 >> 2 = 0x20.
  const uint8_t mask = uint8_t(0x80 >> (x & 7));
  byte = on ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

Rgba PixelBuffer::colour(int x, int y) const {
  const uint8_t *r = row(y);
  switch (model_) {
  case PixelModel::Bitonal: return bit(x, y) ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
  case PixelModel::Grey8: return {r[x], r[x], r[x], 255};
  // setPalette may have left fewer than 256 entries, so the index is checked before use.
  case PixelModel::Palette8: return r[x] < palette_.size() ? palette_[r[x]] : Rgba{0, 0, 0, 255};
  case PixelModel::Rgb24: return {r[3 * x], r[3 * x + 1], r[3 * x + 2], 255};
  case PixelModel::Rgba32: return {r[4 * x], r[4 * x + 1], r[4 * x + 2], r[4 * x + 3]};
  }
  return {};
}

// Works on bytes, not pixels: in Rgba32 the value also becomes the alpha, and in Palette8 it is an
// index.
void PixelBuffer::fill(uint8_t value) {
  for (uint8_t &b : data_) b = value;
}

PixelStatus PixelBuffer::setPalette(std::vector<Rgba> entries) {
  if (entries.size() > size_t(kMaxPaletteEntries)) return PixelStatus::BadPalette;
  palette_ = std::move(entries);
  return PixelStatus::Ok;
}

void PixelBuffer::setResolution(double x, double y, ResolutionUnit unit) {
  // A negative or NaN value fails the comparison and is stored as 0, meaning unknown.
  xResolution_ = x > 0 ? x : 0;
  yResolution_ = y > 0 ? y : 0;
  unit_ = unit;
}

// At 300 pixels per inch this gives 25.4 / 300, about 0.085 mm. Unit None gives 0 through the
// numerator; the test keeps a zero resolution from being a divisor.
double PixelBuffer::pixelWidthMm() const {
  return xResolution_ > 0 ? millimetresPerUnit(unit_) / xResolution_ : 0;
}

double PixelBuffer::pixelHeightMm() const {
  return yResolution_ > 0 ? millimetresPerUnit(unit_) / yResolution_ : 0;
}

} // namespace host
