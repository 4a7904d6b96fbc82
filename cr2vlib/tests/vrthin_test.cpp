// Thinning: worked sets of centre pixels, the connectivity number against a
// count of the neighbourhood's own components, the whole chain on seeded
// pages (one pixel wide, components kept), and memory failures.
#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>

#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrcentre.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace {

using vrtest::Picture;

class Thinning : public vrtest::WithMemory {};

struct Case {
  const char* name;
  Picture centres;
  Picture thinned;
};

const Case kCases[] = {
    {"horizontal line", {"#######"}, {"#######"}},
    {"vertical line", {"#", "#", "#", "#"}, {"#", "#", "#", "#"}},
    {"diagonal line", {"#...", ".#..", "..#.", "...#"}, {"#...", ".#..", "..#.", "...#"}},
    {"rising diagonal", {"...#", "..#.", ".#..", "#..."}, {"...#", "..#.", ".#..", "#..."}},
    {"single pixel", {"#"}, {"#"}},
    // The corners go; the edge-middle pixels stay 8-connected.
    {"square ring", {"###", "#.#", "###"}, {".#.", "#.#", ".#."}},
    {"two by two block", {"##", "##"}, {"..", ".#"}},
    {"two by six block", {"######", "######"}, {"......", ".####."}},
};

TEST_F(Thinning, WorkedSets) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VrFrame* f = vrtest::withValue(vrtest::frameOf(c.centres), 10);
    ASSERT_EQ(VrThinning(f), f);
    const vrtest::Pixels after = vrtest::valuesOf(f);
    EXPECT_EQ(vrtest::drawn(after, c.centres), c.thinned);
    // Survivors keep their values; nothing is left marked.
    for (auto [xy, v] : after) EXPECT_TRUE(v == 0 || v == 10) << v;
    VrFreeFrame(f);
  }
}

// Values other than the one all pixels share stay with their pixels.
TEST_F(Thinning, SurvivorsKeepTheirDistances) {
  VrFrame* f = vrtest::frameOf({"#####"});
  int16_t d = 10;
  vrForEachFrameRun(f->first, [&](FrameRun& r) {
    r.values = static_cast<int16_t*>(ogmmAlloc(r.length * sizeof(int16_t)));
    for (int i = 0; i < r.length; ++i) r.values[i] = d, d = int16_t(d + 10);
  });
  VrThinning(f);
  const vrtest::Pixels v = vrtest::valuesOf(f);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(v.at({x, 0}), 10 * (x + 1));
  VrFreeFrame(f);
}

