// Line selection on synthetic drawings: lines of widths 1 to 9 at many angles
// are fitted within a pixel of their ends and width; crossing lines and blobs
// touching the line are left out; the refusals of the corridor; and every
// allocation failing in turn.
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

struct Fit {
  int result;
  int32_t x1, y1, x2, y2;
  int16_t width;
  BitmapModel selected;
};

Fit selectLine(const BitmapModel& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               int32_t width, int32_t endMode = 0, int32_t gapClosing = 0) {
  TPicture* source = pictureFromModel(m);
  TPicture* selection = AllocTPicture(m.rows, m.columns);
  Fit f{0, 0, 0, 0, 0, 0, BitmapModel(1, 1)};
  f.result = SelectLineTPicture(source, selection, x1, y1, x2, y2, endMode, gapClosing, width,
                                &f.x1, &f.y1, &f.x2, &f.y2, &f.width);
  f.selected = modelFromPicture(selection);
  FreeTPicture(source);
  FreeTPicture(selection);
  return f;
}

// A pen line (round ends) about the centre; the user picks the raster's ends.
struct PenLine {
  double x1, y1, x2, y2, width;
  int32_t pick[4];
};

PenLine penLine(double degrees, double half, double width, double cx = 300, double cy = 300) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  PenLine l{cx - half * c, cy - half * s, cx + half * c, cy + half * s, width, {}};
  const double reach = half + width / 2;
  l.pick[0] = int32_t(std::lround(cx - reach * c));
  l.pick[1] = int32_t(std::lround(cy - reach * s));
  l.pick[2] = int32_t(std::lround(cx + reach * c));
  l.pick[3] = int32_t(std::lround(cy + reach * s));
  return l;
}

// Each fitted end within a pixel of a true end (either order): the integer end
// lies on the pixel of the fractional truth or on one of its eight neighbours
// (distance at most 1.5); and the width within a pixel.
void expectFit(const Fit& f, const PenLine& l, const std::string& what) {
  ASSERT_EQ(f.result, 1) << what;
  auto near = [](double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by) <= 1.5;
  };
  const bool direct = near(f.x1, f.y1, l.x1, l.y1) && near(f.x2, f.y2, l.x2, l.y2);
  const bool swapped = near(f.x1, f.y1, l.x2, l.y2) && near(f.x2, f.y2, l.x1, l.y1);
  EXPECT_TRUE(direct || swapped) << what << ": fitted (" << f.x1 << "," << f.y1 << ")-(" << f.x2
                                 << "," << f.y2 << ") truth (" << l.x1 << "," << l.y1 << ")-("
                                 << l.x2 << "," << l.y2 << ")";
  EXPECT_LE(std::fabs(f.width - l.width), 1.0) << what << ": width " << f.width;
}

TEST(SelectLine, IsolatedLinesAreFittedWithinAPixel) {
  ScratchHeap heap;
  for (double degrees : {0.0, 10.0, 30.0, 45.0, 60.0, 70.0, 90.0, 120.0, 165.0})
    for (double width : {1.0, 3.0, 5.0, 7.0, 9.0}) {
      const PenLine l = penLine(degrees, 200, width);
      BitmapModel m(600, 600);
      drawCapsule(m, l.x1, l.y1, l.x2, l.y2, width);
      const Fit f = selectLine(m, l.pick[0], l.pick[1], l.pick[2], l.pick[3], int32_t(width));
      const std::string what = std::to_string(degrees) + " width " + std::to_string(width);
      expectFit(f, l, what);
      EXPECT_TRUE(f.selected == m) << what;
    }
}

// Pixels of the selection off the line, and line pixels missing from it, may
// only lie near the given points.
void expectOnlyNear(const BitmapModel& line, const BitmapModel& selected,
                    const std::vector<std::pair<double, double>>& spots, double radius,
                    const std::string& what) {
  uint64_t strayFar = 0, missingFar = 0;
  for (uint32_t y = 0; y < line.rows; ++y)
    for (uint32_t x = 0; x < line.columns; ++x) {
      const bool in = line.get(x, y) != 0, got = selected.get(x, y) != 0;
      if (in == got) continue;
      bool nearSpot = false;
      for (auto [sx, sy] : spots) nearSpot = nearSpot || std::hypot(x - sx, y - sy) <= radius;
      if (nearSpot) continue;
      (got ? strayFar : missingFar) += 1;
    }
  EXPECT_EQ(strayFar, 0u) << what;
  EXPECT_EQ(missingFar, 0u) << what;
}

