// Run refinement steps shared by line, circle and arc selection. Rows are
// reached through the run pictures' row heads; a row moved whole to an empty
// row of another picture is handed over as its list, so run nodes pass between
// the pictures of one selection, which are therefore released together.
#include "primitives/runrefine.h"

#include <algorithm>
#include <cstdlib>

#include "primitives/moments.h"
#include "korvane/bitstring.h"
#include "korvane/rasterror.h"
#include "korvane/rastheap.h"

// Shared by the width correction and check_segments. A radius of 0 makes corrected() return plain
// widths and lets check_segments trim segment ends; any other radius scales widths by
// radial_run_width and leaves the ends untrimmed. It is read afresh on every call, so changing it
// between steps of one selection mixes the two ways of measuring.
SelectionContext selectionContext{};

// One stretch of crossing rows, firstRow..lastRow, between accepted stretches. Columns are copied
// out of the runs rather than pointed to, because the steps that follow move and free run nodes.
// locate_intersects puts each new record at the head, so `next` leads to a stretch higher up in
// the picture.
struct CrossingRecord {
  CrossingRecord* next;
  int32_t firstRow;  // 32767: not yet set
  int32_t lastRow;   // -32767: not yet set
  // Runs as (first, last) columns; present flags say whether they were found.
  bool hasFirstRowRun, hasLastRowRun, hasAbove, hasBelow;
  // firstRowRun and lastRowRun are crossing runs of the stretch's own end rows; above and below
  // are source runs of the rows just outside it, firstRow - 1 and lastRow + 1. Each pair has
  // meaning only while its flag is set.
  int32_t firstRowRun[2], lastRowRun[2], above[2], below[2];
};

namespace {

// The two unset values keep firstRow greater than lastRow in a half-known record, which is the
// test bridge_intersects uses to skip it.
constexpr int32_t kUnsetFirst = 32767;
constexpr int32_t kUnsetLast = -32767;

// Both ends belong to the run, so columns 10..14 have width 5. The centre of an even width falls
// right of the middle: 10..13 gives 10 + 4 / 2 = 12.
int32_t widthOf(const PSlice* s) { return s->last - s->first + 1; }
int32_t centreOf(const PSlice* s) { return s->first + widthOf(s) / 2; }

int32_t corrected(int32_t first, int32_t width) {
  return selectionContext.radius != 0 ? radial_run_width(first, width) : width;
}

int32_t rowsOf(const PPicture* p) { return p->rows; }

// An empty range counts as done, so callers need no test of their own. Columns, row and width are
// narrowed to 16 bits here and have to fit.
bool setRun(PPicture* p, int32_t first, int32_t last, int32_t row) {
  if (last < first) return true;
  return BlackPSlice(p, int16_t(first), int16_t(row), int16_t(last - first + 1)) != 0;
}

bool clearRun(PPicture* p, int32_t first, int32_t last, int32_t row) {
  if (last < first) return true;
  return WhitePSlice(p, int16_t(first), int16_t(row), int16_t(last - first + 1)) != 0;
}

// Set in the target first, so that a failure leaves the run where it was.
bool moveRun(PPicture* from, PPicture* to, int32_t first, int32_t last, int32_t row) {
  // The columns are passed by value, so they hold even if clearing releases the run they were read
  // from.
  return setRun(to, first, last, row) && clearRun(from, first, last, row);
}

// Nodes go back to this picture's pool, even those that came from another picture through moveRow.
// The link to the next run is read before its node is given up.
void emptyRow(PPicture* p, int32_t row) {
  if (row < 0 || row >= p->rows) return;
  for (PSlice* s = p->rowHeads[row]; s != nullptr;) {
    PSlice* next = s->next;
    FreePoolItem(&p->nodePool, s);
    s = next;
  }
  p->rowHeads[row] = nullptr;
}

// Moves every run of the row; into an empty row the list itself moves.
bool moveRow(PPicture* from, PPicture* to, int32_t row) {
  // Only the row count of `from` is tested; `to` is indexed with the same row, so the pictures
  // must be equally high.
  if (row < 0 || row >= from->rows || from->rowHeads[row] == nullptr) return true;
  // Handing over the list allocates nothing and cannot fail. Pointers to its runs stay good, but
  // the runs now belong to the target row.
  if (to->rowHeads[row] == nullptr) {
    to->rowHeads[row] = from->rowHeads[row];
    from->rowHeads[row] = nullptr;
    // The list was linked in without setRun, so the mark that the picture holds nothing has to be
    // taken off by hand.
    to->empty = 0;
    return true;
  }
  // Every run is copied before the source row is emptied. A failure part way leaves the source row
  // whole, with some of its runs also in the target.
  for (PSlice* s = from->rowHeads[row]; s != nullptr; s = s->next)
    if (!setRun(to, s->first, s->last, row)) return false;
  emptyRow(from, row);
  return true;
}

PSlice* lastOf(PSlice* s) {
  while (s != nullptr && s->next != nullptr) s = s->next;
  return s;
}

// The first run of the row whose last column reaches column c, when it also
// starts at or before column d: a run overlapping columns c..d.
const PSlice* overlapping(const PPicture* p, int32_t row, int32_t c, int32_t d) {
  // The first run reaching c settles the answer because runs lie in column order: if it starts
  // beyond d, so do the later ones. With runs 0..4 and 10..14, c = 6 and d = 9, the second run is
  // found but starts after 9, so the result is null.
  for (const PSlice* s = ppRow(p, row); s != nullptr; s = s->next)
    if (s->last >= c) return s->first <= d ? s : nullptr;
  return nullptr;
}

// A range that lies outside the picture comes out with first above last, and the row loops then do
// nothing. In 100 rows, -3..120 becomes 0..99.
void clampRange(const PPicture* p, int32_t* first, int32_t* last) {
  *first = std::max(*first, 0);
  *last = std::min(*last, rowsOf(p) - 1);
}

// The value is capped at INT32_MAX before narrowing, so a large squared length saturates instead
// of wrapping.
int32_t sqrtRound64(int64_t n) {
  n = std::llabs(n);
  return IntSqrtRound(int32_t(std::min<int64_t>(n, INT32_MAX)));
}

}  // namespace

