// The object memory: block use, halving under memory shortage, oversize
// requests, alignment, the tagged pools and the reuse of freed objects.
#include "cr2vlib/ogmm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/heap.h"

namespace {

// The size word before each object, padded to the boundary for sizes that
// are multiples of it.
constexpr uint64_t kWord = OGMM_ALIGN;

class ObjectMemory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(VYR_initOGMMPool(), 1); }
  void TearDown() override {
    heapRefuseAbove(SIZE_MAX);
    heapFailAt(0);
    ogmmDestroy();
  }
};

TEST_F(ObjectMemory, SecondInitKeepsEverything) {
  void* a = ogmmAlloc(64);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(VYR_initOGMMPool(), 1);
  EXPECT_EQ(ogmmBlockCount(), 1);
  void* b = ogmmAlloc(64);
  EXPECT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 64 + kWord);
}

TEST_F(ObjectMemory, HeapCreationFailureGivesZero) {
  ogmmDestroy();
  heapFailAt(1);
  EXPECT_EQ(VYR_initOGMMPool(), 0);
  EXPECT_FALSE(ogmmReady());
}

TEST_F(ObjectMemory, ZeroBytesBeforeAnyBlockIsNull) {
  EXPECT_EQ(ogmmAlloc(0), nullptr);
  EXPECT_EQ(ogmmBlockCount(), 0);
}

TEST_F(ObjectMemory, TwoLargeRequestsShareABlock) {
  char* a = static_cast<char*>(ogmmAlloc(100000));
  char* b = static_cast<char*>(ogmmAlloc(100000));
  EXPECT_EQ(ogmmBlockCount(), 1);
  EXPECT_EQ(b, a + 100000 + kWord);
  ogmmAlloc(100000);
  EXPECT_EQ(ogmmBlockCount(), 2);
}

TEST_F(ObjectMemory, HalvedBlockServesWhatFits) {
  heapRefuseAbove(64000);
  char* a = static_cast<char*>(ogmmAlloc(40000));
  ASSERT_NE(a, nullptr);
  std::memset(a, 1, 40000);
  EXPECT_EQ(ogmmBlockCount(), 1);
  // 23,984 bytes are left in the 64,000-byte block after its link.
  EXPECT_NE(ogmmAlloc(23984 - 16), nullptr);
  EXPECT_EQ(ogmmBlockCount(), 1);
}

TEST_F(ObjectMemory, NoBlockWhenNoHalfHoldsTheRequest) {
  heapRefuseAbove(0);
  heapFailAt(0);
  EXPECT_EQ(ogmmAlloc(60000), nullptr);
  // 256000, 128000 and 64000 were asked for, then it gave up.
  EXPECT_EQ(heapAllocationCount(), 3);
}

TEST_F(ObjectMemory, HalvingNeverGrantsAShortBlock) {
  // A 64,000-byte block holds 63,984 bytes after its link: one byte more is refused.
  heapRefuseAbove(64000);
  EXPECT_EQ(ogmmAlloc(63993), nullptr);  // 2 x 63993 + 12 < 128000 once halved to it
  EXPECT_EQ(ogmmAlloc(63985), nullptr);
  char* fits = static_cast<char*>(ogmmAlloc(63984));
  ASSERT_NE(fits, nullptr);
  std::memset(fits, 2, 63984);
}

TEST_F(ObjectMemory, OversizeRequestGetsItsOwnBlock) {
  char* small = static_cast<char*>(ogmmAlloc(32));
  char* big = static_cast<char*>(ogmmAlloc(600000));
  ASSERT_NE(big, nullptr);
  std::memset(big, 3, 600000);  // the whole request is writable
  EXPECT_EQ(ogmmBlockCount(), 2);
  // The standard block goes on being used.
  EXPECT_EQ(static_cast<char*>(ogmmAlloc(32)), small + 32 + kWord);
  EXPECT_EQ(ogmmFreePool(0), 1);
  EXPECT_EQ(ogmmBlockCount(), 0);
}

TEST_F(ObjectMemory, OversizeFirstRequest) {
  char* big = static_cast<char*>(ogmmAlloc(255993));
  ASSERT_NE(big, nullptr);
  std::memset(big, 4, 255993);
  EXPECT_NE(ogmmAlloc(8), nullptr);
  EXPECT_EQ(ogmmBlockCount(), 2);
}

