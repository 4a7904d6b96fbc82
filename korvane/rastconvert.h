// How the image API turns its double arguments into pixel integers. Values
// beyond int32 (and NaN) would make the plain C conversions undefined, so they
// are held at the int32 limits (NaN becomes 0) before converting; inside the
// range each rule is exactly the plain conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

// Truncation toward zero.
inline int32_t trunc_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= double(INT32_MIN)) return INT32_MIN;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(v);
}

// v - 0.5 for negative v, else v + 0.5, then truncation.
inline int32_t round_half_away(double v) { return trunc_to_int32(v < 0 ? v - 0.5 : v + 0.5); }

// floor(v + 0.5): sizes given as doubles.
inline int32_t round_size(double v) { return trunc_to_int32(std::floor(v + 0.5)); }

// Into 0 to 2 pi by adding 2 pi while below 0 and taking it away while above
// 2 pi; huge angles are first reduced exactly, so the loops stay short.
inline double fold_angle(double a) {
  constexpr double twoPi = 2 * std::numbers::pi;
  if (!std::isfinite(a)) return a;
  if (std::fabs(a) > 1024 * twoPi) a = std::fmod(a, twoPi);
  while (a < 0) a += twoPi;
  while (a > twoPi) a -= twoPi;
  return a;
}

// Clamps a 64-bit pixel distance into int32; pictures are never larger, so a
// clamped move still moves everything out.
inline int32_t clamp_to_int32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}