// Rows outside the picture read as empty, which lets callers ask for the row above the first or
// below the last without a bounds test.
PSlice* ppRow(const PPicture* p, int32_t row) {
  if (p == nullptr || row < 0 || row >= p->rows) return nullptr;
  return p->rowHeads[row];
}

bool ppRowEmpty(const PPicture* p, int32_t row) { return ppRow(p, row) == nullptr; }

void clear_run_histogram(int32_t* histogram) {
  std::fill(histogram, histogram + RUN_HISTOGRAM_BINS, 0);
}

// Returns the most frequent width plus one, or 0 for an empty histogram. Bins are scanned from the
// widest down and replaced only by a strictly larger count, so the wider of two equal peaks wins:
// equal counts at 3 and 4 return 5.
int32_t run_histogram_peak(const int32_t* histogram) {
  int32_t best = -1, count = 0;
  for (int32_t k = RUN_HISTOGRAM_BINS - 1; k >= 0; --k)
    if (histogram[k] > count) {
      count = histogram[k];
      best = k;
    }
  return best + 1;
}

// Takes every run of each row and compares its plain width with the limit, unlike
// accumulate_row_centres, which takes the first run of a row and its corrected width. With swap
// the row is passed as the first coordinate, for figures handled with rows and columns exchanged.
void accumulate_run_centres(PPicture* picture, int32_t limit, bool swap) {
  if (picture == nullptr) return;
  for (int32_t row = 0; row < picture->rows; ++row)
    for (const PSlice* s = picture->rowHeads[row]; s != nullptr; s = s->next) {
      if (widthOf(s) > limit) continue;
      const int16_t c = int16_t(centreOf(s)), r = int16_t(row);
      swap ? add_moment_point(r, c) : add_moment_point(c, r);
    }
}

void accumulate_row_centres(PPicture* picture, int32_t first, int32_t last, int32_t limit,
                            bool swap) {
  if (picture == nullptr) return;
  clampRange(picture, &first, &last);
  for (int32_t row = first; row <= last; ++row) {
    // The first run alone stands for the row; further runs in it are not looked at.
    const PSlice* s = picture->rowHeads[row];
    if (s == nullptr) continue;
    const int32_t w = corrected(s->first, widthOf(s));
    if (w <= 0 || w > limit) continue;
    const int16_t c = int16_t(centreOf(s)), r = int16_t(row);
    swap ? add_moment_point(r, c) : add_moment_point(c, r);
  }
}

// Scales a horizontal width by the distance of the run's middle from the circle's centre column
// over the radius, which approximates the stroke's thickness across the circle. With circleX 200
// and radius 100, a run at 255 of width 10 has its middle at 260, giving 10 * 60 / 100 = 6. The
// product is 64-bit, and the result is at least 1, even at the centre column.
int32_t radial_run_width(int32_t first, int32_t width) {
  const SelectionContext& c = selectionContext;
  const int64_t mid = int64_t(first) + width / 2;
  const int64_t dist = std::llabs(mid - c.circleX);
  const int64_t w = c.radius != 0 ? int64_t(width) * dist / c.radius : width;
  return int32_t(std::clamp<int64_t>(w, 1, INT32_MAX));
}

// Sorts the crossing runs three ways by the membership test: a run on the figure with corrected
// width up to L moves to accepted, a wider one on the figure stays, and a run off the figure is
// erased from crossing. Returns 0 when a run could not be written.
int split_crossed_runs(PPicture* crossing, PPicture* accepted, int32_t first, int32_t last,
                       int32_t L, RunMembership test) {
  if (crossing == nullptr || accepted == nullptr) return 1;
  clampRange(crossing, &first, &last);
  for (int32_t row = first; row <= last; ++row) {
    for (PSlice* s = crossing->rowHeads[row]; s != nullptr;) {
      // The link and the columns are taken first, since moving or clearing the run may release its
      // node.
      PSlice* next = s->next;
      const int32_t f = s->first, l = s->last, w = widthOf(s);
      if (test(f, row, w)) {
        const int32_t d = corrected(f, w);
        if (d > 0 && d <= L && !moveRun(crossing, accepted, f, l, row)) return 0;
      } else if (!clearRun(crossing, f, l, row)) {
        return 0;
      }
      s = next;
    }
  }
  return 1;
}

