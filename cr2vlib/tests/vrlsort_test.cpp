// List sort: the edge cases of short lists, the static and allocated areas,
// seeded lists against std::stable_sort, and a refused area.
#include "cr2vlib/vrlsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

// The two vectors run in parallel: the key of nodes[i] is keys[i], so a sort has to relink the
// nodes where they stand for keyOf to go on finding their keys. Each makeList call refills both,
// so a list from an earlier call must not be used afterwards.
std::vector<vrRecord> nodes;
std::vector<int64_t> keys;

// The pointer difference is the node's index, which holds just for records inside the nodes
// vector.
int64_t keyOf(vrRecord* r) { return keys[size_t(r - nodes.data())]; }

// A list of fresh nodes carrying the keys in order.
vrRecord* makeList(const std::vector<int64_t>& ks) {
  keys = ks;
  nodes.assign(ks.size(), vrRecord{});
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].prev = i == 0 ? nullptr : &nodes[i - 1];
    nodes[i].next = i + 1 == nodes.size() ? nullptr : &nodes[i + 1];
  }
  return nodes.empty() ? nullptr : &nodes[0];
}

// Node indexes along the list, checking the back links on the way.
std::vector<size_t> walk(vrRecord* first) {
  // Indexes refer to makeList's order, so a sorted list of keys 5, 3 walks as {1, 0}. A wrong back
  // link is reported without stopping the walk.
  std::vector<size_t> order;
  vrRecord* before = nullptr;
  for (vrRecord* r = first; r != nullptr; r = r->next) {
    EXPECT_EQ(r->prev, before);
    order.push_back(size_t(r - nodes.data()));
    before = r;
  }
  return order;
}

std::vector<int32_t> keysAlong(const std::vector<size_t>& order) {
  std::vector<int32_t> out;
  // Keeps the low 32 bits and reads them as signed: (1 << 32) + 1 becomes 1, and (1 << 32) - 1
  // becomes -1.
  for (size_t i : order) out.push_back(int32_t(uint32_t(uint64_t(keys[i]))));
  return out;
}

// Compares whole 64-bit keys, unlike the key sort. The sign comes from comparisons because a
// 64-bit difference need not fit the int result.
int compareNodes(vrRecord* const* a, vrRecord* const* b) {
  int64_t x = keyOf(*a), y = keyOf(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

class ListSort : public vrtest::WithMemory {};

TEST_F(ListSort, EmptyAndSingleLists) {
  EXPECT_EQ(Sort_list_by_key(nullptr, keyOf, Compare_key_ascending), nullptr);
  EXPECT_EQ(Sort_list(nullptr, compareNodes), nullptr);
  vrRecord* one = makeList({7});
  EXPECT_EQ(Sort_list_by_key(one, keyOf, Compare_key_ascending), one);
  EXPECT_EQ(one->prev, nullptr);
  EXPECT_EQ(one->next, nullptr);
}

// The cases with 1 << 32 tell the low half from the whole key. (1 << 32) + 1 against 1 is a tie at
// 1 and stays {0, 1}, where whole keys would swap the nodes; (1 << 32) - 1 counts as -1 and stays
// ahead of 0.
TEST_F(ListSort, TwoNodeLists) {
  struct Case {
    int64_t a, b;
    vrSortItemCompare compare;
    std::vector<size_t> order;
  } cases[] = {
      {5, 3, Compare_key_ascending, {1, 0}},
      {3, 5, Compare_key_ascending, {0, 1}},
      {4, 4, Compare_key_ascending, {0, 1}},
      {3, 5, Compare_key_descending, {1, 0}},
      {(int64_t(1) << 32) + 1, 1, Compare_key_ascending, {0, 1}},
      {(int64_t(1) << 32) - 1, 0, Compare_key_ascending, {0, 1}},  // low half is -1
  };
  for (const Case& c : cases) {
    vrRecord* first = makeList({c.a, c.b});
    EXPECT_EQ(walk(Sort_list_by_key(first, keyOf, c.compare)), c.order) << c.a << " " << c.b;
  }
}

TEST_F(ListSort, OnlyTheLowHalfOfAKeyCounts) {
  // The low halves are 1, 1, 0, 2, hence 0, 1, 1, 2 below.
  vrRecord* first = makeList({(int64_t(1) << 32) + 1, 1, (int64_t(1) << 32) + 0, 2});
  std::vector<int32_t> got = keysAlong(walk(Sort_list_by_key(first, keyOf, Compare_key_ascending)));
  EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 1, 2}));
}

