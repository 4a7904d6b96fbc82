// Helpers of the peer tests: one-strip TIFF files built around coded rows (so
// libtiff can judge them), the strip of a TIFF file made by a peer tool, and
// running the tools on scratch files.
#pragma once

#include <string>

#include "korvane/rio/tests/fmt_support.h"

namespace fmttest {

// Skips the calling test when the tool is not installed.
#define REQUIRE_TOOL(tool)                                                           \
  do {                                                                               \
    if (run("command -v " tool " >/dev/null") != 0) GTEST_SKIP() << tool " missing"; \
  } while (0)

struct TiffStrip {
  uint32_t width = 0;
  uint32_t rows = 0;
  uint16_t compression = 1;
  uint16_t fillOrder = 1;  // 1 most significant bit first, 2 least
};

// A little-endian TIFF of one strip holding `data`, min-is-white (1 black).
inline Bytes oneStripTiff(const TiffStrip& s, const Bytes& data) {
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const uint32_t dataAt = 8;
  std::vector<Entry> entries = {
      {256, 4, s.width}, {257, 4, s.rows},
      {258, 3, 1},       {259, 3, s.compression},
      {262, 3, 0},       {266, 3, s.fillOrder},
      {273, 4, dataAt},  {277, 3, 1},
      {278, 4, s.rows},  {279, 4, uint32_t(data.size())},
  };
  if (s.compression == 4) entries.push_back({293, 4, 0});
  Bytes out = {'I', 'I', 42, 0};
  uint32_t ifd = dataAt + uint32_t(data.size()) + (data.size() & 1);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(ifd >> (8 * i)));
  out = out + data;
  if (data.size() & 1) out.push_back(0);
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put(uint32_t(entries.size()), 2);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(1, 4);
    put(e.value, 4);
  }
  put(0, 4);
  return out;
}

// The bytes of the single strip of a TIFF file (either byte order); empty
// when the file has several strips or none.
inline Bytes tiffStrip(const Bytes& t) {
  if (t.size() < 8) return {};
  bool le = t[0] == 'I';
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(t[at + size_t(le ? i : n - 1 - i)]) << (8 * i);
    return v;
  };
  size_t ifd = get(4, 4);
  uint32_t count = get(ifd, 2);
  uint32_t offset = 0, bytes = 0, offsets = 0;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = ifd + 2 + 12 * i;
    uint32_t tag = get(e, 2), type = get(e + 2, 2), n = get(e + 4, 4);
    uint32_t value = type == 3 ? get(e + 8, 2) : get(e + 8, 4);
    if (tag == 273) offset = value, offsets = n;
    if (tag == 279) bytes = value;
  }
  if (offsets != 1 || offset + bytes > t.size()) return {};
  return Bytes(t.begin() + offset, t.begin() + offset + bytes);
}

// Runs "tool < in > out" style commands and reads the PBM they produce.
inline BitmapModel pbmFrom(const std::string& command, const std::filesystem::path& out) {
  if (run(command + " > '" + out.string() + "'") != 0) return BitmapModel(0, 0);
  return parsePbm(readFile(out));
}

}  // namespace fmttest
