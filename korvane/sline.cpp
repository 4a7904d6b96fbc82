// Run lists: allocation and the small in-place transformations that import,
// export and scaling apply to a row's runs.
#include "korvane/sline.h"

#include <cmath>
#include <cstdint>

#include "korvane/rasterror.h"
#include "korvane/rastheap.h"

int32_t* alloc_sline(uint32_t n) {
  if (n > uint32_t(INT32_MAX)) {
    rastFail(RAST_ERR_SIZE, "alloc_sline");
    return nullptr;
  }
  auto* list = static_cast<int32_t*>(heap_alloc((uint64_t(n) + 5) * sizeof(int32_t)));
  if (list == nullptr) rastFail(RAST_ERR_NOMEM, "alloc_sline");
  return list;
}

void free_sline(int32_t* list) { heap_free(list); }

void OffsetSline(int32_t* list, int32_t offset) {
  for (; list[0] != -1; list += 2) {
    list[0] += offset;
    list[1] += offset;
  }
}

// The product is taken in 64 bits: wide enlarged rows would wrap in 32.
void ScaleSline(int32_t* list, uint32_t n) {
  for (; list[0] != -1; list += 2)
    for (int i = 0; i < 2; ++i) {
      uint64_t v = (uint64_t(uint32_t(list[i])) * n) / 32768u;
      list[i] = int32_t(v > uint64_t(INT32_MAX) ? INT32_MAX : v);
    }
}

void ScaleClipSline(const int32_t* src, int32_t* dst, double scale, double offset, int32_t limit) {
  for (; src[0] != -1; src += 2) {
    double e = src[1] * scale - offset;
    if (e <= 0) continue;
    double s = src[0] * scale - offset;
    double start = s <= 0 ? 0.0 : std::floor(s + 0.5);
    if (start >= limit) break;
    double end = std::floor(e + 0.5);
    // Compared as doubles before conversion: a far run must not overflow int32.
    if (end >= limit) {
      *dst++ = int32_t(start);
      *dst++ = limit;
      break;
    }
    *dst++ = int32_t(start);
    *dst++ = int32_t(end);
  }
  dst[0] = -1;
  dst[1] = -1;
}

void CopySline(const int32_t* src, int32_t* dst) {
  for (; src[0] != -1; src += 2, dst += 2) {
    dst[0] = src[0];
    dst[1] = src[1];
  }
  dst[0] = -1;
  dst[1] = -1;
}

void MergeSline(const int32_t* src, int32_t* dst) {
  // Each pair is read whole before anything is written, and writing stays at
  // least one value behind reading, so dst may be src.
  int32_t pending = -1;
  bool written = false;
  for (; src[0] != -1; src += 2) {
    int32_t s = src[0], e = src[1];
    if (s > pending) {
      if (written) *dst++ = pending;
      *dst++ = s;
      written = true;
      pending = e == s ? s + 1 : e;
    } else if ((e == s ? s + 1 : e) > pending) {
      // A run that scaling left empty still stands for black source pixels
      // in column s, also when it touches the run before: a dotted line
      // halved keeps every dot, (0, 0), (1, 1) giving (0, 2).
      pending = e == s ? s + 1 : e;
    }
  }
  *dst++ = pending;
  *dst++ = -1;
  *dst = -1;
}
