// Targa files, our own small codec. Reads colour-mapped (8-bit indexes),
// true-colour (15, 16, 24, 32 bits) and grey (8 bits) pictures, plain or
// run-length coded, from any corner. Writes uncompressed files from the top
// left: bitonal and palette pictures colour-mapped, grey as grey, RGB as 24
// bits and RGBA as 32 with eight bits of alpha, with the format's footer.
#include <algorithm>
#include <new>

#include "host/render/codecbytes.h"

namespace host::codec {

namespace {

// Decodes Targa data from a stdio stream into a PixelBuffer and encodes a PixelBuffer back.
// Reading goes through the 18-byte header: looksLikeTga decides whether the kind is supported,
// then readTga skips the identification bytes, loads the colour map and places pixels one by one
// into a top-down array that adoptIndexed or adoptRows turns into the buffer. The caller's buffer
// is assigned only after everything has succeeded. Writing runs in the file's own order: header,
// map, rows, footer.
struct TgaHeader {
  int idLength = 0, mapType = 0, type = 0;
  int mapFirst = 0, mapLength = 0, mapBits = 0;
  int width = 0, height = 0, bits = 0, descriptor = 0;
  // Needs 18 readable bytes. Bytes 8 to 11 are not kept, since nothing here uses them.
  explicit TgaHeader(const uint8_t *h)
      : idLength(h[0]), mapType(h[1]), type(h[2]), mapFirst(get16le(h + 3)), mapLength(get16le(h + 5)), mapBits(h[7]),
        width(get16le(h + 12)), height(get16le(h + 14)), bits(h[16]), descriptor(h[17]) {}
  // Run-length types are the plain ones plus 8: type 10 gives base 2 with rle() true.
  int base() const { return type & 7; } // 1 mapped, 2 true colour, 3 grey
  bool rle() const { return type & 8; }
};

bool entryBitsOk(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// A colour of 15, 16, 24 or 32 bits as stored (blue first).
Rgba colourOf(const uint8_t *p, int bits, bool alpha) {
  if (bits <= 16) {
    const uint16_t v = get16le(p);
    // Copies the top bits into the low ones so the full range is reached: 31 gives 248 | 7 = 255,
    // 16 gives 128 | 4 = 132.
    auto five = [](unsigned f) { return uint8_t(f << 3 | f >> 2); };
    return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31), 255};
  }
  return {p[2], p[1], p[0], uint8_t(bits == 32 && alpha ? p[3] : 255)};
}

bool fail(std::string *reason, const char *why) {
  *reason = std::string("bad TGA data: ") + why;
  return false;
}

} // namespace

bool looksLikeTga(const uint8_t *h, size_t n) {
  if (n < 18) return false;
  const TgaHeader t(h);
  // The two high descriptor bits mark interleaved rows, which store() cannot place.
  if (t.width == 0 || t.height == 0 || (t.descriptor & 0xc0) != 0 || t.type > 11) return false;
  switch (t.base()) {
  case 1: return t.mapType == 1 && t.bits == 8 && entryBitsOk(t.mapBits) && t.mapLength > 0;
  case 2: return t.mapType == 0 && entryBitsOk(t.bits);
  case 3: return t.mapType == 0 && t.bits == 8;
  default: return false;
  }
}

