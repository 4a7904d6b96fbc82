// Shears, three-shear rotations, rotation by any angle and the matching point
// mappings. The i-th row processed moves by trunc(i x factor + 0.5), computed
// from i directly, as the point mappings compute it. Adding the factor to a
// running sum row by row drifts from that in floating point (at 0.1 the sum
// 0.5 + 5 x 0.1 stays just below 1, so the first shifted row would be the
// seventh instead of the sixth), and a rotated picture would then hold pixels
// one column away from where the point mapping sends them.
#include "korvane/rotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "korvane/bitstring.h"
#include "korvane/mirror.h"
#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 6.283185307179586;

int64_t roundShift(int64_t i, double factor) { return int64_t(std::trunc(double(i) * factor + 0.5)); }

// Frees what it holds unless released.
struct ShearBuffers {
  BitmapString words = nullptr;
  rastWordOffset* offsets = nullptr;
  ~ShearBuffers() {
    if (words) FreeBitmapString(words);
    heap_free(offsets);
  }
};

TPicture* shear(TPicture* picture, double factor, int32_t keep, bool bottomUp, const char* name) {
  if (!std::isfinite(factor) || factor < 0) {
    rastFail(RAST_ERR_BAD_VALUE, name);
    return nullptr;
  }
  const uint32_t rows = picture->rows;
  const double extra = std::trunc(double(rows - 1) * factor + 0.5);
  if (extra + double(picture->columns) + 32 > double(INT32_MAX)) {
    rastFail(RAST_ERR_SIZE, name);
    return nullptr;
  }
  TPicture* result = AllocTPicture(rows, picture->columns + uint32_t(extra) + 32);
  if (!result) return nullptr;
  result->columnDPI = picture->columnDPI;
  result->rowDPI = picture->rowDPI;

  // One word more than the row holds, for the pixels a sub-word shift pushes out.
  const int32_t words = int32_t(picture->tilesPerRow) + 1;
  ShearBuffers buffers;
  buffers.words = AllocBitmapString(words);
  if (!buffers.words) {
    FreeTPicture(result);
    return nullptr;
  }
  buffers.offsets = static_cast<rastWordOffset*>(heap_alloc(uint64_t(words + 1) * sizeof(rastWordOffset)));
  if (!buffers.offsets) {
    rastFail(RAST_ERR_NOMEM, name);
    FreeTPicture(result);
    return nullptr;
  }
  // Only the listed words can be non-zero; they are put and cleared again, so
  // white stretches cost neither a store nor a tile.
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t row = bottomUp ? rows - 1 - i : i;
    const int64_t shift = std::min<int64_t>(i, roundShift(i, factor));
    const uint32_t wordColumn = uint32_t(shift / 32);
    GetShiftedWordsTPicture(picture, row, 0, picture->columns - 1, buffers.offsets, buffers.words,
                            int32_t(shift % 32));
    for (const rastWordOffset* o = buffers.offsets; *o != -1; ++o) {
      uint32_t& word = buffers.words[*o / 4];
      if (!word) continue;
      if (!PutWordsTPicture(result, row, wordColumn + uint32_t(*o / 4), &word, 1)) {
        FreeTPicture(result);
        return nullptr;
      }
      word = 0;
    }
  }
  if (!keep) FreeTPicture(picture);
  return result;
}

bool nothingMoves(double rows, double columns, double t, double s) {
  return (rows - 1) * t + 0.5 < 1 && (columns - 1) * s + 0.5 < 1;
}

// The picture given is read only; it is freed (keep 0) only once the rotation
// has succeeded, so a failure leaves it with its caller.
// Bad angles end in the shears, which refuse negative or non-finite factors.
TPicture* shearRotate(TPicture* picture, double angle, int32_t keep, bool clockwise) {
  const double t = std::tan(angle / 2), s = std::sin(angle);
  if (nothingMoves(double(picture->rows), double(picture->columns), t, s)) return picture;
  auto outer = clockwise ? ShearBottomUpTPicture : ShearTopDownTPicture;
  auto middle = clockwise ? ShearTopDownTPicture : ShearBottomUpTPicture;
  TPicture* first = outer(picture, t, 1);
  if (!first) return nullptr;
  if (!MirrorDiagonalTPicture(first)) {
    FreeTPicture(first);
    return nullptr;
  }
  TPicture* second = middle(first, s, 0);
  if (!second) {
    FreeTPicture(first);
    return nullptr;
  }
  if (!MirrorDiagonalTPicture(second)) {
    FreeTPicture(second);
    return nullptr;
  }
  TPicture* third = outer(second, t, 0);
  if (!third) {
    FreeTPicture(second);
    return nullptr;
  }
  if (!keep) FreeTPicture(picture);
  return third;
}

// An angle split into clockwise quarter turns and a shear rotation of at most pi/4.
struct RotationPlan {
  int quarters;
  bool clockwise;
  double angle;
};

