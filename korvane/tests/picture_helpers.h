// Small helpers shared by the picture core's tests: an owning picture handle,
// directory census and run lists read back as vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace testsupport {

struct PictureDeleter {
  void operator()(TPicture* p) const { FreeTPicture(p); }
};
using Picture = std::unique_ptr<TPicture, PictureDeleter>;

inline uint32_t storedTiles(const TPicture* p) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < p->tileCount; ++i) n += tileWordIsStored(tpictureDirectory(p)[i]);
  return n;
}

inline uint32_t journaledWords(const TPicture* p) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < p->tileCount; ++i) n += tpictureDirectory(p)[i] & TILE_JOURNALED;
  return n;
}

// The runs of a row within first..last, without the end pair.
inline std::vector<int32_t> readRuns(const TPicture* p, uint32_t y, uint32_t first, uint32_t last) {
  std::vector<int32_t> r(size_t(last - first) + 8, 12345);
  GetSlineTPicture(p, y, r.data(), first, last, nullptr);
  size_t n = 0;
  while (r[n] != -1) n += 2;
  r.resize(n);
  return r;
}

// Run list vector with the end pair appended.
inline std::vector<int32_t> sline(std::vector<int32_t> runs) {
  runs.push_back(-1);
  runs.push_back(-1);
  return runs;
}

}  // namespace testsupport
