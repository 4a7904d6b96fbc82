// Toolkit memory: the scratch heap, named private heaps, and pools of
// fixed-size items carved from 4096-byte blocks so that tiles and run nodes
// cost an index step instead of a heap call and die with one release.
#include "korvane/rastheap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "korvane/rasterror.h"

HeapHandle rastHeap = nullptr;

namespace {

constexpr int32_t kLinkBytes = 8;

void* blockLink(void* block) {
  void* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void setBlockLink(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

// Addresses a collector of this pool holds besides its link.
int32_t collectorRoom(const rastPool* pool) { return (pool->itemSize - kLinkBytes) / kLinkBytes; }

// Slot k of a collector; items need not be aligned for a pointer.
void* collectorSlot(void* collector, int32_t k) {
  void* item;
  std::memcpy(&item, static_cast<char*>(collector) + kLinkBytes * (k + 1), sizeof item);
  return item;
}

void setCollectorSlot(void* collector, int32_t k, void* item) {
  std::memcpy(static_cast<char*>(collector) + kLinkBytes * (k + 1), &item, sizeof item);
}

HeapHandle poolSource(const rastPool* pool) { return pool->heap ? pool->heap : rastHeap; }

// Items of whole cache lines (tiles) start on a line boundary, so that one
// touches two lines rather than three; there is room for it in every block,
// as a block's items then fill at most 4032 of its 4096 bytes and the heap
// hands out blocks aligned for any scalar.
constexpr uintptr_t kLineBytes = 64;

char* firstItem(const rastPool* pool, void* block) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) + kLinkBytes;
  if (pool->itemSize % kLineBytes != 0) return static_cast<char*>(block) + kLinkBytes;
  const uintptr_t aligned = (start + kLineBytes - 1) & ~(kLineBytes - 1);
  const uintptr_t end = aligned + uintptr_t(pool->perBlock) * uintptr_t(pool->itemSize);
  if (end > reinterpret_cast<uintptr_t>(block) + RAST_POOL_BLOCK_BYTES)
    return static_cast<char*>(block) + kLinkBytes;
  return reinterpret_cast<char*>(aligned);
}

// How many takings ahead a free item is fetched.
constexpr int32_t kAhead = 4;

// An item about to be written, every cache line of it up to a tile's two.
void prefetchItem(const rastPool* pool, void* item) {
  __builtin_prefetch(item, 1);
  if (pool->itemSize > int32_t(kLineBytes))
    __builtin_prefetch(static_cast<char*>(item) + pool->itemSize - 1, 1);
}

void* itemAt(const rastPool* pool, int32_t k) {
  return firstItem(pool, pool->currentBlock) + size_t(k) * size_t(pool->itemSize);
}

}  // namespace

HeapHandle AllocNamedHeap(int32_t initialSize, const char* name) {
  HeapHandle heap = HeapCreate(0, initialSize > 0 ? size_t(initialSize) : 0, 0);
  if (heap == nullptr) rastFail(RAST_ERR_NOMEM, name);
  return heap;
}

void FreeNamedHeap(HeapHandle heap) {
  if (heap != nullptr) HeapDestroy(heap);
}

rastPool* AllocPool(int32_t itemSize, const char* name) {
  if (itemSize < 1 || itemSize > RAST_POOL_BLOCK_ITEMS_BYTES) {
    rastFail(RAST_ERR_BAD_VALUE, name);
    return nullptr;
  }
  HeapHandle heap = AllocNamedHeap(itemSize, name);
  if (heap == nullptr) return nullptr;
  auto* pool = static_cast<rastPool*>(HeapAlloc(heap, 0, sizeof(rastPool)));
  if (pool == nullptr) {
    // Nothing further is reported: the caller reports its own failure.
    HeapDestroy(heap);
    return nullptr;
  }
  InitPool(pool, uint64_t(itemSize));
  pool->heap = heap;
  return pool;
}

void FreePool(rastPool* pool) {
  if (pool != nullptr) ReleasePool(pool);
}

int InitPool(rastPool* pool, uint64_t itemSize) {
  if (itemSize < 1 || itemSize > uint64_t(RAST_POOL_BLOCK_ITEMS_BYTES)) return 0;
  pool->heap = nullptr;
  pool->firstBlock = nullptr;
  pool->currentBlock = nullptr;
  pool->freeList = nullptr;
  pool->freeInTop = 0;
  pool->freeCount = 0;
  pool->itemSize = int32_t(itemSize);
  pool->perBlock = RAST_POOL_BLOCK_ITEMS_BYTES / pool->itemSize;
  pool->used = pool->perBlock;  // the first request opens a block
  return 1;
}

