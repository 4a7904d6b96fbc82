// Helpers for the geometry tests: pictures read back over their whole tile grid
// (mirrors and moves carry the tile margin along), reference transforms of the
// bitmap model, and the out-of-memory sweep over the heap's failure hook.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/boolean.h"
#include "korvane/tpicture.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/oom_sweep.h"

namespace geomtest {

using testsupport::BitmapModel;

struct PictureDeleter {
  void operator()(TPicture* p) const { FreeTPicture(p); }
};
using PicturePtr = std::unique_ptr<TPicture, PictureDeleter>;

inline PicturePtr picture(const BitmapModel& m) { return PicturePtr(testsupport::pictureFromModel(m)); }

inline BitmapModel randomModel(uint32_t rows, uint32_t columns, unsigned seed, double density = 0.5) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  m.fillRandom(rng, density);
  return m;
}

// Every pixel of the tile grid, margin included.
inline BitmapModel gridModel(const TPicture* p) {
  BitmapModel m(p->tileRows * 32, p->tilesPerRow * 32);
  std::vector<int32_t> runs(size_t(m.columns) + 8);
  for (uint32_t y = 0; y < m.rows; ++y) {
    GetSlineTPicture(p, y, runs.data(), 0, m.columns - 1, nullptr);
    for (size_t i = 0; runs[i] != -1; i += 2)
      for (int32_t x = runs[i]; x < runs[i + 1]; ++x) m.set(uint32_t(x), y, 1);
  }
  return m;
}

// The model placed at the top left of a grid of whole tiles, margin white.
inline BitmapModel onGrid(const BitmapModel& m) {
  BitmapModel g((m.rows + 31) / 32 * 32, (m.columns + 31) / 32 * 32);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) g.set(x, y, m.get(x, y));
  return g;
}

inline BitmapModel transposed(const BitmapModel& m) {
  BitmapModel t(m.columns, m.rows);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) t.set(y, x, m.get(x, y));
  return t;
}

// A shear along rows: the i-th row processed (from the bottom when bottomUp)
// moves right by i x factor rounded half up, in a picture
// trunc((rows - 1) x factor + 0.5) + 32 columns wider.
inline BitmapModel shearedModel(const BitmapModel& m, double factor, bool bottomUp) {
  const auto grow = uint32_t(std::trunc((m.rows - 1) * factor + 0.5));
  BitmapModel out(m.rows, m.columns + grow + 32);
  for (uint32_t i = 0; i < m.rows; ++i) {
    const uint32_t y = bottomUp ? m.rows - 1 - i : i;
    const auto shift = uint32_t(std::trunc(i * factor + 0.5));
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) out.set(x + shift, y, 1);
  }
  return out;
}

// The model moved by (dx, dy) inside its own size, white entering.
inline BitmapModel moved(const BitmapModel& m, int64_t dx, int64_t dy) {
  BitmapModel out(m.rows, m.columns);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      int64_t nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < m.columns && ny < m.rows) out.set(uint32_t(nx), uint32_t(ny), m.get(x, y));
    }
  return out;
}

// Stored tiles that are all white or all black become markers, so that moves
// meet markers next to stored tiles.
inline void packMarkers(TPicture* p) {
  PackWhiteTPicture(p);
  PackBlackTPicture(p);
}

inline std::vector<uint64_t> directoryWords(const TPicture* p) {
  return {tpictureDirectory(p), tpictureDirectory(p) + p->tileCount};
}

inline uint32_t storedTileCount(const TPicture* p) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < p->tileCount; ++i) n += tileWordIsStored(tpictureDirectory(p)[i]);
  return n;
}

using testsupport::oomSweep;

}  // namespace geomtest
