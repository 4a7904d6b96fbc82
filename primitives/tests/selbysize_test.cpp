// Speckle and window-object selection: the size and position rules as a table,
// random pictures against a pixel flood fill, and every allocation failing.
#include <gtest/gtest.h>

#include <random>

#include "primitives/selection.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/components.h"

using namespace testsupport;

namespace {

// Owns both pictures and frees them even when an ASSERT leaves the test early. Pass it by
// reference: a copy would free the same pictures twice. Declare it after the ScratchHeap, so that
// it is destroyed first.
struct Pictures {
  TPicture* source;
  TPicture* selection;
  explicit Pictures(const BitmapModel& m)
      : source(pictureFromModel(m)), selection(AllocTPicture(m.rows, m.columns)) {}
  ~Pictures() {
    FreeTPicture(source);
    FreeTPicture(selection);
  }
};

// Corners are inclusive: 20, 10, 23, 12 sets 4 by 3 pixels, which the size rule measures as 3 by
// 2.
void box(BitmapModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  for (uint32_t y = y0; y <= y1; ++y)
    for (uint32_t x = x0; x <= x1; ++x) m.set(x, y, 1);
}

// The random test casts k % 3 to this type, so the order of the values decides which colour each
// kind is tried with.
enum class Kind { Speckles, Inside, Outside };

// The oracle: label the grown window, keep objects by size and position.
BitmapModel expected(const BitmapModel& m, uint8_t colour, const int32_t w[4], Kind kind,
                     int32_t minimum, int32_t maximum) {
  // Growing the window by maximum shows objects that cross its border at their true extent. With
  // the window starting at x = 4, box 2..5 would otherwise look like 4..5 and be kept. The sums
  // are 64-bit because a corner near INT32_MIN or INT32_MAX would overflow. The upper limits may
  // clamp to -1 and the lower ones to cols or rows, so a window wholly off the picture ends up
  // empty.
  const int64_t cols = m.columns, rows = m.rows;
  auto clampTo = [](int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); };
  const int32_t lx0 = int32_t(clampTo(int64_t(w[0]) - maximum, 0, cols)),
                ly0 = int32_t(clampTo(int64_t(w[1]) - maximum, 0, rows)),
                lx1 = int32_t(clampTo(int64_t(w[2]) + maximum, -1, cols - 1)),
                ly1 = int32_t(clampTo(int64_t(w[3]) + maximum, -1, rows - 1));
  // Position is judged against the window as given, not the grown one, and the last four columns
  // and rows are excluded. On 60 columns the limit is 55, so the pixel at 57 is refused.
  const int64_t px0 = std::max<int64_t>(w[0], 0), py0 = std::max<int64_t>(w[1], 0),
                px1 = std::min<int64_t>(w[2], cols - 5), py1 = std::min<int64_t>(w[3], rows - 5);
  BitmapModel out(m.rows, m.columns);
  if (lx0 > lx1 || ly0 > ly1) return out;
  const ComponentMap map = labelComponents(m, colour, lx0, ly0, lx1, ly1);
  std::vector<bool> keep(map.components.size());
  for (size_t i = 0; i < keep.size(); ++i) {
    const Component& c = map.components[i];
    // Size is the difference of the extremes, one less than the pixel count, so a single pixel
    // measures 0.
    const int64_t width = c.maxX - c.minX, height = c.maxY - c.minY;
    bool sized;
    if (kind == Kind::Speckles)
      sized = width >= 0 && width <= maximum && height <= maximum;
    else {
      // The longer side must reach the minimum and both sides must stay within the maximum. For
      // 3..8, a 9 by 1 object is too wide and a single pixel too small, so Outside takes both.
      const bool inRange = std::max(width, height) >= minimum && width <= maximum && height <= maximum;
      sized = kind == Kind::Inside ? inRange : !inRange;
    }
    keep[i] = sized && c.minX >= px0 && c.maxX <= px1 && c.minY >= py0 && c.maxY <= py1;
  }
  // A negative label marks a pixel that belongs to no component, so it must be tested before the
  // label is used as an index.
  for (size_t i = 0; i < m.pixels.size(); ++i)
    if (map.labels[i] >= 0 && keep[size_t(map.labels[i])]) out.pixels[i] = 1;
  return out;
}

