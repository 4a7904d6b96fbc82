// Exact power sums of a point set and the two fits made from them: the
// principal axis (a straight line) and the algebraic least-squares circle.
// Line, circle and arc selection fit the centres of the runs they accept.
#pragma once

#include <cstdint>

// Sums of up to 2^31 points with coordinates of magnitude up to 32768 stay
// exact: second-order sums in 64 bits, third-order sums in 128 bits.
__extension__ typedef __int128 MomentWideSum;

struct MomentAccumulator {
  int8_t order;  // negative: sums up to second order; 0: up to third order
  uint32_t count;
  int64_t sumX, sumY;
  int64_t sumXX, sumYY, sumXY;
  MomentWideSum sumXXX, sumYYY, sumXXY, sumXYY;
  // Results of fit_moment_line; the direction is a unit vector scaled to 32767.
  int16_t lineMeanX, lineMeanY, lineDirX, lineDirY;
  // Results of fit_moment_circle; radius 0 means the fit failed.
  int32_t circleX, circleY;
  int16_t circleRadius;
};

// The one accumulator: selection runs one at a time on the engine's thread.
extern MomentAccumulator momentAccumulator;

// Clears the count and sums and sets the order (255 reads as -1: second order
// only); the result fields keep their values.
void init_moments(uint8_t order);
void add_moment_point(int16_t x, int16_t y);
// Both fits set their result fields and return 0; the flag is always 0.
int fit_moment_line(int32_t flag);
int fit_moment_circle(int32_t flag);
