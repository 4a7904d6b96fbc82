// Frames and the distance transform: frames hold exactly their object's
// pixels in blocks of 7 and 9 runs, and distances equal a plain two-pass 10/14
// chamfer over a bitmap, capped below the flag bit on very thick regions.
#include "cr2vlib/vrframe.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace {

using testsupport::BitmapModel;

class Frames : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

// Plain chamfer: white pixels and the page's outside are 0.
std::vector<int32_t> chamfer(const BitmapModel& m) {
  // One white cell around the page lets at() take an x or y of -1 or one past the end, so edge
  // pixels need no bounds checks and see white outside.
  const int64_t w = m.columns + 2, h = m.rows + 2;
  std::vector<int32_t> d(size_t(w * h), 0);
  auto at = [&](int64_t x, int64_t y) -> int32_t& { return d[size_t((y + 1) * w + (x + 1))]; };
  // Only a start value for the minimum. The neighbours read in the first pass are white, border or
  // already computed, so no pixel keeps it.
  const int32_t big = 1 << 30;
  for (int64_t y = 0; y < m.rows; ++y)
    for (int64_t x = 0; x < m.columns; ++x) {
      if (!m.get(uint32_t(x), uint32_t(y))) continue;
      int32_t v = big;
      v = std::min(v, at(x - 1, y - 1) + 14);
      v = std::min(v, at(x, y - 1) + 10);
      v = std::min(v, at(x + 1, y - 1) + 14);
      v = std::min(v, at(x - 1, y) + 10);
      at(x, y) = v;
    }
  // The second pass runs backwards and can only lower a value, so it has to follow the first. In a
  // 3 x 3 square the middle of the bottom row leaves the first pass with 20, from its left
  // neighbour's 10, and drops to 10 here because the pixel below is white.
  for (int64_t y = m.rows - 1; y >= 0; --y)
    for (int64_t x = m.columns - 1; x >= 0; --x) {
      if (!m.get(uint32_t(x), uint32_t(y))) continue;
      int32_t v = at(x, y);
      v = std::min(v, at(x + 1, y) + 10);
      v = std::min(v, at(x + 1, y + 1) + 14);
      v = std::min(v, at(x, y + 1) + 10);
      v = std::min(v, at(x - 1, y + 1) + 14);
      at(x, y) = v;
    }
  std::vector<int32_t> out(size_t(m.columns) * m.rows);
  for (int64_t y = 0; y < m.rows; ++y)
    for (int64_t x = 0; x < m.columns; ++x) out[size_t(y * m.columns + x)] = at(x, y);
  return out;
}

// Every pixel of the frame's runs with its value (-1 when it has none).
std::map<std::pair<int, int>, int> framePixels(VrFrame* f) {
  // Keyed by column, then row, so begin() is the topmost pixel of the leftmost column. Runs that
  // overlapped would share keys and make the map smaller than the object's pixel count, which
  // checkPage compares.
  std::map<std::pair<int, int>, int> out;
  int y = f->top;
  for (FrameRecd* row = f->first; row != nullptr; row = row->next, ++y) {
    int counted = 0;
    vrForEachFrameRun(row, [&](FrameRun& r) {
      ++counted;
      for (int k = 0; k < r.length; ++k) out[{r.x + k, y}] = r.values ? r.values[k] : -1;
    });
    EXPECT_EQ(counted, row->count);
  }
  EXPECT_EQ(y - 1, f->bottom);
  return out;
}