bool planRotation(double angle, RotationPlan& plan) {
  if (!std::isfinite(angle)) return false;
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  if (angle <= kPi / 4) plan = {0, true, angle};
  else if (angle <= kPi / 2) plan = {1, false, kPi / 2 - angle};
  else if (angle <= 3 * kPi / 4) plan = {1, true, angle - kPi / 2};
  else if (angle <= kPi) plan = {2, false, kPi - angle};
  else if (angle <= 5 * kPi / 4) plan = {2, true, angle - kPi};
  else if (angle <= 3 * kPi / 2) plan = {3, false, 3 * kPi / 2 - angle};
  else if (angle < 7 * kPi / 4) plan = {3, true, angle - 3 * kPi / 2};
  else plan = {0, false, kTwoPi - angle};
  // One ulp of rounding must not leave the eighth turn the shears are made for.
  plan.angle = std::clamp(plan.angle, 0.0, kPi / 4);
  return true;
}

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void shearPoint(int64_t& x, int64_t& y, int64_t rows, int64_t columns, double angle, bool clockwise) {
  const double t = std::tan(angle / 2), s = std::sin(angle);
  if (nothingMoves(double(rows), double(columns), t, s)) return;
  const int64_t firstGrowth = roundShift(rows - 1, t);
  if (clockwise) {
    const int64_t rows2 = rows + roundShift(columns + firstGrowth + 31, s) + 32;
    x += roundShift(rows - y - 1, t);
    y += roundShift(x, s);
    x += roundShift(rows2 - y - 1, t);
  } else {
    const int64_t columns1 = columns + firstGrowth + 32;
    x += roundShift(y, t);
    y += roundShift(columns1 - x - 1, s);
    x += roundShift(y, t);
  }
}

}  // namespace

TPicture* ShearTopDownTPicture(TPicture* picture, double factor, int32_t keep) {
  return shear(picture, factor, keep, false, "ShearTopDownTPicture");
}

TPicture* ShearBottomUpTPicture(TPicture* picture, double factor, int32_t keep) {
  return shear(picture, factor, keep, true, "ShearBottomUpTPicture");
}

TPicture* ShearRotateCwTPicture(TPicture* picture, double angle, int32_t keep) {
  return shearRotate(picture, angle, keep, true);
}

TPicture* ShearRotateCcwTPicture(TPicture* picture, double angle, int32_t keep) {
  return shearRotate(picture, angle, keep, false);
}

TPicture* RotateTPicture(TPicture* picture, double angle, int32_t copy) {
  RotationPlan plan;
  if (!planRotation(angle, plan)) {
    rastFail(RAST_ERR_BAD_VALUE, "RotateTPicture");
    return nullptr;
  }
  if (!copy && pictureIsJournaling(picture)) {
    rastFail(RAST_ERR_JOURNALING, "RotateTPicture");
    return nullptr;
  }
  if (plan.quarters == 0)
    return shearRotate(picture, plan.angle, copy ? 1 : 0, plan.clockwise);

  // Quarter turns round the sizes up to whole tiles, which must stay valid sizes.
  if (uint64_t(picture->tileRows) * 32 > INT32_MAX || uint64_t(picture->tilesPerRow) * 32 > INT32_MAX) {
    rastFail(RAST_ERR_SIZE, "RotateTPicture");
    return nullptr;
  }
  TPicture* turned = copy ? CopyTPicture(picture) : picture;
  if (!turned) return nullptr;
  // The scratch is taken before anything moves, so that the quarter step can be
  // undone when the shear step fails.
  uint64_t* scratch = nullptr;
  if (plan.quarters != 2) {
    scratch = alloc_transpose_scratch(turned, "RotateTPicture");
    if (!scratch) {
      if (copy) FreeTPicture(turned);
      return nullptr;
    }
  }
  const uint32_t rows = turned->rows, columns = turned->columns;
  turn_quarters(turned, plan.quarters, scratch);
  TPicture* result = shearRotate(turned, plan.angle, 1, plan.clockwise);
  if (!result) {
    if (copy) {
      FreeTPicture(turned);
    } else {
      unturn_quarters(turned, plan.quarters, scratch, rows, columns);
      free_transpose_scratch(turned, scratch);
    }
    return nullptr;
  }
  free_transpose_scratch(turned, scratch);
  if (result != turned) FreeTPicture(turned);
  return result;
}

void RotatePointTPicture(const TPicture* picture, int32_t* x, int32_t* y, double angle) {
  RotationPlan plan;
  if (!planRotation(angle, plan)) return;
  const int64_t r = picture->rows, c = picture->columns;
  const int64_t rp = ((r - 1) / 32 + 1) * 32, cp = ((c - 1) / 32 + 1) * 32;
  int64_t px = *x, py = *y, rows = r, columns = c;
  switch (plan.quarters) {
    case 1:
      std::tie(px, py, rows, columns) = std::tuple(rp - 1 - py, px, c, rp);
      break;
    case 2:
      std::tie(px, py, rows, columns) = std::tuple(cp - 1 - px, rp - 1 - py, rp, cp);
      break;
    case 3:
      std::tie(px, py, rows, columns) = std::tuple(py, cp - 1 - px, cp, r);
      break;
  }
  shearPoint(px, py, rows, columns, plan.angle, plan.clockwise);
  *x = saturate(px);
  *y = saturate(py);
}

void ShearRotateCwPoint(int32_t* x, int32_t* y, int32_t rows, int32_t columns, double angle) {
  int64_t px = *x, py = *y;
  shearPoint(px, py, rows, columns, angle, true);
  *x = saturate(px);
  *y = saturate(py);
}

void ShearRotateCcwPoint(int32_t* x, int32_t* y, int32_t rows, int32_t columns, double angle) {
  int64_t px = *x, py = *y;
  shearPoint(px, py, rows, columns, angle, false);
  *x = saturate(px);
  *y = saturate(py);
}
