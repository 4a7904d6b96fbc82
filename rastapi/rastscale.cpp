// Image API: scaling whole pictures, windows of pictures and a picture's
// content about a base point. Windows are scaled row by row into a target
// picture through rastScaleSlineSink.
#include <algorithm>
#include <cmath>

#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"
#include "korvane/rastconvert.h"
#include "korvane/sline.h"
#include "korvane/translate.h"

namespace {

constexpr double kMaxSize = 2147483647.0;

bool productFits(double p) { return p >= 1 && p <= kMaxSize; }

// Scales the source window (ymin, xmin)-(ymax, xmax) to rows x columns output
// pixels into the target, from target row firstRow and column offset on.
bool scaleInto(TPicture* source, TPicture* target, int32_t firstRow, int32_t offset,
               int32_t rows, int32_t columns, double ymin, double xmin, double ymax,
               double xmax) {
  int32_t* sline = alloc_sline(uint32_t(std::max(columns, 0)));
  if (!sline) return false;
  rastScaleSinkContext sink{target, sline, firstRow};
  const int32_t ok = ScaleTPictureWindow(source, &sink, sline, rastScaleSlineSink, nullptr,
                                         nullptr, firstRow, offset, rows, columns, ymin, xmin,
                                         ymax, xmax);
  free_sline(sline);
  return ok != 0;
}

}  // namespace

rastImage rastScaleImage(rastImage image, double rowFactor, double columnFactor, int32_t keep) {
  constexpr const char* kName = "rastScaleImage";
  if (!api_image(image, kName) ||
      !api_value(productFits(double(image->columns) * columnFactor) &&
                     productFits(double(image->rows) * rowFactor),
                 kName))
    return nullptr;
  return ScaleTPicture(image, rowFactor, columnFactor, keep);
}

rastImage rastScaleImageWindow(rastImage image, double columns, double rows,
                               const G_EXTENTS* window) {
  constexpr const char* kName = "rastScaleImageWindow";
  if (!api_image(image, kName) || !api_arg(window, kName)) return nullptr;
  const int32_t outRows = round_size(rows), outColumns = round_size(columns);
  TPicture* target = AllocTPicture(uint32_t(outRows), uint32_t(outColumns));
  if (!target) return nullptr;
  target->columnDPI = image->columnDPI;
  target->rowDPI = image->rowDPI;
  if (!scaleInto(image, target, 0, 0, outRows, outColumns, window->ymin, window->xmin,
                 window->ymax, window->xmax)) {
    FreeTPicture(target);
    return nullptr;
  }
  return target;
}

rastImage rastScaleImageData(rastImage image, const G_POINT* base, double rowFactor,
                             double columnFactor, int32_t copy) {
  constexpr const char* kName = "rastScaleImageData";
  if (!api_image(image, kName) || !api_arg(base, kName)) return nullptr;
  // The source window is found by dividing by the factors.
  if (!api_value(std::isfinite(rowFactor) && rowFactor > 0 && std::isfinite(columnFactor) &&
                     columnFactor > 0,
                 kName))
    return nullptr;
  const double W = image->columns, H = image->rows;
  const double x0 = base->x, y0 = base->y;

  TPicture* p = rastCopyOrSelf(copy, image);
  if (!p) {
    api_failed(kName);
    return nullptr;
  }
  TPicture* canvas = AllocRegisterTPicture(p);
  if (!canvas) {
    if (copy) FreeTPicture(p);
    api_failed(kName);
    return nullptr;
  }
  // Taken before the crop, which hands the caller's picture over: a row of
  // the output is never wider than the picture.
  int32_t* sline = alloc_sline(image->columns);
  if (!sline) {
    FreeTPicture(canvas);
    if (copy) FreeTPicture(p);
    return nullptr;
  }
  int32_t cx, cy;
  TPicture* q = CropTPicture(p, &cx, &cy);
  if (q == p) {
    free_sline(sline);
    FreeTPicture(canvas);
    if (copy) FreeTPicture(p);
    api_failed(kName);
    return nullptr;
  }

  // The base point in q, and where q's content lands once scaled about it.
  const double bx = x0 - cx, by = y0 - cy;
  const double qw = q->columns, qh = q->rows;
  const double left = x0 - bx * columnFactor, right = x0 + (qw - bx) * columnFactor;
  const double top = y0 - by * rowFactor, bottom = y0 + (qh - by) * rowFactor;
  const double ox0 = std::max(left, 0.0), ox1 = std::min(right, W);
  const double oy0 = std::max(top, 0.0), oy1 = std::min(bottom, H);
  const double sx0 = left < 0 ? -left / columnFactor : 0;
  const double sx1 = right > W ? qw - (right - W) / columnFactor : qw;
  const double sy0 = top < 0 ? -top / rowFactor : 0;
  const double sy1 = bottom > H ? qh - (bottom - H) / rowFactor : qh;
  const int32_t outColumns = trunc_to_int32(ox1 - ox0), outRows = trunc_to_int32(oy1 - oy0);
  // Content wholly outside, or a visible strip narrower or lower than one
  // output pixel, leaves the canvas blank.
  const bool visible = left < W && right > 0 && top < H && bottom > 0 && outColumns >= 1 &&
                       outRows >= 1 && sx0 < sx1 && sy0 < sy1;
  bool ok = true;
  if (visible) {
    rastScaleSinkContext sink{canvas, sline, trunc_to_int32(oy0)};
    ok = ScaleTPictureWindow(q, &sink, sline, rastScaleSlineSink, nullptr, nullptr,
                             trunc_to_int32(oy0), trunc_to_int32(ox0), outRows, outColumns, sy0,
                             sx0, std::min(sy1, qh), std::min(sx1, qw)) != 0;
  }
  free_sline(sline);
  FreeTPicture(q);
  if (!ok) {
    FreeTPicture(canvas);
    return nullptr;
  }
  return canvas;
}
