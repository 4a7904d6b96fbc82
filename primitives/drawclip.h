// Shared by the drawing primitives: the journaling refusal, the span writer
// that cuts spans to the picture, and conversions that cannot overflow.
// Geometry is carried in 64 bits so that shapes reaching far outside the
// picture, or pictures of more than 2^31 pixels, never wrap around.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "korvane/rastconvert.h"
#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

// 128-bit intermediates for products of two 64-bit quantities.
__extension__ typedef __int128 WideInt;

// True (after reporting code 3 under `name`) when the picture may not be drawn into.
inline bool drawRefusedWhileJournaling(const TPicture* picture, const char* name) {
  if (!pictureIsJournaling(picture)) return false;
  rastFail(RAST_ERR_JOURNALING, name);
  return true;
}

// Writes the part of row `row`, columns first..last, that lies in the picture.
// 1 when written or nothing was left to write; 0 when a tile could not be had.
inline int putClippedSpan(TPicture* picture, int64_t row, int64_t first, int64_t last,
                          int32_t colour) {
  if (row < 0 || row >= int64_t(picture->rows) || last < first || last < 0 ||
      first >= int64_t(picture->columns))
    return 1;
  if (first < 0) first = 0;
  if (last > int64_t(picture->columns) - 1) last = int64_t(picture->columns) - 1;
  return FillSpanTPicture(picture, uint32_t(row), int32_t(first), int32_t(last), colour) != 0;
}

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
inline int64_t truncToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

inline int64_t saturateToInt64(WideInt v) {
  if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

// Floor division for a positive divisor.
inline int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
