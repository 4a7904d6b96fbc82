// The integer edge walker of polygon and fat-line scan conversion: a column
// that moves by dx / dy per row, rounded to the nearest column, kept with a
// step, a remainder and an error term instead of a division per row. It can
// also jump many rows at once, so that rows outside the picture cost nothing.
#pragma once

#include <cstdint>

#include "primitives/drawclip.h"

struct EdgeSlope {
  int64_t dx;
  int64_t dy;         // > 0
  int64_t step;       // dx / dy truncated toward zero
  int64_t remainder;  // dx - step * dy, with the sign of dx
};

inline EdgeSlope makeEdgeSlope(int64_t dx, int64_t dy) {
  return EdgeSlope{dx, dy, dx / dy, dx - (dx / dy) * dy};
}

// The error of a fresh edge: half of dy, on the side of dx.
inline int64_t freshEdgeError(const EdgeSlope& s) { return s.dx < 0 ? -(s.dy / 2) : s.dy / 2; }

// One row down: the column moves by step, plus one more where the error overflows.
inline void advanceEdge(const EdgeSlope& s, int64_t* column, int64_t* error) {
  *column += s.step;
  *error += s.remainder;
  if (*error <= -s.dy) {
    *column -= 1;
    *error += s.dy;
  } else if (*error >= s.dy) {
    *column += 1;
    *error -= s.dy;
  }
}

// n rows down at once; the same result as n calls of advanceEdge, for an error
// in the range a fresh edge of that slope keeps (0 .. dy - 1 for dx >= 0,
// -(dy - 1) .. 0 for dx < 0).
inline void advanceEdgeRows(const EdgeSlope& s, int64_t n, int64_t* column, int64_t* error) {
  if (n <= 0) return;
  WideInt total = WideInt(*error) + WideInt(n) * s.remainder;
  WideInt carries;
  if (s.dx >= 0) {
    carries = total / s.dy;
    *error = int64_t(total % s.dy);
  } else {
    carries = -((-total) / s.dy);
    *error = -int64_t((-total) % s.dy);
  }
  *column = saturateToInt64(WideInt(*column) + WideInt(n) * s.step + carries);
}
