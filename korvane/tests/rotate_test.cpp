// Shears and rotation: sizes, where every pixel lands (the shears only move
// pixels, so a rotation is checked completely by mapping each source pixel),
// ownership of the picture given, journaling and every out-of-memory path.
#include "korvane/rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/tests/geometry_dots.h"
#include "korvane/tests/geometry_helpers.h"

using namespace geomtest;
using testsupport::ScratchHeap;

namespace {

constexpr double kPi = std::numbers::pi;

uint64_t blackCount(const BitmapModel& m) {
  uint64_t n = 0;
  for (uint8_t v : m.pixels) n += v;
  return n;
}

// Every black pixel of the source lands where RotatePointTPicture says, and
// nothing else is black.
void expectPixelsFollowTheMapping(const BitmapModel& m, const TPicture* source, const TPicture* rotated,
                                  double angle) {
  const BitmapModel out = gridModel(rotated);
  uint64_t lost = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      if (!m.get(x, y)) continue;
      int32_t px = int32_t(x), py = int32_t(y);
      RotatePointTPicture(source, &px, &py, angle);
      ASSERT_GE(px, 0);
      ASSERT_GE(py, 0);
      ASSERT_LT(uint32_t(px), rotated->columns);
      ASSERT_LT(uint32_t(py), rotated->rows);
      lost += !out.get(uint32_t(px), uint32_t(py));
    }
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(blackCount(out), blackCount(m));
}

TEST(Rotate, TheWorkedExample) {
  ScratchHeap heap;
  PicturePtr p(AllocTPicture(100, 200));
  const std::pair<int32_t, int32_t> corners[] = {{0, 0}, {199, 0}, {0, 99}, {199, 99}};
  const std::pair<int32_t, int32_t> lands[] = {{87, 12}, {262, 107}, {40, 99}, {214, 194}};
  for (auto [x, y] : corners) FillSpanTPicture(p.get(), uint32_t(y), x, x, 1);
  p->columnDPI = 400;
  p->rowDPI = 300;
  PicturePtr r(RotateTPicture(p.get(), 0.5, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, 255u);
  EXPECT_EQ(r->columns, 354u);
  EXPECT_EQ(r->columnDPI, 400.0f);
  EXPECT_EQ(r->rowDPI, 300.0f);
  for (int i = 0; i < 4; ++i) {
    auto [x, y] = corners[i];
    RotatePointTPicture(p.get(), &x, &y, 0.5);
    EXPECT_EQ(std::pair(x, y), lands[i]);
    EXPECT_FALSE(PixelIsWhiteTPicture(r.get(), lands[i].first, lands[i].second));
  }
  EXPECT_EQ(blackCount(gridModel(r.get())), 4u);
}

TEST(Rotate, EveryPixelLandsWhereThePointMappingSays) {
  ScratchHeap heap;
  const BitmapModel m = randomModel(45, 70, 21, 0.3);
  for (double angle : {0.0, 0.02, 0.3, kPi / 4, 0.9, kPi / 2, 1.8, 2.5, 3.0, kPi, 3.5, 4.0, 4.6, 5.0, 5.6, 6.1,
                       -0.4, -2.0, 2 * kPi + 0.2, 7 * kPi / 4}) {
    SCOPED_TRACE(angle);
    PicturePtr p = picture(m);
    packMarkers(p.get());
    TPicture* r = RotateTPicture(p.get(), angle, 1);
    ASSERT_NE(r, nullptr);
    expectPixelsFollowTheMapping(m, p.get(), r, angle);
    EXPECT_TRUE(testsupport::modelFromPicture(p.get()) == m);
    if (r != p.get()) FreeTPicture(r);

    // In place: the result replaces the picture given.
    TPicture* q = testsupport::pictureFromModel(m);
    PicturePtr reference = picture(m);
    TPicture* s = RotateTPicture(q, angle, 0);
    ASSERT_NE(s, nullptr);
    expectPixelsFollowTheMapping(m, reference.get(), s, angle);
    FreeTPicture(s);
  }
}

// Against the exact rotation, worked out per dot with trigonometry: on a grid
// of isolated dots every dot keeps its pixel and lies within the rounding of
// the three shears of where the rotation takes it, at angles of every octant.
TEST(Rotate, DotsLandNearTheirExactRotation) {
  ScratchHeap heap;
  const BitmapModel m = dotGrid(90, 140, 9, 7);
  const std::vector<Dot> source = blackDots(m);
  for (double angle : {0.02, 0.2, 0.5, kPi / 4, 1.2, 2.0, 3.0, 4.0, 5.0, 2 * kPi - 0.3,
                       7 * kPi / 4 + 0.01}) {
    SCOPED_TRACE(angle);
    PicturePtr p = picture(m);
    PicturePtr r(RotateTPicture(p.get(), angle, 1));
    ASSERT_TRUE(r);
    const std::vector<Dot> ours = blackDots(testsupport::modelFromPicture(r.get()));
    ASSERT_EQ(ours.size(), source.size());
    // RotateTPicture turns clockwise as displayed.
    EXPECT_LE(farthestDot(ours, turnedDots(source, -angle)), 1.5);
  }
}

TEST(Shear, QuarterFactorRowShifts) {
  // A vertical line under a factor of 0.25: the i-th row processed moves by
  // i / 4 rounded half up, so rows 2 to 5 by one pixel and 6 and 7 by two.
  ScratchHeap heap;
  BitmapModel line(8, 3);
  for (uint32_t y = 0; y < 8; ++y) line.set(0, y, 1);
  const uint32_t shifts[8] = {0, 0, 1, 1, 1, 1, 2, 2};
  for (bool bottomUp : {false, true}) {
    PicturePtr p = picture(line);
    PicturePtr s((bottomUp ? ShearBottomUpTPicture : ShearTopDownTPicture)(p.get(), 0.25, 1));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->columns, 3u + 2 + 32);
    BitmapModel want(8, 37);
    for (uint32_t i = 0; i < 8; ++i) want.set(shifts[i], bottomUp ? 7 - i : i, 1);
    EXPECT_TRUE(testsupport::modelFromPicture(s.get()) == want) << bottomUp;
  }
}