// The speckle call has no lower size limit, so minimum is ignored for that kind. For window
// objects the last argument inverts the size test.
int run(Pictures& p, uint8_t colour, const int32_t w[4], Kind kind, int32_t minimum,
        int32_t maximum) {
  if (kind == Kind::Speckles)
    return SelectSpecklesTPicture(p.source, p.selection, w[0], w[1], w[2], w[3], colour, maximum);
  return SelectWindowObjectsTPicture(p.source, p.selection, w[0], w[1], w[2], w[3], colour,
                                     minimum, maximum, kind == Kind::Outside ? 1 : 0);
}

struct RuleCase {
  const char* name;
  Kind kind;
  int32_t window[4];
  int32_t minimum, maximum;
  int expectResult;
  // which of the fixture's objects are selected, by index
  std::vector<int> selected;
};

// Fixture on 60 x 50: 0 single pixel (10, 10); 1 box 20..23 x 10..12 (3 by 2);
// 2 box 30..39 x 30..31 (9 by 1); 3 pixel (57, 20) in the last four columns;
// 4 box 2..5 x 40..44 crossing x = 4.
TEST(SelectSpeckles, SizeAndPositionRules) {
  BitmapModel m(50, 60);
  box(m, 10, 10, 10, 10);
  box(m, 20, 10, 23, 12);
  box(m, 30, 30, 39, 31);
  box(m, 57, 20, 57, 20);
  box(m, 2, 40, 5, 44);
  // Same boxes in the same order as drawn above; the selected lists index into this table, so
  // change both together.
  const int32_t objects[5][4] = {
      {10, 10, 10, 10}, {20, 10, 23, 12}, {30, 30, 39, 31}, {57, 20, 57, 20}, {2, 40, 5, 44}};
  const RuleCase cases[] = {
      {"a single pixel is a speckle of size 0", Kind::Speckles, {0, 0, 59, 49}, 0, 0, 1, {0}},
      {"size 3 takes 3 by 2 but not 9 by 1", Kind::Speckles, {0, 0, 59, 49}, 0, 3, 1, {0, 1}},
      {"size 9 takes all but what lies in the last four columns", Kind::Speckles,
       {0, 0, 59, 49}, 0, 9, 1, {0, 1, 2, 4}},
      {"an object crossing the window border is not taken", Kind::Speckles, {4, 0, 59, 49}, 0,
       9, 1, {0, 1, 2}},
      {"no object in the window", Kind::Speckles, {40, 0, 50, 5}, 0, 2, 0, {}},
      {"window objects in range 3..9", Kind::Inside, {0, 0, 59, 49}, 3, 9, 1, {1, 2, 4}},
      {"window objects outside 3..8", Kind::Outside, {0, 0, 59, 49}, 3, 8, 1, {0, 2}},
      {"nothing in range", Kind::Inside, {0, 0, 59, 49}, 20, 30, 0, {}},
  };
  ScratchHeap heap;
  for (const RuleCase& c : cases) {
    // Built anew for each case, so that no selection carries over from the one before.
    Pictures p(m);
    EXPECT_EQ(run(p, 1, c.window, c.kind, c.minimum, c.maximum), c.expectResult) << c.name;
    BitmapModel want(m.rows, m.columns);
    for (int i : c.selected) box(want, objects[i][0], objects[i][1], objects[i][2], objects[i][3]);
    EXPECT_TRUE(modelFromPicture(p.selection) == want) << c.name;
    EXPECT_TRUE(modelFromPicture(p.source) == m) << c.name;
  }
}