// Leaves rows with one clear owner, in two passes. The first settles rows that hold crossing runs,
// the second joins or rejects multiple accepted runs and counts the widths of those kept. Counting
// has to wait for the first pass, which can still take a row away from accepted. Joined stretches
// are also set in source, so that source covers the filled gaps.
int merge_row_runs(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t first,
                   int32_t last, int32_t L, RunMembership test, int32_t* histogram) {
  if (source == nullptr || crossing == nullptr || accepted == nullptr) return 1;
  clampRange(source, &first, &last);
  for (int32_t row = first; row <= last; ++row) {
    PSlice* c = crossing->rowHeads[row];
    if (c == nullptr) continue;
    PSlice* a = accepted->rowHeads[row];
    const PSlice* cl = lastOf(c);
    if (a != nullptr) {
      const PSlice* al = lastOf(a);
      const int32_t lo = std::min<int32_t>(c->first, a->first);
      const int32_t hi = std::max<int32_t>(cl->last, al->last);
      const int32_t span = al->last - a->first + 1;
      // The span runs from the first accepted run to the last, gaps included: single columns at 10
      // and 12 make 3. From 3 columns up the accepted runs win and crossing is cleared over the
      // whole extent; below that everything becomes one crossing run.
      if (span >= 3) {
        if (!clearRun(crossing, lo, hi, row)) return 0;
      } else if (!setRun(source, lo, hi, row) || !setRun(crossing, lo, hi, row) ||
                 !clearRun(accepted, lo, hi, row)) {
        return 0;
      }
    } else if (c->next != nullptr) {
      // Without accepted runs, several crossing runs are joined into one across their gaps.
      const int32_t lo = c->first, hi = cl->last;
      if (!setRun(source, lo, hi, row) || !setRun(crossing, lo, hi, row)) return 0;
    }
  }

  // Widths that have no bin are left out without being treated as a failure.
  auto count = [&](int32_t w) {
    if (w > 0 && w < RUN_HISTOGRAM_BINS) histogram[w] += 1;
  };
  for (int32_t row = first; row <= last; ++row) {
    PSlice* a = accepted->rowHeads[row];
    if (a == nullptr) continue;
    if (a->next == nullptr) {
      count(corrected(a->first, widthOf(a)));
      continue;
    }
    const PSlice* al = lastOf(a);
    const int32_t lo = a->first, hi = al->last, span = hi - lo + 1;
    const int32_t d = corrected(lo, span);
    // Several runs whose whole extent still fits a line's width are taken as one broken stroke and
    // the gaps are filled.
    if (d > 0 && d <= L) {
      if (!setRun(source, lo, hi, row) || !setRun(accepted, lo, hi, row)) return 0;
      count(d);
      continue;
    }
    // With exactly two runs the membership test may tell them apart: the one on the figure stays
    // and the other is erased. If both or neither pass, the row falls through and goes to crossing
    // whole.
    if (a->next->next == nullptr) {
      const PSlice* b = a->next;
      // The columns are copied because clearing one run may release the nodes they came from.
      const int32_t af = a->first, alast = a->last, bf = b->first, bl = b->last;
      const bool inA = test(af, row, alast - af + 1), inB = test(bf, row, bl - bf + 1);
      if (inA != inB) {
        const int32_t kf = inA ? af : bf, kl = inA ? alast : bl;
        if (!clearRun(accepted, inA ? bf : af, inA ? bl : alast, row)) return 0;
        count(corrected(kf, kl - kf + 1));
        continue;
      }
    }
    if (!setRun(source, lo, hi, row) || !setRun(crossing, lo, hi, row) ||
        !clearRun(accepted, lo, hi, row))
      return 0;
  }
  return 1;
}

// Tells whether the source splits beside `run` in the neighbouring `row`: 1 for no fork, 0 for a
// fork. For run 10..30 and source runs 12..16 and 22..27 the row forks, unless its first accepted
// run, or first crossing run when it has no accepted one, encloses both, as 11..28 does.
int fork_free(PPicture* source, PPicture* crossing, PPicture* accepted, const PSlice* run,
              int32_t row) {
  const int32_t rf = run->first, rl = run->last;
  const PSlice* p = ppRow(source, row);
  while (p != nullptr && p->last < rf) p = p->next;
  // No source run here, or one that already reaches the run's right end, cannot be the left branch
  // of a fork.
  if (p == nullptr || p->last >= rl) return 1;
  const PSlice* r = p;
  while (r->next != nullptr && r->next->first <= rl) r = r->next;
  if (r == p) return 1;
  const PSlice* s = ppRow(accepted, row);
  if (s == nullptr) s = ppRow(crossing, row);
  if (s == nullptr) return 1;
  // The comparison is strict on both sides: a run that merely shares an outer column with a branch
  // does not cover the fork.
  return s->first < p->first && r->last < s->last ? 1 : 0;
}

// First exchanges rows between accepted and crossing by the membership test, judging each row by
// its first run; then sends accepted rows beside a fork to crossing. The fork pass comes second
// because fork_free reads the accepted and crossing runs of the neighbouring rows, which the first
// pass may still change.
int reclassify_runs(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t first,
                    int32_t last, int32_t L, RunMembership test) {
  if (source == nullptr || crossing == nullptr || accepted == nullptr) return 1;
  clampRange(source, &first, &last);
  if (last < 0) return 1;
  for (int32_t row = first; row <= last; ++row) {
    const PSlice* a = accepted->rowHeads[row];
    if (a != nullptr) {
      if (!test(a->first, row, widthOf(a)) && !moveRun(accepted, crossing, a->first, a->last, row))
        return 0;
      continue;
    }
    const PSlice* c = crossing->rowHeads[row];
    if (c == nullptr || !test(c->first, row, widthOf(c))) continue;
    // A crossing run on the figure but wider than L stays where it is.
    const int32_t d = corrected(c->first, widthOf(c));
    if (d > 0 && d <= L && !moveRun(crossing, accepted, c->first, c->last, row)) return 0;
  }
  for (int32_t row = first; row <= last; ++row) {
    const PSlice* p = accepted->rowHeads[row];
    if (p == nullptr) continue;
    // Neighbours outside first..last are not consulted, so the range's end rows are judged from
    // one side.
    const bool forks = (row > first && fork_free(source, crossing, accepted, p, row - 1) == 0) ||
                       (row < last && fork_free(source, crossing, accepted, p, row + 1) == 0);
    if (forks && !moveRun(accepted, crossing, p->first, p->last, row)) return 0;
  }
  return 1;
}

