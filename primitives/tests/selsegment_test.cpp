// Segment selection on synthetic drawings: isolated lines of widths 1 to 9 at
// many angles are taken end to end, tracing stops at crossings and junctions,
// turns at corners, passes small blobs touching the line, stays in its window,
// and survives every allocation failing.
#include <gtest/gtest.h>

#include <cmath>

#include "primitives/selection.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/drawings.h"

using namespace testsupport;

namespace {

// Every test but the long flat line and the allocation sweep draws on a square of this side, and
// centred() takes column and row 300 as its middle. The longest half length used there, 250,
// therefore leaves about 50 pixels of white on either side, so a line never ends at the picture's
// edge.
constexpr uint32_t kSize = 600;

// Holds the selection as a model copied out of the picture, because trace() frees both pictures
// before it returns.
struct Traced {
  int result;
  BitmapModel selected;
};

// Runs one selection on fresh pictures, so nothing marked by an earlier case can end the tracing.
// The window corners are inclusive pixel positions, and the default of -1 for x1 or y1 stands for
// the last column or row. A test can therefore not pass a negative far corner through to the call.
Traced trace(const BitmapModel& m, int32_t px, int32_t py, float dpi = 200,
             int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1, int32_t y1 = -1) {
  TPicture* source = pictureFromModel(m);
  source->rowDPI = source->columnDPI = dpi;
  TPicture* selection = AllocTPicture(m.rows, m.columns);
  if (x1 < 0) x1 = int32_t(m.columns) - 1;
  if (y1 < 0) y1 = int32_t(m.rows) - 1;
  // The order matters: members in a braced list are initialised from left to right, so the
  // selection is filled by the call before modelFromPicture reads it.
  Traced t{SelectSegmentTPicture(source, selection, x0, y0, x1, y1, px, py),
           modelFromPicture(selection)};
  FreeTPicture(source);
  FreeTPicture(selection);
  return t;
}

struct Line {
  double x1, y1, x2, y2;
};

// The angle turns from the column axis towards growing rows. For 0 degrees and a half length of
// 220 the ends are (80, 300) and (520, 300); for 90 degrees they are (300, 80) and (300, 520).
Line centred(double degrees, double half) {
  const double a = degrees * M_PI / 180;
  return {300 - half * std::cos(a), 300 - half * std::sin(a), 300 + half * std::cos(a),
          300 + half * std::sin(a)};
}

TEST(SelectSegment, IsolatedLinesAreTakenEndToEnd) {
  ScratchHeap heap;
  for (double degrees : {0.0, 7.0, 20.0, 33.0, 45.0, 52.0, 70.0, 84.0, 90.0, 115.0, 135.0, 160.0})
    for (double width : {1.0, 2.0, 3.0, 5.0, 9.0})
      for (float dpi : {100.0f, 300.0f}) {
        BitmapModel m(kSize, kSize);
        const Line l = centred(degrees, 220);
        drawBand(m, l.x1, l.y1, l.x2, l.y2, width);
        // Pick a little off the line, on white for the thin ones.
        const double a = degrees * M_PI / 180;
        // The pick lies 100 pixels before the centre along the line and 2 pixels to its side. At 0
        // degrees that is column 200, row 302, which a band of width 3 on rows 299 to 301 does not
        // reach.
        const int32_t px = int32_t(std::lround(300 - 100 * std::cos(a) - 2 * std::sin(a)));
        const int32_t py = int32_t(std::lround(300 - 100 * std::sin(a) + 2 * std::cos(a)));
        const Traced t = trace(m, px, py, dpi);
        EXPECT_EQ(t.result, 1) << degrees << " " << width;
        // Comparing whole models catches both a line cut short and a stray pixel, down to the last
        // pixel at each end.
        EXPECT_TRUE(t.selected == m) << degrees << " width " << width << " dpi " << dpi;
      }
}

// The selection must hold the picked line from its far end up to the
// junction, and nothing beyond it or of the other line, except within a
// small disc about the junction.
void expectStopsAt(const BitmapModel& line, const Traced& t, double jx, double jy, double width,
                   const char* what, double degrees) {
  // The disc grows with the width because two wide bands share a larger area where they meet: its
  // radius is 16 pixels for width 1 and 48 for width 9. Pixels in it are not judged at all.
  const double slack = 4 * width + 12;
  uint64_t outside = 0, missing = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) {
      const double d = std::hypot(x - jx, y - jy);
      if (d <= slack) continue;
      // The model passed in holds only the picked half, so pixels of the other line and of the far
      // half both count as outside.
      const bool picked = line.get(x, y) == 1;
      if (t.selected.get(x, y) && !picked) ++outside;
      if (picked && !t.selected.get(x, y)) ++missing;
    }
  EXPECT_EQ(t.result, 1) << what << " " << degrees << " " << width;
  EXPECT_EQ(outside, 0u) << what << " " << degrees << " width " << width;
  EXPECT_EQ(missing, 0u) << what << " " << degrees << " width " << width;
}