// Frames of every object of the page, transformed and checked pixel by pixel.
void checkPage(const BitmapModel& m) {
  TPicture* p = testsupport::pictureFromModel(m);
  VrObjectSet* set = VrObjectGrabberImage(p);
  // One chamfer of the whole page serves all objects, because a pixel's shortest way out meets
  // white before it meets another object.
  const auto want = chamfer(m);
  const auto flood = testsupport::labelComponents(m, 1, 0, 0, int32_t(m.columns) - 1, int32_t(m.rows) - 1);
  int objects = 0;
  for (const VrObject* o = set ? set->objects : nullptr; o != nullptr; o = o->next, ++objects) {
    VrFrame* f = VrFrameCreator(o);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->area, o->pixels);
    EXPECT_EQ(f->left, o->minColumn);
    EXPECT_EQ(f->right, o->maxColumn);
    ASSERT_EQ(VrDistTransform(f), f);
    auto px = framePixels(f);
    EXPECT_EQ(int64_t(px.size()), o->pixels);
    // The map's first pixel names the component; the others must carry the same label, so a frame
    // that mixed two objects would fail.
    const int32_t id = flood.labels[size_t(px.begin()->first.second) * m.columns + px.begin()->first.first];
    for (auto [xy, v] : px) {
      const size_t at = size_t(xy.second) * m.columns + xy.first;
      ASSERT_EQ(flood.labels[at], id);
      ASSERT_EQ(v, std::min<int32_t>(want[at], VR_DIST_MAX)) << xy.first << "," << xy.second;
    }
    VrFreeFrame(f);
  }
  EXPECT_EQ(objects, int(flood.components.size()));
  VrFreeObjectSet(set);
  FreeTPicture(p);
}

TEST_F(Frames, WorkedShapesGetTheirDistances) {
  // Rows come first: 12 rows of 30 columns. The bar spans all rows and the line runs to the right
  // edge, so the page cuts both.
  BitmapModel m(12, 30);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 3; ++y) m.set(x, y, 1);  // 3 x 3 square
  for (int y = 0; y < 12; ++y) m.set(8, y, 1), m.set(9, y, 1);  // 2-wide bar
  for (int x = 12; x < 30; ++x) m.set(x, 6, 1);  // 1-wide line
  TPicture* p = testsupport::pictureFromModel(m);
  VrObjectSet* set = VrObjectGrabberImage(p);
  ASSERT_EQ(set->count, 3);
  for (const VrObject* o = set->objects; o != nullptr; o = o->next) {
    VrFrame* f = VrDistTransform(VrFrameCreator(o));
    for (auto [xy, v] : framePixels(f)) {
      // Only the square's centre has black on all sides, so its nearest white is two steps of 10
      // away; the other pixels have white or the page's edge next to them.
      const bool centre = xy.first == 2 && xy.second == 2;
      EXPECT_EQ(v, centre ? 20 : 10);
    }
  }
  VrFreeObjectSet(set);
  FreeTPicture(p);
}

TEST_F(Frames, SeededPagesMatchAPlainChamfer) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    BitmapModel m = vrtest::seededPage(180, 260, seed);
    // Thick discs and a comb of 70 teeth (rows of more than 63 runs).
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 260; ++x) {
        const int dx = x - 60 - int(seed) * 20, dy = y - 90;
        if (dx * dx + dy * dy <= 900) m.set(x, y, 1);
      }
    for (int x = 60; x < 200; x += 2)
      for (int y = 150; y < 160; ++y) m.set(x, y, 1);
    // The spine under the teeth joins them into one object, so the 70 runs of a row belong to a
    // single frame.
    for (int x = 60; x < 200; ++x) m.set(x, 160, 1);
    checkPage(m);
  }
}

