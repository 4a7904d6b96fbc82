// The measurement commands: the width of the raster line nearest to a point,
// read from the runs of a one-inch working copy around it, and the size of the
// raster segment traced at a point. Neither changes the current image.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "korvane/bitstring.h"
#include "korvane/mirror.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

namespace {

struct FreeImage {
  void operator()(TPicture* p) const { rastFreeImage(p); }
};
struct FreeSline {
  void operator()(int32_t* s) const { free_sline(s); }
};
using ImageHolder = std::unique_ptr<TPicture, FreeImage>;
using SlineHolder = std::unique_ptr<int32_t, FreeSline>;

struct Run {
  int32_t first, end;  // end one past the last black column
};

void readRow(const TPicture* p, int32_t row, int32_t* runs) {
  GetSlineTPicture(p, uint32_t(row), runs, 0, p->columns - 1, nullptr);
}

// The first run of the row holding column x (ends count as holding it).
bool runAt(const int32_t* runs, int32_t x, Run* out) {
  for (; runs[0] != -1; runs += 2)
    if (runs[0] <= x && x <= runs[1]) {
      *out = {runs[0], runs[1]};
      return true;
    }
  return false;
}

// The first run of the row touching the previous row's run, diagonals included.
bool runTouching(const int32_t* runs, Run previous, Run* out) {
  const int32_t from = std::max(0, previous.first - 1);
  for (; runs[0] != -1; runs += 2)
    if (runs[0] <= previous.end && runs[1] >= from) {
      *out = {runs[0], runs[1]};
      return true;
    }
  return false;
}

int64_t roundedRoot(int64_t n) {
  if (n <= INT32_MAX) return IntSqrtRound(int32_t(n));
  return std::llround(std::sqrt(double(n)));
}

// The viewport as a window of whole pixels inside the picture.
G_EXTENTS viewportInImage(rastImage image) {
  G_EXTENTS v = engine.display.viewport;
  if (v.xmin > v.xmax) std::swap(v.xmin, v.xmax);
  if (v.ymin > v.ymax) std::swap(v.ymin, v.ymax);
  const double W = rastGetImageWidth(image), H = rastGetImageHeight(image);
  v.xmin = std::clamp(v.xmin, 0.0, W);
  v.xmax = std::clamp(v.xmax, 0.0, W);
  v.ymin = std::clamp(v.ymin, 0.0, H);
  v.ymax = std::clamp(v.ymax, 0.0, H);
  return v;
}

// The width across the line through the black pixel (px, py) of the working
// picture, which may be left transposed; 0 when the runs cannot be followed.
int32_t widthAt(TPicture* work, int32_t px, int32_t py, int32_t* runs) {
  readRow(work, py, runs);
  Run base;
  if (!runAt(runs, px, &base)) return 0;
  int32_t L = base.end - base.first;
  if (!MirrorDiagonalTPicture(work)) return 0;
  readRow(work, px, runs);
  Run across;
  if (!runAt(runs, py, &across)) return 0;
  // Follow the line along its shorter run: across it, rows are nearly alike.
  if (L >= across.end - across.first) {
    std::swap(px, py);
    base = across;
    L = across.end - across.first;
  } else if (!MirrorDiagonalTPicture(work)) {
    return 0;
  }
  const int32_t lastRow = int32_t(work->rows) - 1;
  const int32_t low = std::max(0, py - 5), high = std::min(py + 5, lastRow);
  int32_t minStart = base.first, maxStart = base.first, minRow = py, maxRow = py;
  for (const int32_t step : {-1, 1}) {
    Run previous = base;
    for (int32_t r = py + step; r >= low && r <= high; r += step) {
      readRow(work, r, runs);
      Run next;
      if (!runTouching(runs, previous, &next)) break;
      if (std::abs((next.end - next.first) - L) > 4) break;
      minStart = std::min(minStart, next.first);
      maxStart = std::max(maxStart, next.first);
      minRow = std::min(minRow, r);
      maxRow = std::max(maxRow, r);
      previous = next;
    }
  }
  const int64_t dx = maxStart - minStart, dy = maxRow - minRow;
  int64_t width = L;
  if (dx != 0) {
    // The run along the row shortened by the line's slope, rounded to tenths.
    int64_t t = (width * 10 * dy) / roundedRoot(dy * dy + dx * dx);
    if (t % 10 > 4) t += 10;
    width = t / 10;
  }
  return int32_t(std::max<int64_t>(width, 1));
}

}  // namespace

