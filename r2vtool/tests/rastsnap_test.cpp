// Raster snaps on pictures drawn from exact geometry: the answer of each mode
// near line ends, junctions, lines, arcs and circles and at the edge of black
// areas, nothing on white far from everything, and the caller's picture
// unchanged after every call, failed allocations included.
#include "r2vtool/rastsnap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "tests/support/drawgen.h"
#include "tests/support/oom_sweep.h"

namespace {

using testsupport::TrueEntity;

struct Answer {
  int status;
  int code;
  G_POINT found;
};

class RasterSnap : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;

  static TPicture* picture(const testsupport::BitmapModel& m) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->rowDPI = p->columnDPI = 300;
    return p;
  }
  // One call; the picture must come back as it went in.
  static Answer snap(TPicture* p, double x, double y, double aperture, int mode) {
    const testsupport::BitmapModel before = testsupport::modelFromPicture(p);
    Answer a{0, -1, {-7, -7}};
    const G_POINT pick{x, y};
    a.status = r2vRasterSnap(p, &pick, aperture, mode, &a.found, &a.code);
    EXPECT_EQ(testsupport::modelFromPicture(p).pixels, before.pixels) << "picture changed";
    return a;
  }
};

struct Figure {
  const char* name;
  std::vector<TrueEntity> entities;
};

struct Pick {
  const char* name;
  int figure;
  double x, y, aperture;
  int mode;
  int code;
  double fx, fy, tolerance;
};

const Figure kFigures[] = {
    {"line", {{TrueEntity::Line, 3, {20, 60, 90, 60}}}},
    {"T", {{TrueEntity::Line, 3, {15, 40, 105, 40}}, {TrueEntity::Line, 3, {60, 40, 60, 105}}}},
    {"X", {{TrueEntity::Line, 3, {15, 15, 105, 105}}, {TrueEntity::Line, 3, {15, 105, 105, 15}}}},
    {"arc", {{TrueEntity::Arc, 3, {60, 60, 35, 0.3, 2.5}}}},
    {"circle", {{TrueEntity::Circle, 2, {60, 60, 30}}}},
};

TEST_F(RasterSnap, VectorModesAnswerNearDrawnFigures) {
  const double arcX = 60 + 39 * std::cos(1.4), arcY = 60 - 39 * std::sin(1.4);
  const double onArcX = 60 + 35 * std::cos(1.4), onArcY = 60 - 35 * std::sin(1.4);
  const double endX = 60 + 35 * std::cos(2.5), endY = 60 - 35 * std::sin(2.5);
  const Pick picks[] = {
      {"line end", 0, 94, 62, 10, 1, 1, 90, 60, 2},
      {"line end, all vector modes", 0, 94, 62, 10, 7, 1, 90, 60, 2},
      {"beside the line", 0, 50, 64, 10, 4, 4, 50, 60, 1},
      {"line end out of the window", 0, 110, 60, 10, 1, 0, 0, 0, 0},
      {"T junction", 1, 63, 44, 10, 2, 2, 60, 40, 1.5},
      {"T stem's end", 1, 61, 108, 10, 1, 1, 60, 105, 2},
      {"a bar's free end is no junction", 1, 14, 42, 8, 2, 0, 0, 0, 0},
      {"X crossing is a junction", 2, 62, 58, 6, 2, 2, 60, 60, 1.5},
      {"outside the arc", 3, arcX, arcY, 8, 4, 4, onArcX, onArcY, 1},
      {"past the arc's end", 3, endX - 3, endY + 5, 10, 4, 4, endX, endY, 2},
      {"arc end", 3, endX - 3, endY + 3, 10, 1, 1, endX, endY, 2},
      {"outside the circle", 4, 60, 26, 8, 4, 4, 60, 30, 1},
      {"inside the circle", 4, 86, 60, 8, 4, 4, 90, 60, 1},
  };
  for (const Pick& k : picks) {
    SCOPED_TRACE(std::string(kFigures[k.figure].name) + ": " + k.name);
    testsupport::Drawing d(120, 120);
    for (const TrueEntity& e : kFigures[k.figure].entities) testsupport::draw(d, e);
    TPicture* p = picture(d.page);
    const Answer a = snap(p, k.x, k.y, k.aperture, k.mode);
    FreeTPicture(p);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.code, k.code);
    if (k.code == 0) {
      EXPECT_EQ(a.found.x, -7);
      EXPECT_EQ(a.found.y, -7);
      continue;
    }
    EXPECT_NEAR(a.found.x, k.fx, k.tolerance);
    EXPECT_NEAR(a.found.y, k.fy, k.tolerance);
  }
}

