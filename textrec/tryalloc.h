// Allocation that answers null instead of throwing, for code behind the
// library's C interface; it goes through the ordinary operator new so that
// tests which fail allocations reach it.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

template <class T, class... Args>
T* tryNew(Args&&... args) {
  try {
    return new T{std::forward<Args>(args)...};
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A value-initialised array of n elements of T, or null.
template <class T>
T* tryNewArray(size_t n) {
  try {
    return new T[n]();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
