// Regression records: exact integer moment sums of a pixel set up to fourth
// order, and the orthogonal line fit and algebraic circle fit read from them.
#pragma once

#include <cstdint>

// An unsigned 80-bit sum: 64 low bits and 16 high bits.
struct vrSum80 {
  uint64_t low;
  uint16_t high;
};

struct vrRegres {
  int32_t count;
  uint32_t sumX, sumY;                       // wrap at 32 bits
  uint64_t sumXX, sumYY, sumXY;              // 48-bit sums
  uint64_t sumXXX, sumYYY, sumXXY, sumXYY;   // 64-bit sums
  vrSum80 sumX4, sumY4, sumXXYY;             // 80-bit sums
};

struct vrFitLine {
  int32_t x, y;        // point on the line (the centroid)
  int16_t dx, dy;      // Q15 unit direction
};

struct vrFitCircle {
  int32_t x, y;
  int32_t radius;
};

enum : int {
  VR_FIT_RESIDUAL = 1,  // return the residual code
  VR_FIT_EXTENDED = 2,  // results in 1/1024 pixel
};

constexpr int16_t VR_FIT_FAILED = -32767;
constexpr int32_t VR_FIT_MAX_POINTS = 65535;

void Regres_clear(vrRegres* acc);
void Regres_add_point(vrRegres* acc, uint16_t x, uint16_t y);
void Regres_set_weighted_point(uint16_t x, uint16_t y, uint16_t weight, vrRegres* acc);
void Regres_add(const vrRegres* a, const vrRegres* b, vrRegres* result);
void Regres_subtract(const vrRegres* a, const vrRegres* b, vrRegres* result);
int16_t Regres_fit_line(const vrRegres* acc, int flags, vrFitLine* out);
int16_t Regres_fit_circle(const vrRegres* acc, int flags, vrFitCircle* out);
uint32_t Isqrt_round(uint32_t a);
// The residual code of a mean squared deviation in square pixels.
int16_t Regres_residual_code(double meanSquare);
