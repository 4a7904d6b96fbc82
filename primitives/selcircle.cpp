// Circle and arc selection: the source pixels in a ring band of 30 pixels
// about the given figure become run pictures. A ring cannot be scanned by rows
// alone, so its left and right sides are refined row by row and its top and
// bottom sides on the transposed band, each with its own crossing and accepted
// pictures, against fitted circles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "primitives/arcband.h"
#include "primitives/circles.h"
#include "primitives/moments.h"
#include "primitives/polygon.h"
#include "primitives/runrefine.h"
#include "primitives/selection.h"
#include "primitives/selfigure.h"
#include "korvane/bitstring.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"

namespace {

// Indexes RingWork::sides. LEFT and RIGHT use the picture's own rows and columns; TOP and BOTTOM
// live in the transposed frame, where a row is an x and a column is a y.
enum { LEFT = 0, RIGHT = 1, TOP = 2, BOTTOM = 3 };

// One quarter view of the ring. Candidate runs start in crossing and the refinement steps sort the
// figure's runs into accepted; makeSides creates both or neither, so present() needs to test only
// one.
struct Side {
  PPicture* crossing = nullptr;
  PPicture* accepted = nullptr;
  RowRange ranges[2];
  // The start values form an empty span, so taking the minimum and maximum over the ranges works,
  // and a side without ranges gives row loops nothing to visit.
  int32_t lo = 32767, hi = 0;  // working range
  bool present() const { return accepted != nullptr; }
};

// The pointers are plain references to pictures made by the caller's RunPictureSet, which must
// outlive this struct. transposed stays null when neither TOP nor BOTTOM is wanted.
struct RingWork {
  PPicture* main = nullptr;
  PPicture* transposed = nullptr;
  Side sides[4];
  int32_t fitX = 0, fitY = 0, radius = 0;  // the fitted circle, box coordinates
};

bool transposedSide(int k) { return k == TOP || k == BOTTOM; }

// Takes the magnitude first, so a row beyond the circle's reach yields a number instead of a
// failure: radius 10 at offset 12 gives the root of 44. Values past INT32_MAX are capped, so long
// distances saturate near 46341.
int32_t sqrtRound64(int64_t n) {
  n = std::llabs(n);
  return IntSqrtRound(int32_t(std::min<int64_t>(n, INT32_MAX)));
}

int64_t square(int64_t v) { return v * v; }

// Points the context at one side: its sign, and the centre in its frame.
void enterSide(const RingWork& w, int k) {
  // The refinement steps and their callbacks read this shared context, so it must be set for a
  // side before any step runs on it. The centre is swapped for transposed sides; the ring bounds
  // are left alone, as setRing handles them for all sides at once.
  SelectionContext& c = selectionContext;
  c.side = (k == LEFT || k == TOP) ? -1 : 1;
  c.circleX = transposedSide(k) ? w.fitY : w.fitX;
  c.circleY = transposedSide(k) ? w.fitX : w.fitY;
  c.radius = w.radius;
  c.radius2 = square(w.radius);
}

// Tests the two end pixels of the run against the squared ring bounds, after checking that its
// middle lies on the current side of the centre. A middle exactly on the centre column belongs to
// neither side.
bool run_on_ring(int32_t first, int32_t row, int32_t width) {
  const SelectionContext& c = selectionContext;
  const int64_t mid = int64_t(first) + width / 2;
  if (c.side > 0 ? mid <= c.circleX : mid >= c.circleX) return false;
  const int64_t dy = square(int64_t(row) - c.circleY);
  const int64_t d1 = square(int64_t(first) - c.circleX) + dy;
  // This is the distance to the last pixel: with centre 100, first 60 and width 5, the last pixel
  // is 64 and 100 + 1 - 60 - 5 = 36.
  const int64_t d2 = square(c.circleX + 1 - first - width) + dy;
  // Only a run with both ends inside the hole, or both ends beyond the outer bound, fails. A run
  // spanning the whole ring therefore passes.
  return (d1 >= c.inner || d2 >= c.inner) && (d1 <= c.outer || d2 <= c.outer);
}

// Solves the circle equation for the current side. With centre (100, 100) and radius 50, row 130
// gives an offset of 40, so column 60 for side -1 and 140 for side +1; on a transposed side the
// result is a y.
int32_t circle_column_at(int32_t row) {
  const SelectionContext& c = selectionContext;
  return int32_t(c.circleX + c.side * sqrtRound64(c.radius2 - square(int64_t(row) - c.circleY)));
}

PPicture* pictureOf(const RingWork& w, int k) { return transposedSide(k) ? w.transposed : w.main; }

// The runs of one orientation near the circle of radius H go to the crossing
// picture of their side, and their radial widths to the histogram.
bool collect_ring_runs(PPicture* picture, Side& left, Side& right, int64_t cx, int64_t cy,
                       int32_t H, int64_t inner, int64_t outer, int32_t* histogram) {
  // No transposed picture means no TOP or BOTTOM side, which is a success; false is kept for a run
  // that could not be stored.
  if (picture == nullptr) return true;
  // If no present side has a non-empty range, these values survive the clamping below and the row
  // loop does not run.
  int32_t from = INT32_MAX, to = INT32_MIN;
  for (const Side* s : {&left, &right}) {
    if (!s->present()) continue;
    for (const RowRange& r : s->ranges)
      if (!r.empty()) {
        from = std::min(from, r.lo);
        to = std::max(to, r.hi);
      }
  }
  from = std::max(from, 0);
  to = std::min(to, int32_t(picture->rows) - 1);
  for (int32_t row = from; row <= to; ++row) {
    for (const PSlice* s = ppRow(picture, row); s != nullptr; s = s->next) {
      const int64_t first = s->first, width = s->last - s->first + 1, last = s->last;
      Side* side = nullptr;
      // A run that reaches or spans the centre column fits neither test and is dropped, since it
      // cannot be given to one side.
      if (first + width < cx && left.present() &&
          (left.ranges[0].holds(row) || left.ranges[1].holds(row)))
        side = &left;
      else if (first > cx && right.present() &&
               (right.ranges[0].holds(row) || right.ranges[1].holds(row)))
        side = &right;
      if (side == nullptr) continue;
      const int64_t dy = square(row - cy);
      const int64_t d1 = square(first - cx) + dy, d2 = square(cx + 1 - first - width) + dy;
      if ((d1 < inner && d2 < inner) || (d1 > outer && d2 > outer)) continue;
      // The run is copied, not moved: the picture keeps its runs because later steps consult it
      // again as the source.
      if (!BlackPSlice(side->crossing, s->first, int16_t(row), int16_t(width))) return false;
      // Scales the width along the row by the near end's distance from the centre over H, which
      // approximates the thickness across the ring. A run of width 5 starting 80 right of the
      // centre with H = 100 counts as 4. Results outside the bins are not counted, but the run
      // stays a candidate.
      const int64_t radial = (side == &left ? cx - last : first - cx) * width / H;
      if (radial >= 0 && radial < RUN_HISTOGRAM_BINS) histogram[radial] += 1;
    }
  }
  return true;
}

// The three given points must lie within the band of the fitted circle.
bool pointsNearFit(const RingWork& w, const ArcPoint* points) {
  // Guards against a fit pulled away by other figures in the band: each given point may be at most
  // SELECT_BAND from the fitted circle. Points and fit must both be in box coordinates.
  for (int i = 0; i < 3; ++i) {
    const int32_t d = sqrtRound64(square(w.fitX - points[i].x) + square(w.fitY - points[i].y));
    if (std::abs(d - w.radius) > SELECT_BAND) return false;
  }
  return true;
}

// Reads the shared moment accumulator, so init_moments and the accumulation over all sides must
// come first. A radius of 0 means no circle was found; the fields of w are overwritten even then.
bool takeFit(RingWork& w) {
  fit_moment_circle(0);
  w.fitX = momentAccumulator.circleX;
  w.fitY = momentAccumulator.circleY;
  w.radius = momentAccumulator.circleRadius;
  return w.radius != 0;
}

// Callers pass plain radii and the bounds are stored squared. A negative inner radius is cut to 0
// first, because squaring -3 would otherwise open a hole of radius 3.
void setRing(int64_t inner, int64_t outer) {
  selectionContext.inner = square(std::max<int64_t>(0, inner));
  selectionContext.outer = square(outer);
}

// Drops a fragment shorter than L rows at an arc end.
void trim_arc_end(PPicture* accepted, int32_t start, int32_t limit, int32_t L) {
  // Walks from the arc's end into the arc, downwards or upwards in rows depending on whether start
  // lies before limit, and erases the filled rows met if the stretch is too short.
  const int32_t lastRow = accepted->rows - 1;
  int32_t end, step;
  if (start < limit) {
    if (limit < 0) return;
    start = std::max(start, 0);
    limit = std::min(limit, lastRow);
    // Looking L rows ahead is enough, since a stretch that long is kept whatever follows.
    end = std::min(start + L, limit);
    step = 1;
  } else {
    if (start < 0) return;
    limit = std::max(limit, 0);
    start = std::min(start, lastRow);
    end = std::max(start - L, limit);
    step = -1;
  }
  // An end row without runs has no fragment attached to it, so nothing is erased.
  if (ppRowEmpty(accepted, start)) return;
  int32_t stop = start;
  while (stop != end && !ppRowEmpty(accepted, stop)) stop += step;
  // With L = 7 and rows 40 to 44 filled, a walk from 40 stops at 45; 5 is less than 7, so those
  // five rows are cleared. A walk halted early by limit counts as short too.
  if (std::abs(stop - start) >= L) return;
  for (int32_t row = start; row != stop; row += step)
    for (PSlice* s = ppRow(accepted, row); s != nullptr;) {
      // The successor is fetched first, because whitening the run may remove this slice from the
      // row's list.
      PSlice* next = s->next;
      WhitePSlice(accepted, s->first, int16_t(row), int16_t(s->last - s->first + 1));
      s = next;
    }
}

bool first_filled_row(const PPicture* p, int32_t from, int32_t towards, int32_t* out) {
  // Scans in either direction and excludes the row given by towards. *out is written only when a
  // filled row is found.
  const int32_t lastRow = p->rows - 1;
  if (from < towards) {
    towards = std::min(towards, lastRow);
    for (int32_t row = std::max(from, 0); row < towards; ++row)
      if (!ppRowEmpty(p, row)) return *out = row, true;
  } else {
    towards = std::max(towards, 0);
    for (int32_t row = std::min(from, lastRow); row > towards; --row)
      if (!ppRowEmpty(p, row)) return *out = row, true;
  }
  return false;
}

// Searches from an arc end into the arc, side by side, for the first accepted
// row; the end then lies on the fitted circle at that row.
bool find_arc_end(const RingWork& w, bool firstEnd, ArcPoint end, ArcPoint* found) {
  const int64_t cx = w.fitX, cy = w.fitY;
  const int64_t r2 = square(w.radius);
  // The circle's offset from its centre at distance u along the other axis.
  auto S = [&](int64_t u) { return int64_t(sqrtRound64(r2 - u * u)); };
  const int q = arcQuadrant(end, {cx, cy});  // 0 LR, 1 LL, 2 UL, 3 UR
  // The first end walks anticlockwise on the screen (top, left, bottom, right) and the third end
  // clockwise, so both move into the arc. Each order is written twice so that index + k, at most 3
  // + 4, needs no wrapping.
  static const int orderEnd1[8] = {TOP, LEFT, BOTTOM, RIGHT, TOP, LEFT, BOTTOM, RIGHT};
  static const int orderEnd3[8] = {LEFT, TOP, RIGHT, BOTTOM, LEFT, TOP, RIGHT, BOTTOM};
  static const int startEnd1[4] = {2, 1, 0, 3};  // by quadrant LR, LL, UL, UR
  static const int startEnd3[4] = {2, 3, 0, 1};
  // Picks the side whose half in the end's quadrant comes first in the walk. For a first end at
  // the lower right that is BOTTOM, followed by RIGHT, TOP and LEFT.
  const int index = firstEnd ? startEnd1[q] : startEnd3[q];
  for (int k = 0; k < 5; ++k) {
    const int sideIndex = (firstEnd ? orderEnd1 : orderEnd3)[index + k];
    const Side& side = w.sides[sideIndex];
    if (!side.present()) continue;
    const bool vertical = !transposedSide(sideIndex);  // rows are y
    const int64_t own = vertical ? end.y : end.x;      // the end's row on this side
    const int64_t centre = vertical ? cy : cx;
    // Forward (down, right) or backward (up, left) along the side's rows.
    bool forward;
    if (firstEnd) forward = sideIndex == LEFT || sideIndex == BOTTOM;
    else forward = sideIndex == RIGHT || sideIndex == TOP;
    const int64_t far = forward ? side.hi : side.lo, near = forward ? side.lo : side.hi;
    int64_t A, B = far;
    // The first side is searched from the end onwards, the second from the end's own row, and the
    // next two in full. The fifth step returns to the first side for the half before the centre
    // that step 0 left out.
    if (k == 0) A = forward ? std::max(own, centre) : std::min(own, centre);
    else if (k == 1) A = own;
    else if (k < 4) A = near;
    else {
      A = near;
      B = centre;
    }
    // An empty span in the walking direction, for instance when the end lies past this side's
    // rows, moves the search to the next side.
    if (forward ? A >= B : A <= B) continue;
    int32_t t;
    if (!first_filled_row(side.accepted, int32_t(std::clamp<int64_t>(A, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<int64_t>(B, INT32_MIN, INT32_MAX)), &t))
      continue;
    // Only the row comes from the accepted runs; the other coordinate is computed from the fit, so
    // the end lies on the circle. With centre (100, 100) and radius 50, TOP at t = 130 gives the
    // point (130, 60).
    switch (sideIndex) {
      case LEFT: *found = {cx - S(t - cy), t}; break;
      case RIGHT: *found = {cx + S(t - cy), t}; break;
      case TOP: *found = {t, cy - S(t - cx)}; break;
      default: *found = {t, cy + S(t - cx)}; break;
    }
    return true;
  }
  return false;
}

// Everything is in box coordinates, so the callers must add the box origin. The ends carry news
// only for an arc; a full circle just gets its given points back.
struct RingResult {
  ArcPoint end1, end3;
  int32_t centreX, centreY, radius, width;
};

// Refines the four sides' runs about the circle through the points (box
// coordinates; for a full circle the points are three of its own).
int select_circle_runs(RingWork& w, ArcPoint p1, ArcPoint p2, ArcPoint p3, ArcPoint centre,
                       bool full, int32_t W, int32_t endMode, int32_t gapClosing,
                       RingResult* out) {
  // Works in passes: collect candidates, fit, split and merge runs, fit again on the accepted
  // ones, then reclassify and clean up. Each pass relies on the circle and width of the one
  // before, so the order matters. 0 means failure or nothing selected, and the caller then
  // discards the result.
  SelectionContext& ctx = selectionContext;
  const ArcPoint points[3] = {p1, p2, p3};
  const int32_t H = sqrtRound64(square(p1.x - centre.x) + square(p1.y - centre.y));
  // Besides being no circle, H = 0 would divide by zero in the radial width of collect_ring_runs.
  if (H == 0) return 0;

  const ArcPoint none{0, 0};
  const SideRanges lr = full ? arc_side_ranges(none, none, centre, H)
                             : arc_side_ranges(p1, p3, centre, H);
  // Swapping x and y mirrors the plane and reverses the sense of rotation, so the two ends are
  // exchanged as well to describe the same arc.
  const SideRanges tb = full ? arc_side_ranges(none, none, {centre.y, centre.x}, H)
                             : arc_side_ranges({p3.y, p3.x}, {p1.y, p1.x}, {centre.y, centre.x}, H);
  for (int i = 0; i < 2; ++i) {
    w.sides[LEFT].ranges[i] = lr.left[i];
    w.sides[RIGHT].ranges[i] = lr.right[i];
    w.sides[TOP].ranges[i] = tb.left[i];
    w.sides[BOTTOM].ranges[i] = tb.right[i];
  }

  if (gapClosing) {
    // A crossing picture of the matching orientation is borrowed as work space; this has to happen
    // before collect_ring_runs puts the candidates there.
    PPicture* mainWork = w.sides[LEFT].present() ? w.sides[LEFT].crossing : w.sides[RIGHT].crossing;
    PPicture* sideWork = w.sides[TOP].present() ? w.sides[TOP].crossing : w.sides[BOTTOM].crossing;
    if (mainWork != nullptr && !closeRunGaps(w.main, mainWork)) return 0;
    if (w.transposed != nullptr && sideWork != nullptr && !closeRunGaps(w.transposed, sideWork))
      return 0;
  }

  int32_t histogram[RUN_HISTOGRAM_BINS];
  clear_run_histogram(histogram);
  const int64_t inner = square(std::max<int64_t>(0, H - W)), outer = square(int64_t(H) + W);
  // The context outlives a selection, so a radius left from an earlier one is cleared until this
  // figure has its own fit.
  ctx.radius = 0;
  if (!collect_ring_runs(w.main, w.sides[LEFT], w.sides[RIGHT], centre.x, centre.y, H, inner,
                         outer, histogram) ||
      !collect_ring_runs(w.transposed, w.sides[TOP], w.sides[BOTTOM], centre.y, centre.x, H, inner,
                         outer, histogram))
    return 0;
  // lo and hi span both ranges of a side, including any gap between them.
  for (Side& s : w.sides) {
    s.lo = 32767;
    s.hi = 0;
    for (const RowRange& r : s.ranges)
      if (!r.empty()) {
        s.lo = std::min(s.lo, r.lo);
        s.hi = std::max(s.hi, r.hi);
      }
  }
  int32_t m = run_histogram_peak(histogram);
  // A figure whose commonest radial width exceeds 45 pixels is refused.
  if (m > 45) return 0;
  int32_t L = m + 4;

  // All sides feed one accumulator. The swap flag brings the transposed runs back to common axes,
  // so the result is a single circle.
  init_moments(0);
  for (int k = 0; k < 4; ++k)
    if (w.sides[k].present()) accumulate_run_centres(w.sides[k].crossing, L, transposedSide(k));
  if (!takeFit(w) || !pointsNearFit(w, points)) return 0;

  // The band keeps row work where the circle is steep: at 0.8 of the radius from the centre row,
  // the column offset is still 0.6 of it. Since a diagonal point sits at about 0.71, neighbouring
  // sides overlap there. With m = 5 and radius 100, half is 3, the ring 93 to 107 and the band 80.
  int32_t half = (m + 1) / 2, band = 8 * w.radius / 10;
  setRing(int64_t(w.radius) - half - 4, int64_t(w.radius) + half + 4);
  for (int k = 0; k < 4; ++k) {
    if (!w.sides[k].present()) continue;
    enterSide(w, k);
    const int64_t c = transposedSide(k) ? w.fitX : w.fitY;
    if (!split_crossed_runs(w.sides[k].crossing, w.sides[k].accepted, int32_t(c - band),
                            int32_t(c + band), L, run_on_ring))
      return 0;
  }

  // The merge pass counts widths afresh, and uses the bare ring without the margin of 4 that the
  // split allowed.
  clear_run_histogram(histogram);
  setRing(int64_t(w.radius) - half, int64_t(w.radius) + half);
  for (int k = 0; k < 4; ++k) {
    Side& s = w.sides[k];
    if (!s.present()) continue;
    s.lo = std::max(s.lo, 0);
    s.hi = std::min(s.hi, int32_t(s.accepted->rows) - 1);
    enterSide(w, k);
    if (!merge_row_runs(pictureOf(w, k), s.crossing, s.accepted, s.lo, s.hi, L, run_on_ring,
                        histogram))
      return 0;
  }
  m = run_histogram_peak(histogram);
  L = m + 4;

  // The second fit uses only accepted runs, with m as the limit instead of L, so crossing lines
  // weigh less than in the first.
  init_moments(0);
  for (int k = 0; k < 4; ++k) {
    if (!w.sides[k].present()) continue;
    enterSide(w, k);
    accumulate_row_centres(w.sides[k].accepted, w.sides[k].lo, w.sides[k].hi, m, transposedSide(k));
  }
  if (!takeFit(w) || !pointsNearFit(w, points)) return 0;

  // Both the width and the radius may have changed, so the values derived from them are computed
  // again before the runs are judged against the new circle.
  half = (m + 1) / 2;
  band = 8 * w.radius / 10;
  setRing(int64_t(w.radius) - half - 3, int64_t(w.radius) + half + 3);
  for (int k = 0; k < 4; ++k) {
    Side& s = w.sides[k];
    if (!s.present()) continue;
    enterSide(w, k);
    const int64_t c = transposedSide(k) ? w.fitX : w.fitY;
    if (!reclassify_runs(pictureOf(w, k), s.crossing, s.accepted, int32_t(c - band),
                         int32_t(c + band), L, run_on_ring))
      return 0;
  }
  for (int k = 0; k < 4; ++k) {
    Side& s = w.sides[k];
    if (!s.present()) continue;
    enterSide(w, k);
    if (!absorb_short_stretches(pictureOf(w, k), s.crossing, s.accepted, s.lo, s.hi, m, L) ||
        !extend_crossing_flares(s.crossing, s.accepted, s.lo, s.hi, m))
      return 0;
  }

  const int64_t cx = w.fitX, cy = w.fitY;
  if (!full) {
    // start is the row of an arc end and limit the far bound inside the arc; their order sets the
    // trimming direction, which matches the walks in find_arc_end.
    struct Trim {
      int side;
      bool applies;
      int64_t start, limit;
    };
    const Side& l = w.sides[LEFT];
    const Side& r = w.sides[RIGHT];
    const Side& t = w.sides[TOP];
    const Side& b = w.sides[BOTTOM];
    // An end is trimmed on a side only where that side's rows are usable. With radius 100 and band
    // 80, an end offset by (71, 70) is trimmed on two sides, one offset by (10, 99) only on TOP or
    // BOTTOM.
    const bool rowsNear1 = std::llabs(p1.y - cy) < band, rowsNear3 = std::llabs(p3.y - cy) < band;
    const bool colsNear1 = std::llabs(p1.x - cx) < band, colsNear3 = std::llabs(p3.x - cx) < band;
    const Trim trims[8] = {
        {LEFT, p1.x < cx && rowsNear1, std::max<int64_t>(l.lo, p1.y), std::min<int64_t>(l.hi, cy + band)},
        {LEFT, p3.x < cx && rowsNear3, std::min<int64_t>(l.hi, p3.y), std::max<int64_t>(l.lo, cy - band)},
        {RIGHT, p1.x > cx && rowsNear1, std::min<int64_t>(r.hi, p1.y), std::max<int64_t>(r.lo, cy - band)},
        {RIGHT, p3.x > cx && rowsNear3, std::max<int64_t>(r.lo, p3.y), std::min<int64_t>(r.hi, cy + band)},
        {TOP, p1.y < cy && colsNear1, std::min<int64_t>(t.hi, p1.x), std::max<int64_t>(t.lo, cx - band)},
        {TOP, p3.y < cy && colsNear3, std::max<int64_t>(t.lo, p3.x), std::min<int64_t>(t.hi, cx + band)},
        {BOTTOM, p1.y > cy && colsNear1, std::max<int64_t>(b.lo, p1.x), std::min<int64_t>(b.hi, cx + band)},
        {BOTTOM, p3.y > cy && colsNear3, std::min<int64_t>(b.hi, p3.x), std::max<int64_t>(b.lo, cx - band)},
    };
    for (const Trim& trim : trims)
      if (trim.applies && w.sides[trim.side].present())
        trim_arc_end(w.sides[trim.side].accepted, int32_t(std::clamp<int64_t>(trim.start, -1, 32767)),
                     int32_t(std::clamp<int64_t>(trim.limit, -1, 32767)), L);
  }

  for (int k = 0; k < 4; ++k) {
    Side& s = w.sides[k];
    if (!s.present()) continue;
    enterSide(w, k);
    if (!check_segments(pictureOf(w, k), s.crossing, s.accepted, s.lo, s.hi, circle_column_at, L))
      return 0;
  }

  // The given ends stand unless a search finds better ones; endMode 2 skips the search.
  out->end1 = p1;
  out->end3 = p3;
  if (!full && endMode != 2) {
    ArcPoint found;
    if (find_arc_end(w, true, p1, &found)) out->end1 = found;
    if (find_arc_end(w, false, p3, &found)) out->end3 = found;
  }

  for (int k = 0; k < 4; ++k) {
    Side& s = w.sides[k];
    if (!s.present()) continue;
    enterSide(w, k);
    PPicture* source = pictureOf(w, k);
    bool failed = false;
    // An empty list is a valid answer, so failure is reported through the flag and not through the
    // returned pointer.
    CrossingRecord* list = locate_intersects(source, s.crossing, s.accepted, s.lo, s.hi, &failed);
    if (failed) return 0;
    // The list is passed by address because this step may change its head; the later steps and the
    // release must use the updated pointer.
    const bool ok = absorb_crossing_stretches(s.crossing, s.accepted, &list);
    if (ok) close_intersect_bounds(s.crossing, s.lo, s.hi, list);
    const bool bridged = ok && bridge_intersects(source, s.crossing, s.accepted, L,
                                                 circle_column_at, list);
    // Released before the result is tested, so a failed step does not leak the list.
    free_intersects(list);
    if (!bridged) return 0;
  }

  // A fit whose runs were all set aside selected nothing.
  bool any = false;
  for (const Side& s : w.sides)
    for (int32_t row = 0; s.present() && !any && row < s.accepted->rows; ++row)
      any = !ppRowEmpty(s.accepted, row);
  if (!any) return 0;

  out->centreX = w.fitX;
  out->centreY = w.fitY;
  out->radius = w.radius;
  out->width = m;
  return 1;
}

// Sets every side's accepted runs in the selection picture.
bool writeSides(TPicture* selection, const RingWork& w, int64_t ox, int64_t oy) {
  // Neighbouring sides overlap near the diagonals, so a pixel may be set twice. After a failure
  // some sides may already be written, and the callers clear the selection.
  for (int k = 0; k < 4; ++k) {
    const Side& s = w.sides[k];
    if (!s.present()) continue;
    const bool ok = transposedSide(k) ? writeRunsTransposed(selection, s.accepted, ox, oy)
                                      : writeRuns(selection, s.accepted, ox, oy);
    if (!ok) return false;
  }
  return true;
}

// The source pixels of the ring r - 30 .. r + 30 about the centre into target.
bool ringBand(TPicture* target, int32_t cx, int32_t cy, int32_t r) {
  if (!DrawFilledCircleTPicture(target, cx, cy, r + SELECT_BAND, 1)) return false;
  // With r up to 30 there is no hole to clear, and the band is a full disc.
  return r - SELECT_BAND < 1 || DrawFilledCircleTPicture(target, cx, cy, r - SELECT_BAND, 0);
}

// Makes the run pictures of the flagged sides, box height x width.
bool makeSides(RunPictureSet& runs, RingWork& w, const bool flags[4], int32_t height,
               int32_t width) {
  // On failure the pictures made so far are left to the set, so callers only need to return. A
  // transposed side swaps rows and columns to match w.transposed.
  w.main = runs.make(height, width);
  if (w.main == nullptr) return false;
  if (flags[TOP] || flags[BOTTOM]) {
    w.transposed = runs.make(width, height);
    if (w.transposed == nullptr) return false;
  }
  for (int k = 0; k < 4; ++k) {
    if (!flags[k]) continue;
    const int32_t rows = transposedSide(k) ? width : height, cols = transposedSide(k) ? height : width;
    w.sides[k].crossing = runs.make(rows, cols);
    w.sides[k].accepted = runs.make(rows, cols);
    if (w.sides[k].crossing == nullptr || w.sides[k].accepted == nullptr) return false;
  }
  return true;
}

}  // namespace

int SelectCircleTPicture(TPicture* source, TPicture* selection, int32_t cx, int32_t cy,
                         int32_t radius, int32_t gapClosing, int32_t width, int32_t* fitX,
                         int32_t* fitY, int16_t* fitRadius, int16_t* fitWidth) {
  const int32_t W = widthTolerance(width);
  // The box side 2r + 61 must fit the run pictures.
  if (radius < 1 || int64_t(radius) * 2 + 2 * SELECT_BAND + 1 > 32767) return 0;
  const int64_t S = int64_t(radius) * 2 + 2 * SELECT_BAND + 1;
  // The box origin may be negative near the picture's edge. Only the reading window below is cut
  // to the picture, so the circle stays centred in its box.
  const int64_t ox = int64_t(cx) - radius - SELECT_BAND, oy = int64_t(cy) - radius - SELECT_BAND;
  const int64_t firstColumn = std::max<int64_t>(ox, 0);
  const int64_t lastColumn = std::min<int64_t>(ox + S - 1, int64_t(source->columns) - 1);
  const int64_t firstRow = std::max<int64_t>(oy, 0);
  const int64_t lastRow = std::min<int64_t>(oy + S - 1, int64_t(source->rows) - 1);
  if (firstColumn >= lastColumn || firstRow >= lastRow) return 0;
  auto fail = [&]() {
    ClearTPicture(selection);
    return 0;
  };
  // The selection serves as scratch for the masked source until the runs are read, which is why
  // failures from here on must clear it.
  if (!ringBand(selection, cx, cy, radius) || !TPictureAndTPicture(selection, source, 0))
    return fail();

  RingResult result{};
  {
    RunPictureSet runs;
    RingWork w;
    const bool all[4] = {true, true, true, true};
    if (!makeSides(runs, w, all, int32_t(S), int32_t(S)) ||
        !readBoxRuns(selection, w.main, int32_t(firstRow), int32_t(lastRow), int32_t(firstColumn),
                     int32_t(lastColumn), int32_t(ox), int32_t(oy)))
      return fail();
    // The masked pixels are now held as runs; clearing here leaves room for the accepted ones
    // alone.
    ClearTPicture(selection);
    if (!MirrorPPicture(w.main, w.transposed)) return fail();
    const int64_t r = radius, e = SELECT_BAND;
    // In the box the centre is (r + 30, r + 30); the points passed are the circle's rightmost,
    // leftmost and lowest.
    if (!select_circle_runs(w, {2 * r + e, r + e}, {e, r + e}, {r + e, 2 * r + e}, {r + e, r + e},
                            true, W, 0, gapClosing, &result))
      return fail();
    if (!writeSides(selection, w, ox, oy)) return fail();
  }
  *fitX = int32_t(result.centreX + ox);
  *fitY = int32_t(result.centreY + oy);
  *fitRadius = int16_t(result.radius);
  *fitWidth = int16_t(std::min(result.width, int32_t(INT16_MAX)));
  return 1;
}

int SelectArcTPicture(TPicture* source, TPicture* selection, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t endMode,
                      int32_t gapClosing, int32_t width, int32_t* fitX1, int32_t* fitY1,
                      int32_t* fitX2, int32_t* fitY2, int32_t* fitX3, int32_t* fitY3,
                      int16_t* fitWidth) {
  const int32_t W = widthTolerance(width);
  int32_t cx, cy, r;
  if (!circleThroughThreePoints(x1, y1, x2, y2, x3, y3, &cx, &cy, &r)) {
    rastFail(RAST_ERR_DEGENERATE, "SelectArcTPicture");
    return 0;
  }
  // A radius past what the fitted circle can hold cannot be selected; a centre
  // that far out lies off any picture.
  if (r < 1 || r > 32767 - SELECT_BAND || std::abs(int64_t(cx)) > (1 << 30) ||
      std::abs(int64_t(cy)) > (1 << 30))
    return 0;
  // Rows grow downwards, so a positive product means the points turn clockwise. Swapping the ends
  // makes every arc run anticlockwise from p1 to p3, as the trims and end searches require; the
  // fitted ends are returned in this order too.
  if ((int64_t(x2) - x1) * (int64_t(y3) - y1) - (int64_t(y2) - y1) * (int64_t(x3) - x1) > 0) {
    std::swap(x1, x3);
    std::swap(y1, y3);
  }
  const ArcPoint centre{cx, cy}, p1{x1, y1}, p2{x2, y2}, p3{x3, y3};

  auto fail = [&]() {
    ClearTPicture(selection);
    return 0;
  };
  TPicture* work = AllocRegisterTPicture(source);
  if (work == nullptr) return 0;
  const ArcCorridor corridor = arc_corridor(centre, p1, p3, SELECT_BAND, r,
                                            int64_t(source->columns) - 1, int64_t(source->rows) - 1);
  // The ring is drawn in work and the corridor polygon in the selection; combining them and then
  // the source leaves only source pixels near the arc. The chain stops at the first failure.
  const bool banded = ringBand(work, cx, cy, r) &&
                      FillPolygonTPicture(selection, corridor.vertices, corridor.count, 1) &&
                      TPictureAndTPicture(selection, work, 1) &&
                      TPictureAndTPicture(selection, source, 0);
  // Freed before the outcome is checked, so both paths release it.
  FreeTPicture(work);
  if (!banded) return fail();

  const int64_t bw = corridor.xmax - corridor.xmin + 1, bh = corridor.ymax - corridor.ymin + 1;
  if (corridor.xmin >= corridor.xmax || corridor.ymin >= corridor.ymax || bw > 32767 || bh > 32767)
    return fail();
  const int64_t ox = corridor.xmin, oy = corridor.ymin;
  const int64_t h = r / 2;
  // A side takes part only if the corridor reaches more than half the radius from the centre in
  // its direction: with cx = 300 and r = 100, LEFT needs xmin below 250.
  const bool flags[4] = {corridor.xmin < cx - h, cx + h < corridor.xmax, corridor.ymin < cy - h,
                         cy + h < corridor.ymax};

  RingResult result{};
  {
    RunPictureSet runs;
    RingWork w;
    if (!makeSides(runs, w, flags, int32_t(bh), int32_t(bw)) ||
        !readBoxRuns(selection, w.main, int32_t(corridor.ymin), int32_t(corridor.ymax),
                     int32_t(corridor.xmin), int32_t(corridor.xmax), int32_t(ox), int32_t(oy)))
      return fail();
    ClearTPicture(selection);
    if (w.transposed != nullptr && !MirrorPPicture(w.main, w.transposed)) return fail();
    const ArcPoint b1{p1.x - ox, p1.y - oy}, b2{p2.x - ox, p2.y - oy}, b3{p3.x - ox, p3.y - oy};
    if (!select_circle_runs(w, b1, b2, b3, {centre.x - ox, centre.y - oy}, false, W, endMode,
                            gapClosing, &result))
      return fail();
    ArcPoint middle;
    // The given middle point is moved onto the fitted circle; if that cannot be done it is used as
    // it is.
    if (!nearest_on_circle(b2, {result.centreX, result.centreY}, result.radius, &middle))
      middle = b2;
    // If the middle falls on an end, the three points no longer describe an arc, so the selection
    // fails.
    if ((middle.x == result.end1.x && middle.y == result.end1.y) ||
        (middle.x == result.end3.x && middle.y == result.end3.y))
      return fail();
    // The outputs are set only after all sides are written, so a failed call leaves the caller's
    // values untouched.
    if (!writeSides(selection, w, ox, oy)) return fail();
    *fitX1 = int32_t(result.end1.x + ox);
    *fitY1 = int32_t(result.end1.y + oy);
    *fitX2 = int32_t(middle.x + ox);
    *fitY2 = int32_t(middle.y + oy);
    *fitX3 = int32_t(result.end3.x + ox);
    *fitY3 = int32_t(result.end3.y + oy);
  }
  *fitWidth = int16_t(std::min(result.width, int32_t(INT16_MAX)));
  return 1;
}
