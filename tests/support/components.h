// Test support: 8-connected components of one colour on the reference bitmap
// model, by a plain pixel flood fill, as the oracle for object selection.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace testsupport {

struct Component {
  int32_t minX, minY, maxX, maxY;
  int64_t area;
  bool operator==(const Component& o) const {
    return minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY && area == o.area;
  }
  bool operator<(const Component& o) const {
    return std::tie(minY, minX, maxY, maxX, area) < std::tie(o.minY, o.minX, o.maxY, o.maxX, o.area);
  }
};

// Labels the components of pixels equal to colour within the inclusive window;
// labels[y * columns + x] is the component index or -1.
struct ComponentMap {
  std::vector<int32_t> labels;
  std::vector<Component> components;
};

inline ComponentMap labelComponents(const BitmapModel& m, uint8_t colour, int32_t x0, int32_t y0,
                                    int32_t x1, int32_t y1) {
  ComponentMap out;
  out.labels.assign(m.pixels.size(), -1);
  std::vector<std::pair<int32_t, int32_t>> stack;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const size_t at = size_t(y) * m.columns + size_t(x);
      if (m.pixels[at] != colour || out.labels[at] != -1) continue;
      const int32_t id = int32_t(out.components.size());
      Component c{x, y, x, y, 0};
      out.labels[at] = id;
      stack.push_back({x, y});
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++c.area;
        c.minX = std::min(c.minX, px);
        c.maxX = std::max(c.maxX, px);
        c.minY = std::min(c.minY, py);
        c.maxY = std::max(c.maxY, py);
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = px + dx, ny = py + dy;
            if (nx < x0 || nx > x1 || ny < y0 || ny > y1) continue;
            const size_t n = size_t(ny) * m.columns + size_t(nx);
            if (m.pixels[n] != colour || out.labels[n] != -1) continue;
            out.labels[n] = id;
            stack.push_back({nx, ny});
          }
      }
      out.components.push_back(c);
    }
  return out;
}

}  // namespace testsupport
