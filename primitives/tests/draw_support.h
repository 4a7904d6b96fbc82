// Shared by the drawing tests: pictures with white, black and stored tiles,
// comparison with the one-byte-per-pixel model, span sets, and the check that
// a shape drawn into a small picture gives exactly the part of the same shape
// drawn into a larger one that the small picture covers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "korvane/tests/picture_helpers.h"
#include "korvane/tpicture.h"
#include "tests/support/bitmap_model.h"

namespace drawtest {

using testsupport::BitmapModel;
using testsupport::Picture;

// Spans by row: column -> last column (inclusive), merged when they touch.
struct SpanSet {
  std::map<int64_t, std::map<int64_t, int64_t>> rows;

  void add(int64_t row, int64_t first, int64_t last) {
    if (last < first) return;
    auto& r = rows[row];
    auto it = r.upper_bound(first);
    if (it != r.begin() && std::prev(it)->second >= first - 1) {
      --it;
      first = it->first;
      last = std::max(last, it->second);
      it = r.erase(it);
    }
    while (it != r.end() && it->first <= last + 1) {
      last = std::max(last, it->second);
      it = r.erase(it);
    }
    r[first] = last;
  }
  bool contains(int64_t x, int64_t y) const {
    auto r = rows.find(y);
    if (r == rows.end()) return false;
    auto it = r->second.upper_bound(x);
    return it != r->second.begin() && std::prev(it)->second >= x;
  }
  // Sets (colour 1) or clears the pixels of the spans that fall in the model.
  void paint(BitmapModel* m, int colour = 1) const {
    for (const auto& [y, spans] : rows) {
      if (y < 0 || y >= int64_t(m->rows)) continue;
      for (const auto& [first, last] : spans)
        for (int64_t x = std::max<int64_t>(first, 0); x <= std::min<int64_t>(last, m->columns - 1);
             ++x)
          m->set(uint32_t(x), uint32_t(y), uint8_t(colour));
    }
  }
};

inline std::string firstDifference(const BitmapModel& got, const BitmapModel& want) {
  if (got.rows != want.rows || got.columns != want.columns) return "sizes differ";
  int count = 0;
  std::ostringstream s;
  for (uint32_t y = 0; y < got.rows; ++y)
    for (uint32_t x = 0; x < got.columns; ++x)
      if (got.get(x, y) != want.get(x, y) && count++ < 8)
        s << " (" << x << "," << y << ") is " << int(got.get(x, y));
  if (count == 0) return "";
  s << " - " << count << " pixels differ";
  return s.str();
}

#define EXPECT_MODEL_EQ(got, want) EXPECT_EQ(drawtest::firstDifference(got, want), "")

// A picture of random content with white, black and stored tiles, and its model.
struct Scene {
  BitmapModel model;
  Picture picture;

  Scene(uint32_t rows, uint32_t columns, unsigned seed, bool blank = false)
      : model(rows, columns) {
    std::mt19937 rng(seed);
    if (!blank) model.fillRandom(rng);
    picture.reset(testsupport::pictureWithMarkers(model, rng));
  }
  BitmapModel now() const { return testsupport::modelFromPicture(picture.get()); }
};

// The picture's journal switched on (picture protected, journaling enabled).
inline void startJournaling(TPicture* p) { ASSERT_EQ(UndoProtectTPicture(p), 1); }

// draw(picture, dx, dy) draws the shape moved by (dx, dy). The shape drawn
// unmoved into a rows x columns picture must equal the window at (margin,
// margin) of the shape drawn moved by (margin, margin) into a picture large
// enough to hold it whole.
inline void expectClippedLikeWhole(uint32_t rows, uint32_t columns, int32_t margin,
                                   const std::function<int(TPicture*, int32_t, int32_t)>& draw) {
  Picture small(AllocTPicture(rows, columns));
  Picture large(AllocTPicture(rows + 2 * uint32_t(margin), columns + 2 * uint32_t(margin)));
  ASSERT_EQ(draw(small.get(), 0, 0), 1);
  ASSERT_EQ(draw(large.get(), margin, margin), 1);
  BitmapModel whole = testsupport::modelFromPicture(large.get());
  BitmapModel window(rows, columns);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) window.set(x, y, whole.get(x + margin, y + margin));
  EXPECT_MODEL_EQ(testsupport::modelFromPicture(small.get()), window);
}

}  // namespace drawtest