namespace {

// Calls f(a, e) for every stretch [a, e) of consecutive non-empty rows of the
// picture within first..last that ends before last (the empty row e <= last).
// f returns the row to resume the scan at (e for the plain walk), or -1 when
// it failed.
template <class F>
int forEachClosedStretch(const PPicture* p, int32_t first, int32_t last, F f) {
  int32_t row = first;
  while (row <= last) {
    if (ppRowEmpty(p, row)) {
      ++row;
      continue;
    }
    int32_t e = row;
    while (e <= last && !ppRowEmpty(p, e)) ++e;
    // A stretch still running at `last` has no known end and is not reported. With rows 3..5
    // filled, last = 6 gives f(3, 6), while last = 5 gives no call.
    if (e > last) break;
    const int32_t resume = f(row, e);
    if (resume < 0) return 0;
    // The scan moves on by at least one row whatever f returns, so it must end.
    row = std::max(resume, row + 1);
  }
  return 1;
}

// The range is half open: row e is not moved. On failure the rows before the failing one have
// already changed pictures.
bool moveRows(PPicture* from, PPicture* to, int32_t a, int32_t e) {
  for (int32_t row = a; row < e; ++row)
    if (!moveRow(from, to, row)) return false;
  return true;
}

}  // namespace

// Removes fragments in both directions. Short accepted stretches go to crossing first; then low
// crossing stretches beside accepted rows go back, if they are narrow enough and no fork lies next
// to them. The second walk thus sees crossing stretches already grown by the first.
int absorb_short_stretches(PPicture* source, PPicture* crossing, PPicture* accepted,
                           int32_t first, int32_t last, int32_t m, int32_t L) {
  if (source == nullptr || crossing == nullptr || accepted == nullptr) return 1;
  clampRange(accepted, &first, &last);
  int ok = forEachClosedStretch(accepted, first, last, [&](int32_t a, int32_t e) {
    int32_t f;
    if (e - a == 1) {
      f = 1;
    } else {
      // Length is measured between end centres, so slanted pieces count as longer than their
      // height: 4 rows with centres 10 and 13 give sqrt(16 + 9) = 5.
      const int32_t g0 = centreOf(accepted->rowHeads[a]), g1 = centreOf(accepted->rowHeads[e - 1]);
      f = g0 == g1 ? e - a
                   : sqrtRound64(int64_t(e - a) * (e - a) + int64_t(g0 - g1) * (g0 - g1));
    }
    // Lengths up to 2 always go. Lengths up to m go only when crossing rows touch the piece both
    // above and below.
    const bool shortOne = f <= 2 || (f <= m && a > 0 && !ppRowEmpty(crossing, a - 1) &&
                                     !ppRowEmpty(crossing, e));
    if (shortOne && !moveRows(accepted, crossing, a, e)) return -1;
    return e;
  });
  if (!ok) return 0;
  return forEachClosedStretch(crossing, first, last, [&](int32_t a, int32_t e) {
    int32_t w = 0;
    for (int32_t row = a; row < e; ++row) w = std::max(w, widthOf(crossing->rowHeads[row]));
    // The a > 0 test comes first because rows above and below are both examined; e is a row of the
    // picture, since the walk reports closed stretches only.
    if (a > 0 && e - a <= 2 && w <= m + L &&
        (!ppRowEmpty(accepted, a - 1) || !ppRowEmpty(accepted, e)) &&
        fork_free(source, crossing, accepted, crossing->rowHeads[a], a - 1) == 1 &&
        fork_free(source, crossing, accepted, crossing->rowHeads[e - 1], e) == 1 &&
        !moveRows(crossing, accepted, a, e))
      return -1;
    return e;
  });
}

// Lets a junction take in the accepted rows above and below it where the stroke still tapers into
// it. Both flanks start from the corrected width of the junction's nearest row and are tried only
// when that width exceeds m.
int extend_crossing_flares(PPicture* crossing, PPicture* accepted, int32_t first, int32_t last,
                           int32_t m) {
  if (crossing == nullptr || accepted == nullptr) return 1;
  clampRange(crossing, &first, &last);
  // One flank of a junction: accepted rows whose widths fall off steadily
  // from the junction's width join it.
  auto flank = [&](int32_t from, int32_t step, int32_t g, bool correctedStop, int32_t* stop) {
    // k counts equal widths in a row. Each step may narrow by 0 to 2, and a second equal step ends
    // the flank. From 12, widths 11, 11, 9 are taken; a following 5 drops by 4 and stops it.
    int32_t k = 0, j = from;
    for (; j >= first && j <= last; j += step) {
      const PSlice* s = accepted->rowHeads[j];
      if (s == nullptr) break;
      const int32_t plain = widthOf(s), l = corrected(s->first, plain);
      // The upper flank compares the plain width with m, the lower one the corrected width; the
      // taper itself is always measured on corrected widths.
      if ((correctedStop ? l : plain) <= m) break;
      const int32_t diff = g - l;
      g = l;
      if (diff < 0 || diff > 2) break;
      if (diff == 0) {
        if (++k > 1) break;
      } else {
        k = 0;
      }
      if (!moveRow(accepted, crossing, j)) return false;
    }
    *stop = j;
    return true;
  };
  return forEachClosedStretch(crossing, first, last, [&](int32_t a, int32_t e) {
    int32_t w = 0;
    for (int32_t row = a; row < e; ++row) {
      const PSlice* s = crossing->rowHeads[row];
      w = std::max(w, corrected(s->first, widthOf(s)));
    }
    // Very wide junctions are left as they are: for m = 5, those 20 or more columns wide.
    if (w >= 2 * m + 10) return e;
    int32_t stop;
    const PSlice* top = crossing->rowHeads[a];
    const int32_t gTop = corrected(top->first, widthOf(top));
    if (gTop > m && !flank(a - 1, -1, gTop, false, &stop)) return -1;
    const PSlice* bottom = crossing->rowHeads[e - 1];
    const int32_t gBottom = corrected(bottom->first, widthOf(bottom));
    if (gBottom > m) {
      if (!flank(e, 1, gBottom, true, &stop)) return -1;
      // The rows just moved are crossing rows now. Resuming at e would report them as a new
      // stretch, so the scan goes on beyond the row where the flank stopped.
      return stop + 2;
    }
    return e;
  });
}