bool readTga(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  uint8_t head[18];
  if (!readExact(file, head, sizeof head) || !looksLikeTga(head, sizeof head))
    return fail(reason, "not a picture type read here");
  const TgaHeader h(head);
  if (std::fseek(file, h.idLength, SEEK_CUR) != 0) return fail(reason, "the header is cut short");
  std::vector<Rgba> palette;
  if (h.mapType == 1) {
    // Both fields count from index 0: first 16 with length 240 just fits, and entries 0 to 15 stay
    // opaque black.
    if (h.mapFirst + h.mapLength > 256) return fail(reason, "the colour map is larger than 8-bit indexes reach");
    palette.assign(size_t(h.mapFirst + h.mapLength), Rgba{0, 0, 0, 255});
    // Rounds up, so 15-bit entries take 2 bytes; looksLikeTga has limited entries to 32 bits,
    // which fits p.
    const int entryBytes = (h.mapBits + 7) / 8;
    for (int i = 0; i < h.mapLength; ++i) {
      uint8_t p[4];
      if (!readExact(file, p, size_t(entryBytes))) return fail(reason, "the colour map is cut short");
      palette[size_t(h.mapFirst + i)] = colourOf(p, h.mapBits, false);
    }
  }
  // The low four descriptor bits count the alpha bits. When they are zero the fourth byte carries
  // no alpha, so the picture is read as Rgb24.
  const bool alpha = h.base() == 2 && h.bits == 32 && (h.descriptor & 15) != 0;
  // Mapped pictures also use Grey8 here, because their indexes are single bytes until adoptIndexed
  // joins them to the palette.
  const PixelModel model = h.base() != 2 ? PixelModel::Grey8 : alpha ? PixelModel::Rgba32 : PixelModel::Rgb24;
  const int channels = model == PixelModel::Grey8 ? 1 : alpha ? 4 : 3;
  std::vector<uint8_t> data;
  if (!allocateRows(model, h.width, h.height, limits, &data, reason)) return false;
  const int pixelBytes = (h.bits + 7) / 8;
  const bool fromRight = h.descriptor & 0x10, fromTop = h.descriptor & 0x20;
  const int64_t pixels = int64_t(h.width) * h.height;
  // Turns a position in file order into a top-down, left-to-right one. In a 4 x 3 picture stored
  // from the bottom left, position 1 is row 0, column 1, and lands at y = 2, x = 1.
  auto store = [&](int64_t at, const uint8_t *p) {
    const int64_t row = at / h.width, column = at % h.width;
    const int64_t y = fromTop ? row : h.height - 1 - row, x = fromRight ? h.width - 1 - column : column;
    uint8_t *to = data.data() + size_t(y * h.width + x) * channels;
    if (channels == 1) {
      to[0] = p[0];
    } else {
      const Rgba c = colourOf(p, h.bits, alpha);
      to[0] = c.r, to[1] = c.g, to[2] = c.b;
      if (channels == 4) to[3] = c.a;
    }
  };
  uint8_t pixel[4] = {};
  for (int64_t at = 0; at < pixels;) {
    int count = 1;
    bool repeat = false;
    if (h.rle()) {
      const int packet = std::getc(file);
      if (packet == EOF) return fail(reason, "the runs are cut short");
      // The low seven bits hold the count less one, the high bit marks a repeat: 0x83 is one pixel
      // used four times, 0x03 is four pixels in full. A run may cross a row end, as only the
      // running position matters.
      count = (packet & 0x7f) + 1;
      repeat = packet & 0x80;
    }
    // Runs that pass the picture's end are cut, not followed.
    for (int i = 0; i < count && at < pixels; ++i, ++at) {
      // A repeated run reads its pixel once and keeps it in pixel for the remaining turns.
      if (i == 0 || !repeat)
        if (!readExact(file, pixel, size_t(pixelBytes))) return fail(reason, "the pixel data is cut short");
      store(at, pixel);
    }
  }
  PixelBuffer read;
  if (h.base() == 1) {
    if (!adoptIndexed(h.width, h.height, std::move(data), std::move(palette), limits, &read, reason)) return false;
  } else if (!adoptRows(model, h.width, h.height, std::move(data), &read, reason)) {
    return false;
  }
  *out = std::move(read);
  return true;
}

bool writeTga(FILE *file, const PixelBuffer &buffer, std::string *reason) {
  const int width = buffer.width(), height = buffer.height();
  if (width > 0xffff || height > 0xffff) {
    *reason = "the format holds at most 65535 pixels a side";
    return false;
  }
  const PixelModel model = buffer.model();
  std::vector<Rgba> map;
  // A set bit means black, so index 0 is white and index 1 black.
  if (model == PixelModel::Bitonal) map = {{255, 255, 255, 255}, {0, 0, 0, 255}};
  if (model == PixelModel::Palette8) {
    map = buffer.palette();
    map.resize(256, Rgba{0, 0, 0, 255}); // every index a row may hold has an entry
  }
  const bool mapped = !map.empty();
  const int bits = mapped || model == PixelModel::Grey8 ? 8 : model == PixelModel::Rgba32 ? 32 : 24;
  uint8_t head[18] = {};
  head[1] = mapped ? 1 : 0;
  head[2] = mapped ? 1 : model == PixelModel::Grey8 ? 3 : 2;
  put16le(head + 5, uint32_t(map.size()));
  head[7] = mapped ? 24 : 0;
  put16le(head + 12, uint32_t(width));
  put16le(head + 14, uint32_t(height));
  head[16] = uint8_t(bits);
  // Bit 0x20 says the rows start at the top. The 8 declares eight alpha bits, without which
  // readTga would drop the alpha again.
  head[17] = uint8_t(0x20 | (bits == 32 ? 8 : 0));
  std::vector<uint8_t> line;
  try {
    // Four bytes a pixel is the widest layout written, so one line serves every model.
    line.resize(size_t(width) * 4);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  bool ok = writeExact(file, head, sizeof head);
  for (const Rgba &e : map) {
    const uint8_t entry[3] = {e.b, e.g, e.r};
    ok = ok && writeExact(file, entry, 3);
  }
  for (int y = 0; ok && y < height; ++y) {
    const uint8_t *row = buffer.row(y);
    if (model == PixelModel::Bitonal) {
      // Spreads bits to one index byte each, highest bit first: x = 10 takes byte 1 shifted right
      // by 5.
      for (int x = 0; x < width; ++x) line[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    } else if (bits == 8) {
      std::copy(row, row + width, line.begin());
    } else if (bits == 32) {
      for (int x = 0; x < width; ++x)
        line[4 * x] = row[4 * x + 2], line[4 * x + 1] = row[4 * x + 1], line[4 * x + 2] = row[4 * x],
                 line[4 * x + 3] = row[4 * x + 3];
    } else {
      rowAsRgb(buffer, y, line.data());
      for (int x = 0; x < width; ++x) std::swap(line[3 * x], line[3 * x + 2]);
    }
    ok = writeExact(file, line.data(), size_t(width) * (bits / 8));
  }
  // Eight zero bytes (two empty offsets), 17 characters and the literal's closing zero make up the
  // 26 bytes.
  static const char footer[26] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  ok = ok && writeExact(file, footer, sizeof footer);
  if (!ok) {
    *reason = "cannot write the TGA";
    return false;
  }
  return flushedCleanly(file, "TGA", reason);
}

} // namespace host::codec