int32_t measureWidth(reditPoint* record) {
  rastImage image = engine.current;
  G_POINT q;
  rastClearLastError();
  if (!rastFindClosestBlackPixel(image, REDIT_POINT_SOURCE(record), &q)) {
    if (rastLastError != RAST_ERR_NOMEM) return REDIT_ST_NO_IMAGE;
    rastClearLastError();
    return REDIT_ST_NO_MEMORY;
  }
  // One inch of rows around the pixel, within the part of the picture on view.
  const G_EXTENTS v = viewportInImage(image);
  const int32_t d = int32_t(rastGetImageRowDPI(image)), h = d / 2;
  const double x0 = std::floor(std::max(v.xmin, q.x - h + 1) + 0.5);
  const double y0 = std::floor(std::max(v.ymin, q.y - h + 1) + 0.5);
  const double x1 = std::floor(std::min(v.xmax, x0 + d) + 0.5);
  const double y1 = std::floor(std::min(v.ymax, y0 + d) + 0.5);
  const int32_t px = int32_t(q.x - x0), py = int32_t(q.y - y0);
  // A pixel outside the window has no run to measure in the working copy.
  if (x1 <= x0 || y1 <= y0 || q.x < x0 || q.x >= x1 || q.y < y0 || q.y >= y1) return REDIT_OK;
  const G_EXTENTS window{x0, y0, x1, y1};
  ImageHolder work(rastScaleImageWindow(image, x1 - x0, y1 - y0, &window));
  if (!work) return REDIT_OK;
  SlineHolder runs(alloc_sline(std::max(work->columns, work->rows)));
  if (!runs) return REDIT_OK;
  if (const int32_t width = widthAt(work.get(), px, py, runs.get()); width > 0)
    REDIT_POINT_WIDTH(record) = width;
  return REDIT_OK;
}

int32_t measureSpeckleSize(reditPoint* record) {
  rastImage image = engine.current;
  G_EXTENTS viewport = engine.display.viewport;
  if (image) clipExtentsToImage(&viewport, image);
  // A held pick waits in the first register image: trace beside it instead.
  const SelectionState& s = engine.sel;
  ImageHolder scratch;
  rastImage target = engine.register1;
  if (s.pickHeld && s.pickCount > 0 && image) {
    scratch.reset(rastAllocRegisterImage(image));
    if (!scratch) return REDIT_ST_NO_MEMORY;
    target = scratch.get();
  } else if (target) {
    rastClearImage(target);
  }
  rastClearLastError();
  if (!rastSelectSegment(image, target, REDIT_POINT_SOURCE(record), &viewport)) {
    if (rastLastError != RAST_ERR_NOMEM) return REDIT_ST_NOTHING;
    rastClearImage(target);
    return REDIT_ST_NO_MEMORY;
  }
  SlineHolder runs(alloc_sline(target->columns));
  if (!runs) return REDIT_ST_NO_MEMORY;
  int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
  for (int32_t r = 0; r < int32_t(target->rows); ++r) {
    readRow(target, r, runs.get());
    const int32_t* p = runs.get();
    if (p[0] == -1) continue;
    top = std::min(top, r);
    bottom = r;
    left = std::min(left, p[0]);
    for (; p[0] != -1; p += 2) right = std::max(right, p[1]);
  }
  if (bottom < 0) return REDIT_ST_NOTHING;
  REDIT_POINT_WIDTH(record) = std::max(bottom - top + 1, right - left);
  return REDIT_OK;
}
