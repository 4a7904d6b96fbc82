// The run refinement steps on their worked cases: the histogram peak, row
// merging, the segment direction check, crossing location, junction flares
// and the radial width of a run across a ring.
#include "primitives/runrefine.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bitmap_model.h"

using testsupport::ScratchHeap;

namespace {

// Both ends are inclusive, so first 10 and last 12 is a run three pixels wide.
struct Runs {
  int32_t row, first, last;
};

// Flattens the linked row lists into values. Rows come out top to bottom and runs in list order,
// so the comparisons below also check the order of the runs within a row.
std::vector<Runs> runsOf(const PPicture* p) {
  std::vector<Runs> out;
  for (int32_t row = 0; row < p->rows; ++row)
    for (const PSlice* s = p->rowHeads[row]; s != nullptr; s = s->next)
      out.push_back({row, s->first, s->last});
  return out;
}

// EXPECT_EQ on two vectors of Runs needs this to compare their elements.
bool operator==(const Runs& a, const Runs& b) {
  return a.row == b.row && a.first == b.first && a.last == b.last;
}

// BlackPSlice takes a length, so the inclusive end is converted: 10..12 is passed as start 10,
// length 3. A failed ASSERT_EQ leaves only this helper; the calling test carries on with the
// failure recorded.
void set(PPicture* p, int32_t row, int32_t first, int32_t last) {
  ASSERT_EQ(BlackPSlice(p, int16_t(first), int16_t(row), int16_t(last - first + 1)), 1);
}

// A vertical figure at column 20 for the steps that ask for one.
int32_t columnTwenty(int32_t) { return 20; }
// Gives the same answer for every argument, so the merge result depends only on the runs and the
// numbers passed in.
bool alwaysOn(int32_t, int32_t, int32_t) { return true; }

// selectionContext is global and RadialRunWidth writes to it, so tests reset it first to be
// independent of the order they run in.
void plainContext() {
  selectionContext = SelectionContext{};
}

struct PeakCase {
  std::vector<std::pair<int, int>> bins;
  int32_t peak;
};

TEST(RunRefine, HistogramPeak) {
  // The peak is one more than the winning width. Widths 5 and 6 tie at 10 counts, 6 wins and 7 is
  // returned. That leaves 0 free to mean an empty histogram, while a peak at width 0 gives 1.
  const PeakCase cases[] = {
      {{{5, 10}, {6, 10}}, 7},  // the larger width wins a tie
      {{}, 0},
      {{{3, 4}, {9, 2}}, 4},
      {{{0, 1}}, 1},
  };
  for (const PeakCase& c : cases) {
    int32_t h[RUN_HISTOGRAM_BINS];
    clear_run_histogram(h);
    for (auto [k, n] : c.bins) h[k] = n;
    EXPECT_EQ(run_histogram_peak(h), c.peak);
  }
}

TEST(RunRefine, MergeRowRunsJoinsTwoRunsWithinTheLimit) {
  ScratchHeap heap;
  plainContext();
  PPicture* source = AllocPPicture(10, 40);
  PPicture* crossing = AllocPPicture(10, 40);
  PPicture* accepted = AllocPPicture(10, 40);
  set(source, 4, 10, 12);
  set(source, 4, 15, 16);
  set(accepted, 4, 10, 12);
  set(accepted, 4, 15, 16);
  int32_t h[RUN_HISTOGRAM_BINS];
  clear_run_histogram(h);
  ASSERT_EQ(merge_row_runs(source, crossing, accepted, 0, 9, 7, alwaysOn, h), 1);
  EXPECT_EQ(runsOf(accepted), (std::vector<Runs>{{4, 10, 16}}));
  EXPECT_EQ(runsOf(source), (std::vector<Runs>{{4, 10, 16}}));
  // The merged run 10..16 is 16 - 10 + 1 = 7 wide and is counted once.
  EXPECT_EQ(h[7], 1);
  FreePPicture(source);
  FreePPicture(crossing);
  FreePPicture(accepted);
}

struct DriftCase {
  const char* name;
  int32_t startCentre, startRow, endCentre, endRow;
  bool moved;
};

TEST(RunRefine, SegmentDirectionCheck) {
  ScratchHeap heap;
  plainContext();
  // The figure stays at column 20, so the drift is that of the centres alone: (56 - 20) * 100 /
  // 100 rows is 36 hundredths, (55 - 20) gives 35. With startRow equal to endRow there is no row
  // distance to divide by, and the segment counts as moved.
  const DriftCase cases[] = {
      {"a one-row segment always moves", 20, 5, 20, 5, true},
      {"36 hundredths a row more than the figure moves", 20, 0, 56, 100, true},
      {"35 hundredths stays", 20, 0, 55, 100, false},
      {"following the figure stays", 20, 0, 20, 50, false},
  };
  for (const DriftCase& c : cases) {
    PPicture* crossing = AllocPPicture(120, 80);
    PPicture* accepted = AllocPPicture(120, 80);
    // The runs are centred on 20 in every case, so the 35 and 36 cases differ only in the end
    // centre passed in.
    for (int32_t row = c.startRow; row <= c.endRow; ++row) set(accepted, row, 18, 22);
    bool moved = false;
    ASSERT_EQ(segment_direction_check(crossing, accepted, c.startCentre, c.startRow, c.endCentre,
                                      c.endRow, columnTwenty, &moved),
              1);
    EXPECT_EQ(moved, c.moved) << c.name;
    EXPECT_EQ(runsOf(accepted).empty(), c.moved) << c.name;
    EXPECT_EQ(runsOf(crossing).empty(), !c.moved) << c.name;
    FreePPicture(crossing);
    FreePPicture(accepted);
  }
}

TEST(RunRefine, LocateIntersectsWithoutCrossingRunsIsAnEmptyList) {
  ScratchHeap heap;
  plainContext();
  PPicture* source = AllocPPicture(50, 40);
  PPicture* crossing = AllocPPicture(50, 40);
  PPicture* accepted = AllocPPicture(50, 40);
  for (int32_t row = 0; row < 50; ++row) {
    set(source, row, 18, 22);
    set(accepted, row, 18, 22);
  }
  // Starts as true so that the check below proves the call wrote it; a null list alone would not
  // tell an empty result from a failure.
  bool failed = true;
  EXPECT_EQ(locate_intersects(source, crossing, accepted, 0, 49, &failed), nullptr);
  EXPECT_FALSE(failed);
  FreePPicture(source);
  FreePPicture(crossing);
  FreePPicture(accepted);
}

TEST(RunRefine, JunctionFlaresJoinTheJunction) {
  ScratchHeap heap;
  plainContext();
  PPicture* crossing = AllocPPicture(30, 60);
  PPicture* accepted = AllocPPicture(30, 60);
  // Accepted rows 5..9 of widths 8, 8, 8, 8, 9 above a junction of width 10
  // in rows 10..11; the walk upwards takes 9, 8, 8 (differences 1, 1, 0) and
  // stops at the next 8 (the second zero difference).
  const int32_t widths[5] = {8, 8, 8, 8, 9};
  for (int32_t i = 0; i < 5; ++i) set(accepted, 5 + i, 20, 20 + widths[i] - 1);
  set(crossing, 10, 20, 29);
  set(crossing, 11, 20, 29);
  // These runs start at row 13, leaving row 12 blank below the junction, and none of them may
  // appear in the crossing picture.
  for (int32_t row = 13; row < 20; ++row) set(accepted, row, 20, 24);
  ASSERT_EQ(extend_crossing_flares(crossing, accepted, 0, 29, 5), 1);
  std::vector<int32_t> crossingRows;
  for (const Runs& r : runsOf(crossing)) crossingRows.push_back(r.row);
  EXPECT_EQ(crossingRows, (std::vector<int32_t>{7, 8, 9, 10, 11}));
  FreePPicture(crossing);
  FreePPicture(accepted);
}

TEST(RunRefine, RadialRunWidth) {
  selectionContext = SelectionContext{};
  // radial_run_width takes only the run, so the circle has to be in selectionContext before the
  // call. The first result fits 10 * 50 / 100 = 5; at the centre the same sum would be 0, yet 1 is
  // expected.
  selectionContext.circleX = 100;
  selectionContext.radius = 100;
  EXPECT_EQ(radial_run_width(145, 10), 5);  // centre 150, 50 from the centre
  EXPECT_EQ(radial_run_width(95, 10), 1);   // at the centre column
}

}  // namespace