// Seeded lists on both sides of each static area's size: sorted key for key
// like std::stable_sort, every node once, links valid both ways.
TEST_F(ListSort, SeededListsMatchAStableSort) {
  std::mt19937_64 rng(2417);
  for (size_t n : {3u, 17u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u}) {
    for (int round = 0; round < 6; ++round) {
      std::vector<int64_t> ks(n);
      // Even rounds draw from 81 values, so lists longer than 81 must hold duplicates. Odd rounds
      // reach far past 32 bits, where low halves and whole keys order differently.
      std::uniform_int_distribution<int64_t> span(-40, round % 2 == 0 ? 40 : INT64_MAX / 2);
      for (int64_t& k : ks) k = span(rng);
      // Rounds 0 to 2 sort by key, round 2 descending; rounds 3 to 5 use the node comparison.
      bool byKey = round < 3;
      vrRecord* first = makeList(ks);
      vrRecord* head =
          byKey ? Sort_list_by_key(first, keyOf,
                                   round == 2 ? Compare_key_descending : Compare_key_ascending)
                : Sort_list(first, compareNodes);
      std::vector<size_t> order = walk(head);
      ASSERT_EQ(order.size(), n);
      // Sorted, the visited indexes must be 0 to n - 1, which shows that no node was lost or
      // linked twice.
      std::vector<size_t> seen = order;
      std::sort(seen.begin(), seen.end());
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
      std::vector<int64_t> expected = ks;
      if (byKey) {
        std::vector<int32_t> low;
        for (int64_t k : ks) low.push_back(int32_t(uint32_t(uint64_t(k))));
        std::stable_sort(low.begin(), low.end());
        if (round == 2) std::reverse(low.begin(), low.end());
        EXPECT_EQ(keysAlong(order), low) << n;
      } else {
        std::stable_sort(expected.begin(), expected.end());
        std::vector<int64_t> got;
        for (size_t i : order) got.push_back(ks[i]);
        EXPECT_EQ(got, expected) << n;
      }
    }
  }
}

TEST_F(ListSort, ARefusedAreaIsReportedAndLeavesTheList) {
  vrtest::RecordReports recording;
  std::vector<int64_t> ks(300);
  // Keys fall from 300 to 1, so a sort that went through would reverse the list and a list left
  // alone is easy to tell.
  for (size_t i = 0; i < ks.size(); ++i) ks[i] = int64_t(ks.size() - i);
  vrRecord* first = makeList(ks);
  heapRefuseAbove(1024);
  vrRecord* head = Sort_list_by_key(first, keyOf, Compare_key_ascending);
  // This sort takes the first one's result, so nodeHead equals first when both refused calls hand
  // back the head they were given.
  vrRecord* nodeHead = Sort_list(head, compareNodes);
  heapRefuseAbove(SIZE_MAX);
  EXPECT_EQ(nodeHead, first);
  std::vector<size_t> order = walk(nodeHead);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  ASSERT_EQ(vrtest::reports().size(), 2u);
  EXPECT_EQ(vrtest::reports()[0].message, "Sort_list_by_key - Insufficient memory");
  EXPECT_EQ(vrtest::reports()[1].message, "Sort_list - Insufficient memory");
  EXPECT_EQ(vrLastErrorCode, 6);
  // With memory back the same list sorts through an allocated area.
  std::vector<int32_t> got = keysAlong(walk(Sort_list_by_key(first, keyOf, Compare_key_ascending)));
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

}  // namespace
