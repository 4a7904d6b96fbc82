// Image API: a continuous window of a picture scaled for display and handed to
// the caller row by row (as runs or row words) or span by span.
#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"

namespace {

// The window may reach the picture's far edges: it is continuous.
bool windowInside(const TPicture* p, const G_EXTENTS* w) {
  return !(w->ymin < 0 || w->xmin < 0 || w->ymax > double(p->rows) ||
           w->xmax > double(p->columns));
}

}  // namespace

int32_t rastDisplayImageAsBitmap(rastImage image, void*, void*, void*, void* record) {
  constexpr const char* kName = "rastDisplayImageAsBitmap";
  if (api_image(image, kName) && api_arg(record, kName)) rastFail(RAST_ERR_NOT_IMPLEMENTED, kName);
  return 0;
}

int32_t rastDisplayImageAsLineDraw(rastImage image, rastSpanFunc span, int32_t columnOffset,
                                   int32_t firstRow, int32_t columns, int32_t rows,
                                   const G_EXTENTS* window) {
  constexpr const char* kName = "rastDisplayImageAsLineDraw";
  if (!api_image(image, kName) || !api_arg(window, kName) ||
      !api_value(windowInside(image, window), kName) ||
      !(span != nullptr || api_refuse(RAST_ERR_NULL_ARG, kName)))
    return 0;
  // An output without rows or columns has no run to report.
  if (rows < 1 || columns < 1) return 1;
  // Only running out of memory stops the scaler now; that is not a success.
  return ScaleTPictureWindowToSpans(image, span, firstRow, columnOffset, rows, columns,
                                    window->ymin, window->xmin, window->ymax, window->xmax) != 0
             ? 1
             : 0;
}

int32_t rastDisplayImage(rastImage image, void* context, rastDisplayStartFunc start,
                         rastDisplayEndFunc end, int32_t* sline, rastSlineSink slineSink,
                         uint32_t* words, rastWordsSink wordsSink, int32_t columnOffset,
                         int32_t firstRow, int32_t columns, int32_t rows,
                         const G_EXTENTS* window) {
  constexpr const char* kName = "rastDisplayImage";
  if (!api_image(image, kName) || !api_arg(window, kName)) return 0;
  // A sink is needed, and each sink given needs its buffer.
  const bool sinksUsable =
      (slineSink || wordsSink) && (!slineSink || sline) && (!wordsSink || words);
  if (!sinksUsable) return api_refuse(RAST_ERR_NULL_ARG, kName);
  if (!api_value(windowInside(image, window), kName)) return 0;
  if (start && !start(context, firstRow, columnOffset, rows, columns)) return 0;
  const int32_t result =
      ScaleTPictureWindow(image, context, sline, slineSink, words, wordsSink, firstRow,
                          columnOffset, rows, columns, window->ymin, window->xmin, window->ymax,
                          window->xmax);
  if (end && !end(context)) return 0;
  return result;
}