int src_run_matches(const PPicture* source, int32_t row, int32_t first, int32_t last,
                    int32_t tolerance) {
  for (const PSlice* s = ppRow(source, row); s != nullptr; s = s->next)
    if (std::abs(s->first - first) <= tolerance && std::abs(s->last - last) <= tolerance) return 1;
  return 0;
}

// Compares the segment's slant with the figure's, in hundredths of a column per row, and moves the
// whole segment to crossing when they differ by more than 35. Centres going 50 to 62 over 20 rows
// give 60; a figure going 50 to 52 gives 10; the difference of 50 rejects the segment.
int segment_direction_check(PPicture* crossing, PPicture* accepted, int32_t startCentre,
                            int32_t startRow, int32_t endCentre, int32_t endRow,
                            FigureColumn column, bool* moved) {
  const int64_t d = int64_t(endRow) - startRow;
  // This start value stays for a segment of a single row, which has no slant to measure, and so
  // sends it to crossing.
  int64_t e = 100;
  if (d > 0)
    e = int64_t(endCentre - startCentre) * 100 / d -
        (int64_t(column(endRow)) - column(startRow)) * 100 / d;
  *moved = false;
  if (e >= -35 && e <= 35) return 1;
  if (!moveRows(accepted, crossing, startRow, endRow + 1)) return 0;
  *moved = true;
  return 1;
}

// Erases rows from the chosen ends until a run's centre lies within one column of the figure. The
// rows are dropped from accepted, not handed to crossing. If no row qualifies while trimming the
// start, the whole segment goes and the end trim is skipped.
void trim_segment_ends(PPicture* accepted, int32_t start, int32_t end, FigureColumn column,
                       bool trimStart, bool trimEnd) {
  auto onFigure = [&](int32_t row) {
    const PSlice* s = ppRow(accepted, row);
    if (s == nullptr) return false;
    const int64_t off = int64_t(centreOf(s)) - column(row);
    return off >= -1 && off <= 1;
  };
  if (trimStart) {
    int32_t k = start;
    while (k <= end && !onFigure(k)) ++k;
    for (int32_t row = start; row < k; ++row) emptyRow(accepted, row);
    start = k;
  }
  if (trimEnd && start < end) {
    int32_t k = end;
    while (k >= start && !onFigure(k)) --k;
    for (int32_t row = std::max(k + 1, start); row <= end; ++row) emptyRow(accepted, row);
  }
}

// Erases crossing stretches that are thin in every row, then walks the accepted rows, cutting them
// into segments and testing each one's direction as it closes. An end is marked for trimming when
// the source carries nearly the same run on past it and no crossing run overlaps there, a sign
// that the stroke belongs to something longer.
int check_segments(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t first,
                   int32_t last, FigureColumn column, int32_t L) {
  if (source == nullptr || crossing == nullptr || accepted == nullptr) return 1;
  clampRange(accepted, &first, &last);
  // The result can be ignored: this callback never reports a failure.
  forEachClosedStretch(crossing, first, last, [&](int32_t a, int32_t e) {
    bool thin = true;
    for (int32_t row = a; row < e && thin; ++row) thin = widthOf(crossing->rowHeads[row]) <= L;
    if (thin)
      for (int32_t row = a; row < e; ++row) emptyRow(crossing, row);
    return e;
  });

  const bool circle = selectionContext.radius != 0;
  // State of the open segment: e is its first row and g the centre of its first run; f and o say
  // whether its start and its end are to be trimmed.
  int32_t e = -1, g = 0;
  bool f = false, o = false;
  // Closes the segment e..end whose last run is s.
  auto close = [&](const PSlice* s, int32_t end) {
    bool moved = false;
    if (!segment_direction_check(crossing, accepted, g, e, centreOf(s), end, column, &moved))
      return false;
    // A segment that moved has no rows left in accepted, so there is nothing to trim.
    if (moved) o = f = false;
    if (!circle && (f || o)) trim_segment_ends(accepted, e, end, column, f, o);
    return true;
  };
  for (int32_t i = first; i <= last; ++i) {
    const PSlice* q = accepted->rowHeads[i];
    const bool above = i > first && !ppRowEmpty(accepted, i - 1);
    if (q != nullptr && !above) {
      if (i == first || overlapping(crossing, i - 1, q->first, q->last) != nullptr)
        f = false;
      else
        f = src_run_matches(source, i - 1, q->first, q->last, 2) != 0;
      e = i;
      g = centreOf(q);
    } else if (q != nullptr && e != 0) {
      const PSlice* s = accepted->rowHeads[i - 1];
      // A sideways jump of more than 2 columns starts a new segment although no row is empty:
      // 10..14 followed by 18..22 breaks, 10..14 followed by 16..20 does not.
      if (s->last < q->first - 2 || q->last + 2 < s->first) {
        if (src_run_matches(source, i, s->first, s->last, 2)) {
          o = true;
          if (!close(s, i - 1)) return 0;
          e = i;
          g = centreOf(q);
        } else if (src_run_matches(source, i - 1, q->first, q->last, 2)) {
          // Here the new run already existed in the source one row up, so a fresh segment starts
          // with its upper end marked; the old one is dropped without a direction test.
          e = i;
          f = true;
          g = centreOf(q);
        }
      }
    } else if (q == nullptr && above && e >= 0) {
      const PSlice* s = accepted->rowHeads[i - 1];
      o = overlapping(crossing, i, s->first, s->last) != nullptr
              ? false
              : src_run_matches(source, i, s->first, s->last, 2) != 0;
      if (!close(s, i - 1)) return 0;
    }
  }
  return 1;
}

// Crossing repair.