TEST(SelectLine, CrossingLinesAndTouchingBlobsAreLeftOut) {
  ScratchHeap heap;
  for (double degrees : {0.0, 25.0, 45.0, 70.0, 90.0})
    for (double width : {1.0, 3.0, 9.0}) {
      const PenLine l = penLine(degrees, 200, width);
      const double a = degrees * M_PI / 180, b = a + M_PI / 2;
      BitmapModel line(600, 600);
      drawCapsule(line, l.x1, l.y1, l.x2, l.y2, width);
      const std::string what = std::to_string(degrees) + " width " + std::to_string(width);

      BitmapModel crossed = line;
      drawCapsule(crossed, 300 - 150 * std::cos(b), 300 - 150 * std::sin(b),
                  300 + 150 * std::cos(b), 300 + 150 * std::sin(b), width);
      Fit f = selectLine(crossed, l.pick[0], l.pick[1], l.pick[2], l.pick[3], int32_t(width));
      expectFit(f, l, "crossed " + what);
      expectOnlyNear(line, f.selected, {{300, 300}}, 2 * width + 6, "crossed " + what);

      BitmapModel blobbed = line;
      std::vector<std::pair<double, double>> spots;
      for (int k = -3; k <= 3; ++k) {
        const double off = width / 2 + 4;
        const double bx = 300 + k * 50 * std::cos(a) - std::sin(a) * off;
        const double by = 300 + k * 50 * std::sin(a) + std::cos(a) * off;
        drawBox(blobbed, std::lround(bx) - 3, std::lround(by) - 4, std::lround(bx) + 3,
                std::lround(by) + 4);
        spots.push_back({bx, by});
      }
      f = selectLine(blobbed, l.pick[0], l.pick[1], l.pick[2], l.pick[3], int32_t(width));
      expectFit(f, l, "blobs " + what);
      expectOnlyNear(line, f.selected, spots, width + 10, "blobs " + what);
    }
}

TEST(SelectLine, GapClosingBridgesOnePixelGaps) {
  ScratchHeap heap;
  const PenLine l = penLine(90, 200, 3);
  BitmapModel m(600, 600);
  drawCapsule(m, l.x1, l.y1, l.x2, l.y2, 3);
  for (uint32_t y : {200u, 260u, 340u})
    for (uint32_t x = 295; x <= 305; ++x) m.set(x, y, 0);
  const Fit f = selectLine(m, l.pick[0], l.pick[1], l.pick[2], l.pick[3], 3, 0, 1);
  expectFit(f, l, "gap closing");
}

struct RefusalCase {
  const char* name;
  int32_t x1, y1, x2, y2, width;
};

TEST(SelectLine, Refusals) {
  ScratchHeap heap;
  BitmapModel m(300, 300);
  drawBox(m, 100, 20, 160, 280);  // 61 wide: runs too long for a thin line
  drawCapsule(m, 250, 50, 250, 250, 3);
  const RefusalCase cases[] = {
      {"coinciding ends", 250, 100, 250, 100, 3},
      {"corridor wholly outside the picture", -500, -500, -400, -300, 3},
      {"corridor box over 32767", 250, -40000, 250, 250, 3},
      {"runs over 44 long hold no thin line", 130, 30, 130, 270, 3},
  };
  for (const RefusalCase& c : cases) {
    const Fit f = selectLine(m, c.x1, c.y1, c.x2, c.y2, c.width);
    EXPECT_EQ(f.result, 0) << c.name;
    EXPECT_TRUE(f.selected == BitmapModel(300, 300)) << c.name;
  }
}

TEST(SelectLine, TheCorridorsLastRowIsNotRead) {
  ScratchHeap heap;
  // A vertical pick from row 100 to 200 makes the corridor box rows 70..230:
  // a line whose only pixels in the box lie in row 230 selects nothing.
  BitmapModel m(400, 400);
  drawBox(m, 150, 230, 250, 230);
  EXPECT_EQ(selectLine(m, 200, 100, 200, 200, 3).result, 0);
}

TEST(SelectLine, EveryFailedAllocationGivesABlankSelection) {
  ScratchHeap heap;
  const PenLine l = penLine(30, 120, 3, 160, 160);
  BitmapModel m(320, 320);
  drawCapsule(m, l.x1, l.y1, l.x2, l.y2, 3);
  drawCapsule(m, 160, 40, 160, 280, 3);
  TPicture* source = pictureFromModel(m);
  long steps;
  BitmapModel full(1, 1);
  int32_t v[4];
  int16_t w;
  {
    TPicture* selection = AllocTPicture(320, 320);
    heapFailAt(0);
    ASSERT_EQ(SelectLineTPicture(source, selection, l.pick[0], l.pick[1], l.pick[2], l.pick[3],
                                 0, 1, 3, &v[0], &v[1], &v[2], &v[3], &w),
              1);
    steps = heapAllocationCount();
    full = modelFromPicture(selection);
    FreeTPicture(selection);
  }
  for (long n = 1; n <= steps; ++n) {
    TPicture* selection = AllocTPicture(320, 320);
    rastLastError = 0;
    heapFailAt(n);
    const int r = SelectLineTPicture(source, selection, l.pick[0], l.pick[1], l.pick[2],
                                     l.pick[3], 0, 1, 3, &v[0], &v[1], &v[2], &v[3], &w);
    heapFailAt(0);
    if (r == 0) {
      // No memory for the corridor polygon's edge table reads as a polygon
      // that cannot be filled.
      EXPECT_TRUE(rastLastError == RAST_ERR_NOMEM || rastLastError == RAST_ERR_POLYGON) << n;
      EXPECT_TRUE(TPictureIsAllWhite(selection)) << n;
      EXPECT_EQ(selection->rows, 320u);
    } else {
      EXPECT_TRUE(modelFromPicture(selection) == full) << n;
    }
    FreeTPicture(selection);
  }
  FreeTPicture(source);
}

}  // namespace
