// The six features of each feature column of a touching-character bitmap:
// where the ink's lower and upper edges lie, how dense the ink is between
// them, which way the edges slope, and how far the ink stays from the middle.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "textrec/touching.h"

namespace {

// The slope feature of an edge at feature column i.
double slope(const int* edge, int32_t i, int32_t count, int32_t rows) {
  double g = 0, h = 0;
  if (i > 0) g = edge[i] > edge[i - 1] ? 0.25 : edge[i] < edge[i - 1] ? -0.25 : 0;
  if (i < count - 1) h = edge[i] < edge[i + 1] ? 0.25 : edge[i] > edge[i + 1] ? -0.25 : 0;
  double s = g + h + 0.5;
  if (i > 0 && i < count - 1) {
    if (edge[i + 1] - edge[i - 1] > rows / 4.0) s = 1;
    if (edge[i - 1] - edge[i + 1] > rows / 4.0) s = 0;
  }
  return s;
}

}  // namespace

int32_t patternFeatures(const touchBitmap* bitmap, touchRefPattern* out) {
  const int32_t cols = bitmap->cols < TOUCH_GRID_COLUMNS ? bitmap->cols : TOUCH_GRID_COLUMNS;
  const int32_t rows = bitmap->rows < TOUCH_GRID_ROWS ? bitmap->rows : TOUCH_GRID_ROWS;
  if (cols <= 0 || rows <= 0) return 0;
  const double columns = std::round(double(cols) / rows * 16 + 2);
  const int32_t count = columns >= TOUCH_MAX_FEATURES ? TOUCH_MAX_FEATURES : int32_t(columns);
  out->count = count;
  out->stepsize = double(cols) / count;
  std::memcpy(out->cls, bitmap->id, TOUCH_ID_BYTES);
  out->cls[TOUCH_ID_BYTES - 1] = '\0';
  int bottom[TOUCH_MAX_FEATURES], top[TOUCH_MAX_FEATURES], ink[TOUCH_MAX_FEATURES];
  int lowest = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Only the columns in use are read, also where the steps are narrower
    // than a pixel.
    int32_t x = int32_t(std::round(i * out->stepsize));
    if (x >= cols) x = cols - 1;
    const uint8_t* column = bitmap->cells[x];
    bottom[i] = top[i] = ink[i] = 0;
    bool seen = false;
    for (int32_t y = 0; y < rows; ++y) {
      if (!column[y]) continue;
      if (!seen) top[i] = y;
      bottom[i] = y;
      seen = true;
      ++ink[i];
    }
    if (seen && bottom[i] > lowest) lowest = bottom[i];
    touchFeatureColumn& f = out->columns[i];
    const int middle = int(std::round((bottom[i] + top[i]) / 2.0));
    int nearest = 32000;
    for (int32_t y = 0; y < rows; ++y)
      if (column[y] && std::abs(y - middle) < nearest) nearest = std::abs(y - middle);
    const double extent = std::abs(top[i] - bottom[i]);
    f.md = extent > 0.5 ? 2.0 * nearest / extent : 0.5;
  }
  const double height = lowest + 1;
  for (int32_t i = 0; i < count; ++i) {
    touchFeatureColumn& f = out->columns[i];
    f.ls = slope(bottom, i, count, rows);
    f.us = slope(top, i, count, rows);
    f.max = 1 - top[i] / height;
    f.min = 1 - (bottom[i] + 1) / height;
    if (f.max - f.min < 0.0001 || ink[i] < 0.0001) {
      f.rho = 0;
      f.max = 0;
      f.min = 1;
      f.md = 0.5;
    } else {
      f.rho = ink[i] / ((f.max - f.min) * height);
    }
  }
  return 1;
}