// A band of columns 40 to 49: the pixel mode answers points of pixel squares,
// the left edge of column 40 being x = 40.
TEST_F(RasterSnap, PixelModeFindsTheEdgeOfTheBlackArea) {
  testsupport::BitmapModel m(120, 120);
  testsupport::drawBox(m, 40, 10, 49, 110);
  testsupport::drawCapsule(m, 80, 60, 110, 60, 3);  // rows 59 to 61
  struct Case {
    const char* name;
    double x, y, aperture;
    int mode;
    int code;
    double fx, fy;
  };
  const Case cases[] = {
      {"white, left of the band", 30, 50, 15, 8, 8, 40, 50},
      {"white, right of the band", 55.5, 30.25, 15, 8, 8, 50, 30.25},
      {"inside the band, near its left edge", 42, 50, 15, 8, 8, 40, 50},
      {"inside the band, near its right edge", 48.5, 70.5, 15, 8, 8, 50, 70.5},
      {"edge as far as the aperture", 30, 50, 10, 8, 0, 0, 0},
      {"pixel edge nearer than the centre line", 90, 55, 10, 12, 8, 90, 59},
      {"centre line alone", 90, 55, 10, 4, 4, 90, 60},
      {"white far from everything", 5, 115, 5, 15, 0, 0, 0},
  };
  TPicture* p = picture(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = snap(p, c.x, c.y, c.aperture, c.mode);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(a.found.x, -7);
      continue;
    }
    const double tolerance = c.code == 4 ? 1 : 1e-9;
    EXPECT_NEAR(a.found.x, c.fx, tolerance);
    EXPECT_NEAR(a.found.y, c.fy, tolerance);
  }
  FreeTPicture(p);
}

TEST_F(RasterSnap, BlankAndAllBlackPicturesFindNothing) {
  testsupport::BitmapModel blank(60, 60), black(60, 60);
  testsupport::drawBox(black, 0, 0, 59, 59);
  for (const auto* m : {&blank, &black}) {
    TPicture* p = picture(*m);
    const Answer a = snap(p, 30, 30, 10, 15);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.code, 0);
    FreeTPicture(p);
  }
}

TEST_F(RasterSnap, MissingArgumentsAndPicksOffThePicture) {
  testsupport::Drawing d(60, 60);
  testsupport::draw(d, {TrueEntity::Line, 3, {10, 30, 50, 30}});
  TPicture* p = picture(d.page);
  const G_POINT pick{30, 32};
  G_POINT found{-7, -7};
  int code = -1;
  EXPECT_EQ(r2vRasterSnap(nullptr, &pick, 10, 15, &found, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(r2vRasterSnap(p, nullptr, 10, 15, &found, &code), 0);
  EXPECT_EQ(r2vRasterSnap(p, &pick, 10, 15, nullptr, &code), 0);
  EXPECT_EQ(r2vRasterSnap(p, &pick, 10, 15, &found, nullptr), 0);
  for (const G_POINT off : {G_POINT{NAN, 30}, G_POINT{30, INFINITY}, G_POINT{-1e12, 1e12}}) {
    const Answer a = snap(p, off.x, off.y, 10, 15);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.code, 0);
  }
  // Just off the edge, the pixel mode still reaches the picture.
  const Answer a = snap(p, -3, 30.5, 15, 8);
  EXPECT_EQ(a.code, 8);
  EXPECT_DOUBLE_EQ(a.found.x, 9);
  EXPECT_DOUBLE_EQ(a.found.y, 30.5);
  FreeTPicture(p);
}

// Every allocation of a call that vectorizes and inverts, failed in turn:
// the picture stays as it was, the working heap is given back and the last
// error is cleared.
TEST_F(RasterSnap, FailedAllocationsLeaveThePictureAlone) {
  testsupport::Drawing d(60, 60);
  testsupport::draw(d, {TrueEntity::Line, 5, {10, 30, 50, 30}});
  testsupport::draw(d, {TrueEntity::Line, 5, {30, 30, 30, 55}});
  TPicture* p = picture(d.page);
  const testsupport::BitmapModel before = testsupport::modelFromPicture(p);
  struct Attempt {
    int status, code;
  };
  auto run = [&] {
    const G_POINT pick{31, 31};  // inside black: the pixel mode inverts
    G_POINT found;
    Attempt a{0, 0};
    a.status = r2vRasterSnap(p, &pick, 10, 15, &found, &a.code);
    return a;
  };
  const Attempt whole = run();
  ASSERT_EQ(whole.status, 1);
  ASSERT_NE(whole.code, 0);
  testsupport::failEachAllocation(run, [&](const Attempt& a) {
    EXPECT_EQ(testsupport::modelFromPicture(p).pixels, before.pixels);
    EXPECT_EQ(rastLastError, 0);
    // One failure at a time: the vector modes' answer lost (the pixel mode
    // may still answer), or the pixel search's failure reported.
    if (a.status == 0) EXPECT_EQ(a.code, whole.code);
    else EXPECT_TRUE(a.code == whole.code || a.code == R2V_SNAP_PIXEL) << a.code;
  });
  FreeTPicture(p);
}

}  // namespace