// Offsets in the connectivity number's neighbour order.
constexpr std::array<std::array<int, 2>, 8> kOffset = {
    {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// 8-connected groups among the set neighbours, the centre left out.
int neighbourComponents(int mask) {
  int seen = 0, groups = 0;
  for (int start = 0; start < 8; ++start) {
    if (!(mask >> start & 1) || (seen >> start & 1)) continue;
    ++groups;
    int stack[8], top = 0;
    stack[top++] = start;
    seen |= 1 << start;
    while (top > 0) {
      const int j = stack[--top];
      for (int k = 0; k < 8; ++k)
        if ((mask >> k & 1) && !(seen >> k & 1) && std::abs(kOffset[k][0] - kOffset[j][0]) <= 1 &&
            std::abs(kOffset[k][1] - kOffset[j][1]) <= 1) {
          seen |= 1 << k;
          stack[top++] = k;
        }
    }
  }
  return groups;
}

// With a white 4-neighbour the number counts the pieces around the pixel;
// with none it is 0. Marked (negative) neighbours count as set.
TEST(ThinConnectivityNumber, CountsThePiecesAroundThePixel) {
  for (int mask = 0; mask < 256; ++mask) {
    int16_t n[8];
    for (int k = 0; k < 8; ++k)
      n[k] = (mask >> k & 1) ? int16_t(k % 3 == 0 ? -10 : 10) : int16_t(0);
    const bool enclosed = (mask & 0x55) == 0x55;
    EXPECT_EQ(ThinConnectivity(n), enclosed ? 0 : neighbourComponents(mask)) << mask;
  }
}

TEST_F(Thinning, FinishingARowClearsMarksAndEmptyRuns) {
  VrFrame* f = vrtest::withValue(vrtest::frameOf({"###.##"}), 10);
  FrameRun* runs = f->first->runs;
  EXPECT_EQ(ThinFinishRow(f->first), 0);
  runs[0].values[1] = -10;
  runs[1].values[0] = -10;
  runs[1].values[1] = -10;
  EXPECT_EQ(ThinFinishRow(f->first), 1);
  ASSERT_NE(runs[0].values, nullptr);
  EXPECT_EQ(runs[0].values[1], 0);
  EXPECT_EQ(runs[0].values[0], 10);
  EXPECT_EQ(runs[1].values, nullptr);
  EXPECT_EQ(ThinFinishRow(f->first), 0);
  VrFreeFrame(f);
}

// The centre set after thinning: one pixel wide (no 2 x 2 block), with as many
// 8-connected pieces as before thinning, each piece kept within one object.
std::set<std::pair<int, int>> setOf(const VrFrame* f) {
  std::set<std::pair<int, int>> out;
  for (auto [xy, v] : vrtest::valuesOf(f))
    if (v != 0) out.insert(xy);
  return out;
}

int pieces(const std::set<std::pair<int, int>>& s) {
  std::set<std::pair<int, int>> seen;
  int n = 0;
  for (const auto& p : s) {
    if (seen.count(p)) continue;
    ++n;
    std::vector<std::pair<int, int>> stack{p};
    seen.insert(p);
    while (!stack.empty()) {
      auto [x, y] = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          std::pair<int, int> q{x + dx, y + dy};
          if (s.count(q) && seen.insert(q).second) stack.push_back(q);
        }
    }
  }
  return n;
}

TEST_F(Thinning, SeededPagesThinToOnePixelWithoutBreaking) {
  testsupport::ScratchHeap heap;
  for (unsigned seed = 4; seed <= 6; ++seed) {
    testsupport::BitmapModel m = vrtest::seededPage(200, 300, seed);
    for (int y = 20; y < 60; ++y)  // a thick slab and a thick diagonal
      for (int x = 30; x < 130; ++x) m.set(x, y, 1);
    for (int k = 0; k < 120; ++k)
      for (int w = 0; w < 7; ++w) m.set(150 + k, 60 + k / 2 + w, 1);
    TPicture* p = testsupport::pictureFromModel(m);
    VrObjectSet* objects = VrObjectGrabberImage(p);
    ASSERT_NE(objects, nullptr);
    for (const VrObject* o = objects->objects; o != nullptr; o = o->next) {
      VrFrame* f = vrConnect(VrCenterLocate(VrDistTransform(VrFrameCreator(o))));
      ASSERT_NE(f, nullptr);
      const auto before = setOf(f);
      ASSERT_EQ(VrThinning(f), f);
      const auto after = setOf(f);
      EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
      EXPECT_EQ(pieces(after), pieces(before))
          << "object at " << o->minColumn << "," << o->firstRow;
      for (const auto& [x, y] : after)
        EXPECT_FALSE(after.count({x + 1, y}) && after.count({x, y + 1}) &&
                     after.count({x + 1, y + 1}))
            << "block at " << x << "," << y;
      // A second run finds nothing left to take.
      VrThinning(f);
      EXPECT_EQ(setOf(f), after);
      VrFreeFrame(f);
    }
    VrFreeObjectSet(objects);
    FreeTPicture(p);
  }
}

// The rules run plainly over a bitmap of values: every pixel of every row in
// every pass, marks made final one row behind the scan.
std::map<std::pair<int, int>, int> plainThinning(std::map<std::pair<int, int>, int> v) {
  auto at = [&](int x, int y) {
    auto it = v.find({x, y});
    return it == v.end() ? 0 : it->second;
  };
  int x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (auto [xy, value] : v) {
    x0 = std::min(x0, xy.first), x1 = std::max(x1, xy.first);
    y0 = std::min(y0, xy.second), y1 = std::max(y1, xy.second);
  }
  auto number = [](const std::array<int, 8>& n) {
    int c = 0;
    for (int k = 0; k < 8; k += 2)
      c += n[k] == 0 && (n[(k + 1) % 8] != 0 || n[(k + 2) % 8] != 0) ? 1 : 0;
    return c;
  };
  bool changed = true;
  auto finish = [&](int y) {
    for (int x = x0; x <= x1; ++x)
      if (at(x, y) < 0) v[{x, y}] = 0, changed = true;
  };
  while (changed) {
    changed = false;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (at(x, y) == 0) continue;
        std::array<int, 8> n{};
        for (int k = 0; k < 8; ++k) n[k] = at(x + kOffset[k][0], y + kOffset[k][1]);
        int set = 0, positive = 0;
        for (int k = 0; k < 8; ++k) set += n[k] != 0, positive += n[k] > 0;
        if (n[0] && n[2] && n[4] && n[6]) continue;
        if (set < 2 || positive == 0 || number(n) != 1) continue;
        if (n[2] <= 0) {
          auto m = n;
          m[2] = 0;
          if (number(m) != 1) continue;
        }
        if (n[4] <= 0) {
          auto m = n;
          m[4] = 0;
          if (number(m) != 1) continue;
        }
        v[{x, y}] = -at(x, y);
      }
      if (y > y0) finish(y - 1);
    }
    finish(y1);
  }
  std::erase_if(v, [](const auto& e) { return e.second == 0; });
  return v;
}