CrossingRecord* locate_intersects(PPicture* source, PPicture* crossing, PPicture* accepted,
                                  int32_t first, int32_t last, bool* failed) {
  *failed = false;
  // Null also means that no crossing was found; `failed` tells the two apart. The caller owns the
  // list and releases it with free_intersects.
  if (source == nullptr || crossing == nullptr || accepted == nullptr) return nullptr;
  clampRange(accepted, &first, &last);
  CrossingRecord* list = nullptr;
  // At most one record is open at a time. One that is replaced or never completed keeps its unset
  // lastRow until close_intersect_bounds fills it in.
  CrossingRecord* open = nullptr;  // first row known, last row pending
  auto newRecord = [&]() -> CrossingRecord* {
    auto* r = static_cast<CrossingRecord*>(heap_alloc_zeroed(1, sizeof(CrossingRecord)));
    if (r == nullptr) {
      rastFail(RAST_ERR_NOMEM, "locate_intersects");
      *failed = true;
      return nullptr;
    }
    r->firstRow = kUnsetFirst;
    r->lastRow = kUnsetLast;
    r->next = list;
    list = r;
    return r;
  };
  auto setRunOf = [](int32_t* to, const PSlice* s) {
    to[0] = s->first;
    to[1] = s->last;
  };
  // The first source run of the row reaching the column.
  auto sourceRunReaching = [&](int32_t row, int32_t column) -> const PSlice* {
    // The test accepts a run ending one column short: 10..14 reaches column 15, since 10 + 5 >=
    // 15.
    for (const PSlice* s = ppRow(source, row); s != nullptr; s = s->next)
      if (s->first + widthOf(s) >= column) return s;
    return nullptr;
  };

  for (int32_t i = first; i <= last; ++i) {
    const PSlice* r = accepted->rowHeads[i];
    const bool above = i > first && !ppRowEmpty(accepted, i - 1);
    if (r != nullptr && !above) {
      // An accepted stretch begins while a crossing is open. If the crossing rows break off before
      // row i, the record ends at the break; if they run up to row i, it stays open to receive its
      // lower side below.
      if (open != nullptr) {
        int32_t j = open->firstRow;
        while (j < i && !ppRowEmpty(crossing, j)) ++j;
        if (j < i) {
          open->lastRow = j - 1;
          if (open->lastRow >= open->firstRow) {
            open->hasLastRowRun = true;
            setRunOf(open->lastRowRun, crossing->rowHeads[open->lastRow]);
          }
          open = nullptr;
          // Further crossing stretches before row i get records of their own.
          for (int32_t k = j; k < i;) {
            if (ppRowEmpty(crossing, k)) {
              ++k;
              continue;
            }
            CrossingRecord* n = newRecord();
            if (n == nullptr) break;
            n->firstRow = k;
            n->hasFirstRowRun = true;
            setRunOf(n->firstRowRun, crossing->rowHeads[k]);
            while (k < i && !ppRowEmpty(crossing, k)) ++k;
            if (k < i) {
              n->lastRow = k - 1;
              n->hasLastRowRun = true;
              setRunOf(n->lastRowRun, crossing->rowHeads[k - 1]);
            } else {
              // This stretch touches row i, so its lower end is settled by the junction test that
              // follows.
              open = n;
            }
          }
          if (*failed) break;
        }
      }
      if (i > first) {
        const PSlice* c = overlapping(crossing, i - 1, r->first, r->last);
        const PSlice* below = c != nullptr ? sourceRunReaching(i, c->first) : nullptr;
        if (below != nullptr) {
          // Without an open record the crossing was entered with no accepted run joined to its
          // top, so the new record keeps an unset firstRow.
          CrossingRecord* rec = open != nullptr ? open : newRecord();
          if (rec == nullptr) break;
          rec->lastRow = i - 1;
          rec->hasLastRowRun = true;
          setRunOf(rec->lastRowRun, c);
          rec->hasBelow = true;
          setRunOf(rec->below, below);
          open = nullptr;
        }
      }
    } else if (r == nullptr && above) {
      const PSlice* a = accepted->rowHeads[i - 1];
      const PSlice* c = overlapping(crossing, i, a->first, a->last);
      const PSlice* runAbove = c != nullptr ? sourceRunReaching(i - 1, c->first) : nullptr;
      if (runAbove != nullptr) {
        CrossingRecord* rec = newRecord();
        if (rec == nullptr) break;
        rec->firstRow = i;
        rec->hasFirstRowRun = true;
        setRunOf(rec->firstRowRun, c);
        rec->hasAbove = true;
        setRunOf(rec->above, runAbove);
        open = rec;
      }
    }
  }
  // A partial list is not handed out; everything collected so far is released.
  if (*failed) {
    free_intersects(list);
    return nullptr;
  }
  return list;
}

namespace {

// The edge through (r0, a) and (r1, b), truncated: the column at row k.
int64_t edgeAt(int64_t a, int64_t r0, int64_t b, int64_t r1, int64_t k) {
  // Works in either row direction, since the signs cancel. From column 10 at row 0 to 16 at row 4,
  // row 1 gives 46 / 4 = 11.
  const int64_t D = r1 - r0, F = b - a;
  if (D == 0) return a;
  return (a * D + (k - r0) * F) / D;
}

bool edgeInside(const PPicture* accepted, int32_t from, int32_t to, int64_t a, int64_t r0,
                int64_t b, int64_t r1) {
  // Each row is judged by its first accepted run; a missing run fails the test.
  for (int32_t k = from; k <= to; ++k) {
    const PSlice* s = ppRow(accepted, k);
    if (s == nullptr) return false;
    const int64_t x = edgeAt(a, r0, b, r1, k);
    if (x < s->first || x > s->last) return false;
  }
  return true;
}

}  // namespace

