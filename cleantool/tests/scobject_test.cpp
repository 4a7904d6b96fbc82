// Clean-up object grabbing and the object fill: measures of small worked
// shapes, seeded pages against a flood fill and a plain edge count, fills
// restricted to a clip box, copies into rasters, and memory failures.
#include "cleantool/scobject.h"

#include <algorithm>
#include <random>
#include <vector>

#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/boolean.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/components.h"

namespace {

using testsupport::BitmapModel;

// Checks the grabbing of connected black objects and the object fill against independent pixel
// models. A test draws a BitmapModel, turns it into a TPicture, and compares what
// grabImageObjects, eraseObject or PickAndMoveObject produce with measures worked by hand, a flood
// fill, or the model edited in the same way. Teardown calls freePickPool while the fixture's
// scratch heap still exists, since members are destroyed only afterwards. Object sets and pictures
// are released separately, by the tests themselves.
class CleanObjects : public vrtest::WithMemory {
 protected:
  void TearDown() override {
    freePickPool();
    vrtest::WithMemory::TearDown();
  }
  testsupport::ScratchHeap heap;
};

// A null set, which is what a blank page gives, becomes an empty vector. The pointers are borrowed
// in chain order and hold only until scFreeObjectSet.
std::vector<const scObject*> list(const scObjectSet* set) {
  std::vector<const scObject*> out;
  for (const scObject* o = set ? set->objects : nullptr; o != nullptr; o = o->next) out.push_back(o);
  return out;
}

// Black/white pixel edges of one component, the page's outside white.
int64_t edgeCount(const BitmapModel& m, const std::vector<int32_t>& labels, int32_t id) {
  int64_t n = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      if (labels[size_t(y) * m.columns + x] != id) continue;
      const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        const int64_t nx = int64_t(x) + dx[k], ny = int64_t(y) + dy[k];
        // The bounds are tested before m.get and in signed numbers, so the left neighbour of
        // column 0 is -1 and not a huge value. Colour alone is enough, because a black pixel
        // sharing a side belongs to the same component.
        if (nx < 0 || ny < 0 || nx >= m.columns || ny >= m.rows || !m.get(uint32_t(nx), uint32_t(ny))) ++n;
      }
    }
  return n;
}

scObjectSet* grabModel(const BitmapModel& m, TPicture** picture) {
  *picture = testsupport::pictureFromModel(m);
  return grabImageObjects(*picture);
}

TEST_F(CleanObjects, SmallShapesHaveTheirMeasures) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pixels;
    int mass, perimeter, mpRatio, numcols, pctShort, seedX;
  };
  std::vector<std::pair<int, int>> square, comb, u;
  for (int y = 2; y < 12; ++y)
    for (int x = 3; x < 13; ++x) square.push_back({x, y});
  // Fifteen tooth pixels and nine in the bar give mass 24. They share 12 + 3 + 8 = 23 sides, so
  // the perimeter is 4 * 24 - 2 * 23 = 50.
  for (int y = 0; y < 5; ++y)
    for (int x : {0, 4, 8}) comb.push_back({x, y});
  for (int x = 0; x <= 8; ++x) comb.push_back({x, 5});
  for (int y = 0; y < 6; ++y) {
    u.push_back({2, y});
    u.push_back({7, y});
  }
  for (int x = 3; x < 7; ++x) u.push_back({x, 5});
  // The expected ratios are 100 * mass / perimeter cut to a whole number: the U gives 1600 / 34 =
  // 47. The pctShort values agree with the share of one-pixel runs, 15 of 16 for the comb (93) and
  // 10 of 11 for the U (90). seedX is the leftmost black pixel of the top row.
  const std::vector<Case> cases = {
      {"pixel", {{5, 5}}, 1, 4, 25, 1, 100, 5},
      {"square", square, 100, 40, 250, 1, 0, 3},
      {"comb of three teeth", comb, 24, 50, 48, 3, 93, 0},
      {"U", u, 16, 34, 47, 2, 90, 2},
  };
  for (const Case& c : cases) {
    BitmapModel m(20, 20);
    for (auto [x, y] : c.pixels) m.set(x, y, 1);
    TPicture* p;
    scObjectSet* set = grabModel(m, &p);
    auto objects = list(set);
    ASSERT_EQ(objects.size(), 1u) << c.name;
    const scObject* o = objects[0];
    EXPECT_EQ(o->mass, c.mass) << c.name;
    EXPECT_EQ(o->perimeter, c.perimeter) << c.name;
    EXPECT_EQ(o->mpRatio, c.mpRatio) << c.name;
    EXPECT_EQ(o->numcols, c.numcols) << c.name;
    EXPECT_EQ(o->pctShort, c.pctShort) << c.name;
    EXPECT_EQ(o->seedX, c.seedX) << c.name;
    EXPECT_EQ(o->width, o->xmax - o->xmin + 1);
    EXPECT_EQ(o->objClass, 0);
    scFreeObjectSet(set);
    FreeTPicture(p);
  }
}

