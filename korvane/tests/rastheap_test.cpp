// Item pools, the scratch-heap blocks and the last-error word.
#include "korvane/rastheap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "korvane/rasterror.h"
#include "korvane/sline.h"
#include "korvane/tpicture.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using testsupport::ScratchHeap;

namespace {

char* at(void* block, size_t offset) { return static_cast<char*>(block) + offset; }

class Pool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitPool(&pool, 128), 1); }
  void TearDown() override { ReleasePool(&pool); }
  ScratchHeap heap;
  rastPool pool{};
};

// Where a block's first item lies: past the link, on a cache line for items
// of whole lines.
size_t firstOffset(void* block, int32_t itemSize) {
  if (itemSize % 64 != 0) return 8;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) + 8;
  return size_t(((start + 63) & ~uintptr_t(63)) - reinterpret_cast<uintptr_t>(block));
}

TEST_F(Pool, ItemPositionsAndBlocks) {
  EXPECT_EQ(pool.perBlock, 31);
  EXPECT_EQ(pool.firstBlock, nullptr);
  void* first = AllocPoolItem(&pool);
  ASSERT_NE(first, nullptr);
  void* block = pool.firstBlock;
  const size_t offset = firstOffset(block, 128);
  EXPECT_GE(offset, 8u);
  EXPECT_EQ(first, at(block, offset));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
  void* item = nullptr;
  for (int i = 2; i <= 31; ++i) item = AllocPoolItem(&pool);
  EXPECT_EQ(item, at(block, offset + 30 * 128));
  EXPECT_LE(offset + 31 * 128, size_t(RAST_POOL_BLOCK_BYTES));
  EXPECT_EQ(pool.currentBlock, block);
  void* second = AllocPoolItem(&pool);
  EXPECT_NE(pool.currentBlock, block);
  EXPECT_EQ(second, at(pool.currentBlock, firstOffset(pool.currentBlock, 128)));
  void* link;
  std::memcpy(&link, block, sizeof link);
  EXPECT_EQ(link, pool.currentBlock);
}

TEST_F(Pool, FreedItemsWaitUntilTheBlockIsFull) {
  void* a = AllocPoolItem(&pool);
  void* b = AllocPoolItem(&pool);
  FreePoolItem(&pool, a);
  FreePoolItem(&pool, b);
  for (int i = 3; i <= 31; ++i) {
    void* item = AllocPoolItem(&pool);
    EXPECT_NE(item, a);
    EXPECT_NE(item, b);
  }
  void* block = pool.currentBlock;
  EXPECT_EQ(AllocPoolItem(&pool), b);  // most recently freed first
  EXPECT_EQ(AllocPoolItem(&pool), a);
  EXPECT_EQ(pool.currentBlock, block);
  AllocPoolItem(&pool);
  EXPECT_NE(pool.currentBlock, block);
}

// A reservation takes whole blocks ahead, keeps the items the current block
// has left, and then serves every reserved item with no heap call at all.
TEST_F(Pool, ReservedItemsComeWithoutTheHeap) {
  std::set<void*> items;
  for (int i = 0; i < 5; ++i) items.insert(AllocPoolItem(&pool));
  heapFailAt(2);
  EXPECT_EQ(ReservePoolItems(&pool, 70), 0);
  heapFailAt(0);
  ASSERT_EQ(ReservePoolItems(&pool, 70), 1);
  heapFailFrom(1);
  for (int i = 0; i < 70; ++i) {
    void* item = AllocPoolItem(&pool);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_TRUE(items.insert(item).second);
  }
  heapFailAt(0);
  // Enough already in hand takes nothing more.
  for (int i = 0; i < 3; ++i) FreePoolItem(&pool, *items.begin()), items.erase(items.begin());
  heapFailFrom(1);
  EXPECT_EQ(ReservePoolItems(&pool, 3), 1);
  heapFailAt(0);
}

// Items freed in any order, more than one collector holds, all come back,
// each once and with no heap call, whatever the item size (one collector
// slot or none, items not aligned for a pointer); each is filled whole by
// its taker, so the pool must never read an item it has handed out.
TEST(PoolItemSize, EveryFreedItemComesBackOnce) {
  ScratchHeap heap;
  for (int size : {9, 16, 20, 128}) {
    SCOPED_TRACE(size);
    rastPool pool;
    ASSERT_EQ(InitPool(&pool, uint64_t(size)), 1);
    std::vector<void*> items;
    for (int i = 0; i < 1000; ++i) items.push_back(AllocPoolItem(&pool));
    while (pool.used < pool.perBlock) AllocPoolItem(&pool);
    uint32_t state = 5;
    for (size_t i = items.size(); i > 1; --i) {
      state = state * 1664525u + 1013904223u;
      std::swap(items[i - 1], items[state % i]);
    }
    for (void* item : items) FreePoolItem(&pool, item);
    EXPECT_EQ(pool.freeCount, items.size());
    const std::set<void*> freed(items.begin(), items.end());
    std::set<void*> taken;
    heapFailFrom(1);
    for (size_t i = 0; i < items.size(); ++i) {
      void* item = AllocPoolItem(&pool);
      ASSERT_NE(item, nullptr) << i;
      std::memset(item, 0xAB, size_t(size));
      EXPECT_TRUE(taken.insert(item).second) << i;
    }
    heapFailAt(0);
    EXPECT_EQ(taken, freed);
    EXPECT_EQ(pool.freeCount, 0u);
    EXPECT_EQ(pool.freeList, nullptr);
    ReleasePool(&pool);
  }
}

