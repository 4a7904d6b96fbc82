// A growable array of fixed-size elements on the object heap, grown by a set
// step; an append that cannot grow it keeps the old contents and stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct r2vGrowArray {
  unsigned char* buffer;
  size_t count;
  size_t elementSize;
  size_t step;       // growth in bytes; 0 grows by 1024
  size_t allocated;  // bytes
};

r2vGrowArray r2vGrowInit(size_t elementSize, size_t step);
// 1 when stored, 0 when the array could not grow.
int r2vGrowAppend(r2vGrowArray* array, const void* element);
void* r2vGrowAt(const r2vGrowArray* array, size_t index);
void r2vGrowRelease(r2vGrowArray* array);
