// A replacement of the global operator new that fails the Nth allocation, for
// sweeps over C++ code that does not allocate through the platform heap.
// Include it in exactly one source of a test program: it defines the
// replacement functions.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace testsupport {

// Allocations left before one fails; -1: none fails.
inline std::atomic<long> allocationsLeft{-1};
// Bytes asked of operator new so far.
inline std::atomic<unsigned long long> bytesAsked{0};

inline void *failingAllocate(std::size_t size) {
  if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
  bytesAsked += size;
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

} // namespace testsupport

void *operator new(std::size_t size) { return testsupport::failingAllocate(size); }
void *operator new[](std::size_t size) { return testsupport::failingAllocate(size); }
// The nothrow forms fail the same way (and must, since the deletes below free
// what they give).
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return testsupport::failingAllocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
