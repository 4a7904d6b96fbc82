// The vectorizer's object memory: one private heap for long-lived handles and
// an arena that carves short-lived objects out of large blocks, takes each
// freed object back for the next request of its size, and drops the blocks as
// a whole or, when asked, those whose objects are all free. Created and
// destroyed around each outermost engine call.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t OGMM_BLOCK_SIZE = 256000;
constexpr int OGMM_POOL_COUNT = 10;
// Every arena object starts on this boundary, enough for any type stored.
constexpr uint64_t OGMM_ALIGN = alignof(std::max_align_t);

int VYR_initOGMMPool();
void ogmmDestroy();
// Sets the caller's object memory aside so that a nested user can create and
// destroy its own; the pop destroys that one and brings the caller's back.
// Push answers 0 (nothing set aside) when OGMM_SAVE_DEPTH are already held.
constexpr int OGMM_SAVE_DEPTH = 4;
int ogmmPushMemory();
void ogmmPopMemory();

// Plain allocations from the object heap. Sizes are 64-bit; a product that
// overflows is refused with null.
void* ogmmHeapCalloc(uint64_t count, uint64_t size);
void* ogmmHeapMalloc(uint64_t size);
int ogmmHeapFree(void* block);

// Each arena object is preceded by its 8-byte size word: an object carved after
// another starts on the first boundary at least 8 bytes past the other's end.
void* ogmmAlloc(uint64_t size);
void* ogmmCalloc(uint64_t count, uint64_t size);
// Gives the object back for reuse. An object of an arena since emptied or set
// aside, or one already freed, is left alone; null is ignored. An object whose
// block has been given back (ogmmReleaseFreeBlocks) must not be freed again.
int ogmmFree(void* object);

// Releases every node of a list linked through `next` with `release`
// (ogmmFree or ogmmHeapFree).
template <class Node, class Release>
void ogmmFreeChain(Node* head, Release release) {
  while (head != nullptr) {
    Node* next = head->next;
    release(head);
    head = next;
  }
}
int ogmmFreePool(int tag);
void ogmmPushPool(int tag);
void ogmmReset();
int ogmmTrimArena();
// Gives back to the heap every block but the one being carved whose objects
// are all free, taking them off the free lists: for the end of a piece of work
// whose memory what follows will not need. Answers the blocks given back.
int ogmmReleaseFreeBlocks();

// Observers for tests and benchmarks.
int ogmmBlockCount();
// The most blocks the arena has held at once since it was last emptied.
int ogmmMostBlocks();
bool ogmmReady();
uint64_t ogmmHeapBytes();  // payload bytes held in the object heap