// Generated pages, each object checked against the plain chamfer: straight
// and slanted lines 1 to 12 wide, noise, a filled blob wider than the small
// value rows, and shapes cut by every edge of the page.
TEST_F(Frames, GeneratedPagesMatchAPlainChamfer) {
  struct Case {
    const char* name;
    void (*draw)(BitmapModel&);
  };
  const Case cases[] = {
      {"lines", [](BitmapModel& m) {
         for (int w = 1; w <= 12; ++w) {
           // Offsets grow with the width to leave w + 6 white rows before the next line: width 1
           // lies at row 4, width 2 at row 12, width 3 at row 22. Halved for the vertical lines,
           // they still leave 3 white columns.
           const int at = 4 + (w - 1) * (w + 6);
           for (int y = 0; y < w; ++y)
             for (int x = 2; x < 150; ++x) m.set(x, at + y, 1);  // across
           for (int x = 0; x < w; ++x)
             for (int y = 2; y < 150; ++y) m.set(160 + at / 2 + x, y, 1);  // down
           for (int t = 0; t < 100; ++t)  // slanted, w pixels across each row
             for (int k = 0; k < w; ++k) m.set(t + k + 16 * w, 225 + t / 2, 1);
         }
       }},
      {"noise", [](BitmapModel& m) {
         std::mt19937 rng(7);
         for (uint32_t y = 0; y < m.rows; ++y)
           for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, rng() % 100 < 35);
       }},
      {"blob", [](BitmapModel& m) {
         for (int y = 0; y < int(m.rows); ++y)
           for (int x = 0; x < int(m.columns); ++x) {
             const int dx = x - 150, dy = y - 110;
             // An ellipse about (150, 110) with half axes of 180 columns and 90 rows, so the left
             // and right page edges cut it. The round hole in the middle adds white inside, from
             // which distances must be measured too.
             if (dx * dx / 4 + dy * dy <= 90 * 90 && !(dx * dx + dy * dy < 100)) m.set(x, y, 1);
           }
       }},
      {"edges", [](BitmapModel& m) {
         const int w = int(m.columns), h = int(m.rows);
         for (int y = 0; y < h; ++y)
           for (int x = 0; x < w; ++x) {
             // The border is 5 pixels wide on the left, 3 at the top, 7 on the right and 1 at the
             // bottom, so a mix-up of sides would show.
             const bool frame = x < 5 || y < 3 || x >= w - 7 || y >= h - 1;
             const bool corner = (x - w) * (x - w) + (y - h) * (y - h) < 60 * 60;
             const bool cut = x * x + (y - h / 2) * (y - h / 2) < 40 * 40;
             m.set(x, y, frame || corner || cut || (x + y) % 17 == 0);
           }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapModel m(300, 320);
    c.draw(m);
    checkPage(m);
  }
}

// A solid area thick enough to pass 15 bits gets the cap, not a wrapped value.
// In a solid rectangle the chamfer is ten per pixel to the nearest side.
TEST_F(Frames, VeryThickAreasAreCapped) {
  // Ten per pixel passes 32767 at a depth of 3277 pixels; the middle of this square lies 3300 deep
  // and would need 33000.
  constexpr int side = 6600;
  VrRaster* r = VrRasterCreate(side, side);
  for (int y = 0; y < side; ++y) ASSERT_EQ(VrRasterAddRun(r, 0, uint16_t(y), side), 1);
  // Built by hand from the raster instead of from an object. It comes from ogmmCalloc because
  // VrFreeFrame releases it below, and the fields not set here rely on zeroed memory.
  VrFrame* f = static_cast<VrFrame*>(ogmmCalloc(1, sizeof(VrFrame)));
  f->area = side * side;
  f->right = f->bottom = side - 1;
  ASSERT_EQ(vrFrameRowsFromRaster(f, r), 1);
  ASSERT_EQ(VrDistTransform(f), f);
  int y = 0;
  long capped = 0;
  std::vector<int16_t> expected(side);
  for (FrameRecd* row = f->first; row != nullptr; row = row->next, ++y) {
    ASSERT_EQ(row->count, 1);
    const FrameRun& run = row->runs[0];
    ASSERT_EQ(run.length, side);
    for (int x = 0; x < side; ++x) {
      const int plain = 10 * std::min({x + 1, y + 1, side - x, side - y});
      expected[x] = int16_t(std::min(plain, int(VR_DIST_MAX)));
    }
    const auto differ = std::mismatch(expected.begin(), expected.end(), run.values);
    ASSERT_EQ(differ.first, expected.end()) << "row " << y << ", column " << (differ.first - expected.begin());
    capped += std::count(expected.begin(), expected.end(), VR_DIST_MAX);
  }
  // With no capped pixel the comparison above would pass and say nothing about the cap.
  EXPECT_GT(capped, 0);
  VrFreeFrame(f);
}

TEST_F(Frames, RowsKeepTheirRunsInBlocksOfSevenAndNine) {
  // The counts sit on the block borders: 7 fills the record, 8 opens a block, 16 = 7 + 9 fills it,
  // 17 opens a second, and 30 leaves 23 for three blocks, the last holding 5.
  for (int runs : {1, 7, 8, 16, 17, 30}) {
    VrRaster* r = VrRasterCreate(1, 100);
    for (int k = 0; k < runs; ++k) VrRasterAddRun(r, uint16_t(3 * k), 0, 2);
    FrameRecd* recd = CreateFrameRecd(r, 0);
    ASSERT_NE(recd, nullptr);
    EXPECT_EQ(recd->count, runs);
    int blocks = 0, last = 0;
    for (FrameBlock* b = recd->nextBlock; b != nullptr; b = b->nextBlock) {
      ++blocks;
      // An unused slot has length 0, so this counts the runs in use; after the loop it stands for
      // the last block.
      last = int(std::count_if(std::begin(b->runs), std::end(b->runs), [](const FrameRun& f) { return f.length != 0; }));
      if (b->nextBlock) {
        EXPECT_EQ(b->nextBlock->prevBlock, b);
      }
    }
    const int more = std::max(0, runs - 7);
    EXPECT_EQ(blocks, (more + 8) / 9) << runs;
    if (more > 0) {
      EXPECT_EQ(last, more - 9 * (blocks - 1)) << runs;
    }
    std::vector<int> xs;
    vrForEachFrameRun(recd, [&](FrameRun& f) { xs.push_back(f.x); });
    ASSERT_EQ(int(xs.size()), runs);
    for (int k = 0; k < runs; ++k) EXPECT_EQ(xs[k], 3 * k);
  }
}

TEST_F(Frames, BadObjectsAndEmptyRowsAreReported) {
  vrtest::RecordReports record;
  VrRaster* r = VrRasterCreate(3, 10);
  VrRasterAddRun(r, 1, 0, 2);
  EXPECT_EQ(CreateFrameRecd(r, 1), nullptr);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "VrFrameCreator - illegal offset in CreateFrameRecd");

  // A run beyond the object's right column.
  VrRunChunk chunk{};
  // Starting at column 4 with a length of 5, the run ends at column 8, past the object's right
  // column 6.
  chunk.run[0][0] = 4;
  chunk.run[0][1] = 5;
  VrSegment segment{nullptr, nullptr, 0, 0, &chunk, &chunk};
  VrObject object{nullptr, nullptr, &segment, &segment, 5, 4, 6, 0, 0};
  vrtest::reports().clear();
  EXPECT_EQ(VrFrameCreator(&object), nullptr);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "VrFrameCreator - BlackSlice");
  EXPECT_EQ(vrLastErrorCode, VR_ERR_INVALID);
}

