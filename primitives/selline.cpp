// Line selection: the source pixels in a corridor of 30 pixels about the given
// line become run pictures, in a frame where the line is at least as steep as
// 45 degrees so that every row crosses it once; the runs are refined against
// fitted lines, the ends are decided, and the accepted runs are the selection.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "primitives/moments.h"
#include "primitives/polygon.h"
#include "primitives/runrefine.h"
#include "primitives/selection.h"
#include "primitives/selfigure.h"
#include "korvane/bitstring.h"
#include "korvane/boolean.h"
#include "korvane/mirror.h"

namespace {

// The fitted line's column at a row.
int32_t line_column_at(int32_t row) {
  // With lineC = meanX * dirY - meanY * dirX this is meanX + (row - meanY) * dirX / dirY. Mean
  // (50, 100) and direction (3, 10) give lineC 200, so row 110 yields (330 + 200) / 10 = 53. dirY
  // must not be 0; select_line_runs checks that before each takeFittedLine.
  const SelectionContext& c = selectionContext;
  return int32_t((int64_t(row) * c.dirX + c.lineC) / c.dirY);
}

// Passed as a callback to the refinement steps, so its answer changes with the context's current
// line and tolerance. With tolerance 4 a run of 5 pixels from column 20 accepts line columns 16 to
// 28.
bool run_crosses_line(int32_t first, int32_t row, int32_t width) {
  const int64_t t = line_column_at(row), tol = selectionContext.tolerance;
  return t >= int64_t(first) - tol && t <= int64_t(first) + width - 1 + tol;
}

void takeFittedLine() {
  SelectionContext& c = selectionContext;
  const MomentAccumulator& m = momentAccumulator;
  c.meanX = m.lineMeanX;
  c.meanY = m.lineMeanY;
  c.dirX = m.lineDirX;
  c.dirY = m.lineDirY;
  c.lineC = int64_t(c.meanX) * c.dirY - int64_t(c.meanY) * c.dirX;
}

// The box limits are not cut to the picture and may be negative; SelectLineTPicture clips them
// separately and keeps the uncut corner as the run pictures' origin.
struct Corridor {
  int64_t xmin, ymin, xmax, ymax;
  int32_t vertices[8];  // (row, column) pairs
  bool transpose;
};

// The band of half-width e about the line, 30 beyond each end along its long
// axis; the ends come back ordered along that axis.
Corridor line_corridor(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int64_t e) {
  Corridor c{};
  int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t len = int64_t(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
  int64_t v[8];  // (x, y) pairs
  // The longer axis becomes the rows of the working frame; a line at exactly 45 degrees stays
  // untransposed. The divisor below is nonzero because the caller has already turned away
  // coinciding ends.
  if (std::llabs(dx) > std::llabs(dy)) {
    c.transpose = true;
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    dx = x2 - x1;
    dy = y2 - y1;
    // s is how far the line drifts over e steps along the long axis, h the band's half-width
    // measured along the short one. For dx 40, dy 30 and e 30, len is 50, s is 22 and h is 37,
    // which is about 30 at right angles to the line.
    const int64_t s = e * dy / dx, h = e * len / dx;
    const int64_t vv[8] = {x1 - e, y1 - s + h, x1 - e, y1 - s - h,
                           x2 + e, y2 + s - h, x2 + e, y2 + s + h};
    std::copy(vv, vv + 8, v);
    c.xmin = x1 - e;
    c.xmax = x2 + e;
    // The slope's sign decides which corners are extreme: s is negative on a falling line, so the
    // outermost corners change sides.
    if (y1 < y2) {
      c.ymin = y1 - s - h;
      c.ymax = y2 + s + h;
    } else {
      c.ymin = y2 + s - h;
      c.ymax = y1 - s + h;
    }
  } else {
    c.transpose = false;
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    dx = x2 - x1;
    dy = y2 - y1;
    const int64_t s = e * dx / dy, h = e * len / dy;
    const int64_t vv[8] = {x1 - s - h, y1 - e, x1 - s + h, y1 - e,
                           x2 + s + h, y2 + e, x2 + s - h, y2 + e};
    std::copy(vv, vv + 8, v);
    c.ymin = y1 - e;
    c.ymax = y2 + e;
    if (x1 < x2) {
      c.xmin = x1 - s - h;
      c.xmax = x2 + s + h;
    } else {
      c.xmin = x2 + s - h;
      c.xmax = x1 - s + h;
    }
  }
  for (int i = 0; i < 4; ++i) {
    // The polygon wants row before column, so each (x, y) pair is swapped here.
    c.vertices[2 * i] = int32_t(std::clamp<int64_t>(v[2 * i + 1], INT32_MIN, INT32_MAX));
    c.vertices[2 * i + 1] = int32_t(std::clamp<int64_t>(v[2 * i], INT32_MIN, INT32_MAX));
  }
  return c;
}

void collect_line_runs(PPicture* source, PPicture* crossing, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, int32_t first, int32_t last, int32_t W, int32_t* histogram,
                       bool* failed) {
  // D is nonzero because the caller has made sure that at least two rows lie between the ends.
  const int64_t D = int64_t(y2) - y1, E = int64_t(x1) - x2;
  for (int32_t row = first; row <= last; ++row) {
    // The given line's column at this row: from (10, 0) to (20, 100), row 50 gives (1000 + 500) /
    // 100 = 15. With W 7 a run starting at 22 is still taken, one starting at 23 is not.
    const int64_t t = (int64_t(x1) * D + (int64_t(y1) - row) * E) / D;
    for (const PSlice* s = ppRow(source, row); s != nullptr; s = s->next) {
      if (t < int64_t(s->first) - W || t > int64_t(s->last) + W) continue;
      if (!BlackPSlice(crossing, s->first, int16_t(row), int16_t(s->last - s->first + 1))) {
        *failed = true;
        return;
      }
      const int32_t w = s->last - s->first + 1;
      // Runs too long for the histogram are still collected; they just have no say in the line's
      // width.
      if (w < RUN_HISTOGRAM_BINS) histogram[w] += 1;
    }
  }
}

void emptyAcceptedRow(PPicture* accepted, int32_t row) {
  for (PSlice* s = ppRow(accepted, row); s != nullptr;) {
    // Read before the call, since clearing the whole run takes its node out of the row.
    PSlice* next = s->next;
    WhitePSlice(accepted, s->first, int16_t(row), int16_t(s->last - s->first + 1));
    s = next;
  }
}

// A fragment shorter than L rows at either end is dropped.
void trim_line_ends(PPicture* accepted, int32_t first, int32_t last, int32_t L) {
  // With so few rows, trimming could eat the whole line, so it is left alone.
  if (first + L >= last) return;
  if (!ppRowEmpty(accepted, first)) {
    // Only a gap within the first L rows condemns the stretch before it. With L 8 and first 0,
    // rows 0 to 4 followed by an empty row 5 are dropped, while rows 0 to 7 all filled are kept.
    for (int32_t j = first; j <= first + L - 1; ++j)
      if (ppRowEmpty(accepted, j)) {
        for (int32_t k = first; k < j; ++k) emptyAcceptedRow(accepted, k);
        break;
      }
  }
  if (!ppRowEmpty(accepted, last)) {
    for (int32_t j = last; j >= last - L + 1; --j)
      if (ppRowEmpty(accepted, j)) {
        for (int32_t k = j + 1; k <= last; ++k) emptyAcceptedRow(accepted, k);
        break;
      }
  }
}

// End mode 1: a stretch that reaches the first or last row is removed whole, whatever its length,
// leaving just the parts that stop short of both.
int strip_end_stretches(PPicture* accepted, int32_t first, int32_t last) {
  if (!ppRowEmpty(accepted, first)) {
    int32_t j = first;
    while (j <= last && !ppRowEmpty(accepted, j)) emptyAcceptedRow(accepted, j++);
    if (j == last) return 0;
  }
  if (!ppRowEmpty(accepted, last))
    for (int32_t j = last; j > first && !ppRowEmpty(accepted, j); --j) emptyAcceptedRow(accepted, j);
  return 1;
}

// Moves each end outwards from the outermost accepted row across the adjoining crossing rows, to
// the first row without one. With accepted rows from 20 and crossing rows 12 to 19, end1 becomes
// 11. If the crossing rows reach the range's edge, the end lies one row outside it.
void crossing_bounded_ends(PPicture* crossing, PPicture* accepted, int32_t first, int32_t last,
                           int32_t* end1, int32_t* end2) {
  *end1 = first;
  *end2 = last;
  for (int32_t f = first; f <= last - 1; ++f)
    if (!ppRowEmpty(accepted, f)) {
      int32_t i = f - 1;
      while (i >= first && !ppRowEmpty(crossing, i)) --i;
      *end1 = i;
      break;
    }
  for (int32_t f = last; f >= first + 1; --f)
    if (!ppRowEmpty(accepted, f)) {
      int32_t i = f + 1;
      while (i <= last && !ppRowEmpty(crossing, i)) ++i;
      *end2 = i;
      break;
    }
}

// Marks an end with neither an accepted nor a crossing run in its outermost row. It can't be
// mistaken for a row, as box heights stop at 32767 and rows count from 0.
constexpr int32_t kOpenEnd = 32767;

// End mode 2: strips the stretches touching the outer rows and notes where each stopped. If the
// stretch ends in blank, the end is set m rows back into it: rows 0 to 19 with m 5 give 15. If a
// crossing run follows, the end is that row, 20. Returns 0 when a stretch spans the whole range.
int strip_ends_measure(PPicture* crossing, PPicture* accepted, int32_t first, int32_t last,
                       int32_t* end1, int32_t* end2, int32_t m) {
  if (!ppRowEmpty(accepted, first)) {
    int32_t j = first;
    while (j < last && !ppRowEmpty(accepted, j)) emptyAcceptedRow(accepted, j++);
    if (j >= last) return 0;
    *end1 = ppRowEmpty(crossing, j) ? j - m : j;
  } else {
    *end1 = !ppRowEmpty(crossing, first) ? first : kOpenEnd;
  }
  if (!ppRowEmpty(accepted, last)) {
    int32_t j = last;
    while (j > first && !ppRowEmpty(accepted, j)) emptyAcceptedRow(accepted, j--);
    if (j <= first) return 0;
    *end2 = ppRowEmpty(crossing, j) ? j + m : j;
  } else {
    *end2 = !ppRowEmpty(crossing, last) ? last : kOpenEnd;
  }
  return 1;
}

int resolve_open_ends(PPicture* crossing, int32_t first, int32_t last, int32_t* end1,
                      int32_t* end2) {
  // Taken now because the marks are overwritten below.
  const bool bothOpen = *end1 == kOpenEnd && *end2 == kOpenEnd;
  if (*end1 == kOpenEnd) {
    int32_t j = first;
    while (j <= last - 1 && ppRowEmpty(crossing, j)) ++j;
    if (j > last - 1) return 0;
    *end1 = j;
  }
  if (*end2 == kOpenEnd) {
    for (int32_t j = last; j >= first + 1; --j)
      if (!ppRowEmpty(crossing, j)) {
        *end2 = j;
        break;
      }
  }
  if (!bothOpen) return 1;
  // When neither end was fixed by a run in the outer rows, an unbroken series of crossing rows is
  // refused; at least one row without a crossing run must lie between the ends.
  for (int32_t j = *end1; j <= *end2 - 1; ++j)
    if (ppRowEmpty(crossing, j)) return 1;
  return 0;
}

// Ends in the working frame, relative to the box and possibly transposed; SelectLineTPicture
// converts them back.
struct LineResult {
  int32_t x1, y1, x2, y2;
  int16_t width;
};

// Working frame: rows along the line, box coordinates.
int select_line_runs(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t x1,
                     int32_t y1, int32_t x2, int32_t y2, int32_t W, int32_t endMode,
                     int32_t gapClosing, LineResult* out) {
  SelectionContext& c = selectionContext;
  // The context is shared beyond this call, so the circle values are zeroed before the refinement
  // steps use it.
  c.circleX = c.circleY = 0;
  c.radius = 0;
  c.radius2 = 0;
  const int32_t first = std::max(std::min(y1, y2), 0);
  const int32_t last = std::min(std::max(y1, y2), int32_t(source->rows) - 1);
  if (first >= last) return 0;
  // Must come before the runs are collected: crossing serves as scratch here and is handed back
  // empty.
  if (gapClosing && !closeRunGaps(source, crossing)) return 0;

  int32_t histogram[RUN_HISTOGRAM_BINS];
  clear_run_histogram(histogram);
  bool failed = false;
  collect_line_runs(source, crossing, x1, y1, x2, y2, first, last, W, histogram, &failed);
  if (failed) return 0;
  // The commonest run length is taken as the line's width along a row, and the limit L allows 4
  // more: a peak of 5 gives 9.
  int32_t m = run_histogram_peak(histogram);
  if (m > 45) return 0;
  int32_t L = m + 4;

  init_moments(255);
  // The first fit rests on the collected runs, as nothing is accepted yet. It replaces the
  // caller's rough line, and the split that follows fills accepted by testing runs against it.
  accumulate_run_centres(crossing, L, false);
  fit_moment_line(0);
  if (momentAccumulator.lineDirY == 0) return 0;
  takeFittedLine();
  c.tolerance = 4;
  if (!split_crossed_runs(crossing, accepted, first, last, L, run_crosses_line)) return 0;

  clear_run_histogram(histogram);
  c.tolerance = 0;
  if (!merge_row_runs(source, crossing, accepted, first, last, L, run_crosses_line, histogram))
    return 0;
  // Width and line are measured again, now from accepted runs, so that the later steps work with
  // tighter figures than the first guess. The histogram was cleared above so that the merge's
  // counts stand alone.
  m = run_histogram_peak(histogram);
  L = m + 4;

  init_moments(255);
  accumulate_row_centres(accepted, first, last, m, false);
  fit_moment_line(0);
  if (momentAccumulator.lineDirY == 0) return 0;
  takeFittedLine();
  c.tolerance = 3;

  if (!reclassify_runs(source, crossing, accepted, first, last, L, run_crosses_line) ||
      !absorb_short_stretches(source, crossing, accepted, first, last, m, L) ||
      !extend_crossing_flares(crossing, accepted, first, last, m))
    return 0;

  int32_t r1 = first, r2 = last;
  switch (endMode) {
    case 1:
      if (!strip_end_stretches(accepted, first, last)) return 0;
      if (!check_segments(source, crossing, accepted, first, last, line_column_at, L)) return 0;
      {
        // A line filling every row from first to last is stripped completely while
        // strip_end_stretches still returns 1, so an empty result is caught here.
        bool any = false;
        for (int32_t row = first; row <= last && !any; ++row) any = !ppRowEmpty(accepted, row);
        if (!any) return 0;
      }
      crossing_bounded_ends(crossing, accepted, first, last, &r1, &r2);
      break;
    case 2:
      if (!strip_ends_measure(crossing, accepted, first, last, &r1, &r2, m)) return 0;
      if (!check_segments(source, crossing, accepted, first, last, line_column_at, L)) return 0;
      if (!resolve_open_ends(crossing, first, last, &r1, &r2)) return 0;
      break;
    default:
      trim_line_ends(accepted, first, last, L);
      if (!check_segments(source, crossing, accepted, first, last, line_column_at, L)) return 0;
      break;
  }

  bool locateFailed = false;
  CrossingRecord* crossings =
      locate_intersects(source, crossing, accepted, first, last, &locateFailed);
  if (locateFailed) return 0;
  // Owns the crossing records from here on, so each return below frees them. The steps get the
  // address of this head, and whatever it points to at the end is what is freed.
  struct FreeList {
    CrossingRecord* list;
    ~FreeList() { free_intersects(list); }
  } freeList{crossings};
  if (!absorb_crossing_stretches(crossing, accepted, &freeList.list)) return 0;
  close_intersect_bounds(crossing, first, last, freeList.list);
  if (!bridge_intersects(source, crossing, accepted, L, line_column_at, freeList.list)) return 0;

  // Modes 1 and 2 have set their ends already; otherwise they are the outermost accepted rows,
  // looked up only now because bridging the crossings can still change them.
  if (endMode != 1 && endMode != 2) {
    r1 = first;
    while (r1 <= last && ppRowEmpty(accepted, r1)) ++r1;
    if (r1 > last) return 0;
    r2 = last;
    while (r2 >= first && ppRowEmpty(accepted, r2)) --r2;
  }

  // The perpendicular thickness of a line whose row runs are m long, and the
  // ends moved inwards by about half of it.
  const int64_t dx = c.dirX, dy = std::llabs(int64_t(c.dirY));
  const int64_t n = IntSqrtRound(int32_t(dx * dx + dy * dy));
  // Kept in tenths so that the width can be rounded. With m 10 and direction (3, 4), n is 5, v is
  // 80 and the width 8; the ends then move by 64 / 20 = 3 rows.
  const int64_t v = int64_t(m) * 10 * dy / n;
  const int64_t width = v / 10 + (v % 10 >= 5 ? 1 : 0);
  const int64_t d = (v * dy / n) / 20;
  r1 += int32_t(d);
  r2 -= int32_t(d);
  // The reported ends lie on the fitted line, so they need not be selected pixels.
  out->x1 = line_column_at(r1);
  out->y1 = r1;
  out->x2 = line_column_at(r2);
  out->y2 = r2;
  out->width = int16_t(std::min<int64_t>(width, INT16_MAX));
  return 1;
}

}  // namespace

int SelectLineTPicture(TPicture* source, TPicture* selection, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t endMode, int32_t gapClosing,
                       int32_t width, int32_t* fitX1, int32_t* fitY1, int32_t* fitX2,
                       int32_t* fitY2, int16_t* fitWidth) {
  const int32_t W = widthTolerance(width);
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  if (ax == bx && ay == by) return 0;
  // May swap the two ends, so the fitted ends come back ordered along the long axis and not in the
  // caller's order.
  Corridor c = line_corridor(ax, ay, bx, by, SELECT_BAND);
  const int64_t boxWidth = c.xmax - c.xmin + 1, boxHeight = c.ymax - c.ymin + 1;
  int64_t firstColumn = std::max<int64_t>(c.xmin, 0);
  int64_t lastColumn = std::min<int64_t>(c.xmax, int64_t(source->columns) - 1);
  int64_t firstRow = std::max<int64_t>(c.ymin, 0);
  int64_t lastRow = std::min<int64_t>(c.ymax, int64_t(source->rows) - 1);
  // Run pictures hold 16-bit coordinates, which limits the box. Returns up to here leave the
  // selection untouched.
  if (firstColumn >= lastColumn || firstRow >= lastRow || boxWidth > 32767 || boxHeight > 32767)
    return 0;

  bool transposed = false;
  // Empties the selection and, if it is currently transposed, turns it back so that the caller
  // gets it in its own orientation. The flag is set only after a mirror has succeeded.
  auto fail = [&]() {
    ClearTPicture(selection);
    if (transposed && !MirrorDiagonalTPicture(selection)) MirrorDiagonalTPicturePanic(selection);
    return 0;
  };
  // The selection doubles as a mask: the corridor is filled, then cut down to the source's pixels.
  // The source itself is only read and never mirrored.
  if (!FillPolygonTPicture(selection, c.vertices, 4, 1)) return fail();
  if (!TPictureAndTPicture(selection, source, 0)) return fail();

  int64_t ox = c.xmin, oy = c.ymin, w = boxWidth, h = boxHeight;
  if (c.transpose) {
    if (!MirrorDiagonalTPicture(selection)) return fail();
    transposed = true;
    // All coordinates must change axes together with the selection, or the runs would be read from
    // the wrong place.
    std::swap(ax, ay);
    std::swap(bx, by);
    std::swap(ox, oy);
    std::swap(w, h);
    std::swap(firstColumn, firstRow);
    std::swap(lastColumn, lastRow);
  }

  LineResult result{};
  {
    RunPictureSet runs;
    PPicture* sourceRuns = runs.make(int32_t(h), int32_t(w));
    if (sourceRuns == nullptr ||
        !readBoxRuns(selection, sourceRuns, int32_t(firstRow), int32_t(lastRow),
                     int32_t(firstColumn), int32_t(lastColumn), int32_t(ox), int32_t(oy)))
      return fail();
    // The pixels now live in sourceRuns, so the selection can be emptied to receive the accepted
    // runs.
    ClearTPicture(selection);
    PPicture* crossing = runs.make(int32_t(h), int32_t(w));
    PPicture* accepted = runs.make(int32_t(h), int32_t(w));
    if (crossing == nullptr || accepted == nullptr) return fail();
    // Subtracting the uncut box corner keeps positions valid even when the corridor starts outside
    // the picture; the rows out there simply hold no runs.
    if (!select_line_runs(sourceRuns, crossing, accepted, int32_t(ax - ox), int32_t(ay - oy),
                          int32_t(bx - ox), int32_t(by - oy), W, endMode, gapClosing, &result))
      return fail();
    if (!writeRuns(selection, accepted, ox, oy)) return fail();
  }

  // Undoes the shift to the box first and the transposition second, the reverse of the way in. The
  // fit outputs are written after the last failure exit, so a 0 result leaves them unchanged.
  int64_t rx1 = result.x1 + ox, ry1 = result.y1 + oy, rx2 = result.x2 + ox, ry2 = result.y2 + oy;
  if (transposed) {
    std::swap(rx1, ry1);
    std::swap(rx2, ry2);
    if (!MirrorDiagonalTPicture(selection)) {
      ClearTPicture(selection);
      MirrorDiagonalTPicturePanic(selection);
      return 0;
    }
  }
  *fitX1 = int32_t(rx1);
  *fitY1 = int32_t(ry1);
  *fitX2 = int32_t(rx2);
  *fitY2 = int32_t(ry2);
  *fitWidth = result.width;
  return 1;
}
