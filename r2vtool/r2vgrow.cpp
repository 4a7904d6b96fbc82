// Growable arrays for the snapping and alignment passes.
#include "r2vtool/r2vgrow.h"

#include <cstring>

#include "cr2vlib/ogmm.h"

// Keeps elements by value in one heap block; an empty array owns no memory until its first append.
// Appending may move the block, so pointers from r2vGrowAt last only until the next append.
r2vGrowArray r2vGrowInit(size_t elementSize, size_t step) {
  return r2vGrowArray{nullptr, 0, elementSize, step, 0};
}

int r2vGrowAppend(r2vGrowArray* array, const void* element) {
  // With elementSize 28 and step 0, the first block of 1024 bytes holds 36 elements; the 37th
  // needs 1036 and grows it to 2048. The element must lie outside this buffer, which growth frees
  // before the copy.
  const size_t need = (array->count + 1) * array->elementSize;
  if (need > array->allocated) {
    const size_t step = array->step != 0 ? array->step : 1024;
    size_t grown = array->allocated + step;
    // A step smaller than an element would never make room.
    while (grown < need) grown += step;
    auto* bigger = static_cast<unsigned char*>(ogmmHeapMalloc(grown));
    if (bigger == nullptr) return 0;
    if (array->buffer != nullptr) {
      std::memcpy(bigger, array->buffer, array->count * array->elementSize);
      ogmmHeapFree(array->buffer);
    }
    array->buffer = bigger;
    array->allocated = grown;
  }
  std::memcpy(array->buffer + array->count * array->elementSize, element, array->elementSize);
  ++array->count;
  return 1;
}

void* r2vGrowAt(const r2vGrowArray* array, size_t index) {
  return array->buffer + index * array->elementSize;
}

// Element size and step survive, so the array can be filled again.
void r2vGrowRelease(r2vGrowArray* array) {
  if (array->buffer != nullptr) ogmmHeapFree(array->buffer);
  *array = r2vGrowArray{nullptr, 0, array->elementSize, array->step, 0};
}