TEST_F(CleanObjects, CornersJoinAndGapsSeparate) {
  BitmapModel m(10, 10);
  m.set(1, 1, 1);
  m.set(2, 2, 1);  // corner to corner: one object
  m.set(5, 9, 1);
  m.set(7, 9, 1);  // a white pixel between: two objects, in the last row
  TPicture* p;
  scObjectSet* set = grabModel(m, &p);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->count, 3);
  EXPECT_EQ(set->lastRow, 9);
  auto objects = list(set);
  EXPECT_EQ(objects[0]->mass, 2);
  EXPECT_EQ(objects[1]->ymax, 9);
  scFreeObjectSet(set);
  FreeTPicture(p);
  TPicture* blank = AllocTPicture(30, 30);
  // A page without black gives null rather than an empty set, so the pointer must be tested before
  // count is read.
  EXPECT_EQ(grabImageObjects(blank), nullptr);
  FreeTPicture(blank);
}

TEST_F(CleanObjects, SeededPagesMatchAFloodFillAndAnEdgeCount) {
  for (auto [rows, columns] : {std::pair{1u, 50u}, {60u, 1u}, {150u, 230u}, {97u, 700u}}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      BitmapModel m = vrtest::seededPage(rows, columns, seed);
      // Makes sure of at least one object: a blank page would give a null set, and set->count is
      // read below.
      m.set(0, 0, 1);
      TPicture* p;
      scObjectSet* set = grabModel(m, &p);
      auto flood = testsupport::labelComponents(m, 1, 0, 0, int32_t(columns) - 1, int32_t(rows) - 1);
      std::vector<testsupport::Component> got;
      for (const scObject* o : list(set)) {
        got.push_back({o->xmin, o->ymin, o->xmax, o->ymax, o->mass});
        ASSERT_TRUE(m.get(o->seedX, o->ymin));
        const int32_t id = flood.labels[size_t(o->ymin) * columns + o->seedX];
        EXPECT_EQ(flood.components[id], (testsupport::Component{o->xmin, o->ymin, o->xmax, o->ymax, o->mass}));
        EXPECT_EQ(o->perimeter, edgeCount(m, flood.labels, id));
      }
      // Both lists are sorted because their orders need not agree. This comparison also finds
      // components missed or reported twice, which the loop above cannot.
      std::sort(got.begin(), got.end());
      auto expect = flood.components;
      std::sort(expect.begin(), expect.end());
      EXPECT_EQ(got, expect);
      EXPECT_EQ(set->count, int32_t(expect.size()));
      scFreeObjectSet(set);
      FreeTPicture(p);
    }
  }
}

// Each object picked by its seed moves whole into the destination; a clip
// box takes only what is connected inside it.
TEST_F(CleanObjects, PickingMovesExactlyTheConnectedPixels) {
  BitmapModel m = vrtest::seededPage(120, 160, 5);
  TPicture* p;
  scObjectSet* set = grabModel(m, &p);
  auto flood = testsupport::labelComponents(m, 1, 0, 0, 159, 119);
  // Objects are erased from the same p one after another, so left loses each component in step and
  // must equal p at the end.
  BitmapModel left = m;
  for (const scObject* o : list(set)) {
    TPicture* dst = AllocTPicture(120, 160);
    ASSERT_EQ(eraseObject(dst, p, o), 1);
    const int32_t id = flood.labels[size_t(o->ymin) * 160 + o->seedX];
    BitmapModel want(120, 160);
    for (uint32_t y = 0; y < 120; ++y)
      for (uint32_t x = 0; x < 160; ++x)
        if (flood.labels[size_t(y) * 160 + x] == id) {
          want.set(x, y, 1);
          left.set(x, y, 0);
        }
    EXPECT_TRUE(testsupport::modelFromPicture(dst) == want);
    FreeTPicture(dst);
  }
  EXPECT_TRUE(testsupport::modelFromPicture(p) == left);
  scFreeObjectSet(set);
  FreeTPicture(p);

  // Clipped: a U whose bottom lies outside the box comes apart into its arms.
  BitmapModel u(20, 20);
  for (int y = 2; y <= 10; ++y) u.set(3, y, 1), u.set(9, y, 1);
  for (int x = 3; x <= 9; ++x) u.set(x, 10, 1);
  TPicture* up = testsupport::pictureFromModel(u);
  // The box runs xmin, ymin, xmax, ymax with the last two included, so row 9 is the last inside
  // and the joining bar in row 10 is out.
  const int32_t clip[4] = {0, 0, 19, 9};
  const int32_t seed[2] = {3, 2};
  const scSeeds seeds{0, 0, 19, 9, 1, seed};
  ASSERT_EQ(PickAndMoveObject(up, nullptr, clip, nullptr, &seeds, nullptr, 0, 0), 1);
  BitmapModel rest = u;
  for (int y = 2; y <= 9; ++y) rest.set(3, y, 0);
  EXPECT_TRUE(testsupport::modelFromPicture(up) == rest);
  FreeTPicture(up);
}

