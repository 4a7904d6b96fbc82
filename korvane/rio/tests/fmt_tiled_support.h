// Test support for the tiled formats: FileNET IMG files of either header
// version, C4 / B4 files and chunked-header files put together here, tile by
// tile (and segment by segment), around coded data made by other means (our
// G3 and G4 page writers, or the peers' tools), so the readers are checked
// against files their own writers did not make.
#pragma once

#include <bit>
#include <functional>

#include "korvane/rio/riostream.h"
#include "korvane/rio/tests/fmt_support.h"

namespace tiledtest {

using fmttest::Bytes;
using fmttest::BitmapModel;
using fmttest::operator+;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
inline void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
inline uint32_t get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The pixels of `m` in columns x0 .. x0 + width - 1 and rows y0 .. y0 + rows -
// 1; those beyond the model white.
inline BitmapModel piece(const BitmapModel& m, uint32_t x0, uint32_t y0, uint32_t width,
                         uint32_t rows) {
  BitmapModel out(rows, width);
  for (uint32_t y = 0; y < rows && y0 + y < m.rows; ++y)
    for (uint32_t x = 0; x < width && x0 + x < m.columns; ++x) out.set(x, y, m.get(x0 + x, y0 + y));
  return out;
}

// Coded data of a page through one of our page writers (G3 is stored least
// significant bit first there, so it is turned round).
inline Bytes g4Data(const BitmapModel& m) {
  Bytes file = fmttest::writeModel(RIO_FMT_G4, m, 0, 0).bytes;
  return Bytes(file.begin() + 128, file.end());
}
inline Bytes g3Data(const BitmapModel& m) {
  Bytes file = fmttest::writeModel(RIO_FMT_G3, m, 0, 0).bytes;
  Bytes data(file.begin() + 128, file.end());
  for (uint8_t& b : data) b = rioBitReverseTable[b];
  return data;
}
inline Bytes plainData(const BitmapModel& m) {
  Bytes out;
  for (uint32_t y = 0; y < m.rows; ++y) out = out + fmttest::rowBytes(m, y, (m.columns + 7) / 8);
  return out;
}

struct Segment {
  uint8_t coding;
  uint8_t rows;
  Bytes data;
};

// How one tile is cut into segments: (tile pixels) -> segments.
using TileCoder = std::function<std::vector<Segment>(const BitmapModel& tile)>;

// Coded data of one piece (tile or segment) of a page.
using PieceCoder = std::function<Bytes(const BitmapModel& piece)>;

// Segments of `rows` rows in the coding (0 white, plain 1/3/4, G3 2/5, G4 6),
// G3 and G4 data from the given coders.
inline TileCoder segmentsOf(uint8_t coding, uint32_t rows, const PieceCoder& g4 = g4Data,
                            const PieceCoder& g3 = g3Data) {
  return [=](const BitmapModel& tile) {
    std::vector<Segment> out;
    for (uint32_t y = 0; y < tile.rows; y += rows) {
      BitmapModel p = piece(tile, 0, y, tile.columns, std::min(rows, tile.rows - y));
      Bytes data = coding == 6                 ? g4(p)
                   : coding == 2 || coding == 5 ? g3(p)
                   : coding == 0                ? Bytes{}
                                                : plainData(p);
      out.push_back({coding, uint8_t(p.rows), data});
    }
    return out;
  };
}

// "323I", the count, the table and the data of one tile (version 3), or the
// table and data alone (version 2).
inline Bytes tileBytes(const std::vector<Segment>& segments, bool withHead) {
  Bytes out;
  if (withHead) {
    put32(out, 0x33323349);
    put32(out, uint32_t(segments.size()));
  }
  for (const Segment& s : segments) {
    out.push_back(s.coding);
    out.push_back(s.rows);
    put16(out, uint32_t(s.data.size()));
  }
  for (const Segment& s : segments) out = out + s.data;
  return out;
}

// Version 2: one tile of the whole page.
inline Bytes version2(const BitmapModel& m, uint8_t flags, const TileCoder& code) {
  std::vector<Segment> segments = code(m);
  Bytes out = {2, flags};
  put16(out, uint32_t(segments.size()));
  put16(out, m.columns);
  put16(out, m.rows);
  return out + tileBytes(segments, false);
}

// Version 3 with the image header at `h`, tiles of tw x th, the placement
// code, tiles in directory order but stored in the file in reverse order.
inline Bytes version3(const BitmapModel& m, uint32_t tw, uint32_t th, uint16_t placement,
                      int32_t dpi, const TileCoder& code, uint32_t h = 512) {
  const uint32_t across = (m.columns + tw - 1) / tw, down = (m.rows + th - 1) / th;
  const uint32_t partialWidth = m.columns % tw, partialHeight = m.rows % th;
  const bool first = placement == 1 || placement == 3;
  Bytes out = {3, 0, 0, 0};
  put32(out, 3);
  for (uint32_t v : {7u, 0u, 0u, 2u, m.columns, m.rows, 1u, h, 0u}) put32(out, v);
  out.resize(h, 0);
  put32(out, 0x12345678);
  put32(out, 3);
  put32(out, 2);
  put16(out, 0);
  put16(out, placement);
  put32(out, uint32_t(dpi));
  put32(out, 0);
  for (uint32_t v : {m.columns, m.rows, tw, th}) put32(out, v);
  const size_t directory = out.size();
  out.resize(out.size() + 8 * across * down, 0);
  std::vector<Bytes> tiles;
  for (uint32_t r = 0; r < down; ++r) {
    uint32_t rows = th;
    if (partialHeight && !first && r == down - 1) rows = partialHeight;
    for (uint32_t c = 0, x0 = 0; c < across; ++c) {
      uint32_t width = tw;
      if (partialWidth && (first ? c == 0 : c == across - 1)) width = partialWidth;
      tiles.push_back(tileBytes(code(piece(m, x0, r * th, width, rows)), true));
      x0 += width;
    }
  }
  for (size_t t = tiles.size(); t-- > 0;) {
    set32(out, directory + 8 * t, uint32_t(out.size() - h));
    set32(out, directory + 8 * t + 4, uint32_t(tiles[t].size()));
    out = out + tiles[t];
  }
  return out;
}

// C4 (or B4, index form 4 entries, tiles in tile order): 512 x 512 tiles,
// each a G4 page of all 512 rows from the coder.
inline Bytes tiledG4File(const BitmapModel& m, bool b4, const PieceCoder& g4 = g4Data) {
  const uint32_t rowBytes = (m.columns + 7) / 8, across = (rowBytes + 63) / 64;
  const uint32_t down = (m.rows + 511) / 512, n = across * down;
  Bytes b(128, 0);
  b[0] = 128;
  b[4] = uint8_t(m.rows);
  b[5] = uint8_t(m.rows >> 8);
  b[6] = uint8_t(rowBytes);
  b[7] = uint8_t(rowBytes >> 8);
  set32(b, 8, 128 + 4 * n);
  b[29] = 1;
  b[36] = 4;
  Bytes data;
  for (uint32_t t = 0; t < n; ++t) {
    Bytes tile = g4(piece(m, 512 * (t % across), 512 * (t / across), 512, 512));
    b = b + Bytes{uint8_t(t), uint8_t(b4 ? t >> 8 : (t >> 8) & 0x7F), uint8_t(tile.size()),
                  uint8_t(tile.size() >> 8)};
    data = data + tile;
  }
  return b + data;
}

// Chunked header: the fields a file may vary.
struct ChunkedLayout {
  uint32_t tileWidth = 512;
  uint32_t tileHeight = 512;
  uint32_t compression = 4;
  double resolution = 300;
  uint32_t unit = 2;
  const char* fileTag = "MAP_";
  const char* rasterTag = "RAS_";
  // Tiles given as absent: byte count 0, offset left pointing at data.
  std::function<bool(uint32_t tile)> absent = [](uint32_t) { return false; };
  PieceCoder g4 = g4Data;
};

// Offsets of the chunks in a file of chunkedFile.
constexpr size_t kChunkedDirectory = 32;
constexpr size_t kChunkedEntry = 32 + 228;
constexpr size_t kChunkedRaster = kChunkedEntry + 16;

// Start, one directory block whose slot 6 names the entry chunk, the entry,
// the raster chunk with its tile table, then the tiles.
inline Bytes chunkedFile(const BitmapModel& m, const ChunkedLayout& l) {
  Bytes b = {'X', 'H', 'M', '_', 0, 0, 0, 0};
  b.insert(b.end(), l.fileTag, l.fileTag + 4);
  put32(b, 1);
  put32(b, uint32_t(kChunkedDirectory));
  b.resize(kChunkedEntry, 0);
  set32(b, kChunkedDirectory + 4 + 32 * 6 + 28, uint32_t(kChunkedEntry));
  b.insert(b.end(), {'E', 'N', 'T', '_'});
  put32(b, uint32_t(kChunkedRaster));
  put32(b, 0);
  put32(b, l.unit);
  b.insert(b.end(), l.rasterTag, l.rasterTag + 4);
  put32(b, l.compression);
  const uint64_t bits = std::bit_cast<uint64_t>(l.resolution);
  put32(b, uint32_t(bits >> 32));
  put32(b, uint32_t(bits));
  b.resize(kChunkedRaster + 64, 0);
  for (uint32_t v : {m.columns, m.rows, l.tileWidth, l.tileHeight, 0u, 0u, 1u}) put32(b, v);
  const uint32_t across = (m.columns + l.tileWidth - 1) / l.tileWidth;
  const uint32_t down = (m.rows + l.tileHeight - 1) / l.tileHeight;
  const size_t table = b.size();
  b.resize(table + 12 * across * down, 0);
  for (uint32_t t = 0; t < across * down; ++t) {
    const uint32_t x0 = (t % across) * l.tileWidth, y0 = (t / across) * l.tileHeight;
    Bytes data = l.g4(piece(m, x0, y0, l.tileWidth, l.tileHeight));
    set32(b, table + 12 * t, uint32_t(b.size()));
    set32(b, table + 12 * t + 4, l.absent(t) ? 0 : uint32_t(data.size()));
    b = b + data;
  }
  return b;
}

}  // namespace tiledtest