TEST(SelectSegment, StopsAtCrossingsAndJunctions) {
  ScratchHeap heap;
  for (double degrees : {0.0, 20.0, 45.0, 70.0, 90.0, 150.0})
    for (double width : {1.0, 3.0, 9.0}) {
      const double a = degrees * M_PI / 180, b = a + M_PI / 2;
      // The picked half: from the far end up to the junction at the centre.
      BitmapModel half(kSize, kSize);
      // Starts at the same far end as centred(degrees, 220) but stops at the centre. Any
      // difference in how the two bands end there falls inside the disc that expectStopsAt skips.
      drawBand(half, 300 - 220 * std::cos(a), 300 - 220 * std::sin(a), 300, 300, width);
      // At 120 pixels from the junction the pick stays clear of the largest disc, whose radius is
      // 48.
      const int32_t px = int32_t(std::lround(300 - 120 * std::cos(a)));
      const int32_t py = int32_t(std::lround(300 - 120 * std::sin(a)));

      BitmapModel crossing(kSize, kSize);
      const Line l = centred(degrees, 220);
      drawBand(crossing, l.x1, l.y1, l.x2, l.y2, width);
      drawBand(crossing, 300 - 180 * std::cos(b), 300 - 180 * std::sin(b), 300 + 180 * std::cos(b),
               300 + 180 * std::sin(b), width);
      expectStopsAt(half, trace(crossing, px, py), 300, 300, width, "crossing", degrees);

      // A stem leaving the line at the centre: a junction of two long branches.
      BitmapModel tee(kSize, kSize);
      drawBand(tee, l.x1, l.y1, l.x2, l.y2, width);
      // The stem runs to one side only, so unlike the crossing the picked line meets a single
      // branch, yet the tracing must stop there all the same.
      drawBand(tee, 300, 300, 300 + 180 * std::cos(b), 300 + 180 * std::sin(b), width);
      expectStopsAt(half, trace(tee, px, py), 300, 300, width, "tee", degrees);
    }
}

TEST(SelectSegment, TurnsAtACornerWhereTheLineEnds) {
  ScratchHeap heap;
  for (double width : {1.0, 3.0, 9.0}) {
    BitmapModel m(kSize, kSize);
    drawBand(m, 100, 300, 400, 300, width);
    // Shifting the upright by half a width makes it overlap the end of the level band instead of
    // sticking out past it. For width 3 its axis is at column 398.5 and starts at row 298.5, so
    // the two form one L without a stub that would look like a junction.
    drawBand(m, 400 - width / 2, 300 - width / 2, 400 - width / 2, 520, width);
    EXPECT_TRUE(trace(m, 200, 300).selected == m) << width;
    // The second pick is on the upright, so the corner is also passed in the other direction and
    // both picks must give the same L.
    EXPECT_TRUE(trace(m, 399, 480).selected == m) << width;
  }
}

