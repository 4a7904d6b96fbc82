// Test support for the object grabber: objects as components (box and pixel
// count), the pixels an object's segments hold, and seeded pages of strokes,
// blobs and noise.
#pragma once

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "cr2vlib/vrobjgb.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/components.h"

namespace vrtest {

inline std::vector<testsupport::Component> components(const VrObjectSet* set) {
  std::vector<testsupport::Component> out;
  if (set == nullptr) return out;
  for (const VrObject* o = set->objects; o != nullptr; o = o->next)
    out.push_back({o->minColumn, o->firstRow, o->maxColumn, o->lastRow, o->pixels});
  std::sort(out.begin(), out.end());
  return out;
}

// The pixels stored in the object's segments, row by row from each segment's
// first row; nullopt-like empty set with ok false when a run repeats.
inline std::set<std::pair<int, int>> objectPixels(const VrObject* o, bool* ok) {
  std::set<std::pair<int, int>> out;
  *ok = true;
  for (const VrSegment* s = o->firstSegment; s != nullptr; s = s->next) {
    const VrRunChunk* c = s->firstChunk;
    int index = 0;
    for (int y = s->firstRow; y <= s->lastRow; ++y) {
      if (index == VR_CHUNK_RUNS) {
        c = c->next;
        index = 0;
      }
      if (c == nullptr) {
        *ok = false;
        return out;
      }
      for (int k = 0; k < c->run[index][1]; ++k)
        if (!out.insert({c->run[index][0] + k, y}).second) *ok = false;
      ++index;
    }
    if (s == o->lastSegment) break;
  }
  return out;
}

// Strokes, boxes, rings and noise at a given density on a blank page.
inline testsupport::BitmapModel seededPage(uint32_t rows, uint32_t columns, unsigned seed) {
  testsupport::BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  auto coin = [&](int n) { return int(rng() % unsigned(n)); };
  const int shapes = 4 + int(rows * columns / 4000);
  for (int s = 0; s < shapes; ++s) {
    const int x0 = coin(int(columns)), y0 = coin(int(rows));
    switch (coin(4)) {
      case 0: {  // a stroke of random slope
        const int x1 = coin(int(columns)), y1 = coin(int(rows));
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int k = 0; k <= steps; ++k) m.set(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps, 1);
        break;
      }
      case 1:  // a box outline
        for (int y = y0; y < std::min<int>(rows, y0 + 2 + coin(20)); ++y)
          for (int x = x0; x < std::min<int>(columns, x0 + 2 + coin(20)); ++x)
            if (y == y0 || x == x0 || coin(3) == 0) m.set(x, y, 1);
        break;
      case 2:  // a U of two arms and a bottom
        for (int y = y0; y < std::min<int>(rows, y0 + 12); ++y) {
          m.set(x0, y, 1);
          if (x0 + 6 < int(columns)) m.set(x0 + 6, y, 1);
        }
        for (int x = x0; x < std::min<int>(columns, x0 + 7); ++x)
          if (y0 + 12 < int(rows)) m.set(x, y0 + 12, 1);
        break;
      default:  // speckle
        for (int k = 0; k < 30; ++k) {
          const int x = x0 + coin(9), y = y0 + coin(9);
          if (x < int(columns) && y < int(rows)) m.set(x, y, 1);
        }
    }
  }
  return m;
}

}  // namespace vrtest