TEST(SelectSpeckles, HugeSizesDoNotOverflowTheWindow) {
  ScratchHeap heap;
  BitmapModel m(40, 40);
  box(m, 5, 5, 7, 7);
  Pictures p(m);
  EXPECT_EQ(SelectSpecklesTPicture(p.source, p.selection, 0, 0, 39, 39, 1, INT32_MAX), 1);
  EXPECT_TRUE(modelFromPicture(p.selection) == m);
  // Without this the next comparison could pass on the pixels the first call left behind.
  ClearTPicture(p.selection);
  EXPECT_EQ(SelectWindowObjectsTPicture(p.source, p.selection, INT32_MIN, INT32_MIN, INT32_MAX,
                                        INT32_MAX, 1, 0, INT32_MAX, 0),
            1);
  EXPECT_TRUE(modelFromPicture(p.selection) == m);
  ClearTPicture(p.selection);
  // No object can measure -5 or less, so nothing is selected and the result is 0.
  EXPECT_EQ(SelectSpecklesTPicture(p.source, p.selection, 0, 0, 39, 39, 1, -5), 0);
}

TEST(SelectSpeckles, RandomPicturesMatchTheOracle) {
  ScratchHeap heap;
  // The fixed seed makes a failing k repeatable.
  std::mt19937 rng(9);
  for (int k = 0; k < 80; ++k) {
    const uint32_t rows = 20 + rng() % 120, columns = 20 + rng() % 160;
    BitmapModel m(rows, columns);
    m.fillRandom(rng, 0.15 + 0.1 * (k % 5));
    const uint8_t colour = uint8_t(k % 3 == 0 ? 0 : 1);
    // The origin can lie up to 10 pixels before the picture and the far corner well past it, so
    // clipping is tested on all sides.
    int32_t w[4] = {int32_t(rng() % columns) - 10, int32_t(rng() % rows) - 10, 0, 0};
    w[2] = w[0] + 10 + int32_t(rng() % columns);
    w[3] = w[1] + 10 + int32_t(rng() % rows);
    const Kind kind = Kind(k % 3);
    const int32_t minimum = int32_t(rng() % 5), maximum = minimum + int32_t(rng() % 12);
    const BitmapModel want = expected(m, colour, w, kind, minimum, maximum);
    Pictures p(m);
    const int r = run(p, colour, w, kind, minimum, maximum);
    const bool any = std::find(want.pixels.begin(), want.pixels.end(), 1) != want.pixels.end();
    EXPECT_EQ(r, any ? 1 : 0) << k;
    EXPECT_TRUE(modelFromPicture(p.selection) == want) << k;
    EXPECT_TRUE(modelFromPicture(p.source) == m) << k;
  }
}

TEST(SelectSpeckles, EveryFailedAllocationLeavesABlankSelection) {
  ScratchHeap heap;
  std::mt19937 rng(5);
  BitmapModel m(120, 140);
  m.fillRandom(rng, 0.2);
  const int32_t w[4] = {0, 0, 139, 119};
  const BitmapModel want = expected(m, 1, w, Kind::Speckles, 0, 6);
  long steps;
  {
    // Dry run without a forced failure, to learn how many allocations one call makes. It must
    // return 1, so a 0 in the loop below cannot simply mean that nothing matched.
    Pictures p(m);
    heapFailAt(0);
    ASSERT_EQ(SelectSpecklesTPicture(p.source, p.selection, 0, 0, 139, 119, 1, 6), 1);
    steps = heapAllocationCount();
  }
  for (long n = 1; n <= steps; ++n) {
    Pictures p(m);
    // Cleared so that the code checked below comes from this call.
    rastLastError = 0;
    heapFailAt(n);
    const int r = SelectSpecklesTPicture(p.source, p.selection, 0, 0, 139, 119, 1, 6);
    // Switched off before the checks and the destructor, so that the forced failure can only hit
    // the selection call.
    heapFailAt(0);
    EXPECT_TRUE(modelFromPicture(p.source) == m) << n;
    // Two outcomes are accepted: the call reports the failure and leaves the selection blank, or
    // it copes and delivers the complete result. A partial selection fails either way.
    if (r == 0) {
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << n;
      EXPECT_TRUE(TPictureIsAllWhite(p.selection)) << n;
    } else {
      EXPECT_TRUE(modelFromPicture(p.selection) == want) << n;
    }
  }
}

}  // namespace