TEST_F(Frames, RunningOutOfMemoryReleasesTheFrameAndReports) {
  vrtest::RecordReports record;
  BitmapModel m(300, 300);
  // Squares of 3 pixels touching at their corners put 50 runs in each row, well past the 7 a
  // record holds, so rows need further blocks.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) m.set(x, y, (x / 3 + y / 3) % 2 == 0 || x == y);
  TPicture* p = testsupport::pictureFromModel(m);
  VrObjectSet* set = VrObjectGrabberImage(p);
  ASSERT_NE(set, nullptr);
  VrFrame* f = VrFrameCreator(set->objects);
  ASSERT_NE(f, nullptr);
  // The limit drops only now, when the frame exists, so that the refusal falls inside the
  // transform.
  heapRefuseAbove(40);
  // A failing transform has released the frame itself, so f must not be used or freed after this.
  EXPECT_EQ(VrDistTransform(f), nullptr);
  heapRefuseAbove(SIZE_MAX);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "VrDistTransform - Insufficient memory");
  vrtest::reports().clear();
  // The released frame would serve the next one: set the arena aside so that
  // the frame must take a block of its own.
  ogmmPushPool(1);
  heapRefuseAbove(40);
  EXPECT_EQ(VrFrameCreator(set->objects), nullptr);
  heapRefuseAbove(SIZE_MAX);
  EXPECT_EQ(vrtest::reports().size(), 1u);
  VrFreeObjectSet(set);
  EXPECT_EQ(ogmmFreePool(1), 1);
  FreeTPicture(p);
}

}  // namespace
