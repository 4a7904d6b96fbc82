// Arena and heap of the object memory. Blocks start with the link to the block
// taken before them; objects follow back to back, each preceded by a size word
// and starting on OGMM_ALIGN. A freed object goes on a free list by its
// capacity and serves the next request of that size, so memory stays flat while
// objects are made and dropped one after another. The lists belong to the
// current arena: an object of a chain set aside (a pushed pool or memory, or an
// arena since emptied) is left for its chain to drop. A request larger than a
// standard block's payload gets a block of its own, chained behind the current
// one so the current block stays usable. Every block can be read object by
// object: the object owning a block's end carries an end mark, and a block
// left with room to spare has a zero word after its last object, so that the
// blocks whose objects are all free can be found and given back.
#include "cr2vlib/ogmm.h"

#include <cstring>

#include "korvane/rastheap.h"

#if defined(__SANITIZE_ADDRESS__)
#define OGMM_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OGMM_POISONING 1
#endif
#endif
#ifdef OGMM_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint64_t kLinkBytes = 8;
constexpr uint64_t kWordBytes = 8;
// The link and the first object's size word, so objects start on the boundary.
constexpr uint64_t kHeaderBytes = kLinkBytes + kWordBytes;
static_assert(kHeaderBytes == OGMM_ALIGN, "the first object of a block must be aligned");

// Size word: capacity in the low bits, the end mark of the object reaching to
// its block's end, a free mark, the arena's generation above. A zero word
// follows the last object of a block that was left before it was full.
constexpr int kCapacityBits = 39;
constexpr uint64_t kCapacityMask = (uint64_t(1) << kCapacityBits) - 1;
constexpr uint64_t kEndMark = uint64_t(1) << kCapacityBits;
constexpr uint64_t kShapeMask = kCapacityMask | kEndMark;
constexpr uint64_t kFreeMark = uint64_t(1) << (kCapacityBits + 1);
constexpr int kGenerationShift = kCapacityBits + 2;
constexpr uint64_t kGenerationMask = (uint64_t(1) << (64 - kGenerationShift)) - 1;

// Class k holds objects of capacity 16k + 8 or more; larger ones share one list.
constexpr int kClassCount = 200;
constexpr uint64_t kLargestClassed = OGMM_ALIGN * kClassCount - kWordBytes;

struct Pool {
  int tag;
  char* chain;
};

struct FreeLists {
  char* byClass[kClassCount];
  char* large;
};

HeapHandle objectHeap = nullptr;
char* position = nullptr;  // where the next carved object starts
char* blockEnd = nullptr;
char* chain = nullptr;
int blocksTaken = 0;
int mostBlocks = 0;
void* lastObject = nullptr;
uint64_t generation = 0;
uint64_t generationsMade = 0;
FreeLists freeLists;
Pool pools[OGMM_POOL_COUNT];

struct Saved {
  HeapHandle heap;
  char* position;
  char* blockEnd;
  char* chain;
  int blocksTaken;
  int mostBlocks;
  void* lastObject;
  uint64_t generation;
  FreeLists freeLists;
  Pool pools[OGMM_POOL_COUNT];
};
Saved saved[OGMM_SAVE_DEPTH];
int savedCount = 0;

// Under the address sanitizer the words and the bytes no live object owns are
// poisoned, so that a use after ogmmFree or a run past an object is caught.
void poison(const void* at, uint64_t bytes) {
#ifdef OGMM_POISONING
  ASAN_POISON_MEMORY_REGION(at, size_t(bytes));
#else
  (void)at;
  (void)bytes;
#endif
}

void unpoison(const void* at, uint64_t bytes) {
#ifdef OGMM_POISONING
  ASAN_UNPOISON_MEMORY_REGION(at, size_t(bytes));
#else
  (void)at;
  (void)bytes;
#endif
}

uint64_t readWord(const char* at) {
  unpoison(at, 8);
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  poison(at, 8);
  return word;
}

void writeWord(char* at, uint64_t word) {
  unpoison(at, 8);
  std::memcpy(at, &word, sizeof word);
  poison(at, 8);
}

char* readPointer(const char* at) {
  const uint64_t word = readWord(at);
  char* p;
  std::memcpy(&p, &word, sizeof p);
  return p;
}

void writePointer(char* at, const char* p) {
  uint64_t word;
  std::memcpy(&word, &p, sizeof word);
  writeWord(at, word);
}

