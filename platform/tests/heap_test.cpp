/*
 * Checks the heap calls by their return values and byte counts: freeing blocks, tearing a heap
 * down with a block still in it, refusing another heap's block, and failing on request. The
 * failure hooks are armed without a heap handle, so the tests that use them call heapFailAt(0)
 * before they end; otherwise later allocations could still fail.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

TEST(PlatformHeap, DestroyFreesWhatIsLeftAndFreeReturnsBytes) {
  HeapHandle heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 100);
  auto* b = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 50));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(b[i], 0);
  EXPECT_EQ(HeapBytesInUse(heap), 150u);
  EXPECT_EQ(HeapFree(heap, 0, a), 1);
  EXPECT_EQ(HeapBytesInUse(heap), 50u);
  EXPECT_EQ(HeapDestroy(heap), 1);  // b goes with the heap; LeakSanitizer checks it
}

TEST(PlatformHeap, BlockOfAnotherHeapIsRefused) {
  HeapHandle one = HeapCreate(0, 0, 0);
  HeapHandle two = HeapCreate(0, 0, 0);
  void* a = HeapAlloc(one, 0, 8);
  EXPECT_EQ(HeapFree(two, 0, a), 0);
  EXPECT_EQ(HeapFree(one, 0, a), 1);
  EXPECT_EQ(HeapFree(one, 0, nullptr), 1);
  EXPECT_EQ(HeapFree(nullptr, 0, nullptr), 0);
  HeapDestroy(one);
  HeapDestroy(two);
}

TEST(PlatformHeap, FailureHookFailsExactlyTheNthAllocationOnce) {
  HeapHandle heap = HeapCreate(0, 0, 0);
  // Arming restarts the count: the heap created above is not among the 4 counted below, while the
  // refused third call is.
  heapFailAt(3);
  EXPECT_NE(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_NE(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_NE(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_EQ(heapAllocationCount(), 4);
  heapFailAt(1);
  // Creating a heap counts as an allocation too, so the hook can fail it.
  EXPECT_EQ(HeapCreate(0, 0, 0), nullptr);
  heapFailAt(0);
  HeapDestroy(heap);
}

TEST(PlatformHeap, PersistentHookFailsEveryAllocationFromTheNthOn) {
  HeapHandle heap = HeapCreate(0, 0, 0);
  heapFailFrom(2);
  EXPECT_NE(HeapAlloc(heap, 0, 1), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_EQ(HeapCreate(0, 0, 0), nullptr);
  EXPECT_TRUE(heapFailureSeen());
  heapFailAt(0);
  EXPECT_NE(HeapAlloc(heap, 0, 1), nullptr);
  HeapDestroy(heap);
}