// Widens a crossing over an accepted stretch that is really part of it: both edges line up on that
// side, only one on the other, and a line drawn from the opposite edge runs inside the stretch.
// Records that then meet are merged and the spare one freed. That is never the head, so *list
// stays valid.
int absorb_crossing_stretches(PPicture* crossing, PPicture* accepted, CrossingRecord** list) {
  if (crossing == nullptr || accepted == nullptr) return 1;
  CrossingRecord* previous = nullptr;
  for (CrossingRecord* rec = *list; rec != nullptr;) {
    bool again = false;
    const PSlice* A = ppRow(accepted, rec->firstRow - 1);
    const PSlice* B = ppRow(accepted, rec->lastRow + 1);
    const PSlice* T = ppRow(crossing, rec->firstRow);
    const PSlice* U = ppRow(crossing, rec->lastRow);
    if (rec->hasAbove && rec->hasBelow && A && B && T && U) {
      const bool topL = std::abs(A->first - T->first) <= 2, topR = std::abs(A->last - T->last) <= 2;
      const bool botL = std::abs(B->first - U->first) <= 2, botR = std::abs(B->last - U->last) <= 2;
      if (topL && topR && botL != botR) {
        int32_t j = rec->firstRow - 1;
        while (j - 1 >= 0 && !ppRowEmpty(accepted, j - 1)) --j;
        const PSlice* J = accepted->rowHeads[j];
        // The line joins opposite edges: when the left edges line up at the bottom, it goes from
        // the crossing's lower right to the stretch's upper left.
        const int64_t a = botL ? U->last : U->first, b = botL ? J->first : J->last;
        if (edgeInside(accepted, j, rec->firstRow - 1, a, rec->lastRow, b, j)) {
          if (!moveRows(accepted, crossing, j, rec->firstRow)) return 0;
          CrossingRecord* n = rec->next;
          // The next record lies higher up. If it ends right above the moved rows, the two are one
          // crossing now, and this record takes over its upper end.
          if (n != nullptr && n->lastRow == j - 1) {
            rec->firstRow = n->firstRow;
            rec->hasFirstRowRun = n->hasFirstRowRun;
            rec->firstRowRun[0] = n->firstRowRun[0];
            rec->firstRowRun[1] = n->firstRowRun[1];
            rec->hasAbove = n->hasAbove;
            rec->above[0] = n->above[0];
            rec->above[1] = n->above[1];
            rec->next = n->next;
            heap_free(n);
          } else {
            rec->firstRow = j;
            const PSlice* c = ppRow(crossing, j);
            rec->hasFirstRowRun = c != nullptr;
            if (c) {
              rec->firstRowRun[0] = c->first;
              rec->firstRowRun[1] = c->last;
            }
            rec->hasAbove = false;
          }
          // With a new top the record may qualify again, so it is examined once more, unless it
          // heads the list. Each repeat has a smaller firstRow or no run above, so this ends.
          again = rec != *list;
        }
      } else if (botL && botR && topL != topR) {
        int32_t j = rec->lastRow + 1;
        while (j + 1 < accepted->rows && !ppRowEmpty(accepted, j + 1)) ++j;
        const PSlice* J = accepted->rowHeads[j];
        const int64_t a = topL ? T->last : T->first, b = topL ? J->first : J->last;
        if (edgeInside(accepted, rec->lastRow + 1, j, a, rec->firstRow, b, j)) {
          if (!moveRows(accepted, crossing, rec->lastRow + 1, j + 1)) return 0;
          // The previous record lies lower down. When it starts right below the moved rows it
          // takes over this record's upper end, and this one is unlinked and freed.
          if (previous != nullptr && previous->firstRow == j + 1) {
            previous->next = rec->next;
            previous->firstRow = rec->firstRow;
            previous->hasFirstRowRun = rec->hasFirstRowRun;
            previous->firstRowRun[0] = rec->firstRowRun[0];
            previous->firstRowRun[1] = rec->firstRowRun[1];
            previous->hasAbove = rec->hasAbove;
            previous->above[0] = rec->above[0];
            previous->above[1] = rec->above[1];
            heap_free(rec);
            rec = previous->next;
            continue;
          }
          rec->lastRow = j;
          const PSlice* c = ppRow(crossing, j);
          rec->hasLastRowRun = c != nullptr;
          if (c) {
            rec->lastRowRun[0] = c->first;
            rec->lastRowRun[1] = c->last;
          }
          rec->hasBelow = false;
        }
      }
    }
    if (again) continue;
    previous = rec;
    rec = rec->next;
  }
  return 1;
}

// Completes records known at one end by following the non-empty crossing rows from that end,
// within first..last. It has to run before bridge_intersects, which skips records with an unset
// end.
void close_intersect_bounds(PPicture* crossing, int32_t first, int32_t last, CrossingRecord* list) {
  if (crossing == nullptr) return;
  clampRange(crossing, &first, &last);
  for (CrossingRecord* rec = list; rec != nullptr; rec = rec->next) {
    if (rec->lastRow == kUnsetLast && rec->firstRow != kUnsetFirst) {
      int32_t j = std::max(rec->firstRow, first);
      while (j <= last && !ppRowEmpty(crossing, j)) ++j;
      rec->lastRow = j - 1;
    }
    if (rec->firstRow == kUnsetFirst && rec->lastRow != kUnsetLast) {
      int32_t j = std::min(rec->lastRow, last);
      while (j >= first && !ppRowEmpty(crossing, j)) --j;
      rec->firstRow = j + 1;
    }
  }
}