// Every object of seeded pages (and a thick slab wider than 63 columns)
// thins exactly as the plain model does.
TEST_F(Thinning, SameAsThePlainRules) {
  testsupport::ScratchHeap heap;
  for (unsigned seed = 7; seed <= 9; ++seed) {
    testsupport::BitmapModel m = vrtest::seededPage(150, 260, seed);
    for (int y = 30; y < 70; ++y)
      for (int x = 20; x < 140; ++x) m.set(x, y, (x + y) % 23 != 0);
    TPicture* p = testsupport::pictureFromModel(m);
    VrObjectSet* objects = VrObjectGrabberImage(p);
    ASSERT_NE(objects, nullptr);
    for (const VrObject* o = objects->objects; o != nullptr; o = o->next) {
      VrFrame* f = vrConnect(VrCenterLocate(VrDistTransform(VrFrameCreator(o))));
      ASSERT_NE(f, nullptr);
      auto before = vrtest::valuesOf(f);
      std::erase_if(before, [](const auto& e) { return e.second == 0; });
      ASSERT_EQ(VrThinning(f), f);
      auto after = vrtest::valuesOf(f);
      std::erase_if(after, [](const auto& e) { return e.second == 0; });
      EXPECT_EQ(after, plainThinning(before)) << "object at " << o->minColumn << "," << o->firstRow;
      VrFreeFrame(f);
    }
    VrFreeObjectSet(objects);
    FreeTPicture(p);
  }
}

// Dense random sets of centre pixels with random values, which take several
// passes, narrow and wider than 63 columns.
TEST_F(Thinning, RandomSetsSameAsThePlainRules) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    const int width = round % 2 == 0 ? 30 : 90;
    Picture picture(20, std::string(size_t(width), '.'));
    for (auto& line : picture) {
      for (auto& c : line) c = rng() % 100 < 70 ? '#' : '.';
      line[0] = '#';
    }
    VrFrame* f = vrtest::frameOf(picture);
    for (FrameRecd* row = f->first; row != nullptr; row = row->next)
      vrForEachFrameRun(row, [&](FrameRun& r) {
        r.values = static_cast<int16_t*>(ogmmAlloc(r.length * sizeof(int16_t)));
        for (int i = 0; i < r.length; ++i) r.values[i] = int16_t(10 + rng() % 30);
      });
    const auto before = vrtest::valuesOf(f);
    ASSERT_EQ(VrThinning(f), f);
    auto after = vrtest::valuesOf(f);
    std::erase_if(after, [](const auto& e) { return e.second == 0; });
    EXPECT_EQ(after, plainThinning(before)) << round;
    VrFreeFrame(f);
  }
}

TEST_F(Thinning, WideObjectsReportMemoryFailureAndHoldNothing) {
  vrtest::RecordReports record;
  VrFrame* f = vrtest::withValue(vrtest::frameOf(Picture(3, std::string(80, '#'))), 10);
  const uint64_t before = ogmmHeapBytes();
  heapFailAt(1);
  EXPECT_EQ(VrThinning(f), nullptr);
  EXPECT_TRUE(heapFailureSeen());
  heapFailAt(0);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "VrThinning - Insufficient memory");
  EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);
  EXPECT_EQ(ogmmHeapBytes(), before);
  // Nothing was taken away before the failure.
  EXPECT_EQ(setOf(f).size(), 240u);
  ASSERT_EQ(VrThinning(f), f);
  EXPECT_EQ(ogmmHeapBytes(), before);
  VrFreeFrame(f);
}

// A tall object keeps a note per row of what changed: one column and 600
// rows takes memory for it, and its failure is reported likewise.
TEST_F(Thinning, TallObjectsReportMemoryFailureAndHoldNothing) {
  vrtest::RecordReports record;
  VrFrame* f = vrtest::withValue(vrtest::frameOf(Picture(600, "#")), 10);
  const uint64_t before = ogmmHeapBytes();
  heapFailAt(1);
  EXPECT_EQ(VrThinning(f), nullptr);
  EXPECT_TRUE(heapFailureSeen());
  heapFailAt(0);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "VrThinning - Insufficient memory");
  EXPECT_EQ(ogmmHeapBytes(), before);
  ASSERT_EQ(VrThinning(f), f);
  EXPECT_EQ(setOf(f).size(), 600u);
  EXPECT_EQ(ogmmHeapBytes(), before);
  VrFreeFrame(f);
}

// Up to 63 columns wide and 512 rows tall, nothing is taken from memory.
TEST_F(Thinning, NarrowObjectsTakeNoMemory) {
  VrFrame* f = vrtest::withValue(vrtest::frameOf(Picture(512, std::string(63, '#'))), 10);
  heapFailAt(1);
  EXPECT_EQ(VrThinning(f), f);
  EXPECT_FALSE(heapFailureSeen());
  heapFailAt(0);
  VrFreeFrame(f);
}

}  // namespace