TEST_F(ObjectMemory, ImpossibleSizesAreRefused) {
  EXPECT_EQ(ogmmAlloc(UINT64_MAX), nullptr);
  EXPECT_EQ(ogmmCalloc(uint64_t(1) << 33, uint64_t(1) << 33), nullptr);
  EXPECT_EQ(ogmmHeapCalloc(UINT64_MAX / 2, 3), nullptr);
}

TEST_F(ObjectMemory, EveryObjectAligned) {
  for (uint64_t size : {1u, 3u, 8u, 12u, 17u, 100u}) {
    auto* p = static_cast<char*>(ogmmAlloc(size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % OGMM_ALIGN, 0u) << size;
  }
}

TEST_F(ObjectMemory, CallocZeroes) {
  auto* p = static_cast<unsigned char*>(ogmmAlloc(64));
  std::memset(p, 0xFF, 64);
  ogmmFreePool(0);
  auto* q = static_cast<unsigned char*>(ogmmCalloc(8, 8));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(q[i], 0);
}

TEST_F(ObjectMemory, TaggedPools) {
  EXPECT_EQ(ogmmFreePool(5), 0);
  ogmmAlloc(1000);
  ogmmPushPool(5);
  EXPECT_EQ(ogmmBlockCount(), 0);
  ogmmAlloc(1000);
  EXPECT_EQ(ogmmBlockCount(), 1);
  EXPECT_EQ(ogmmFreePool(5), 1);
  EXPECT_EQ(ogmmFreePool(5), 0);
  EXPECT_EQ(ogmmBlockCount(), 1);
}

TEST_F(ObjectMemory, TrimKeepsTheNewestBlockEmptied) {
  ogmmAlloc(200000);
  char* second = static_cast<char*>(ogmmAlloc(200000));
  EXPECT_EQ(ogmmBlockCount(), 2);
  EXPECT_EQ(ogmmTrimArena(), 1);
  EXPECT_EQ(ogmmBlockCount(), 1);
  EXPECT_EQ(static_cast<char*>(ogmmAlloc(16)), second);
}

TEST_F(ObjectMemory, FreedObjectServesTheNextRequestOfItsSize) {
  char* a = static_cast<char*>(ogmmAlloc(40));
  char* b = static_cast<char*>(ogmmAlloc(200));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ogmmFree(a), 1);
  EXPECT_EQ(ogmmFree(b), 1);
  // 33 to 40 bytes share a size class; 41 bytes do not fit the freed object.
  EXPECT_NE(static_cast<char*>(ogmmAlloc(41)), a);
  EXPECT_EQ(static_cast<char*>(ogmmAlloc(33)), a);
  EXPECT_EQ(static_cast<char*>(ogmmCalloc(25, 8)), b);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(b[i], 0);
  EXPECT_EQ(ogmmFree(nullptr), 1);
}

// Objects made and dropped one after another, as the vectorizer does for the
// objects of a page, keep to the memory of one of them.
TEST_F(ObjectMemory, ObjectsMadeAndDroppedInTurnStayInOneBlock) {
  for (int round = 0; round < 2000; ++round) {
    void* held[6];
    const uint64_t sizes[6] = {24, 40, 160, 1000, 5000, 20000 + uint64_t(round % 7) * 16};
    for (int i = 0; i < 6; ++i) ASSERT_NE(held[i] = ogmmAlloc(sizes[i]), nullptr);
    for (int i = 5; i >= 0; --i) ogmmFree(held[i]);
  }
  EXPECT_EQ(ogmmBlockCount(), 1);
}

TEST_F(ObjectMemory, LargeFreedObjectIsCutForSmallerLargeRequests) {
  char* big = static_cast<char*>(ogmmAlloc(100000));
  ASSERT_NE(big, nullptr);
  ogmmFree(big);
  char* first = static_cast<char*>(ogmmAlloc(30000));
  char* second = static_cast<char*>(ogmmAlloc(30000));
  char* third = static_cast<char*>(ogmmAlloc(30000));
  EXPECT_EQ(first, big);
  EXPECT_EQ(second, big + 30000 + kWord);
  EXPECT_EQ(third, big + 2 * (30000 + kWord));
  std::memset(first, 5, 30000);
  std::memset(second, 6, 30000);
  std::memset(third, 7, 30000);
  EXPECT_EQ(first[29999], 5);
  EXPECT_EQ(second[0], 6);
  EXPECT_EQ(ogmmBlockCount(), 1);
  // What is left of it (about 9,950 bytes) is too short for another.
  EXPECT_NE(static_cast<char*>(ogmmAlloc(30000)), big + 3 * (30000 + kWord));
}

