// Test support for the centre-line and thinning stages: frames drawn as text
// ('#' black) placed away from column and row 0, their pixels' values read
// back as a map, and the whole chain from a bitmap page.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrframe.h"

namespace vrtest {

using Picture = std::vector<std::string>;
using Pixels = std::map<std::pair<int, int>, int>;  // (x, y) -> value

constexpr int kLeft = 7, kTop = 4;  // where a drawn frame's first column and row lie

// A frame of the picture's '#' pixels, without values; every row must hold one.
inline VrFrame* frameOf(const Picture& picture) {
  const int rows = int(picture.size());
  int width = 0;
  for (const std::string& line : picture) width = std::max(width, int(line.size()));
  VrRaster* raster = VrRasterCreate(uint16_t(rows), uint16_t(kLeft + width));
  auto* frame = static_cast<VrFrame*>(ogmmCalloc(1, sizeof(VrFrame)));
  int left = width, right = -1;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < int(picture[y].size()); ++x)
      if (picture[y][x] == '#') {
        VrRasterAddRun(raster, uint16_t(kLeft + x), uint16_t(y), 1);
        ++frame->area;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  frame->left = int16_t(kLeft + left);
  frame->right = int16_t(kLeft + right);
  frame->top = kTop;
  frame->bottom = int16_t(kTop + rows - 1);
  EXPECT_EQ(vrFrameRowsFromRaster(frame, raster), 1);
  return frame;
}

// Gives every pixel of the frame the same value, as centre pixels.
inline VrFrame* withValue(VrFrame* frame, int16_t value) {
  for (FrameRecd* row = frame->first; row != nullptr; row = row->next)
    vrForEachFrameRun(row, [&](FrameRun& r) {
      r.values = static_cast<int16_t*>(ogmmAlloc(r.length * sizeof(int16_t)));
      for (int i = 0; i < r.length; ++i) r.values[i] = value;
    });
  return frame;
}

// Values of the pixels that have one, relative to the drawing's origin; a
// run without values adds nothing.
inline Pixels valuesOf(const VrFrame* frame) {
  Pixels out;
  int y = frame->top - kTop;
  for (FrameRecd* row = frame->first; row != nullptr; row = row->next, ++y)
    vrForEachFrameRun(row, [&](FrameRun& r) {
      if (r.values == nullptr) return;
      for (int i = 0; i < r.length; ++i) out[{r.x + i - kLeft, y}] = r.values[i];
    });
  return out;
}

// The drawing's pixels whose value is non-zero, drawn as the picture is.
inline Picture drawn(const Pixels& pixels, const Picture& like) {
  Picture out;
  for (const std::string& line : like) out.push_back(std::string(line.size(), '.'));
  for (auto [xy, v] : pixels)
    if (v != 0) out[xy.second][xy.first] = '#';
  return out;
}

// Same, for the pixels flagged in bit 15.
inline Picture flaggedIn(const Pixels& pixels, const Picture& like) {
  Pixels only;
  for (auto [xy, v] : pixels)
    if ((uint16_t(v) & 0x8000) != 0) only[xy] = 1;
  return drawn(only, like);
}

}  // namespace vrtest
