// Image API: rotation into a picture just large enough for the result, and
// rotation and mirroring of a picture's content about a fixed point inside a
// picture of the same size. The API turns counter-clockwise for positive
// angles; RotateTPicture turns clockwise, so the angles are negated.
#include <algorithm>
#include <cmath>

#include "korvane/mirror.h"
#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"
#include "korvane/rastconvert.h"
#include "korvane/rotate.h"
#include "korvane/translate.h"

namespace {

// Resizes r, releasing it when that fails.
TPicture* resizeOrRelease(TPicture* r, int64_t rows, int64_t columns) {
  // Beyond 32 bits the allocator is handed a size it refuses (code 9).
  auto size = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, UINT32_MAX)); };
  TPicture* resized = ResizeTPicture(r, size(rows), size(columns));
  if (resized == r) {
    FreeTPicture(r);
    return nullptr;
  }
  return resized;
}

// Rotation by the clockwise angle a about (px, py) of the picture's content,
// after a top-bottom flip when mirror is set.
rastImage transformAbout(rastImage image, int32_t px, int32_t py, double a, bool mirror,
                         int32_t copy, const char* name) {
  const uint32_t H = image->rows, W = image->columns;
  TPicture* p = rastCopyOrSelf(copy, image);
  if (!p) {
    api_failed(name);
    return nullptr;
  }
  int32_t cx, cy;
  TPicture* q = CropTPicture(p, &cx, &cy);
  if (q == p) {
    if (copy) FreeTPicture(p);
    api_failed(name);
    return nullptr;
  }
  int64_t qx = int64_t(px) - cx, qy = int64_t(py) - cy;
  if (mirror) {
    // The flip grows q to whole tile rows, and the pivot follows the flip.
    MirrorHorizontalTPicture(q);
    qy = int64_t(q->tileRows) * 32 - 1 - qy;
  }
  int32_t rx = clamp_to_int32(qx), ry = clamp_to_int32(qy);
  RotatePointTPicture(q, &rx, &ry, a);
  TPicture* r = RotateTPicture(q, a, 0);
  if (!r) {
    FreeTPicture(q);
    return nullptr;
  }
  const int64_t dx = int64_t(px) - rx, dy = int64_t(py) - ry;
  if (dx > 0 || dy > 0) {
    r = resizeOrRelease(r, int64_t(r->rows) + std::max<int64_t>(dy, 0),
                        int64_t(r->columns) + std::max<int64_t>(dx, 0));
    if (!r) return nullptr;
  }
  if (!TranslateTPicture(r, clamp_to_int32(dx), clamp_to_int32(dy))) {
    FreeTPicture(r);
    return nullptr;
  }
  return resizeOrRelease(r, H, W);
}

}  // namespace

rastImage rastRotateImage(rastImage image, double angle, G_POINT* origin, int32_t copy) {
  if (!api_image(image, "rastRotateImage")) return nullptr;
  const double a = fold_angle(-angle);
  const int32_t W = int32_t(image->columns), H = int32_t(image->rows);
  const int32_t cornerX[4] = {0, W - 1, W - 1, 0}, cornerY[4] = {0, 0, H - 1, H - 1};
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  int32_t originX = 0, originY = 0;
  for (int i = 0; i < 4; ++i) {
    int32_t x = cornerX[i], y = cornerY[i];
    RotatePointTPicture(image, &x, &y, a);
    if (i == 0) {
      originX = x;
      originY = y;
    }
    minX = std::min<int64_t>(minX, x);
    minY = std::min<int64_t>(minY, y);
    maxX = std::max<int64_t>(maxX, x);
    maxY = std::max<int64_t>(maxY, y);
  }
  // A failed rotation leaves the picture with the caller.
  TPicture* r = RotateTPicture(image, a, copy);
  if (!r) return nullptr;
  // An angle too small to move a pixel gives the picture itself back, which a
  // copy must not move or resize.
  if (copy && r == image) {
    r = CopyTPicture(image);
    if (!r) return nullptr;
  }
  if (!TranslateTPicture(r, clamp_to_int32(-minX), clamp_to_int32(-minY))) {
    FreeTPicture(r);
    return nullptr;
  }
  TPicture* result = resizeOrRelease(r, maxY - minY + 1, maxX - minX + 1);
  if (result && origin) {
    origin->x = double(originX - minX);
    origin->y = double(originY - minY);
  }
  return result;
}

rastImage rastRotateImageData(rastImage image, const G_POINT* pivot, double angle,
                              int32_t copy) {
  constexpr const char* kName = "rastRotateImageData";
  // Refused before the crop takes the picture over, which a bad angle would waste.
  if (!api_image(image, kName) || !api_arg(pivot, kName) ||
      !api_value(std::isfinite(angle), kName))
    return nullptr;
  return transformAbout(image, trunc_to_int32(pivot->x), trunc_to_int32(pivot->y),
                        fold_angle(-angle), false, copy, kName);
}

rastImage rastMirrorImageData(rastImage image, const G_POINT* point, double angle,
                              int32_t copy) {
  constexpr const char* kName = "rastMirrorImageData";
  if (!api_image(image, kName) || !api_arg(point, kName) ||
      !api_value(std::isfinite(angle), kName))
    return nullptr;
  return transformAbout(image, trunc_to_int32(point->x), trunc_to_int32(point->y),
                        fold_angle(-2 * angle), true, copy, kName);
}

rastImage rastMirrorImage(rastImage image, const G_POINT* point, double, int32_t) {
  constexpr const char* kName = "rastMirrorImage";
  if (!api_image(image, kName) || !api_arg(point, kName)) return nullptr;
  rastFail(RAST_ERR_NOT_IMPLEMENTED, kName);
  return nullptr;
}
