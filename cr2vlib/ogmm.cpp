// Arena and heap of the object memory. Blocks start with the link to the block
// taken before them; objects follow the link back to back, each rounded up to
// OGMM_ALIGN. A request larger than a standard block's payload gets a block of
// its own, chained behind the current one so the current block stays usable.
#include "cr2vlib/ogmm.h"

#include <cstring>

#include "korvane/rastheap.h"

namespace {

constexpr uint64_t kHeaderBytes = OGMM_ALIGN;  // the 8-byte link, padded
struct Pool {
  int tag;
  char* chain;
};

HeapHandle objectHeap = nullptr;
char* position = nullptr;
char* blockEnd = nullptr;
char* chain = nullptr;
int blocksTaken = 0;
void* lastObject = nullptr;
Pool pools[OGMM_POOL_COUNT];

struct Saved {
  HeapHandle heap;
  char* position;
  char* blockEnd;
  char* chain;
  int blocksTaken;
  void* lastObject;
  Pool pools[OGMM_POOL_COUNT];
};
Saved saved[OGMM_SAVE_DEPTH];
int savedCount = 0;

char* blockLink(char* block) {
  char* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void setBlockLink(char* block, char* next) { std::memcpy(block, &next, sizeof next); }

void clearArenaState() {
  position = nullptr;
  blockEnd = nullptr;
  chain = nullptr;
  blocksTaken = 0;
  lastObject = nullptr;
}

void releaseChain(char* block) {
  while (block != nullptr) {
    char* older = blockLink(block);
    HeapFree(objectHeap, 0, block);
    block = older;
  }
}

uint64_t roundUp(uint64_t n) { return (n + OGMM_ALIGN - 1) & ~(OGMM_ALIGN - 1); }

// A block for a request that no standard block holds; linked behind the
// newest block (or as the only one) so the current block keeps its room.
void* oversizeObject(uint64_t n) {
  if (n > SIZE_MAX - kHeaderBytes) return nullptr;
  auto* block = static_cast<char*>(HeapAlloc(objectHeap, 0, size_t(kHeaderBytes + n)));
  if (block == nullptr) return nullptr;
  if (chain == nullptr) {
    setBlockLink(block, nullptr);
    chain = block;
    position = blockEnd = block + kHeaderBytes + n;
  } else {
    setBlockLink(block, blockLink(chain));
    setBlockLink(chain, block);
  }
  ++blocksTaken;
  lastObject = block + kHeaderBytes;
  return lastObject;
}

}  // namespace

int VYR_initOGMMPool() {
  if (objectHeap != nullptr) return 1;
  objectHeap = AllocNamedHeap(0, "VYR_initOGMMPool");
  if (objectHeap == nullptr) return 0;
  clearArenaState();
  std::memset(pools, 0, sizeof pools);
  return 1;
}

void ogmmDestroy() {
  if (objectHeap == nullptr) return;
  HeapDestroy(objectHeap);
  objectHeap = nullptr;
  clearArenaState();
  std::memset(pools, 0, sizeof pools);
}

int ogmmPushMemory() {
  if (savedCount == OGMM_SAVE_DEPTH) return 0;
  Saved& s = saved[savedCount++];
  s.heap = objectHeap;
  s.position = position;
  s.blockEnd = blockEnd;
  s.chain = chain;
  s.blocksTaken = blocksTaken;
  s.lastObject = lastObject;
  std::memcpy(s.pools, pools, sizeof pools);
  objectHeap = nullptr;
  clearArenaState();
  std::memset(pools, 0, sizeof pools);
  return 1;
}

void ogmmPopMemory() {
  if (savedCount == 0) return;
  ogmmDestroy();
  const Saved& s = saved[--savedCount];
  objectHeap = s.heap;
  position = s.position;
  blockEnd = s.blockEnd;
  chain = s.chain;
  blocksTaken = s.blocksTaken;
  lastObject = s.lastObject;
  std::memcpy(pools, s.pools, sizeof pools);
}

bool ogmmReady() { return objectHeap != nullptr; }
int ogmmBlockCount() { return blocksTaken; }
uint64_t ogmmHeapBytes() { return HeapBytesInUse(objectHeap); }

void* ogmmHeapMalloc(uint64_t size) {
  if (objectHeap == nullptr || size > SIZE_MAX) return nullptr;
  return HeapAlloc(objectHeap, 0, size_t(size));
}

void* ogmmHeapCalloc(uint64_t count, uint64_t size) {
  if (objectHeap == nullptr) return nullptr;
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return HeapAlloc(objectHeap, HEAP_ZERO_MEMORY, size_t(count * size));
}

int ogmmHeapFree(void* block) {
  if (objectHeap != nullptr) HeapFree(objectHeap, 0, block);
  return 1;
}

void* ogmmAlloc(uint64_t size) {
  if (objectHeap == nullptr || size > UINT64_MAX - OGMM_ALIGN) return nullptr;
  if (size == 0 && chain == nullptr) return nullptr;
  uint64_t n = roundUp(size);
  if (chain != nullptr && uint64_t(blockEnd - position) >= n) {
    lastObject = position;
    position += n;
    return lastObject;
  }
  if (n > OGMM_BLOCK_SIZE - kHeaderBytes) return oversizeObject(n);
  // Halve the block while the heap refuses, as long as a halved block still
  // holds the request after its link.
  uint64_t ask = OGMM_BLOCK_SIZE;
  char* block;
  while ((block = static_cast<char*>(HeapAlloc(objectHeap, 0, size_t(ask)))) == nullptr) {
    if (ask / 2 < kHeaderBytes + n) return nullptr;
    ask /= 2;
  }
  setBlockLink(block, chain);
  chain = block;
  ++blocksTaken;
  blockEnd = block + ask;
  lastObject = block + kHeaderBytes;
  position = block + kHeaderBytes + n;
  return lastObject;
}

void* ogmmCalloc(uint64_t count, uint64_t size) {
  if (size != 0 && count > UINT64_MAX / size) return nullptr;
  void* object = ogmmAlloc(count * size);
  if (object != nullptr) std::memset(object, 0, size_t(count * size));
  return object;
}

int ogmmFree(void*) { return 1; }

int ogmmFreePool(int tag) {
  if (tag == 0) {
    releaseChain(chain);
    clearArenaState();
    return 1;
  }
  for (Pool& pool : pools) {
    if (pool.tag != tag) continue;
    char* blocks = pool.chain;
    pool = Pool{};
    if (blocks == nullptr) return 0;
    releaseChain(blocks);
    return 1;
  }
  return 0;
}

void ogmmPushPool(int tag) {
  for (Pool& pool : pools) {
    if (pool.chain != nullptr) continue;
    pool.tag = tag;
    pool.chain = chain;
    clearArenaState();
    return;
  }
}

void ogmmReset() {
  clearArenaState();
  std::memset(pools, 0, sizeof pools);
}

int ogmmTrimArena() {
  if (chain == nullptr) return 1;
  char* newest = chain;
  char* end = blockEnd;
  releaseChain(blockLink(newest));
  clearArenaState();
  setBlockLink(newest, nullptr);
  chain = newest;
  blocksTaken = 1;
  blockEnd = end;
  position = newest + kHeaderBytes;
  return 1;
}
