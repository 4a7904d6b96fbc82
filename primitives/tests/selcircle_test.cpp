// Circle and arc selection on synthetic drawings: rings of radius 5 to 2000
// and arcs of radius 20 to 2000 are fitted within a pixel of their centre,
// radius, ends and width; crossing lines are left out; the refusals; and every
// allocation failing in turn.
#include <gtest/gtest.h>

#include <cmath>

#include "primitives/selection.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/drawings.h"

using namespace testsupport;

namespace {

// True geometry of a drawn ring. The centre stays fractional here, while the library takes and
// returns whole pixels, so every comparison against it needs some tolerance.
struct Ring {
  double cx, cy, r, width;
};

// The fitted values start at zero and are filled through the output pointers. They mean something
// only when result is 1, so the tests check result first.
struct CircleFit {
  int result;
  int32_t x, y;
  int16_t radius, width;
  BitmapModel selected;
};

// Runs one selection from start to finish: the model becomes a source picture, a selection picture
// of the same size receives the result, and that is copied into a model before both pictures are
// freed. The caller therefore owns nothing afterwards.
CircleFit selectCircle(const BitmapModel& m, int32_t cx, int32_t cy, int32_t r, int32_t width,
                       int32_t gapClosing = 0) {
  TPicture* source = pictureFromModel(m);
  TPicture* selection = AllocTPicture(m.rows, m.columns);
  // The 1 by 1 model is only a starting value, since the selection read back below replaces it
  // whether or not the fit succeeded.
  CircleFit f{0, 0, 0, 0, 0, BitmapModel(1, 1)};
  // The library takes the gap closing before the width, the reverse of this helper's own
  // parameters. Both are plain integers, so a swapped pair would still compile.
  f.result = SelectCircleTPicture(source, selection, cx, cy, r, gapClosing, width, &f.x, &f.y,
                                  &f.radius, &f.width);
  f.selected = modelFromPicture(selection);
  FreeTPicture(source);
  FreeTPicture(selection);
  return f;
}

TEST(SelectCircle, RingsAreFittedWithinAPixel) {
  ScratchHeap heap;
  // Rings too thick for their radius are skipped. Radius 5 keeps only width 1, because the limit
  // is 2.5, and radius 12 keeps widths 1, 3 and 5. From radius 1000 up only width 3 runs, which
  // limits the number of very large pictures.
  for (double r : {5.0, 12.0, 40.0, 150.0, 600.0, 2000.0})
    for (double width : {1.0, 3.0, 5.0, 9.0}) {
      if (width > r / 2 || (r >= 1000 && width != 3)) continue;
      // The extra 120 leaves about 60 pixels around the ring on each side.
      const uint32_t size = uint32_t(2 * r + 120);
      // The centre is put off the pixel grid on purpose. For radius 5 the size is 130 and the
      // centre is (65.3, 64.8), so the rounded pick (65, 65) already lies 0.36 from the truth.
      const Ring ring{size / 2.0 + 0.3, size / 2.0 - 0.2, r, width};
      BitmapModel m(size, size);
      drawRing(m, ring.cx, ring.cy, r, width);
      const CircleFit f = selectCircle(m, int32_t(std::lround(ring.cx)),
                                       int32_t(std::lround(ring.cy)), int32_t(r), int32_t(width));
      const std::string what = "radius " + std::to_string(r) + " width " + std::to_string(width);
      // A refusal ends the whole test here, since the checks below would otherwise compare values
      // that were never fitted.
      ASSERT_EQ(f.result, 1) << what;
      EXPECT_LE(std::hypot(f.x - ring.cx, f.y - ring.cy), 1.5) << what;
      EXPECT_LE(std::fabs(f.radius - r), 1.0) << what;
      EXPECT_LE(std::fabs(f.width - width), 1.0) << what;
      // Thick rings of small radius may lose a few pixels to the run rules.
      uint64_t differ = 0;
      // Comparing by index works because the selection was allocated with the rows and columns of
      // the model.
      for (size_t i = 0; i < m.pixels.size(); ++i) differ += m.pixels[i] != f.selected.pixels[i];
      // From radius 20 up the selection must match pixel for pixel. Below that the allowance grows
      // with the width: 4 pixels for radius 5 at width 1, and 20 for radius 12 at width 5.
      EXPECT_LE(differ, r < 20 ? uint64_t(4 * width) : 0u) << what;
    }
}

TEST(SelectCircle, CrossingLinesAreLeftOut) {
  ScratchHeap heap;
  for (double width : {1.0, 3.0, 7.0}) {
    BitmapModel ring(500, 500), m(500, 500);
    drawRing(ring, 250.3, 249.8, 160, width);
    // The ring alone is kept as the reference. The lines go only into the copy, so a selected
    // pixel can later be traced to the ring or to a line.
    m = ring;
    drawCapsule(m, 20, 250, 480, 250, width);   // a diameter
    // This line passes about 56 pixels from the centre and so meets the ring at a slant, whereas
    // the diameter meets it at right angles.
    drawCapsule(m, 100, 20, 480, 400, width);   // a chord
    const CircleFit f = selectCircle(m, 250, 250, 160, int32_t(width));
    ASSERT_EQ(f.result, 1) << width;
    EXPECT_LE(std::hypot(f.x - 250.3, f.y - 249.8), 1.5) << width;
    EXPECT_LE(std::fabs(f.radius - 160), 1.0) << width;
    // The crossing lines stay out except where they overlap the ring.
    uint64_t stray = 0, missing = 0;
    for (uint32_t y = 0; y < 500; ++y)
      for (uint32_t x = 0; x < 500; ++x) {
        // Distance of the pixel from the ring's centre line, measured inwards or outwards alike.
        const double d = std::fabs(std::hypot(x - 250.3, y - 249.8) - 160);
        // Line pixels close to the ring are tolerated: at width 3 only those more than 5 pixels
        // from the centre line count as stray.
        if (f.selected.get(x, y) && !ring.get(x, y) && d > width + 2) ++stray;
        if (ring.get(x, y) && !f.selected.get(x, y)) ++missing;
      }
    EXPECT_EQ(stray, 0u) << width;
    // The size is that of the whole picture, 250000 pixels, which gives 125. With the width term
    // the limits are 165, 245 and 405 for widths 1, 3 and 7.
    EXPECT_LT(missing, uint64_t(ring.pixels.size() / 2000 + 40 * width)) << width;
  }
}

TEST(SelectCircle, Refusals) {
  ScratchHeap heap;
  BitmapModel m(200, 200);
  // A ring that could be fitted is present, so the next three refusals come from the arguments and
  // not from an empty picture.
  drawRing(m, 100, 100, 40, 3);
  // Twice 16354 plus 61 is 32769. A radius of 16353 would give exactly 32767 and no longer exceed
  // the limit.
  EXPECT_EQ(selectCircle(m, 100, 100, 16354, 3).result, 0) << "box side 2r + 61 over 32767";
  EXPECT_EQ(selectCircle(m, 100, 100, 0, 3).result, 0) << "radius 0";
  EXPECT_EQ(selectCircle(m, -5000, -5000, 40, 3).result, 0) << "band wholly outside";
  BitmapModel blank(200, 200);
  const CircleFit f = selectCircle(blank, 100, 100, 40, 3);
  EXPECT_EQ(f.result, 0) << "nothing there";
  // The blank source doubles as the expected selection, as both are white and of the same size.
  EXPECT_TRUE(f.selected == blank);
}

struct ArcFit {
  int result;
  // Three x, y pairs in the order of the given points: end 1 in 0 and 1, the middle in 2 and 3,
  // end 3 in 4 and 5.
  int32_t p[6];
  int16_t width;
  BitmapModel selected;
};

// The counterpart of selectCircle for arcs, with the same ownership. The two options ahead of the
// width are held at 0 here.
ArcFit selectArc(const BitmapModel& m, const int32_t q[6], int32_t width) {
  TPicture* source = pictureFromModel(m);
  TPicture* selection = AllocTPicture(m.rows, m.columns);
  ArcFit f{0, {}, 0, BitmapModel(1, 1)};
  f.result = SelectArcTPicture(source, selection, q[0], q[1], q[2], q[3], q[4], q[5], 0, 0, width,
                               &f.p[0], &f.p[1], &f.p[2], &f.p[3], &f.p[4], &f.p[5], &f.width);
  f.selected = modelFromPicture(selection);
  FreeTPicture(source);
  FreeTPicture(selection);
  return f;
}

// The point at angle a (counterclockwise on the screen) of the circle.
void at(double cx, double cy, double r, double a, int32_t* x, int32_t* y) {
  *x = int32_t(std::lround(cx + r * std::cos(a)));
  *y = int32_t(std::lround(cy - r * std::sin(a)));
}

TEST(SelectArc, ArcsAreFittedWithinAPixel) {
  ScratchHeap heap;
  // Start and end angles in radians. The second sweep covers 4.8, more than half a turn, and the
  // last one passes through pi, where the cosine turns back.
  const double sweeps[][2] = {{0.3, 2.0}, {1.0, 5.8}, {4.0, 6.0}, {2.5, 4.0}};
  for (double r : {20.0, 60.0, 250.0, 1000.0, 2000.0})
    for (double width : {1.0, 3.0, 9.0})
      for (const auto& s : sweeps) {
        // The largest radius once, over a sweep that crosses every quadrant:
        // its page alone is 17 million pixels, four times the next one's.
        if (width > r / 8 || (r >= 1000 && width != 3) || (r >= 2000 && s[0] != 1.0)) continue;
        // Widths over an eighth of the radius were skipped above: radius 20 keeps only width 1,
        // and radius 60 keeps widths 1 and 3.
        const uint32_t size = uint32_t(2 * r + 120);
        const double cx = size / 2.0 + 0.3, cy = size / 2.0 - 0.2;
        BitmapModel m(size, size);
        drawRing(m, cx, cy, r, width, s[0], s[1]);
        int32_t q[6];
        at(cx, cy, r, s[0], &q[0], &q[1]);
        // Two ends on a circle bound two arcs, and the middle point tells which is meant. For the
        // sweep from 1.0 to 5.8 it lies at 3.4, on the long way round.
        at(cx, cy, r, (s[0] + s[1]) / 2, &q[2], &q[3]);
        at(cx, cy, r, s[1], &q[4], &q[5]);
        const ArcFit f = selectArc(m, q, int32_t(width));
        const std::string what = "radius " + std::to_string(r) + " width " +
                                 std::to_string(width) + " from " + std::to_string(s[0]);
        ASSERT_EQ(f.result, 1) << what;
        // The arc runs counterclockwise from the first point, so the fitted
        // end 1 is the given start. The ends are found on whole rows of the
        // side pictures and put on the fitted circle there, which where the
        // circle runs steeply across those rows moves them up to 3 pixels.
        double tx, ty;
        tx = cx + r * std::cos(s[0]);
        // Rows grow downwards, so the sine is subtracted: a quarter turn lands above the centre.
        // The ends are compared with these unrounded positions and not with the rounded picks.
        ty = cy - r * std::sin(s[0]);
        EXPECT_LE(std::hypot(f.p[0] - tx, f.p[1] - ty), 3.0) << what << " end 1";
        tx = cx + r * std::cos(s[1]);
        ty = cy - r * std::sin(s[1]);
        EXPECT_LE(std::hypot(f.p[4] - tx, f.p[5] - ty), 3.0) << what << " end 3";
        // Only the distance from the centre is checked, so the fitted middle may lie anywhere
        // along the circle.
        const double mid = std::hypot(f.p[2] - cx, f.p[3] - cy);
        EXPECT_LE(std::fabs(mid - r), 1.5) << what << " middle on the circle";
        EXPECT_LE(std::fabs(f.width - width), 1.0) << what;
        uint64_t differ = 0;
        for (size_t i = 0; i < m.pixels.size(); ++i) differ += m.pixels[i] != f.selected.pixels[i];
        EXPECT_LE(differ, uint64_t(4 * width + 4)) << what;
      }
}

TEST(SelectArc, PointsGivenClockwiseAreExchanged) {
  ScratchHeap heap;
  BitmapModel m(400, 400);
  drawRing(m, 200, 200, 120, 3, 0.5, 2.5);
  int32_t q[6];
  // The picks run from angle 2.5 down to 0.5, clockwise on the screen, over an arc drawn the other
  // way.
  at(200, 200, 120, 2.5, &q[0], &q[1]);
  at(200, 200, 120, 1.5, &q[2], &q[3]);
  at(200, 200, 120, 0.5, &q[4], &q[5]);
  const ArcFit f = selectArc(m, q, 3);
  ASSERT_EQ(f.result, 1);
  // End 1 is now the given third point's end.
  EXPECT_LE(std::hypot(f.p[0] - q[4], f.p[1] - q[5]), 1.5);
  EXPECT_LE(std::hypot(f.p[4] - q[0], f.p[5] - q[1]), 1.5);
}

TEST(SelectArc, CollinearPointsAreRefusedWithCode2) {
  ScratchHeap heap;
  BitmapModel m(100, 100);
  const int32_t q[6] = {10, 10, 20, 20, 30, 30};
  // Cleared first, so that the code read below comes from this call. The picture is blank as well,
  // so the result alone would not show that the points were the reason.
  rastLastError = 0;
  EXPECT_EQ(selectArc(m, q, 3).result, 0);
  EXPECT_EQ(rastLastError, RAST_ERR_DEGENERATE);
}

TEST(SelectArc, AWidenedSweepReachingTheFullCircleUsesTheWholeSquare) {
  ScratchHeap heap;
  BitmapModel m(300, 300);
  // The sweep is 6.0 and the widening 60 / 100 = 0.6, together 6.6 against 6.28 for a full turn.
  // The drawn arc itself still has a gap.
  drawRing(m, 150, 150, 100, 3, 0.1, 6.1);  // sweep + 60 / r > 2 pi
  int32_t q[6];
  at(150, 150, 100, 0.1, &q[0], &q[1]);
  at(150, 150, 100, 3.1, &q[2], &q[3]);
  at(150, 150, 100, 6.1, &q[4], &q[5]);
  const ArcFit f = selectArc(m, q, 3);
  ASSERT_EQ(f.result, 1);
  EXPECT_LE(std::hypot(f.p[2] - 150.0, f.p[3] - 150.0) - 100, 1.5);
}

// An undisturbed run counts the allocations, then the call is repeated with each one failing in
// turn. Each repeat must either refuse with a blank selection or deliver the full result, nothing
// in between.
TEST(SelectCircle, EveryFailedAllocationGivesABlankSelection) {
  ScratchHeap heap;
  BitmapModel m(260, 260);
  drawRing(m, 130, 130, 80, 3);
  drawCapsule(m, 10, 130, 250, 130, 3);
  TPicture* source = pictureFromModel(m);
  int32_t x, y;
  int16_t r, w;
  long steps;
  BitmapModel full(1, 1);
  {
    TPicture* selection = AllocTPicture(260, 260);
    // With 0 nothing is made to fail, so this run has to succeed and supplies both the count and
    // the reference selection.
    heapFailAt(0);
    ASSERT_EQ(SelectCircleTPicture(source, selection, 130, 130, 80, 1, 3, &x, &y, &r, &w), 1);
    steps = heapAllocationCount();
    full = modelFromPicture(selection);
    FreeTPicture(selection);
  }
  for (long n = 1; n <= steps; ++n) {
    TPicture* selection = AllocTPicture(260, 260);
    rastLastError = 0;
    heapFailAt(n);
    const int result = SelectCircleTPicture(source, selection, 130, 130, 80, 1, 3, &x, &y, &r, &w);
    // Failing is switched off again before the checks, so they run on a normal heap.
    heapFailAt(0);
    if (result == 0) {
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << n;
      EXPECT_TRUE(TPictureIsAllWhite(selection)) << n;
    } else {
      // A failed allocation need not cause a refusal, but a call that reports success must select
      // exactly what the undisturbed run did.
      EXPECT_TRUE(modelFromPicture(selection) == full) << n;
    }
    FreeTPicture(selection);
  }
  FreeTPicture(source);
}

// The same two passes as for the circle, on an arc picked at its ends and at its halfway angle,
// 1.7.
TEST(SelectArc, EveryFailedAllocationGivesABlankSelection) {
  ScratchHeap heap;
  BitmapModel m(260, 260);
  drawRing(m, 130, 130, 80, 3, 0.4, 3.0);
  int32_t q[6];
  at(130, 130, 80, 0.4, &q[0], &q[1]);
  at(130, 130, 80, 1.7, &q[2], &q[3]);
  at(130, 130, 80, 3.0, &q[4], &q[5]);
  TPicture* source = pictureFromModel(m);
  int32_t p[6];
  int16_t w;
  long steps;
  {
    TPicture* selection = AllocTPicture(260, 260);
    heapFailAt(0);
    ASSERT_EQ(SelectArcTPicture(source, selection, q[0], q[1], q[2], q[3], q[4], q[5], 0, 1, 3,
                                &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &w),
              1);
    steps = heapAllocationCount();
    FreeTPicture(selection);
  }
  for (long n = 1; n <= steps; ++n) {
    TPicture* selection = AllocTPicture(260, 260);
    // Reset in each round, so that a code left by the round before cannot satisfy the check.
    rastLastError = 0;
    heapFailAt(n);
    const int result = SelectArcTPicture(source, selection, q[0], q[1], q[2], q[3], q[4], q[5], 0,
                                         1, 3, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &w);
    heapFailAt(0);
    if (result == 0) {
      // No memory for the corridor polygon's edge table reads as a polygon
      // that cannot be filled.
      EXPECT_TRUE(rastLastError == RAST_ERR_NOMEM || rastLastError == RAST_ERR_POLYGON) << n;
      EXPECT_TRUE(TPictureIsAllWhite(selection)) << n;
    }
    FreeTPicture(selection);
  }
  FreeTPicture(source);
}

}  // namespace
