// Test support: raw PBM (P4) files to and from the reference bitmap model, so
// that picture operations can be checked against netpbm tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace testsupport {

inline bool writePbm(const std::string& path, const BitmapModel& m) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P4\n%u %u\n", m.columns, m.rows);
  std::vector<uint8_t> row((m.columns + 7) / 8);
  for (uint32_t y = 0; y < m.rows; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

namespace detail {
// The next header number, skipping white space and comments; nullopt on junk.
inline std::optional<uint32_t> pbmNumber(FILE* f) {
  int c = std::fgetc(f);
  while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    c = std::fgetc(f);
  }
  if (c < '0' || c > '9') return std::nullopt;
  uint64_t v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 + uint64_t(c - '0');
    if (v > 1u << 20) return std::nullopt;
    c = std::fgetc(f);
  }
  return uint32_t(v);
}
}  // namespace detail

// Reads a raw PBM; nullopt when the file is missing or not a sane P4 file.
inline std::optional<BitmapModel> readPbm(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::optional<BitmapModel> out;
  if (std::fgetc(f) == 'P' && std::fgetc(f) == '4') {
    auto columns = detail::pbmNumber(f);
    auto rows = columns ? detail::pbmNumber(f) : std::nullopt;
    if (rows && *rows > 0 && *columns > 0) {
      BitmapModel m(*rows, *columns);
      std::vector<uint8_t> row((*columns + 7) / 8);
      bool ok = true;
      for (uint32_t y = 0; y < *rows && ok; ++y) {
        ok = std::fread(row.data(), 1, row.size(), f) == row.size();
        for (uint32_t x = 0; ok && x < *columns; ++x) m.set(x, y, (row[x / 8] >> (7 - x % 8)) & 1);
      }
      if (ok) out = std::move(m);
    }
  }
  std::fclose(f);
  return out;
}

}  // namespace testsupport
