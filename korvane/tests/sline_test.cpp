// Run-list allocation and the in-place transformations.
#include "korvane/sline.h"

#include <gtest/gtest.h>

#include <vector>

#include "korvane/rasterror.h"
#include "tests/support/bitmap_model.h"

using testsupport::ScratchHeap;
using Runs = std::vector<int32_t>;

namespace {

Runs terminated(Runs r) {
  r.push_back(-1);
  r.push_back(-1);
  return r;
}

Runs body(const int32_t* list) {
  Runs out;
  for (; list[0] != -1; list += 2) out.insert(out.end(), {list[0], list[1]});
  return out;
}

TEST(AllocSline, CapacityAndRefusal) {
  ScratchHeap heap;
  int32_t* list = alloc_sline(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 5 * sizeof(int32_t));
  list[0] = 3, list[1] = 4, list[2] = list[3] = -1;  // one run and the end pair fit
  free_sline(list);
  rastLastError = 0;
  EXPECT_EQ(alloc_sline(uint32_t(-1)), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  EXPECT_EQ(alloc_sline(0x80000000u), nullptr);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

TEST(OffsetAndScale, Examples) {
  Runs empty = terminated({});
  OffsetSline(empty.data(), 5);
  EXPECT_EQ(empty, terminated({}));
  Runs r = terminated({1, 2, 10, 12});
  OffsetSline(r.data(), -1);
  EXPECT_EQ(r, terminated({0, 1, 9, 11}));

  struct Case {
    Runs in;
    uint32_t factor;
    Runs out;
  };
  const Case cases[] = {
      {{3, 4}, 16384, {1, 2}},
      {{1, 2}, 16384, {0, 1}},
      {{3, 4, 7, 100}, 32768, {3, 4, 7, 100}},
      {{3, 4}, 65536, {6, 8}},
      // Bound x factor passes 2^32: 200000 x 3.0 stays exact.
      {{100000, 200000}, 98304, {300000, 600000}},
  };
  for (const Case& c : cases) {
    Runs list = terminated(c.in);
    ScaleSline(list.data(), c.factor);
    EXPECT_EQ(list, terminated(c.out));
  }
}

TEST(ScaleClipSline, Examples) {
  struct Case {
    Runs in;
    double scale, offset;
    int32_t limit;
    Runs out;
  };
  const Case cases[] = {
      {{5, 8}, 1, 10, 20, {}},
      {{8, 15}, 1, 10, 20, {0, 5}},
      {{25, 40}, 1, 10, 20, {15, 20}},
      {{30, 31}, 1, 10, 20, {}},
      {{8, 15, 25, 40, 50, 60}, 1, 10, 20, {0, 5, 15, 20}},  // stops at the limit
      {{1, 2, 3, 4}, 0.5, 0, 100, {1, 1, 2, 2}},              // empty runs kept as they are
      {{1, 2000000000}, 4, 0, 50, {4, 50}},                   // far ends do not overflow
  };
  for (const Case& c : cases) {
    Runs in = terminated(c.in), out(in.size() + 2, 999);
    ScaleClipSline(in.data(), out.data(), c.scale, c.offset, c.limit);
    EXPECT_EQ(body(out.data()), c.out);
    EXPECT_EQ(out[c.out.size() + 1], -1);
  }
}

TEST(CopyAndMerge, Examples) {
  Runs in = terminated({1, 3, 7, 9}), out(in.size(), 0);
  CopySline(in.data(), out.data());
  EXPECT_EQ(out, in);

  struct Case {
    Runs in, out;
  };
  const Case cases[] = {
      {{2, 5, 5, 7, 9, 9, 20, 21}, {2, 7, 9, 10, 20, 21}},
      {{2, 8, 3, 4}, {2, 8}},
      {{0, 1}, {0, 1}},
      {{4, 4}, {4, 5}},
      // A run that scaling left empty (start equal to end) stands for black
      // source pixels and keeps one column, also when it touches the run
      // before it: a dotted line scaled to half its width gives (0, 0),
      // (1, 1), ... and merging those must keep every dot, where dropping
      // the touching empty runs would lose every other one.
      {{0, 1, 1, 1, 2, 2, 3, 3}, {0, 4}},
      {{0, 0, 1, 1, 5, 5}, {0, 2, 5, 6}},
      {{2, 5, 5, 5}, {2, 6}},
  };
  for (const Case& c : cases) {
    Runs src = terminated(c.in), dst(src.size() + 1, 999);
    MergeSline(src.data(), dst.data());
    EXPECT_EQ(body(dst.data()), c.out);
    // In place as well: writing never overtakes reading.
    Runs self = src;
    self.push_back(999);
    MergeSline(self.data(), self.data());
    EXPECT_EQ(body(self.data()), c.out);
  }
  // An empty source gives -1, -1, -1.
  Runs src = terminated({}), dst(3, 0);
  MergeSline(src.data(), dst.data());
  EXPECT_EQ(dst, (Runs{-1, -1, -1}));
}

}  // namespace