char* blockLink(char* block) {
  char* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void setBlockLink(char* block, char* next) { std::memcpy(block, &next, sizeof next); }

// Every emptying of the arena starts a generation: objects of earlier ones are
// no longer the free lists' to take.
void clearArenaState() {
  position = nullptr;
  blockEnd = nullptr;
  chain = nullptr;
  blocksTaken = 0;
  mostBlocks = 0;
  lastObject = nullptr;
  std::memset(&freeLists, 0, sizeof freeLists);
  generation = ++generationsMade & kGenerationMask;
}

void releaseChain(char* block) {
  while (block != nullptr) {
    char* older = blockLink(block);
    HeapFree(objectHeap, 0, block);
    block = older;
  }
}

void tookBlock() {
  if (++blocksTaken > mostBlocks) mostBlocks = blocksTaken;
}

uint64_t roundUp(uint64_t n) { return (n + OGMM_ALIGN - 1) & ~(OGMM_ALIGN - 1); }

// Bytes from one object's start to the next one's when carved back to back.
uint64_t stride(uint64_t size) { return roundUp(size + kWordBytes); }

// The list an object of this capacity goes on, or the large list (kClassCount);
// -1 for one too small to hold the list's link.
int classOfCapacity(uint64_t capacity) {
  if (capacity < kWordBytes) return -1;
  if (capacity > kLargestClassed) return kClassCount;
  return int((capacity - kWordBytes) / OGMM_ALIGN);
}

// The list whose every object holds size bytes.
int classOfRequest(uint64_t size) {
  return size > kLargestClassed ? kClassCount : int(stride(size) / OGMM_ALIGN) - 1;
}

char*& listOf(int cls) { return cls == kClassCount ? freeLists.large : freeLists.byClass[cls]; }

// shape: the capacity with the end mark, if the object has it.
void* handOut(char* object, uint64_t shape, uint64_t size) {
  writeWord(object - kWordBytes, shape | (generation << kGenerationShift));
  unpoison(object, size);
  lastObject = object;
  return object;
}

void putOnList(char* object, uint64_t shape) {
  const int cls = classOfCapacity(shape & kCapacityMask);
  writeWord(object - kWordBytes, shape | kFreeMark | (generation << kGenerationShift));
  if (cls < 0) return;
  char*& head = listOf(cls);
  writePointer(object, head);
  head = object;
}

// A freed object for the request: the head of its class, or the large one
// that holds it most closely, whose tail is put back as an object of its own
// when it is large in turn (short tails would wear large objects down).
void* reuse(uint64_t size) {
  const int cls = classOfRequest(size);
  if (cls < kClassCount) {
    char* object = freeLists.byClass[cls];
    if (object == nullptr) return nullptr;
    freeLists.byClass[cls] = readPointer(object);
    return handOut(object, readWord(object - kWordBytes) & kShapeMask, size);
  }
  char* best = nullptr;
  char* beforeBest = nullptr;
  uint64_t bestCapacity = 0;
  uint64_t bestEnd = 0;
  char* previous = nullptr;
  for (char* object = freeLists.large; object != nullptr;) {
    const uint64_t word = readWord(object - kWordBytes);
    const uint64_t capacity = word & kCapacityMask;
    if (capacity >= size && (best == nullptr || capacity < bestCapacity)) {
      best = object;
      beforeBest = previous;
      bestCapacity = capacity;
      bestEnd = word & kEndMark;
      if (capacity - size < OGMM_ALIGN) break;
    }
    previous = object;
    object = readPointer(object);
  }
  if (best == nullptr) return nullptr;
  char* next = readPointer(best);
  if (beforeBest != nullptr) writePointer(beforeBest, next);
  else freeLists.large = next;
  const uint64_t step = stride(size);
  if (bestCapacity >= step + kLargestClassed + kWordBytes) {
    putOnList(best + step, (bestCapacity - step) | bestEnd);
    return handOut(best, step - kWordBytes, size);
  }
  return handOut(best, bestCapacity | bestEnd, size);
}

// A block for a request that no standard block holds; linked behind the
// newest block (or as the only one) so the current block keeps its room.
void* oversizeObject(uint64_t n) {
  if (n > SIZE_MAX - kHeaderBytes) return nullptr;
  auto* block = static_cast<char*>(HeapAlloc(objectHeap, 0, size_t(kHeaderBytes + n)));
  if (block == nullptr) return nullptr;
  poison(block + kLinkBytes, kWordBytes + n);
  if (chain == nullptr) {
    setBlockLink(block, nullptr);
    chain = block;
    position = blockEnd = block + kHeaderBytes + n;
  } else {
    setBlockLink(block, blockLink(chain));
    setBlockLink(chain, block);
  }
  tookBlock();
  return handOut(block + kHeaderBytes, n | kEndMark, n);
}

// Whether every object of the block is free, read up to its end mark or the
// zero word after its last object.
bool allFree(char* block) {
  for (char* object = block + kHeaderBytes;;) {
    const uint64_t word = readWord(object - kWordBytes);
    if (word == 0) return true;
    if ((word & kFreeMark) == 0) return false;
    if ((word & kEndMark) != 0) return true;
    object += (word & kCapacityMask) + kWordBytes;
  }
}

// Puts the free objects of a block back on the lists, reading it in address
// order (cheaper than following the lists through memory); the block being
// carved is read up to where carving stopped, any other to its end (null).
void relist(char* block, const char* carved) {
  for (char* object = block + kHeaderBytes; carved == nullptr || object < carved;) {
    const uint64_t word = readWord(object - kWordBytes);
    if (word == 0) return;
    const uint64_t capacity = word & kCapacityMask;
    const int cls = classOfCapacity(capacity);
    if ((word & kFreeMark) != 0 && cls >= 0) {
      char*& head = listOf(cls);
      writePointer(object, head);
      head = object;
    }
    if ((word & kEndMark) != 0) return;
    object += capacity + kWordBytes;
  }
}

}  // namespace