TEST(SelectSegment, PassesSmallBlobsTouchingTheLine) {
  ScratchHeap heap;
  for (double degrees : {0.0, 20.0, 45.0, 70.0, 90.0})
    for (double width : {1.0, 3.0, 9.0}) {
      const double a = degrees * M_PI / 180;
      BitmapModel line(kSize, kSize), blobs(kSize, kSize);
      const Line l = centred(degrees, 250);
      drawBand(line, l.x1, l.y1, l.x2, l.y2, width);
      // Character-sized boxes (7 x 9) touching one side of the line.
      for (int k = -3; k <= 3; ++k) {
        // Places a box 9 pixels high right against the band. At 0 degrees and width 3 the offset
        // is 5.5, the box centre rounds to row 306, and its rows 302 to 310 begin just under the
        // line's last row, 301.
        const double off = width / 2 + 4;
        const int64_t bx = std::lround(300 + k * 60 * std::cos(a) - std::sin(a) * off);
        const int64_t by = std::lround(300 + k * 60 * std::sin(a) + std::cos(a) * off);
        drawBox(blobs, bx - 3, by - 4, bx + 3, by + 4);
      }
      BitmapModel m = line;
      for (size_t i = 0; i < m.pixels.size(); ++i) m.pixels[i] |= blobs.pixels[i];
      // The boxes sit at multiples of 60 from the centre, so a pick 150 before it falls midway
      // between those at 180 and 120 and starts on plain line.
      const Traced t = trace(m, int32_t(300 - 150 * std::cos(a)), int32_t(300 - 150 * std::sin(a)));
      EXPECT_EQ(t.result, 1);
      uint64_t missing = 0, stray = 0;
      for (size_t i = 0; i < m.pixels.size(); ++i) {
        // Missing pixels are counted against the line alone and stray ones against line and boxes
        // together. The selection may thus take or leave pixels of a box, but must hold the whole
        // line and nothing white.
        if (line.pixels[i] && !t.selected.pixels[i]) ++missing;
        if (t.selected.pixels[i] && !m.pixels[i]) ++stray;
      }
      EXPECT_EQ(missing, 0u) << degrees << " width " << width;
      EXPECT_EQ(stray, 0u) << degrees << " width " << width;
    }
}

TEST(SelectSegment, LongFlatLineMovesTheWindowAlong) {
  ScratchHeap heap;
  BitmapModel m(400, 3000);
  drawBand(m, 20, 150, 2980, 260, 3);
  // The row is worked out to lie on the line: 1480 of 2960 columns along, half of the 110 row drop
  // is added to 150, giving row 205.
  const Traced t = trace(m, 1500, int32_t(150 + 110.0 * 1480 / 2960), 200);
  EXPECT_EQ(t.result, 1);
  EXPECT_TRUE(t.selected == m);
}

TEST(SelectSegment, ReadsNeverRunPastTheRunLists) {
  ScratchHeap heap;
  // At 20 DPI the window size is 20; a row tracker on a band 19 wide reads the
  // next row over 40 columns, here a row of 20 single pixels: more runs than a
  // list for the window size holds. The lists are sized for the whole window.
  BitmapModel m(kSize, kSize);
  drawBox(m, 290, 100, 308, 300);
  // Every second column is set directly under the box's last row, so each pixel is a run of its
  // own with white between.
  for (uint32_t x = 280; x <= 320; x += 2) m.set(x, 301, 1);
  const Traced t = trace(m, 299, 200, 20);
  EXPECT_EQ(t.result, 1);
  // Only black pixels may be selected; how much of the comb joins the selection is left open.
  for (size_t i = 0; i < m.pixels.size(); ++i) {
    if (t.selected.pixels[i]) {
      ASSERT_TRUE(m.pixels[i]);
    }
  }
}

// The window is given as x0, y0, x1, y1. Cases with result 0 are checked for the result alone, the
// others for their pixels too.
struct PickCase {
  const char* name;
  int32_t px, py;
  int32_t window[4];
  float dpi;
  int result;
};

