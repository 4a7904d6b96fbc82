// Our own maker of compiled shape fonts for the tests (no such font ships
// with the system or the distribution): shape fonts of version 1.0 or 1.1,
// big fonts with escape ranges and their index of file offsets, and
// Unicode fonts, from glyphs given as a name and byte codes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace shapefontmaker {

using Bytes = std::vector<uint8_t>;

struct Glyph {
  int number;
  std::string name;
  Bytes codes; // as stored after the name, terminator included when wanted
};

inline void put16(Bytes &b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
inline void put32(Bytes &b, int64_t v) {
  put16(b, static_cast<int>(v & 0xFFFF));
  put16(b, static_cast<int>((v >> 16) & 0xFFFF));
}
inline void putText(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }

inline Bytes definition(const Glyph &g) {
  Bytes d(g.name.begin(), g.name.end());
  d.push_back(0);
  d.insert(d.end(), g.codes.begin(), g.codes.end());
  return d;
}

// Glyph 0: the font's name, then above, below and modes.
inline Glyph info(const std::string &name, int above, int below, int modes = 0) {
  return {0, name, {static_cast<uint8_t>(above), static_cast<uint8_t>(below), static_cast<uint8_t>(modes), 0}};
}

inline Bytes header(const std::string &kind, const std::string &version) {
  Bytes b;
  putText(b, "AutoCAD-86 " + kind + " " + version + "\r\n\x1a");
  return b;
}

inline Bytes shapes(const std::vector<Glyph> &glyphs, const std::string &version = "1.0") {
  Bytes b = header("shapes", version);
  int low = 0xFFFF, high = 0;
  for (const Glyph &g : glyphs) low = std::min(low, g.number), high = std::max(high, g.number);
  put16(b, low);
  put16(b, high);
  put16(b, static_cast<int>(glyphs.size()));
  for (const Glyph &g : glyphs) {
    put16(b, g.number);
    put16(b, static_cast<int>(definition(g).size()));
  }
  for (const Glyph &g : glyphs) {
    const Bytes d = definition(g);
    b.insert(b.end(), d.begin(), d.end());
  }
  return b;
}

inline Bytes bigfont(const std::vector<Glyph> &glyphs, const std::vector<std::pair<int, int>> &ranges,
                     const std::string &version = "1.0") {
  Bytes b = header("bigfont", version);
  put16(b, static_cast<int>(glyphs.size()) + 1);
  put16(b, static_cast<int>(glyphs.size()));
  put16(b, static_cast<int>(ranges.size()));
  for (const auto &[first, last] : ranges) put16(b, first), put16(b, last);
  int64_t offset = static_cast<int64_t>(b.size() + glyphs.size() * 8);
  for (const Glyph &g : glyphs) {
    const int64_t size = static_cast<int64_t>(definition(g).size());
    put16(b, g.number);
    put16(b, static_cast<int>(size));
    put32(b, offset);
    offset += size;
  }
  for (const Glyph &g : glyphs) {
    const Bytes d = definition(g);
    b.insert(b.end(), d.begin(), d.end());
  }
  return b;
}

// promised: the character count the header gives (-1: the glyphs given).
inline Bytes unifont(const Glyph &fontInfo, const std::vector<Glyph> &glyphs, int promised = -1) {
  Bytes b = header("unifont", "1.0");
  put32(b, promised < 0 ? static_cast<int64_t>(glyphs.size()) : promised);
  const Bytes d = definition(fontInfo);
  put16(b, static_cast<int>(d.size()));
  b.insert(b.end(), d.begin(), d.end());
  for (const Glyph &g : glyphs) {
    const Bytes e = definition(g);
    put16(b, g.number);
    put16(b, static_cast<int>(e.size()));
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

inline void write(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace shapefontmaker
