// Windows bitmap files, our own small codec. Reads 1, 4, 8, 16, 24 and 32
// bits a pixel, uncompressed, run-length (RLE8, RLE4) or with bit-field
// masks, bottom-up or top-down, with the small OS/2 header too. Writes
// uncompressed files: bitonal as one bit a pixel, grey and palette pictures
// as eight, RGB as 24; RGBA as 24 too, since the plain header keeps no alpha.
#include <algorithm>
#include <new>

#include "host/render/codecbytes.h"

namespace host::codec {

namespace {

// Converts between bitmap files and the host's PixelBuffer. On reading, readBmp has readHeader
// fill a BmpHeader, checks the size against the limits and only then goes to the pixels:
// run-length data passes through readRle, other rows are unpacked one at a time, with Field
// turning masked words into bytes. Depths up to 8 bits are gathered as one index byte a pixel and
// joined to their palette at the end. writeBmp derives header, palette and row layout from the
// buffer's model. Failures return false with a reason, and the reader then leaves its output
// picture untouched.
struct BmpHeader {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  // Zero means the pixels start where readHeader stopped reading.
  uint32_t dataOffset = 0;
  // A zero mask means the channel is absent.
  uint32_t masks[4] = {}; // red, green, blue, alpha
  uint32_t xPerMetre = 0, yPerMetre = 0;
  std::vector<Rgba> palette;
};

bool fail(std::string *reason, const std::string &why) {
  *reason = "bad BMP data: " + why;
  return false;
}

bool readHeader(FILE *file, BmpHeader *h, std::string *reason) {
  // Holds the 14-byte file header and the largest info header accepted. The first read of 18 bytes
  // takes in the info header's size field, which decides how much more to read.
  uint8_t head[14 + 124] = {};
  if (!readExact(file, head, 18) || head[0] != 'B' || head[1] != 'M') return fail(reason, "no bitmap header");
  h->dataOffset = get32le(head + 10);
  const uint32_t infoSize = get32le(head + 14);
  if (infoSize != 12 && (infoSize < 40 || infoSize > 124)) return fail(reason, "unknown header size");
  // The size field is already in, so 4 bytes fewer remain. At size 124 this ends exactly at head's
  // 138 bytes, so the size check must come first.
  if (!readExact(file, head + 18, infoSize - 4)) return fail(reason, "the header is cut short");
  const uint8_t *info = head + 14;
  int paletteEntryBytes = 4;
  uint32_t used = 0;
  if (infoSize == 12) {
    h->width = get16le(info + 4);
    h->height = get16le(info + 6);
    h->bits = get16le(info + 10);
    paletteEntryBytes = 3;
  } else {
    h->width = int32_t(get32le(info + 4));
    h->height = int32_t(get32le(info + 8));
    h->bits = get16le(info + 14);
    h->compression = get32le(info + 16);
    h->xPerMetre = get32le(info + 24);
    h->yPerMetre = get32le(info + 28);
    used = get32le(info + 32);
  }
  // The height is kept in 64 bits, so even -2147483648 can be negated.
  if (h->height < 0) {
    h->topDown = true;
    h->height = -h->height;
  }
  const int b = h->bits;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return fail(reason, "unsupported depth");
  const uint32_t c = h->compression;
  if (!(c == 0 || (c == 1 && b == 8) || (c == 2 && b == 4) || (c == 3 && (b == 16 || b == 32))))
    return fail(reason, "unsupported compression");
  // readRle places rows from the bottom up and does not look at topDown.
  if (h->topDown && (c == 1 || c == 2)) return fail(reason, "run-length data cannot run top-down");
  if (c == 3) {
    if (infoSize >= 52) {
      // A 52-byte header has room for three masks and leaves alpha 0; from 56 bytes on the fourth
      // is read too.
      for (uint32_t i = 0; i < 4; ++i) h->masks[i] = infoSize >= 40 + 4 * (i + 1) ? get32le(info + 40 + 4 * i) : 0;
    } else {
      uint8_t m[12];
      if (!readExact(file, m, 12)) return fail(reason, "the masks are cut short");
      for (int i = 0; i < 3; ++i) h->masks[i] = get32le(m + 4 * i);
    }
  } else if (b == 16) {
    h->masks[0] = 0x7c00, h->masks[1] = 0x03e0, h->masks[2] = 0x001f;
  } else if (b == 32) {
    h->masks[0] = 0xff0000, h->masks[1] = 0xff00, h->masks[2] = 0xff;
  }
  if (b <= 8) {
    // A count of 0 stands for the full palette, 16 entries at 4 bits. A smaller count is accepted,
    // so an index may lie past the end.
    const uint32_t entries = used == 0 ? 1u << b : used;
    if (entries > (1u << b)) return fail(reason, "the palette is larger than the depth allows");
    h->palette.resize(entries);
    for (Rgba &e : h->palette) {
      uint8_t p[4];
      if (!readExact(file, p, size_t(paletteEntryBytes))) return fail(reason, "the palette is cut short");
      // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored and the
      // colour made opaque.
      e = {p[2], p[1], p[0], 255};
    }
  }
  return true;
}

// One mask's field of a pixel word, scaled to eight bits.
struct Field {
  int shift = 0, width = 0;
  // Takes the lowest unbroken run of ones: 0x07e0 gives shift 5, width 6.
  explicit Field(uint32_t mask) {
    if (mask == 0) return;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++width;
  }
  uint8_t of(uint32_t word) const {
    if (width == 0) return 0;
    const uint32_t v = (word >> shift) & ((1u << std::min(width, 31)) - 1);
    if (width >= 8) return uint8_t(v >> (width - 8));
    uint32_t scaled = 0;
    // Repeats the bits until there are at least 8, then drops the surplus, so that full scale
    // reaches 255. With width 5, the value 16 becomes 1000010000 (528) after two rounds, and the
    // shift by 2 gives 132; 31 gives 255.
    for (int got = 0; got < 8; got += width) scaled = (scaled << width) | v;
    return uint8_t(scaled >> (((8 + width - 1) / width) * width - 8));
  }
};

// Run-length data into index rows (bottom row first in the file). Pixels the
// data skips keep index 0.
bool readRle(FILE *file, const BmpHeader &h, uint8_t *indexes, std::string *reason) {
  const int64_t w = h.width, rows = h.height;
  int64_t x = 0, y = 0;
  const bool four = h.bits == 4;
  // x moves on even past the row's end, so surplus pixels are dropped and do not wrap into the
  // next row.
  auto put = [&](uint8_t v) {
    if (x < w && y < rows) indexes[size_t(rows - 1 - y) * w + x] = v;
    ++x;
  };
  for (;;) {
    // Separate declarators are evaluated left to right, which keeps the two bytes in file order.
    const int count = std::getc(file), value = std::getc(file);
    if (count == EOF || value == EOF) return true; // a missing end keeps what arrived
    if (count > 0) {
      // A four-bit run alternates the two halves of its byte, high half first: count 5 with value
      // 0x3A gives 3, 10, 3, 10, 3.
      for (int i = 0; i < count; ++i) put(four ? uint8_t(i & 1 ? value & 15 : value >> 4) : uint8_t(value));
      continue;
    }
    if (value == 0) {
      x = 0;
      if (++y >= rows) return true;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      const int dx = std::getc(file), dy = std::getc(file);
      if (dx == EOF || dy == EOF) return true;
      x += dx;
      y += dy;
      if (y >= rows) return true;
    } else {
      // Literals are padded to an even byte count: 5 four-bit pixels take 3 bytes, and 4 are read.
      // The longest case, 255 eight-bit pixels, reads 256 and just fills the array.
      const int bytes = four ? (value + 1) / 2 : value;
      uint8_t literal[256];
      if (!readExact(file, literal, size_t(bytes + (bytes & 1)))) return fail(reason, "the runs are cut short");
      for (int i = 0; i < value; ++i) put(four ? uint8_t(i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
    }
  }
}

} // namespace

bool readBmp(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  BmpHeader h;
  if (!readHeader(file, &h, reason)) return false;
  const bool indexed = h.bits <= 8;
  const bool alpha = h.bits == 32 && h.masks[3] != 0;
  const PixelModel model = indexed ? PixelModel::Grey8 : alpha ? PixelModel::Rgba32 : PixelModel::Rgb24;
  // Must precede the stride and the casts to int, which use the header's sizes as they came.
  if (!sizeAllowed(model, h.width, h.height, limits, reason)) return false;
  // File rows are padded to 4 bytes: 3 pixels at 24 bits are 9 bytes, stored as 12.
  const size_t stride = ((size_t(h.width) * h.bits + 31) / 32) * 4;
  std::vector<uint8_t> data, line;
  if (!allocateRows(model, h.width, h.height, limits, &data, reason)) return false;
  try {
    line.resize(stride);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  if (h.dataOffset != 0 && std::fseek(file, long(h.dataOffset), SEEK_SET) != 0) return fail(reason, "no pixel data");
  const int width = int(h.width), height = int(h.height);
  if (h.compression == 1 || h.compression == 2) {
    if (!readRle(file, h, data.data(), reason)) return false;
  } else {
    const Field fields[4] = {Field(h.masks[0]), Field(h.masks[1]), Field(h.masks[2]), Field(h.masks[3])};
    const int channels = alpha ? 4 : 3;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
      if (!readExact(file, line.data(), stride)) return fail(reason, "the pixel data is cut short");
      const int y = h.topDown ? fileRow : height - 1 - fileRow;
      uint8_t *to = data.data() + size_t(y) * width * (indexed ? 1 : channels);
      for (int x = 0; x < width; ++x) {
        if (indexed) {
          const size_t bit = size_t(x) * h.bits;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
          // 1, shift 0, the low half.
          to[x] = uint8_t((line[bit / 8] >> (8 - h.bits - bit % 8)) & ((1 << h.bits) - 1));
        } else if (h.bits == 24) {
          to[3 * x] = line[3 * x + 2], to[3 * x + 1] = line[3 * x + 1], to[3 * x + 2] = line[3 * x];
        } else {
          const uint32_t word = h.bits == 16 ? get16le(&line[2 * x]) : get32le(&line[4 * x]);
          for (int c = 0; c < channels; ++c) to[channels * x + c] = fields[c].of(word);
        }
      }
    }
  }
  // Built apart from the caller's buffer, which is replaced only once everything has succeeded.
  PixelBuffer read;
  if (indexed) {
    // Indexes past the palette's end show black, as the buffer shows them.
    std::vector<Rgba> palette = h.palette;
    if (!adoptIndexed(width, height, std::move(data), std::move(palette), limits, &read, reason)) return false;
  } else if (!adoptRows(model, width, height, std::move(data), &read, reason)) {
    return false;
  }
  if (h.xPerMetre > 0 && h.yPerMetre > 0)
    read.setResolution(h.xPerMetre / 100.0, h.yPerMetre / 100.0, ResolutionUnit::Centimetre);
  *out = std::move(read);
  return true;
}

bool writeBmp(FILE *file, const PixelBuffer &buffer, std::string *reason) {
  const PixelModel model = buffer.model();
  const int bits = model == PixelModel::Bitonal ? 1 : model == PixelModel::Grey8 || model == PixelModel::Palette8 ? 8 : 24;
  const int width = buffer.width(), height = buffer.height();
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  std::vector<Rgba> palette;
  // Index 0 is white and 1 black, so set bits come out black and rows can be copied unchanged.
  if (model == PixelModel::Bitonal) palette = {{255, 255, 255, 255}, {0, 0, 0, 255}};
  if (model == PixelModel::Grey8)
    for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 255});
  if (model == PixelModel::Palette8) {
    palette = buffer.palette();
    palette.resize(256, Rgba{0, 0, 0, 255}); // every index a row may hold has an entry
  }
  // Each palette entry takes 4 bytes: pixels start at 62 for bitonal, 1078 for eight bits, 54 for
  // 24.
  const uint64_t offset = 14 + 40 + 4 * palette.size();
  const uint64_t total = offset + stride * uint64_t(height);
  // The file's size and offset fields are 32 bits wide; this check also covers the narrowing casts
  // below.
  if (total > 0xffffffffu) {
    *reason = "the picture is too large for a bitmap file";
    return false;
  }
  uint8_t head[54] = {'B', 'M'};
  put32le(head + 2, uint32_t(total));
  put32le(head + 10, uint32_t(offset));
  put32le(head + 14, 40);
  put32le(head + 18, uint32_t(width));
  // A positive height declares the bottom row first, which the row loop below must match.
  put32le(head + 22, uint32_t(height));
  put16le(head + 26, 1);
  put16le(head + 28, uint32_t(bits));
  put32le(head + 34, uint32_t(stride * height));
  put32le(head + 38, pixelsPerMetre(buffer, true));
  put32le(head + 42, pixelsPerMetre(buffer, false));
  put32le(head + 46, uint32_t(palette.size()));
  std::vector<uint8_t> line;
  try {
    line.resize(std::max<size_t>(stride, size_t(width) * 3));
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  // After the first failed write, ok stays false and the remaining writes are skipped; one message
  // below covers them all.
  bool ok = writeExact(file, head, sizeof head);
  for (const Rgba &e : palette) {
    const uint8_t quad[4] = {e.b, e.g, e.r, 0};
    ok = ok && writeExact(file, quad, 4);
  }
  for (int y = height - 1; ok && y >= 0; --y) {
    // Clears the padding, which would otherwise carry leftover bytes into the file.
    std::fill(line.begin(), line.end(), 0);
    if (bits == 24) {
      rowAsRgb(buffer, y, line.data());
      // The file wants blue first, so red and blue change places.
      for (int x = 0; x < width; ++x) std::swap(line[3 * x], line[3 * x + 2]);
    } else {
      std::copy(buffer.row(y), buffer.row(y) + buffer.rowBytes(), line.begin());
    }
    ok = writeExact(file, line.data(), stride);
  }
  if (!ok) {
    *reason = "cannot write the BMP";
    return false;
  }
  return flushedCleanly(file, "BMP", reason);
}

} // namespace host::codec