TEST(SelectSegment, PicksAndWindows) {
  ScratchHeap heap;
  BitmapModel m(kSize, kSize);
  drawBand(m, 300, 50, 300, 550, 3);  // columns 299..301, rows 50..550
  const PickCase cases[] = {
      {"pick at x1 is refused", 400, 300, {100, 100, 400, 500}, 200, 0},
      {"pick left of x0 is refused", 99, 300, {100, 100, 400, 500}, 200, 0},
      {"pick above y0 is refused", 300, 99, {100, 100, 400, 500}, 200, 0},
      {"pick below y1 is refused", 300, 501, {100, 100, 400, 500}, 200, 0},
      {"pick on y1 is taken", 310, 500, {100, 100, 400, 500}, 200, 1},
      {"white pick near the line", 310, 300, {0, 0, 599, 599}, 200, 1},
      {"white pick far from anything", 560, 300, {0, 0, 599, 599}, 200, 0},
      {"DPI below 1", 300, 300, {0, 0, 599, 599}, 0.5f, 0},
      {"negative DPI", 300, 300, {0, 0, 599, 599}, -200, 0},
      {"DPI not a number", 300, 300, {0, 0, 599, 599}, std::nanf(""), 0},
  };
  for (const PickCase& c : cases) {
    const Traced t = trace(m, c.px, c.py, c.dpi, c.window[0], c.window[1], c.window[2],
                           c.window[3]);
    EXPECT_EQ(t.result, c.result) << c.name;
    if (c.result == 0) continue;
    // Row trackers read rows y0..y1-1 only.
    BitmapModel want(kSize, kSize);
    // The window 100 to 500 leaves rows 100 to 499, although a pick on row 500 is accepted. With
    // the full window min(550, 598) keeps the band's own last row, 550.
    drawBox(want, 299, std::max(50, c.window[1]), 301, std::min(550, c.window[3] - 1));
    EXPECT_TRUE(t.selected == want) << c.name;
  }
}

TEST(SelectSegment, MarkedPixelsEndTheTracing) {
  ScratchHeap heap;
  BitmapModel m(kSize, kSize);
  drawBand(m, 300, 50, 300, 550, 1);
  TPicture* source = pictureFromModel(m);
  source->rowDPI = 200;
  TPicture* selection = AllocTPicture(kSize, kSize);
  // Marks the single pixel at row 400, column 300 in the selection before tracing, as if an
  // earlier call had taken it.
  FillSpanTPicture(selection, 400, 300, 300, 1);
  EXPECT_EQ(SelectSegmentTPicture(source, selection, 0, 0, 599, 599, 300, 200), 1);
  BitmapModel want(kSize, kSize);
  // Row 400 belongs to the expected result because it was marked beforehand. Rows 401 to 550 are
  // black in the source but lie behind the mark, so they must stay out.
  drawBox(want, 300, 50, 300, 400);
  EXPECT_TRUE(modelFromPicture(selection) == want);
  FreeTPicture(source);
  FreeTPicture(selection);
}

TEST(SelectSegment, EveryFailedAllocationGivesNothingOrTheLine) {
  ScratchHeap heap;
  BitmapModel m(300, 300);
  drawBand(m, 20, 40, 280, 120, 3);
  drawBand(m, 150, 10, 150, 290, 3);
  TPicture* source = pictureFromModel(m);
  source->rowDPI = 100;
  long steps;
  BitmapModel full(1, 1);
  {
    TPicture* selection = AllocTPicture(300, 300);
    heapFailAt(0);
    // The pick is on the sloping line: 40 columns from its start, 40 + 40 * 80 / 260 gives about
    // row 52. The upright at column 150 crosses it, so the sweep also covers stopping at a
    // crossing.
    ASSERT_EQ(SelectSegmentTPicture(source, selection, 0, 0, 299, 299, 60, 52), 1);
    // Read before modelFromPicture runs, so that building the model cannot add to the count.
    steps = heapAllocationCount();
    full = modelFromPicture(selection);
    FreeTPicture(selection);
  }
  // Keeps the sweep below from passing with hardly a round run.
  ASSERT_GT(steps, 5);
  for (long n = 1; n <= steps; ++n) {
    // Allocated before the failure is armed, so that the failing allocation is one made by the
    // selection call.
    TPicture* selection = AllocTPicture(300, 300);
    // Cleared each round, or the code left by an earlier failure would satisfy the check below.
    rastLastError = 0;
    heapFailAt(n);
    const int r = SelectSegmentTPicture(source, selection, 0, 0, 299, 299, 60, 52);
    // Failures are switched off before the result is read back and judged.
    heapFailAt(0);
    const BitmapModel got = modelFromPicture(selection);
    if (r == 0) {
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << n;
      // What the row trackers marked before the failure may stay.
      for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (got.pixels[i]) {
          ASSERT_TRUE(full.pixels[i]) << n;
        }
      }
    } else {
      // A call may get over a failed allocation and still report success, but then its result must
      // be complete.
      EXPECT_TRUE(got == full) << n;
    }
    FreeTPicture(selection);
  }
  FreeTPicture(source);
}

}  // namespace
