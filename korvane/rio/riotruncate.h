// A resolution or size held as a double, cut toward zero to the int32 that a
// header field or a printed number takes; values beyond the range (and NaN,
// taken as the lowest) stop at its ends instead of being undefined.
#pragma once

#include <cstdint>

inline int32_t rioTruncateToInt32(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return int32_t(v);
}
