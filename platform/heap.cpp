// The private heap stand-in: each block carries a header that links it into its
// heap's list, so that destroying the heap can free what its owner left in it.
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Hands out malloc blocks with a header in front and threads each on its heap's doubly linked
// list, newest first. HeapAlloc returns the address just past the header; HeapFree steps back by
// one header to unlink the block, and HeapDestroy walks the list to free what remains. HeapCreate
// and HeapAlloc both pass through allocationFails, which counts requests and applies the armed
// failure. The counters and limits are plain globals shared by every heap.
struct BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
  PlatformHeap* owner;
  size_t bytes;
};
// The payload starts right behind the header, so the header's size must keep malloc's alignment
// for it.
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

long failAt = 0;
bool failOnward = false;
long allocations = 0;
size_t refuseAbove = SIZE_MAX;

bool failureSeen = false;

bool allocationFails() {
  ++allocations;
  if (failAt != 0 && allocations >= failAt) {
    // Disarming here makes the failure happen once: after heapFailAt(3), request 3 fails and
    // request 4 passes.
    if (!failOnward) failAt = 0;
    failureSeen = true;
    return true;
  }
  return false;
}

}  // namespace

struct PlatformHeap {
  BlockHeader* blocks = nullptr;
  size_t bytesInUse = 0;
};

HeapHandle HeapCreate(uint32_t, size_t, size_t) {
  if (allocationFails()) return nullptr;
  return new (std::nothrow) PlatformHeap;
}

void* HeapAlloc(HeapHandle heap, uint32_t flags, size_t bytes) {
  // The subtraction keeps header plus payload from wrapping around in the malloc below.
  if (heap == nullptr || bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  if (allocationFails() || bytes > refuseAbove) return nullptr;
  auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (block == nullptr) return nullptr;
  block->prev = nullptr;
  block->next = heap->blocks;
  block->owner = heap;
  block->bytes = bytes;
  if (heap->blocks) heap->blocks->prev = block;
  heap->blocks = block;
  heap->bytesInUse += bytes;
  void* payload = block + 1;
  if (flags & HEAP_ZERO_MEMORY) std::memset(payload, 0, bytes);
  return payload;
}

int HeapFree(HeapHandle heap, uint32_t, void* payload) {
  if (heap == nullptr) return 0;
  if (payload == nullptr) return 1;
  auto* block = static_cast<BlockHeader*>(payload) - 1;
  if (block->owner != heap) return 0;
  if (block->prev) block->prev->next = block->next;
  else heap->blocks = block->next;
  if (block->next) block->next->prev = block->prev;
  heap->bytesInUse -= block->bytes;
  std::free(block);
  return 1;
}

int HeapDestroy(HeapHandle heap) {
  if (heap == nullptr) return 0;
  for (BlockHeader* block = heap->blocks; block != nullptr;) {
    // Read before the free, since the link lies inside the block.
    BlockHeader* next = block->next;
    std::free(block);
    block = next;
  }
  delete heap;
  return 1;
}

size_t HeapBytesInUse(HeapHandle heap) { return heap ? heap->bytesInUse : 0; }

void heapFailAt(long n) {
  failAt = n > 0 ? n : 0;
  failOnward = false;
  allocations = 0;
  failureSeen = false;
}

void heapFailFrom(long n) {
  heapFailAt(n);
  failOnward = failAt != 0;
}

bool heapFailureSeen() { return failureSeen; }

long heapAllocationCount() { return allocations; }

void heapRefuseAbove(size_t limit) { refuseAbove = limit; }
