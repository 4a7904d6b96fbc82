// Polyline object selection: the polyline, drawn thin, bridges every object of
// the colour it touches, so one seed fill from its first pixel takes them all;
// the bridge is then taken away again.
#include <algorithm>

#include "primitives/fill.h"
#include "primitives/lines.h"
#include "primitives/seedfill.h"
#include "primitives/selection.h"
#include "primitives/selrows.h"
#include "korvane/boolean.h"
#include "korvane/sline.h"

namespace {

// The first pixel of the picture in row-major order within the window.
bool firstPixel(const TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t* list, int32_t* x, int32_t* y) {
  for (int32_t row = y0; row <= y1; ++row) {
    if (selReadRuns(picture, uint32_t(row), x0, x1, 1, list) > 0) {
      *x = list[0];
      *y = row;
      return true;
    }
  }
  return false;
}

}  // namespace

int SelectObjectPolyLinesTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                                  int32_t x1, int32_t y1, int32_t colour, int32_t count,
                                  const int32_t* points) {
  colour = colour != 0 ? 1 : 0;
  TPicture* work = AllocRegisterTPicture(source);
  if (work == nullptr) return 0;
  struct Release {
    TPicture* p;
    ~Release() { FreeTPicture(p); }
  } releaseWork{work};

  for (int32_t i = 0; i + 1 < count; ++i)
    if (!DrawThinLineTPicture(work, points[2 * i], points[2 * i + 1], points[2 * i + 2],
                              points[2 * i + 3], 1))
      return 0;

  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = int32_t(std::min<int64_t>(x1, int64_t(source->columns) - 1));
  y1 = int32_t(std::min<int64_t>(y1, int64_t(source->rows) - 1));
  if (x0 > x1 || y0 > y1) return 0;

  // Keep only the polyline's pixels inside the window; the selection ends clear.
  if (!FillRectangleTPicture(selection, x0, y0, x1, y1, 1)) {
    ClearTPicture(selection);
    return 0;
  }
  if (!TPictureAndTPicture(work, selection, 1)) {
    ClearTPicture(selection);
    return 0;
  }

  int32_t seedX = 0, seedY = 0;
  {
    int32_t* list = alloc_sline(uint32_t(x1 - x0) + 3);
    if (list == nullptr) return 0;
    const bool found = firstPixel(work, x0, y0, x1, y1, list, &seedX, &seedY);
    free_sline(list);
    if (!found) return 0;
  }

  // The bridge: the polyline's pixels of the other colour, given the colour for
  // the fill so that it joins every object the polyline touches.
  const int32_t seed[2] = {seedX, seedY};
  if (colour == 1) {
    if (!TPictureAndNotTPicture(work, source, 0)) return 0;
    if (!TPictureOrTPicture(source, work, 0)) {
      TPictureAndNotTPicture(source, work, 1);
      return 0;
    }
    if (!seed_fill_objects(source, selection, x0, y0, x1, y1, colour, 1, seed)) {
      TPictureAndNotTPicture(source, work, 1);
      return 0;
    }
    if (!TPictureAndNotTPicture(source, work, 0) || !TPictureAndNotTPicture(selection, work, 1)) {
      TPictureOrTPicture(source, selection, 1);
      TPictureAndNotTPicture(source, work, 1);
      ClearTPicture(selection);
      return 0;
    }
  } else {
    if (!TPictureAndTPicture(work, source, 0)) return 0;
    if (!TPictureAndNotTPicture(source, work, 0)) {
      TPictureOrTPicture(source, work, 1);
      return 0;
    }
    if (!seed_fill_objects(source, selection, x0, y0, x1, y1, colour, 1, seed)) {
      TPictureOrTPicture(source, work, 1);
      return 0;
    }
    if (!TPictureOrTPicture(source, work, 0) || !TPictureAndNotTPicture(selection, work, 1)) {
      TPictureAndNotTPicture(source, selection, 1);
      TPictureOrTPicture(source, work, 1);
      ClearTPicture(selection);
      return 0;
    }
  }
  return TPictureIsAllWhite(selection) ? 0 : 1;
}
