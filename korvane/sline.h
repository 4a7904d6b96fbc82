// Run lists: one raster row as ascending (start, end + 1) pairs of black runs,
// ended by (-1, -1). Taken from rastHeap.
#pragma once

#include <cstdint>

// Room for n + 5 values; null with code 9 for n above 2147483647, code 1 when
// the heap has no room.
int32_t* alloc_sline(uint32_t n);
void free_sline(int32_t* list);

void OffsetSline(int32_t* list, int32_t offset);
// Every bound v becomes floor(v * n / 32768), the product in 64 bits and the
// result held at INT32_MAX; n = 32768 is 1.0.
void ScaleSline(int32_t* list, uint32_t n);
void ScaleClipSline(const int32_t* src, int32_t* dst, double scale, double offset, int32_t limit);
void CopySline(const int32_t* src, int32_t* dst);
// Joins overlapping and touching runs; dst may be src; dst needs one value more.
void MergeSline(const int32_t* src, int32_t* dst);