TEST_F(CleanObjects, WhiteSeedsTakeOnlyARunEndingJustLeft) {
  BitmapModel m(8, 12);
  for (int x = 2; x <= 4; ++x) m.set(x, 3, 1);
  TPicture* p = testsupport::pictureFromModel(m);
  const int32_t clip[4] = {0, 0, 11, 7};
  // Column 7 is white and so is column 6 to its left, so nothing is taken. The call still returns
  // 1: finding nothing is no failure.
  const int32_t far[2] = {7, 3};
  const scSeeds farSeeds{0, 0, 11, 7, 1, far};
  EXPECT_EQ(PickAndMoveObject(p, nullptr, clip, nullptr, &farSeeds, nullptr, 0, 0), 1);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
  const int32_t next[2] = {5, 3};
  const scSeeds nextSeeds{0, 0, 11, 7, 1, next};
  EXPECT_EQ(PickAndMoveObject(p, nullptr, clip, nullptr, &nextSeeds, nullptr, 0, 0), 1);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == BitmapModel(8, 12));
  FreeTPicture(p);
}

// Copying into a raster leaves the source as it was; a wider picture after a
// narrow one gets a row buffer of its own width.
TEST_F(CleanObjects, RestoringCopiesIntoARasterAtItsRowOffset) {
  for (uint32_t columns : {40u, 900u}) {
    BitmapModel m(50, columns);
    for (uint32_t x = 0; x < columns; x += 2) m.set(x, 30, 1);
    for (uint32_t x = 0; x < columns; ++x) m.set(x, 31, 1);
    TPicture* p = testsupport::pictureFromModel(m);
    VrRaster* r = VrRasterCreate(10, uint16_t(columns));
    const int32_t clip[4] = {0, 0, int32_t(columns) - 1, 49};
    const int32_t seed[2] = {0, 31};
    const scSeeds seeds{clip[0], clip[1], clip[2], clip[3], 1, seed};
    // The offset 25 is taken off the picture's row, so rows 30 and 31 land in rows 5 and 6 of the
    // ten-row raster. The last argument is 1 for a copy, where the erasing calls pass 0.
    ASSERT_EQ(PickAndMoveObject(p, nullptr, clip, nullptr, &seeds, r, 25, 1), 1);
    EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
    uint16_t x, y, n;
    int64_t pixels = 0;
    VrRasterResetIter(r);
    while (VrRasterNextRun(r, &x, &y, &n)) {
      EXPECT_TRUE(y == 5 || y == 6);
      pixels += n;
    }
    EXPECT_EQ(pixels, int64_t(columns) + columns / 2);
    FreeTPicture(p);
  }
}

TEST_F(CleanObjects, MemoryFailuresLeaveNothingBehind) {
  BitmapModel m = vrtest::seededPage(90, 120, 9);
  TPicture* p = testsupport::pictureFromModel(m);
  long steps = 0;
  // Pass 0 runs without a failure and counts the allocations. Each later pass n makes the n-th one
  // fail, up to the last, and must get null.
  for (long n = 0;; ++n) {
    heapFailAt(n);
    scObjectSet* set = grabImageObjects(p);
    if (n == 0) steps = heapAllocationCount();
    heapFailAt(0);
    EXPECT_EQ(set != nullptr, n == 0) << n;
    scFreeObjectSet(set);
    if (n >= steps) break;
  }
  // A failing move puts back what it took.
  scObjectSet* set = grabImageObjects(p);
  const scObject* big = list(set)[0];
  for (const scObject* o : list(set))
    if (o->mass > big->mass) big = o;
  int failures = 0;
  for (long n = 1; n <= 12; ++n) {
    // Buffers kept from the attempt before could spare an allocation, and n would then no longer
    // reach the same step.
    freePickPool();
    TPicture* dst = AllocTPicture(90, 120);
    heapFailAt(n);
    const int result = eraseObject(dst, p, big);
    const bool failed = heapFailureSeen();
    heapFailAt(0);
    EXPECT_EQ(result, failed ? 0 : 1) << n;
    failures += failed ? 1 : 0;
    // After a failure the page must already be whole. After a success the moved object is put back
    // from dst, so the next attempt finds the same page.
    if (failed) EXPECT_TRUE(testsupport::modelFromPicture(p) == m) << n;
    else TPictureOrTPicture(p, dst, 0);
    FreeTPicture(dst);
  }
  // Keeps the loop from passing emptily: at least four of the twelve attempts must really have
  // failed.
  EXPECT_GT(failures, 3);
  scFreeObjectSet(set);
  FreeTPicture(p);
}

}  // namespace
