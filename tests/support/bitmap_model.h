// Test support: a plain one-byte-per-pixel bitmap used as the reference model
// for picture operations, its conversion to and from tiled pictures, and a
// scratch-heap guard for code that takes memory from rastHeap.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace testsupport {

// Makes rastHeap for the scope of a test, as the edit engine does around its work.
struct ScratchHeap {
  ScratchHeap() { rastHeap = AllocNamedHeap(0, "test"); }
  ~ScratchHeap() {
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
  ScratchHeap(const ScratchHeap&) = delete;
  ScratchHeap& operator=(const ScratchHeap&) = delete;
};

struct BitmapModel {
  uint32_t rows = 0;
  uint32_t columns = 0;
  std::vector<uint8_t> pixels;

  BitmapModel(uint32_t r, uint32_t c) : rows(r), columns(c), pixels(size_t(r) * c, 0) {}

  uint8_t get(uint32_t x, uint32_t y) const { return pixels[size_t(y) * columns + x]; }
  void set(uint32_t x, uint32_t y, uint8_t v) { pixels[size_t(y) * columns + x] = v ? 1 : 0; }
  const uint8_t* row(uint32_t y) const { return pixels.data() + size_t(y) * columns; }
  uint8_t* row(uint32_t y) { return pixels.data() + size_t(y) * columns; }

  // Random content with large white and black areas as well as noise, so that a
  // picture made from it has white, black and stored tiles.
  void fillRandom(std::mt19937& rng, double density = 0.5) {
    std::bernoulli_distribution noise(density);
    std::uniform_int_distribution<int> kind(0, 3);
    for (uint32_t ty = 0; ty < rows; ty += 32)
      for (uint32_t tx = 0; tx < columns; tx += 32) {
        int k = kind(rng);
        for (uint32_t y = ty; y < ty + 32 && y < rows; ++y)
          for (uint32_t x = tx; x < tx + 32 && x < columns; ++x)
            set(x, y, k == 0 ? 0 : k == 1 ? 1 : noise(rng));
      }
  }

  // Row word of tile column t in tile bit order; pixels beyond the width are 0.
  uint32_t word(uint32_t y, uint32_t t) const {
    const uint32_t x0 = t * 32;
    const uint32_t n = x0 >= columns ? 0 : columns - x0 < 32 ? columns - x0 : 32;
    uint32_t pixelOrder = 0;
    for (uint32_t j = 0; j < n; ++j)
      if (pixels[size_t(y) * columns + x0 + j]) pixelOrder |= 0x80000000u >> j;
    return pixelOrderToRowWord(pixelOrder);
  }

  // The row's black runs as a run list ended by (-1, -1). Rows are read eight
  // pixels at a time where they are all white or all black: the tests build
  // pictures of whole pages from models, and sweeps build them many times.
  std::vector<int32_t> runs(uint32_t y) const {
    std::vector<int32_t> out;
    const uint8_t* p = row(y);
    for (uint32_t x = 0; x < columns;) {
      x = skip(p, x, false);
      if (x == columns) break;
      const uint32_t s = x;
      x = skip(p, x, true);
      out.push_back(int32_t(s));
      out.push_back(int32_t(x));
    }
    out.push_back(-1);
    out.push_back(-1);
    return out;
  }

  // The first pixel at or after x of row p that is not of the colour given.
  uint32_t skip(const uint8_t* p, uint32_t x, bool black) const {
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (; x + 8 <= columns; x += 8) {
      uint64_t w;
      std::memcpy(&w, p + x, 8);
      const bool allBlack = ((w - ones) & ~w & highs) == 0;  // no zero byte
      if (black ? !allBlack : w != 0) break;
    }
    while (x < columns && (p[x] != 0) == black) ++x;
    return x;
  }

  bool operator==(const BitmapModel& o) const {
    return rows == o.rows && columns == o.columns && pixels == o.pixels;
  }
};

inline TPicture* pictureFromModel(const BitmapModel& m) {
  TPicture* p = AllocTPicture(m.rows, m.columns);
  if (!p) return nullptr;
  for (uint32_t y = 0; y < m.rows; ++y) PutSlineTPicture(p, y, m.runs(y).data(), 1);
  return p;
}

inline BitmapModel modelFromPicture(const TPicture* p) {
  BitmapModel m(p->rows, p->columns);
  std::vector<int32_t> runs(size_t(p->columns) + 8);
  for (uint32_t y = 0; y < p->rows; ++y) {
    GetSlineTPicture(p, y, runs.data(), 0, p->columns - 1, nullptr);
    for (size_t i = 0; runs[i] != -1; i += 2)
      std::memset(m.row(y) + runs[i], 1, size_t(runs[i + 1] - runs[i]));
  }
  return m;
}

}  // namespace testsupport

namespace testsupport {

// A picture of the model in which most tiles whose pixels are uniformly white
// or black become marker words; about one in four stays a stored tile, so that
// stored all-white and all-black tiles are met as well.
inline TPicture* pictureWithMarkers(const BitmapModel& m, std::mt19937& rng) {
  TPicture* p = pictureFromModel(m);
  if (!p) return nullptr;
  uint64_t* directory = tpictureDirectory(p);
  for (uint32_t i = 0; i < p->tileCount; ++i) {
    if (!tileWordIsStored(directory[i]) || rng() % 4 == 0) continue;
    const uint32_t tx = i % p->tilesPerRow, ty = i / p->tilesPerRow;
    int colour = -1;
    bool uniform = true;
    for (uint32_t y = ty * 32; y < ty * 32 + 32 && y < m.rows && uniform; ++y)
      for (uint32_t x = tx * 32; x < tx * 32 + 32 && x < m.columns && uniform; ++x) {
        int v = m.get(x, y);
        if (colour < 0) colour = v;
        uniform = v == colour;
      }
    if (!uniform) continue;
    FreeTile(p, tileWordTile(directory[i]));
    directory[i] = colour ? TILE_BLACK : TILE_WHITE;
  }
  return p;
}

}  // namespace testsupport
