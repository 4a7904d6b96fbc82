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

// The output rows of a content scaled about a base point: the first, how
// many, and the content rows they are scaled from.
struct OutputRows {
  int32_t first = 0, count = 0;
  double ymin = 0, ymax = 0;
};

// A whole number a rounding step away counts as that number.
double ceilNear(double v) { return std::ceil(v - 1e-9 * std::max(1.0, std::fabs(v))); }

OutputRows enlargedRows(double top, double bottom, double H, double factor) {
  OutputRows r;
  const double first = std::max(ceilNear(top), 0.0), end = std::min(ceilNear(bottom), H);
  if (!(end > first)) return r;
  r.first = trunc_to_int32(first);
  r.count = trunc_to_int32(end - first);
  r.ymin = (first - top) / factor;
  r.ymax = (end - top) / factor;
  return r;
}

// Reductions keep the output box of the scaled content, cut to the picture.
OutputRows reducedRows(double top, double bottom, double H, double qh, double factor) {
  OutputRows r;
  const double oy0 = std::max(top, 0.0), oy1 = std::min(bottom, H);
  r.first = trunc_to_int32(oy0);
  r.count = trunc_to_int32(oy1 - oy0);
  r.ymin = top < 0 ? -top / factor : 0;
  r.ymax = std::min(bottom > H ? qh - (bottom - H) / factor : qh, qh);
  return r;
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

  // In place the caller hands over an unprotected picture only.
  if (!copy && pictureIsProtected(image)) {
    api_failed(kName);
    return nullptr;
  }
  TPicture* canvas = AllocRegisterTPicture(image);
  if (!canvas) {
    api_failed(kName);
    return nullptr;
  }
  // A row of the output is never wider than the picture.
  int32_t* sline = alloc_sline(image->columns);
  if (!sline) {
    FreeTPicture(canvas);
    api_failed(kName);
    return nullptr;
  }
  // The content's whole tiles, as the crop would cut them.
  uint32_t firstColumn, firstRow, lastColumn, lastRow;
  GetTPictureBounds(image, &firstColumn, &firstRow, &lastColumn, &lastRow);
  if (lastColumn == 0) {
    // Nothing to scale: the blank canvas is the result.
    free_sline(sline);
    if (!copy) FreeTPicture(image);
    return canvas;
  }
  const double cx = firstColumn, cy = firstRow;
  const double qw = lastColumn - firstColumn + 1, qh = lastRow - firstRow + 1;
  // The base point in the content, and where the content lands once scaled about it.
  const double bx = x0 - cx, by = y0 - cy;
  const double left = x0 - bx * columnFactor, right = x0 + (qw - bx) * columnFactor;
  const double top = y0 - by * rowFactor, bottom = y0 + (qh - by) * rowFactor;
  const double ox0 = std::max(left, 0.0), ox1 = std::min(right, W);
  const double sx0 = left < 0 ? -left / columnFactor : 0;
  const double sx1 = right > W ? qw - (right - W) / columnFactor : qw;
  const int32_t outColumns = trunc_to_int32(ox1 - ox0);
  // Rows: when enlarging, output row Y shows content row floor((Y - top) /
  // factor), so the base row stays where it was. The rows from the first
  // whole row at or below top to the last one starting above bottom are made;
  // the last may start inside the content's last row and end past it, so the
  // content gets one white tile row below it to read into.
  OutputRows rows = rowFactor >= 1 ? enlargedRows(top, bottom, H, rowFactor)
                                   : reducedRows(top, bottom, H, qh, rowFactor);
  // Content wholly outside, or a visible strip narrower or lower than one
  // output pixel, leaves the canvas blank.
  const bool visible = left < W && right > 0 && top < H && bottom > 0 && outColumns >= 1 &&
                       rows.count >= 1 && sx0 < sx1 && rows.ymin < rows.ymax;
  if (!visible) {
    free_sline(sline);
    if (!copy) FreeTPicture(image);
    return canvas;
  }
  // The content is a picture of its own, and the caller's picture is given up
  // only once the scaled one exists: a failure anywhere leaves it whole.
  TPicture* q = CopyTPictureWindow(image, firstRow / 32, firstColumn / 32,
                                   uint32_t(qh) + (rowFactor >= 1 ? 32 : 0), uint32_t(qw));
  if (!q) {
    free_sline(sline);
    FreeTPicture(canvas);
    api_failed(kName);
    return nullptr;
  }
  rastScaleSinkContext sink{canvas, sline, rows.first};
  const bool ok = ScaleTPictureWindow(q, &sink, sline, rastScaleSlineSink, nullptr, nullptr,
                                      rows.first, trunc_to_int32(ox0), rows.count, outColumns,
                                      rows.ymin, sx0, rows.ymax, std::min(sx1, qw)) != 0;
  free_sline(sline);
  FreeTPicture(q);
  if (!ok) {
    FreeTPicture(canvas);
    return nullptr;
  }
  if (!copy) FreeTPicture(image);
  return canvas;
}
