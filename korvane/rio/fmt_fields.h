// Header fields of the plotter, printer and bi-level drivers (fmt_*.cpp):
// fixed-width numbers in either byte order, and resolutions checked before a
// driver turns them into integers, so no value ever converts out of range.
#pragma once

#include <cmath>
#include <cstdint>

// Resolution a plotter stream takes when the picture carries none.
constexpr double RIO_DEFAULT_DPI = 200.0;

inline void put16le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32le(uint8_t* p, uint32_t v) {
  put16le(p, v);
  put16le(p + 2, v >> 16);
}
inline void put16be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put32be(uint8_t* p, uint32_t v) {
  put16be(p, v >> 16);
  put16be(p + 2, v);
}
inline uint32_t get16le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t get32le(const uint8_t* p) { return get16le(p) | get16le(p + 2) << 16; }
inline uint32_t get16be(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t get32be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A resolution a size can be computed from: finite and above 0.
inline bool dpiUsable(double dpi) { return std::isfinite(dpi) && dpi > 0; }

// A usable resolution, or the default for a picture that has none.
inline double dpiOrDefault(double dpi) { return dpiUsable(dpi) ? dpi : RIO_DEFAULT_DPI; }

// The integer part of v when it lies in [lo, hi]; false (out untouched) for
// values outside and for NaN.
inline bool truncateInto(double v, int64_t lo, int64_t hi, int64_t* out) {
  if (!(v > double(lo) - 1 && v < double(hi) + 1)) return false;
  *out = int64_t(v);
  return true;
}
