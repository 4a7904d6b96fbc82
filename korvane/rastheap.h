// Toolkit memory: the shared scratch heap, named private heaps and pools of
// fixed-size items carved from 4096-byte blocks.
#pragma once

#include <cstdint>

#include "platform/heap.h"

// The scratch heap; null while no edit-engine call (or clean-up) has made it.
extern HeapHandle rastHeap;

HeapHandle AllocNamedHeap(int32_t initialSize, const char* name);
void FreeNamedHeap(HeapHandle heap);

// The scratch heap for a scope, made (and freed at its end) only when none
// is there: a program, or a caller outside an engine call, reading a file.
class RastScratchHeap {
 public:
  explicit RastScratchHeap(const char* name)
      : own_(rastHeap == nullptr) {
    if (own_) rastHeap = AllocNamedHeap(0, name);
  }
  ~RastScratchHeap() {
    if (!own_) return;
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
  RastScratchHeap(const RastScratchHeap&) = delete;
  RastScratchHeap& operator=(const RastScratchHeap&) = delete;
  bool ready() const { return rastHeap != nullptr; }

 private:
  bool own_;
};

constexpr int32_t RAST_POOL_BLOCK_BYTES = 4096;
constexpr int32_t RAST_POOL_BLOCK_ITEMS_BYTES = 4088;

struct rastPool {
  HeapHandle heap;     // null: blocks come from rastHeap
  void* firstBlock;
  void* currentBlock;
  int32_t used;        // items handed out from the current block
  int32_t perBlock;    // 4088 / itemSize
  int32_t itemSize;    // 1 to 4088
  // Freed items, as a stack of collectors: each is a freed item holding the
  // link to the collector below it and then the addresses of up to
  // (itemSize - 8) / 8 other freed items. Only the top collector (freeList)
  // may be partly filled, with freeInTop addresses. Taking an item reads its
  // address from a collector that is in the cache rather than from the item
  // before, so a run of takings does not wait on one cache miss after
  // another.
  void* freeList;
  int32_t freeInTop;
  uint64_t freeCount;  // free items, collectors included, so a reservation need not walk them
};

rastPool* AllocPool(int32_t itemSize, const char* name);
void FreePool(rastPool* pool);
int InitPool(rastPool* pool, uint64_t itemSize);
void* AllocPoolItem(rastPool* pool);
void FreePoolItem(rastPool* pool, void* item);
// Makes sure the next count items can be had without a heap call, so that
// work which must not stop halfway can take its memory before it changes
// anything. Pools of items over 8 bytes only. 1, or 0 (nothing reported) when
// a block cannot be had; what was taken stays in the pool.
int ReservePoolItems(rastPool* pool, uint64_t count);
void ReleasePool(rastPool* pool);
void* AllocPoolBlock(rastPool* pool);

void* heap_alloc(uint64_t bytes);
void* heap_alloc_zeroed(uint64_t count, uint64_t size);
// Releases a block of heap_alloc/heap_alloc_zeroed (or a run list) to rastHeap.
void heap_free(void* block);
