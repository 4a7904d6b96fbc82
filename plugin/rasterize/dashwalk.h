// The walk of a linetype's dashes along a straight run, shared by the plain
// and the tapering line writers: whole repetitions from the start, the first
// element lengthened by half the spare length so that the pattern sits in
// the middle, then the piece left up to the end.
#pragma once

#include <cmath>
#include <cstdint>

#include "plugin/rasterize/linetypes.h"

// Runs longer than this many repetitions are burnt solid: their dashes
// would be counted in the millions for a run mostly off the raster.
inline constexpr double kMaxDashRepetitions = 1 << 22;

// Calls burn(from, to) with distances along a run of length len for every
// dash (from == to for a dot) and then for the last piece; gaps burn nothing.
// A repetition shorter than minimum (one pixel, in drawing units) draws
// solid. Stops at the first burn that answers 2 and answers it.
template <class Burn> int WalkDashes(const DashPattern *pattern, double len, double minimum, Burn burn) {
  double at = 0;
  bool endDot = false;
  if (DashPatternUsable(pattern) && pattern->patternLength >= minimum) {
    const double length = pattern->patternLength;
    endDot = pattern->elements[0] == 0;
    const double reps = std::floor(len / length);
    if (reps > 0 && reps <= kMaxDashRepetitions) {
      const double rem = len - reps * length;
      const auto n = static_cast<int64_t>(reps);
      for (int64_t r = 0; r < n; ++r) {
        for (int32_t k = 0; k < pattern->count; ++k) {
          const double e = pattern->elements[k];
          const double step = r == 0 && k == 0 ? (std::fabs(e) + rem) / 2 : std::fabs(e);
          const double end = at + step;
          if (e > 0) {
            if (burn(at, end) == 2) return 2;
          } else if (e == 0) {
            if (burn(at, at) == 2) return 2;
          }
          at = end;
        }
      }
    } else if (reps > kMaxDashRepetitions) {
      endDot = false;
    }
  }
  return endDot ? burn(len, len) : burn(at, len);
}