TEST(PoolItemSize, EightByteItemsAreNotReusedNineByteItemsAre) {
  ScratchHeap heap;
  for (int size : {8, 9}) {
    rastPool pool;
    ASSERT_EQ(InitPool(&pool, uint64_t(size)), 1);
    EXPECT_EQ(pool.perBlock, 4088 / size);
    void* first = AllocPoolItem(&pool);
    FreePoolItem(&pool, first);
    for (int i = 1; i < pool.perBlock; ++i) AllocPoolItem(&pool);
    void* next = AllocPoolItem(&pool);
    if (size == 8) EXPECT_NE(next, first);
    else EXPECT_EQ(next, first);
    ReleasePool(&pool);
  }
}

TEST_F(Pool, ReleaseOnScratchHeapEmptiesAndStaysUsable) {
  for (int i = 0; i < 40; ++i) AllocPoolItem(&pool);
  ReleasePool(&pool);
  EXPECT_EQ(pool.firstBlock, nullptr);
  EXPECT_EQ(pool.freeList, nullptr);
  EXPECT_EQ(pool.itemSize, 128);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
  void* item = AllocPoolItem(&pool);
  ASSERT_NE(pool.firstBlock, nullptr);
  EXPECT_EQ(item, at(pool.firstBlock, firstOffset(pool.firstBlock, 128)));
}

// Items of whole cache lines start on a line in every block, so that a tile
// touches two lines, not three; other sizes follow the link, and every item
// of a full block lies inside it.
TEST(PoolItemSize, LineSizedItemsStartOnALine) {
  ScratchHeap heap;
  for (int size : {16, 64, 100, 128, 192, 2048}) {
    rastPool pool;
    ASSERT_EQ(InitPool(&pool, uint64_t(size)), 1);
    std::vector<void*> blocks;
    for (int i = 0; i < 8 * pool.perBlock; ++i) {
      char* item = static_cast<char*>(AllocPoolItem(&pool));
      ASSERT_NE(item, nullptr);
      if (pool.used == 1) blocks.push_back(pool.currentBlock);
      char* block = static_cast<char*>(pool.currentBlock);
      EXPECT_GE(item, block + 8) << size;
      EXPECT_LE(item + size, block + RAST_POOL_BLOCK_BYTES) << size;
      if (size % 64 == 0) EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % 64, 0u) << size;
      else EXPECT_EQ(item, block + 8 + size_t(pool.used - 1) * size_t(size)) << size;
    }
    EXPECT_EQ(blocks.size(), 8u) << size;
    ReleasePool(&pool);
  }
}

TEST(OwnPool, AllocAndFree) {
  rastPool* pool = AllocPool(16, "test pool");
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(pool->heap, nullptr);
  EXPECT_EQ(pool->perBlock, 255);
  for (int i = 0; i < 600; ++i) ASSERT_NE(AllocPoolItem(pool), nullptr);
  FreePool(pool);  // the record goes with the heap; LeakSanitizer checks
  FreePool(nullptr);
}

TEST(OwnPool, ItemSizesOutsideTheRangeAreRefused) {
  for (int32_t size : {0, -3, 4089}) {
    rastLastError = 0;
    EXPECT_EQ(AllocPool(size, "bad pool"), nullptr);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  }
  rastPool pool;
  EXPECT_EQ(InitPool(&pool, 0), 0);
  EXPECT_EQ(InitPool(&pool, 4088), 1);
  EXPECT_EQ(pool.perBlock, 1);
}

TEST(ScratchBlocks, ZeroedAndOverflowingRequests) {
  ScratchHeap heap;
  rastLastError = 0;
  auto* z = static_cast<unsigned char*>(heap_alloc_zeroed(10, 7));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(z[i], 0);
  heap_free(z);
  EXPECT_EQ(heap_alloc_zeroed(uint64_t(1) << 40, uint64_t(1) << 40), nullptr);
  EXPECT_EQ(rastLastError, 0);  // these report nothing
  heapFailAt(1);
  EXPECT_EQ(heap_alloc(16), nullptr);
  EXPECT_EQ(rastLastError, 0);
}

TEST(NamedHeap, CreationFailureReportsUnderTheCallersName) {
  rastLastError = 0;
  heapFailAt(1);
  EXPECT_EQ(AllocNamedHeap(0, "Despeckle"), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  HeapHandle h = AllocNamedHeap(100, "Despeckle");
  EXPECT_NE(h, nullptr);
  FreeNamedHeap(h);
  FreeNamedHeap(nullptr);
}

TEST(LastError, SurvivesSuccessUntilClearedOrReplaced) {
  ScratchHeap heap;
  rastLastError = 0;
  EXPECT_EQ(alloc_sline(uint32_t(-1)), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  for (int i = 0; i < 5; ++i) {
    int32_t* list = alloc_sline(10);
    ASSERT_NE(list, nullptr);
    free_sline(list);
    TPicture* p = AllocTPicture(10, 10);
    ASSERT_NE(p, nullptr);
    FreeTPicture(p);
  }
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  EXPECT_EQ(AllocTPicture(0, 5), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  heapFailAt(1);
  EXPECT_EQ(alloc_sline(3), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  rastLastError = 0;  // the image API's explicit clear
  int32_t* list = alloc_sline(0);
  EXPECT_NE(list, nullptr);
  free_sline(list);
  EXPECT_EQ(rastLastError, 0);
}

}  // namespace
