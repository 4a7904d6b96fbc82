// Private heaps: a growable heap from which blocks are taken and freed one by
// one, and which frees everything still in it when it is destroyed. The picture
// core gives every picture a heap of its own so that a picture dies in one call.
//
// A test hook makes the Nth allocation (counting every heap) fail, because much
// of the toolkit's contract is what it does when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatformHeap;
using HeapHandle = PlatformHeap*;

constexpr uint32_t HEAP_ZERO_MEMORY = 0x8;

// initialSize and maximumSize are accepted for the callers' sake; the heap
// grows without bound (maximumSize 0) and reserves nothing up front.
HeapHandle HeapCreate(uint32_t flags, size_t initialSize, size_t maximumSize);
void* HeapAlloc(HeapHandle heap, uint32_t flags, size_t bytes);
// Returns 1 on success, 0 for a null heap; a null block is a no-op that succeeds.
int HeapFree(HeapHandle heap, uint32_t flags, void* block);
// Frees every block still in the heap, then the heap itself; null is ignored.
int HeapDestroy(HeapHandle heap);

// Bytes currently held by the heap's live blocks (payload only).
size_t HeapBytesInUse(HeapHandle heap);

// Test hook. heapFailAt(n) with n >= 1 makes the nth allocation from now on
// fail (HeapCreate counts as an allocation), once; 0 turns the hook off.
// heapAllocationCount() counts allocations made since the last heapFailAt call,
// so a test can measure an operation and then fail each of its steps in turn.
void heapFailAt(long n);
long heapAllocationCount();
// Test hook: like heapFailAt, but the nth allocation and every one after it
// fail, as when memory is truly exhausted, until heapFailAt or heapFailFrom
// is called again.
void heapFailFrom(long n);
// Test hook: every allocation of more than limit bytes is refused until the
// hook is set back to SIZE_MAX, as a heap short of large free spans does.
void heapRefuseAbove(size_t limit);

// Whether the failure armed by the last heapFailAt call has happened, so that
// a sweep can tell a failure handled from one never reached.
bool heapFailureSeen();