int ogmmReleaseFreeBlocks() {
  if (chain == nullptr) return 0;
  char* doomed = nullptr;
  int released = 0;
  for (char *before = chain, *block = blockLink(chain); block != nullptr;) {
    char* older = blockLink(block);
    if (allFree(block)) {
      setBlockLink(before, older);
      setBlockLink(block, doomed);
      doomed = block;
      ++released;
    } else {
      before = block;
    }
    block = older;
  }
  if (released == 0) return 0;
  std::memset(&freeLists, 0, sizeof freeLists);
  relist(chain, position);
  for (char* block = blockLink(chain); block != nullptr; block = blockLink(block))
    relist(block, nullptr);
  releaseChain(doomed);
  blocksTaken -= released;
  return released;
}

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
  s.mostBlocks = mostBlocks;
  s.lastObject = lastObject;
  s.generation = generation;
  s.freeLists = freeLists;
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
  mostBlocks = s.mostBlocks;
  lastObject = s.lastObject;
  generation = s.generation;
  freeLists = s.freeLists;
  std::memcpy(pools, s.pools, sizeof pools);
}

bool ogmmReady() { return objectHeap != nullptr; }
int ogmmBlockCount() { return blocksTaken; }
int ogmmMostBlocks() { return mostBlocks; }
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
  if (objectHeap == nullptr || size > kCapacityMask - 2 * OGMM_ALIGN) return nullptr;
  if (size == 0 && chain == nullptr) return nullptr;
  if (void* object = reuse(size)) return object;
  if (chain != nullptr && position < blockEnd && uint64_t(blockEnd - position) >= size) {
    char* object = position;
    const uint64_t step = stride(size);
    // The last object of a block owns the block's tail, however short.
    const uint64_t room = uint64_t(blockEnd - object);
    position = room > step ? object + step : blockEnd + OGMM_ALIGN;
    return handOut(object, room > step ? step - kWordBytes : room | kEndMark, size);
  }
  if (size > OGMM_BLOCK_SIZE - kHeaderBytes) return oversizeObject(size);
  // The block left behind ends at its last object.
  if (chain != nullptr && position < blockEnd) writeWord(position - kWordBytes, 0);
  // Halve the block while the heap refuses, as long as a halved block still
  // holds the request after its link.
  uint64_t ask = OGMM_BLOCK_SIZE;
  char* block;
  while ((block = static_cast<char*>(HeapAlloc(objectHeap, 0, size_t(ask)))) == nullptr) {
    if (ask / 2 < kHeaderBytes + size) return nullptr;
    ask /= 2;
  }
  poison(block + kLinkBytes, ask - kLinkBytes);
  setBlockLink(block, chain);
  chain = block;
  tookBlock();
  blockEnd = block + ask;
  position = block + kHeaderBytes;
  return ogmmAlloc(size);
}

void* ogmmCalloc(uint64_t count, uint64_t size) {
  if (size != 0 && count > UINT64_MAX / size) return nullptr;
  void* object = ogmmAlloc(count * size);
  if (object != nullptr) std::memset(object, 0, size_t(count * size));
  return object;
}

int ogmmFree(void* object) {
  if (object == nullptr || objectHeap == nullptr) return 1;
  auto* at = static_cast<char*>(object);
  const uint64_t word = readWord(at - kWordBytes);
  if ((word & kFreeMark) != 0 || (word >> kGenerationShift) != generation) return 1;
  poison(at, word & kCapacityMask);
  putOnList(at, word & kShapeMask);
  return 1;
}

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
  poison(newest + kLinkBytes, uint64_t(end - newest) - kLinkBytes);
  setBlockLink(newest, nullptr);
  chain = newest;
  blocksTaken = mostBlocks = 1;
  blockEnd = end;
  position = newest + kHeaderBytes;
  return 1;
}