// The last object of a block owns the block's tail, and gives back no more.
TEST_F(ObjectMemory, ObjectAtTheEndOfABlockComesBackWithItsRoom) {
  char* a = static_cast<char*>(ogmmAlloc(OGMM_BLOCK_SIZE - 2 * kWord - 112));
  char* last = static_cast<char*>(ogmmAlloc(100));
  ASSERT_TRUE(a && last);
  EXPECT_EQ(last + 112, a - kWord + OGMM_BLOCK_SIZE);
  ogmmFree(last);
  EXPECT_EQ(static_cast<char*>(ogmmAlloc(100)), last);
  EXPECT_EQ(ogmmBlockCount(), 1);
  ogmmFree(last);
  EXPECT_NE(static_cast<char*>(ogmmAlloc(113)), last);
  EXPECT_EQ(ogmmBlockCount(), 2);
}

// Only blocks whose every object is free go back, and their objects are not
// handed out again; the block being carved stays whatever it holds.
TEST_F(ObjectMemory, WhollyFreeBlocksGoBack) {
  char* a = static_cast<char*>(ogmmAlloc(100000));
  char* b = static_cast<char*>(ogmmAlloc(100000));
  char* c = static_cast<char*>(ogmmAlloc(100000));  // a second block; the first ends at b
  char* d = static_cast<char*>(ogmmAlloc(100000));
  char* e = static_cast<char*>(ogmmAlloc(100000));  // a third
  ASSERT_TRUE(a && b && c && d && e);
  ASSERT_EQ(ogmmBlockCount(), 3);
  EXPECT_EQ(ogmmReleaseFreeBlocks(), 0);
  ogmmFree(a);
  ogmmFree(b);
  ogmmFree(c);
  ogmmFree(e);
  EXPECT_EQ(ogmmReleaseFreeBlocks(), 1);
  EXPECT_EQ(ogmmBlockCount(), 2);
  EXPECT_EQ(ogmmMostBlocks(), 3);
  char* again = static_cast<char*>(ogmmAlloc(100000));
  EXPECT_TRUE(again == c || again == e);
  std::memset(again, 1, 100000);
  ogmmFree(again);
  ogmmFree(d);
  EXPECT_EQ(ogmmReleaseFreeBlocks(), 1);
  EXPECT_EQ(ogmmBlockCount(), 1);
  for (int i = 0; i < 4; ++i) std::memset(ogmmAlloc(100000), 2, 100000);
}

// A block's end is found after whatever owns it: an oversize object, the last
// object given the block's tail, or the rest of a large freed object cut for
// a smaller request.
TEST_F(ObjectMemory, BlocksAreReadToTheirEnds) {
  char* big = static_cast<char*>(ogmmAlloc(600000));
  char* whole = static_cast<char*>(ogmmAlloc(OGMM_BLOCK_SIZE - 2 * kWord - 112));
  char* last = static_cast<char*>(ogmmAlloc(100));  // owns the tail
  char* small = static_cast<char*>(ogmmAlloc(10000));  // a block of its own
  char* rest = static_cast<char*>(ogmmAlloc(OGMM_BLOCK_SIZE - 3 * kWord - 10000));  // its tail
  char* next = static_cast<char*>(ogmmAlloc(64));
  ASSERT_TRUE(big && whole && last && small && rest && next);
  ASSERT_EQ(ogmmBlockCount(), 4);
  ogmmFree(rest);
  char* cut = static_cast<char*>(ogmmAlloc(5000));
  EXPECT_EQ(cut, rest);
  ogmmFree(big);
  ogmmFree(whole);
  ogmmFree(last);
  ogmmFree(small);
  EXPECT_EQ(ogmmReleaseFreeBlocks(), 2);
  ogmmFree(cut);
  EXPECT_EQ(ogmmReleaseFreeBlocks(), 1);
  EXPECT_EQ(ogmmBlockCount(), 1);
  EXPECT_EQ(static_cast<char*>(ogmmAlloc(64)), next + 64 + kWord);
}

