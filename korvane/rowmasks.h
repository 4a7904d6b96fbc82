// Mask tables for row words in tile bit order (pixel 0 is the most significant
// bit of the word's first byte in memory), built at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "korvane/tpicture.h"

// kFromColumnMask[k]: pixels k to 31 set; k = 32 gives 0.
inline constexpr std::array<uint32_t, 33> kFromColumnMask = [] {
  std::array<uint32_t, 33> t{};
  for (uint32_t k = 0; k < 32; ++k) t[k] = pixelOrderToRowWord(~0u >> k);
  t[32] = 0;
  return t;
}();

// kPixelMask[j]: only pixel j set.
inline constexpr std::array<uint32_t, 32> kPixelMask = [] {
  std::array<uint32_t, 32> t{};
  for (uint32_t j = 0; j < 32; ++j) t[j] = pixelOrderToRowWord(0x80000000u >> j);
  return t;
}();

// Pixels s to s + n - 1 set, for 1 <= n <= 32 - s.
constexpr uint32_t spanMask(uint32_t s, uint32_t n) {
  return kFromColumnMask[s] & ~kFromColumnMask[s + n];
}
