// The byte map of a page and the stretched rebuild both uncurving methods end
// with. The rebuild fills a new picture and swaps it in, so a failure part way
// never leaves the page blank or half drawn.
#include "cleantool/uncurvemap.h"

#include <cmath>
#include <cstring>

#include "cleantool/deskew.h"
#include "korvane/rowaccess.h"

namespace uncurve {

namespace {

struct OwnedPicture {
  TPicture* picture;
  ~OwnedPicture() {
    if (picture != nullptr) FreeTPicture(picture);
  }
};

void setPixel(uint32_t* words, uint64_t x) { words[x >> 5] |= 0x80000000u >> (x & 31); }

// Stretch factors per profile entry: the edge at depth P moves to depth H when
// the distance to the middle shrinks from c - P to c - H.
bool factorsOf(const int32_t* profile, int32_t height, int64_t middle, uint64_t count,
               double* factors) {
  if (middle - height <= 0) return false;
  for (uint64_t j = 0; j < count; ++j) factors[j] = double(middle - profile[j]) / double(middle - height);
  return true;
}

}  // namespace

void fillByteMap(const TPicture* picture, uint8_t* map, int32_t* runs) {
  const uint64_t columns = picture->columns;
  for (uint32_t y = 0; y < picture->rows; ++y) {
    GetSlineTPicture(picture, y, runs, 0, uint32_t(columns - 1), nullptr);
    uint8_t* row = map + y * columns;
    std::memset(row, 0, size_t(columns));
    for (const int32_t* r = runs; r[0] >= 0; r += 2) std::memset(row + r[0], 1, size_t(r[1] - r[0]));
  }
}

CBuffer<uint8_t> byteMapOf(const TPicture* picture) {
  CBuffer<uint8_t> map = allocate<uint8_t>(uint64_t(picture->rows) * picture->columns);
  CBuffer<int32_t> runs = allocate<int32_t>(uint64_t(picture->columns) + 5);
  if (!map || !runs) return CBuffer<uint8_t>();
  fillByteMap(picture, map.get(), runs.get());
  return map;
}

bool rebuildStretched(TPicture* picture, const uint8_t* map, const EdgePair& edges, bool turned) {
  const uint64_t rows = picture->rows, columns = picture->columns;
  const uint64_t across = turned ? columns : rows;  // the stretched direction
  const uint64_t along = turned ? rows : columns;
  const int64_t middle = int64_t(across / 2);
  CBuffer<double> nearFactor = allocate<double>(along), farFactor = allocate<double>(along);
  const uint64_t W = (columns + 31) / 32;
  CBuffer<uint32_t> words = allocate<uint32_t>(W);
  if (!nearFactor || !farFactor || !words) return false;
  if (!factorsOf(edges.nearProfile, edges.nearHeight, middle, along, nearFactor.get()) ||
      !factorsOf(edges.farProfile, edges.farHeight, middle, along, farFactor.get()))
    return false;
  OwnedPicture rebuilt{AllocRegisterTPicture(picture)};
  if (rebuilt.picture == nullptr) return false;
  // Source position across for output position m away from the middle.
  auto source = [&](const double* factor, uint64_t index, int64_t m) {
    return m == 0 ? middle : middle + int64_t(std::llround(factor[index] * double(m)));
  };
  for (uint64_t y = 0; y < rows; ++y) {
    std::memset(words.get(), 0, size_t(W * 4));
    if (turned) {
      const uint8_t* row = map + y * columns;
      for (uint64_t x = 0; x < columns; ++x) {
        const int64_t m = int64_t(x) - middle;
        const int64_t s = source(m < 0 ? nearFactor.get() : farFactor.get(), y, m);
        if (s >= 0 && s < int64_t(columns) && row[s] != 0) setPixel(words.get(), x);
      }
    } else {
      const int64_t m = int64_t(y) - middle;
      const double* factor = m < 0 ? nearFactor.get() : farFactor.get();
      for (uint64_t x = 0; x < columns; ++x) {
        const int64_t s = source(factor, x, m);
        if (s >= 0 && s < int64_t(rows) && map[uint64_t(s) * columns + x] != 0) setPixel(words.get(), x);
      }
    }
    for (uint64_t i = 0; i < W; ++i) words[i] = pixelOrderToRowWord(words[i]);
    if (PutWordsTPicture(rebuilt.picture, uint32_t(y), 0, words.get(), int32_t(W)) == 0) return false;
  }
  return replacePictureContent(picture, rebuilt.picture) != 0;
}

}  // namespace uncurve