TEST_F(ObjectMemory, DoubleFreeHandsTheObjectOutOnce) {
  void* a = ogmmAlloc(64);
  ogmmFree(a);
  ogmmFree(a);
  void* b = ogmmAlloc(64);
  void* c = ogmmAlloc(64);
  EXPECT_EQ(b, a);
  EXPECT_NE(c, a);
}

// An object freed after its arena was set aside or emptied stays where it is:
// the arena in use must not hand out memory of a chain it does not own.
TEST_F(ObjectMemory, ObjectsOfAnotherArenaAreNotTaken) {
  char* pooled = static_cast<char*>(ogmmAlloc(64));
  ogmmPushPool(5);
  ogmmFree(pooled);
  char* fresh = static_cast<char*>(ogmmAlloc(64));
  EXPECT_NE(fresh, pooled);
  EXPECT_EQ(ogmmFreePool(5), 1);

  ogmmReset();
  ogmmFree(fresh);
  EXPECT_NE(static_cast<char*>(ogmmAlloc(64)), fresh);

  char* outer = static_cast<char*>(ogmmAlloc(64));
  ASSERT_EQ(ogmmPushMemory(), 1);
  ASSERT_EQ(VYR_initOGMMPool(), 1);
  ogmmFree(outer);
  ogmmAlloc(64);
  ogmmPopMemory();
  EXPECT_NE(static_cast<char*>(ogmmAlloc(64)), outer);
}

TEST_F(ObjectMemory, HeapObjectsGoWithDestroy) {
  void* a = ogmmHeapCalloc(10, 10);
  void* b = ogmmHeapMalloc(10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ogmmHeapFree(b), 1);
  ogmmDestroy();
  EXPECT_FALSE(ogmmReady());
  EXPECT_EQ(ogmmAlloc(8), nullptr);
  EXPECT_EQ(VYR_initOGMMPool(), 1);
}

// A nested user sets the object memory aside, makes and drops its own, and
// the outer objects come back untouched, even when the nested one was never
// destroyed by its user.
TEST_F(ObjectMemory, PushedMemoryComesBackWhole) {
  auto* outer = static_cast<unsigned char*>(ogmmAlloc(100));
  auto* outerHeap = static_cast<unsigned char*>(ogmmHeapMalloc(40));
  ASSERT_TRUE(outer && outerHeap);
  std::memset(outer, 0x11, 100);
  std::memset(outerHeap, 0x22, 40);
  const int blocks = ogmmBlockCount();
  const uint64_t bytes = ogmmHeapBytes();
  ASSERT_EQ(ogmmPushMemory(), 1);
  EXPECT_FALSE(ogmmReady());
  ASSERT_EQ(VYR_initOGMMPool(), 1);
  ASSERT_NE(ogmmAlloc(5000), nullptr);
  ASSERT_NE(ogmmHeapMalloc(64), nullptr);
  ogmmFreePool(0);
  ogmmPopMemory();
  ASSERT_TRUE(ogmmReady());
  EXPECT_EQ(ogmmBlockCount(), blocks);
  EXPECT_EQ(ogmmHeapBytes(), bytes);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(outer[i], 0x11);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(outerHeap[i], 0x22);
  EXPECT_NE(ogmmAlloc(100), nullptr);  // the arena goes on where it was
}

TEST_F(ObjectMemory, PushesStopAtTheDepth) {
  for (int i = 0; i < OGMM_SAVE_DEPTH; ++i) {
    ASSERT_EQ(ogmmPushMemory(), 1);
    ASSERT_EQ(VYR_initOGMMPool(), 1);
  }
  EXPECT_EQ(ogmmPushMemory(), 0);
  EXPECT_TRUE(ogmmReady());  // nothing was set aside
  for (int i = 0; i < OGMM_SAVE_DEPTH; ++i) ogmmPopMemory();
  EXPECT_TRUE(ogmmReady());
  ogmmPopMemory();  // nothing held: no change
  EXPECT_TRUE(ogmmReady());
}

}  // namespace