void* AllocPoolItem(rastPool* pool) {
  if (pool->used < pool->perBlock) {
    void* item = itemAt(pool, pool->used);
    ++pool->used;
    return item;
  }
  if (pool->freeList != nullptr) {
    --pool->freeCount;
    void* top = pool->freeList;
    const int32_t room = collectorRoom(pool);
    if (pool->freeInTop > 0) {
      const int32_t k = --pool->freeInTop;
      // The item a run of takings fills kAhead takings from now is fetched
      // while the caller fills this one; near a collector's end that item
      // lies in the collector below, itself fetched a few takings earlier,
      // so the misses keep overlapping from one collector to the next.
      void* below = blockLink(top);
      if (below != nullptr && k == std::min(room - 1, kAhead + 3)) prefetchItem(pool, below);
      if (k >= kAhead) {
        prefetchItem(pool, collectorSlot(top, k - kAhead));
      } else if (below != nullptr && k < kAhead - 1 && room >= kAhead - 1 - k) {
        prefetchItem(pool, collectorSlot(below, room - (kAhead - 1 - k)));
      }
      return collectorSlot(top, k);
    }
    // An empty collector is itself the item; the one below it is full.
    pool->freeList = blockLink(top);
    if (pool->freeList != nullptr) {
      pool->freeInTop = room;
      if (room >= kAhead) prefetchItem(pool, collectorSlot(pool->freeList, room - kAhead));
    }
    return top;
  }
  void* block = AllocPoolBlock(pool);
  if (block == nullptr) return nullptr;
  pool->used = 1;
  return itemAt(pool, 0);
}

void FreePoolItem(rastPool* pool, void* item) {
  // Items of 8 bytes or less are not linked for reuse; they come back only
  // with the pool's release.
  if (pool->itemSize <= kLinkBytes) return;
  ++pool->freeCount;
  if (pool->freeList != nullptr && pool->freeInTop < collectorRoom(pool)) {
    setCollectorSlot(pool->freeList, pool->freeInTop++, item);
    return;
  }
  setBlockLink(item, pool->freeList);
  pool->freeList = item;
  pool->freeInTop = 0;
}

int ReservePoolItems(rastPool* pool, uint64_t count) {
  uint64_t have = pool->used < pool->perBlock ? uint64_t(pool->perBlock - pool->used) : 0;
  have += pool->freeCount;
  if (have >= count) return 1;
  // Unlinked items could not wait on the free list while a new block opens.
  if (pool->itemSize <= kLinkBytes) return 0;
  while (have < count) {
    // A new block becomes the current one: what the old one has left joins
    // the free list rather than being abandoned.
    for (; pool->used < pool->perBlock; ++pool->used)
      FreePoolItem(pool, itemAt(pool, pool->used));
    if (AllocPoolBlock(pool) == nullptr) return 0;
    pool->used = 0;
    have += uint64_t(pool->perBlock);
  }
  return 1;
}

void* AllocPoolBlock(rastPool* pool) {
  void* block = HeapAlloc(poolSource(pool), 0, RAST_POOL_BLOCK_BYTES);
  if (block == nullptr) return nullptr;
  setBlockLink(block, nullptr);
  if (pool->firstBlock == nullptr) pool->firstBlock = block;
  else setBlockLink(pool->currentBlock, block);
  pool->currentBlock = block;
  return block;
}

void ReleasePool(rastPool* pool) {
  HeapHandle own = pool->heap;
  uint64_t itemSize = uint64_t(pool->itemSize);
  if (own != nullptr) {
    // A pool made by AllocPool lives in this heap and goes with it.
    InitPool(pool, itemSize);
    HeapDestroy(own);
    return;
  }
  for (void* block = pool->firstBlock; block != nullptr;) {
    void* next = blockLink(block);
    HeapFree(rastHeap, 0, block);
    block = next;
  }
  InitPool(pool, itemSize);
}

void* heap_alloc(uint64_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max()) return nullptr;
  return HeapAlloc(rastHeap, 0, size_t(bytes));
}

void* heap_alloc_zeroed(uint64_t count, uint64_t size) {
  if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return nullptr;
  return HeapAlloc(rastHeap, HEAP_ZERO_MEMORY, size_t(count * size));
}

void heap_free(void* block) { HeapFree(rastHeap, 0, block); }