namespace {

struct BridgeSide {
  int32_t edgeRow;    // the accepted row next to the crossing (first - 1 or last + 1)
  int32_t from, to;   // crossing rows followed, from the edge row inwards
  int32_t step;       // +1 downwards from the top, -1 upwards from the bottom
  const PSlice* A;    // first accepted run of the edge row
  const PSlice* far;  // first crossing run at the far side of the crossing, or null
  bool hasRun;        // the record has a source run on this side
  int32_t run[2];     // that source run
};

// Adds to the accepted picture the part of the crossing rows that continues
// the figure's edge on one side of a crossing.
bool bridgeSide(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t L,
                FigureColumn column, const BridgeSide& b) {
  const PSlice* A = b.A;
  const PSlice* T = ppRow(crossing, b.edgeRow + b.step);
  if (A == nullptr || T == nullptr || !b.hasRun) return true;
  // Exactly one edge must continue into the crossing. If both do, or neither, there is no side to
  // bridge from.
  const bool left = std::abs(A->first - T->first) <= 2, right = std::abs(A->last - T->last) <= 2;
  if (left == right) return true;

  // A neighbouring run of the edge row beside the figure bounds the bridge.
  int32_t g = left ? A->last : A->first, o = g, c = 0;
  // g is the column where the dividing line starts on the edge row, o where it ends on the last
  // row followed, and c a neighbour's width used to shorten it.
  const PSlice* U = b.far;
  if (U != nullptr && ppRow(accepted, b.edgeRow) != nullptr) {
    // Finds the recorded source run again, as a starting point for the search for a neighbour. If
    // it is no longer there, g keeps the accepted run's own edge.
    const PSlice* s = ppRow(source, b.edgeRow);
    while (s != nullptr && !(s->first == b.run[0] && s->last == b.run[1])) s = s->next;
    if (left && std::abs(A->first - U->first) <= 2) {
      while (s != nullptr && s->last <= g) s = s->next;
      if (s != nullptr && s->first - g < L) {
        g = o = s->first;
        if (std::abs(A->last - U->last) <= 2) c = widthOf(s);
      }
    } else if (!left && std::abs(A->last - U->last) <= 2 && s != nullptr && s->first < g) {
      while (s->next != nullptr && s->next->first < g) s = s->next;
      if (g - s->last < L) {
        g = o = s->last;
        if (std::abs(A->first - U->first) <= 2) c = widthOf(s);
      }
    }
  }

  // The figure's edge is expected to keep this distance from its line. Crossing rows are followed
  // while their edge stays within 5 columns: with offset -3 and the line at 40, anything from 32
  // to 42 passes.
  const int32_t off = (left ? A->first : A->last) - column(b.edgeRow);
  int32_t lastFollowed = b.edgeRow;
  const PSlice* lastRun = nullptr;
  for (int32_t k = b.from; b.step > 0 ? k <= b.to : k >= b.to; k += b.step) {
    const PSlice* r = ppRow(crossing, k);
    if (r == nullptr) break;
    const PSlice* rl = left ? r : lastOf(const_cast<PSlice*>(r));
    const int32_t t = left ? r->first : rl->last;
    if (std::abs(int64_t(t) - (int64_t(column(k)) + off)) > 5) break;
    o = t;
    lastFollowed = k;
    lastRun = rl;
  }
  if (lastFollowed == b.edgeRow) return true;
  // Pulls the line's far end in by the neighbour's width, but only if it still falls strictly
  // between the figure's edge and g.
  if (c != 0) {
    if (left) {
      const int32_t v = lastRun->last - c;
      if (o < v && v < g) o = v;
    } else {
      const int32_t v = ppRow(crossing, lastFollowed)->first + c;
      if (g < v && v < o) o = v;
    }
  }
  for (int32_t k = b.from; b.step > 0 ? k <= lastFollowed : k >= lastFollowed; k += b.step) {
    const PSlice* r = ppRow(crossing, k);
    // The bridge narrows along the line. With g = 20 at edge row 10 and o = 10 at row 15, row 12
    // gives (100 - 20) / 5 = 16, so a left edge at 10 sets columns 10..15. Crossing keeps its
    // runs; only accepted is written.
    const int64_t x = edgeAt(g, b.edgeRow, o, lastFollowed, k);
    if (left) {
      const int32_t t = r->first;
      if (t < x && !setRun(accepted, t, int32_t(x - 1), k)) return false;
    } else {
      const int32_t t = lastOf(const_cast<PSlice*>(r))->last;
      if (t > x && !setRun(accepted, int32_t(x + 1), t, k)) return false;
    }
  }
  return true;
}

}  // namespace

// Restores the figure through each crossing from its top and then its bottom. Records with an
// unset end, or with rows outside the picture, are passed over.
int bridge_intersects(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t L,
                      FigureColumn column, CrossingRecord* list) {
  if (source == nullptr || crossing == nullptr || accepted == nullptr) return 1;
  for (CrossingRecord* rec = list; rec != nullptr; rec = rec->next) {
    if (rec->firstRow > rec->lastRow || rec->firstRow < 0 || rec->lastRow >= crossing->rows)
      continue;
    // Limits how deep a bridge reaches: for L = 5, at most 16 rows from either end.
    const int32_t reach = 3 * L;
    const BridgeSide top{rec->firstRow - 1,
                         rec->firstRow,
                         std::min(rec->firstRow + reach, rec->lastRow),
                         1,
                         ppRow(accepted, rec->firstRow - 1),
                         rec->hasBelow && ppRow(accepted, rec->lastRow + 1) ? ppRow(crossing, rec->lastRow) : nullptr,
                         rec->hasAbove,
                         {rec->above[0], rec->above[1]}};
    if (!bridgeSide(source, crossing, accepted, L, column, top)) return 0;
    // Set up after the top bridge is written, so that its run pointers are read from the pictures
    // as they then stand.
    const BridgeSide bottom{rec->lastRow + 1,
                            rec->lastRow,
                            std::max(rec->lastRow - reach, rec->firstRow),
                            -1,
                            ppRow(accepted, rec->lastRow + 1),
                            rec->hasAbove && ppRow(accepted, rec->firstRow - 1) ? ppRow(crossing, rec->firstRow) : nullptr,
                            rec->hasBelow,
                            {rec->below[0], rec->below[1]}};
    if (!bridgeSide(source, crossing, accepted, L, column, bottom)) return 0;
  }
  return 1;
}

// Accepts an empty list. The link is read before the record holding it is freed.
void free_intersects(CrossingRecord* list) {
  while (list != nullptr) {
    CrossingRecord* next = list->next;
    heap_free(list);
    list = next;
  }
}