TEST(Rotate, PicturesThatComeBackThemselves) {
  ScratchHeap heap;
  PicturePtr dot(AllocTPicture(1, 1));
  for (double a : {0.0, 0.3, kPi / 4}) EXPECT_EQ(RotateTPicture(dot.get(), a, 0), dot.get());

  const BitmapModel m = randomModel(40, 70, 4);
  PicturePtr p = picture(m);
  EXPECT_EQ(RotateTPicture(p.get(), 0, 1), p.get());
  // A quarter turn is done by mirrors alone, in place.
  TPicture* same = RotateTPicture(p.get(), kPi / 2, 0);
  EXPECT_EQ(same, p.get());
  EXPECT_EQ(p->rows, 70u);
  EXPECT_EQ(p->columns, 64u);
}

TEST(Rotate, NonFiniteAnglesAreRefused) {
  ScratchHeap heap;
  PicturePtr p(AllocTPicture(40, 40));
  rastLastError = RAST_OK;
  EXPECT_EQ(RotateTPicture(p.get(), std::nan(""), 0), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  EXPECT_EQ(RotateTPicture(p.get(), INFINITY, 1), nullptr);
  int32_t x = 3, y = 4;
  RotatePointTPicture(p.get(), &x, &y, std::nan(""));
  EXPECT_EQ(std::pair(x, y), std::pair(3, 4));
}

TEST(Shear, RowsMoveByTheRoundedFactor) {
  ScratchHeap heap;
  const BitmapModel m = randomModel(70, 45, 12, 0.4);
  for (double factor : {0.0, 0.3, 0.5, 1.0, 2.0})
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(std::to_string(factor) + (bottomUp ? " bottom-up" : " top-down"));
      PicturePtr p = picture(m);
      packMarkers(p.get());
      PicturePtr s((bottomUp ? ShearBottomUpTPicture : ShearTopDownTPicture)(p.get(), factor, 1));
      ASSERT_TRUE(s);
      EXPECT_EQ(s->rows, m.rows);
      EXPECT_EQ(s->columns, m.columns + uint32_t(std::trunc((m.rows - 1) * factor + 0.5)) + 32);
      BitmapModel expect(s->rows, s->columns);
      for (uint32_t y = 0; y < m.rows; ++y) {
        const uint32_t i = bottomUp ? m.rows - 1 - y : y;
        const uint32_t shift = factor >= 1 ? i : uint32_t(std::floor(i * factor + 0.5));
        for (uint32_t x = 0; x < m.columns; ++x) expect.set(x + shift, y, m.get(x, y));
      }
      EXPECT_TRUE(testsupport::modelFromPicture(s.get()) == expect);
    }
  PicturePtr p = picture(m);
  rastLastError = RAST_OK;
  EXPECT_EQ(ShearTopDownTPicture(p.get(), -0.5, 0), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  EXPECT_EQ(ShearTopDownTPicture(p.get(), 1e12, 0), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
}

TEST(Rotate, JournalingRefusesInPlaceButNotACopy) {
  ScratchHeap heap;
  const BitmapModel m = randomModel(40, 70, 6);
  PicturePtr p = picture(m);
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  const auto words = directoryWords(p.get());
  for (double a : {0.3, 1.2, 3.0, 4.5}) {
    rastLastError = RAST_OK;
    EXPECT_EQ(RotateTPicture(p.get(), a, 0), nullptr);
    EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
    PicturePtr r(RotateTPicture(p.get(), a, 1));
    EXPECT_TRUE(r);
  }
  EXPECT_EQ(directoryWords(p.get()), words);
  EXPECT_TRUE(testsupport::modelFromPicture(p.get()) == m);
}

// Out of memory anywhere in a rotation or shear: the result is null with code
// 1, and the picture given is still the caller's, as it was.
TEST(RotateOutOfMemory, ThePictureGivenSurvivesUnchanged) {
  ScratchHeap heap;
  const BitmapModel m = randomModel(45, 70, 17, 0.3);
  struct State {
    TPicture* given;
    TPicture* result;
  };
  auto setup = [&] {
    TPicture* p = testsupport::pictureFromModel(m);
    packMarkers(p);
    return State{p, nullptr};
  };
  auto check = [&](State& s, bool failed) {
    if (failed) {
      EXPECT_EQ(s.result, nullptr);
      EXPECT_EQ(s.given->rows, m.rows);
      EXPECT_EQ(s.given->columns, m.columns);
      EXPECT_TRUE(gridModel(s.given) == onGrid(m));
      FreeTPicture(s.given);
    } else {
      FreeTPicture(s.result);
    }
  };
  for (double angle : {0.3, 1.0, 2.0, 3.0, 3.5, 4.5, 5.0, 6.0})
    for (int32_t copy : {0, 1}) {
      SCOPED_TRACE(std::to_string(angle) + (copy ? " copy" : " in place"));
      oomSweep(
          setup,
          [&](State& s) {
            s.result = RotateTPicture(s.given, angle, copy);
            // In place, a successful rotation has consumed the picture given.
            if (s.result && !copy) s.given = nullptr;
            if (s.result && copy) FreeTPicture(s.given);
            return s.result != nullptr;
          },
          check);
    }
  for (auto op : {ShearRotateCwTPicture, ShearRotateCcwTPicture, ShearTopDownTPicture, ShearBottomUpTPicture}) {
    oomSweep(
        setup,
        [&](State& s) {
          s.result = op(s.given, 0.4, 0);
          return s.result != nullptr;
        },
        check);
  }
}

}  // namespace
