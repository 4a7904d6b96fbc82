// Thin and fat lines. Thin lines are checked against their rule written as
// divisions (row y0 + k of a steep line holds x0 + s floor((k a + floor(dy /
// 2)) / dy), a shallow line shares its columns among its rows the same way);
// fat lines against a literal walk of their three bands from the corners, and
// against the rectangle of that width around the segment at pixel centres
// (every centre more than a pixel inside is set, every set pixel lies within
// a pixel and a half of the rectangle). Clipping at every edge and tile seam,
// far-away end points, colour 0, refusal and out of memory follow.
#include "primitives/lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "primitives/drawclip.h"
#include "primitives/fill.h"
#include "primitives/tests/draw_support.h"
#include "korvane/rasterror.h"
#include "tests/support/oom_sweep.h"

using namespace drawtest;

namespace {

// Integer division truncates toward zero, so a negative numerator with a remainder is lowered by
// one: -7 / 2 gives -3, corrected to -4. The sign test looks at a alone, so b must be positive.
int64_t floorDivWide(WideInt a, int64_t b) {
  WideInt q = a / b;
  if (a % b != 0 && a < 0) --q;
  return int64_t(q);
}

// The thin line by its rule, rows first..last only.
SpanSet thinLineRule(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t firstRow = -(1ll << 40),
                     int64_t lastRow = 1ll << 40) {
  // Ordering the ends by row makes the result independent of the drawing direction; the rounding
  // below is measured from the upper end.
  if (y1 < y0) std::swap(x0, x1), std::swap(y0, y1);
  SpanSet s;
  // A horizontal line returns before the divisions by dy and ignores the row window: its whole
  // span is added wherever it lies.
  if (y0 == y1) {
    s.add(y0, std::min(x0, x1), std::max(x0, x1));
    return s;
  }
  // The differences are taken in 64 bits because ends at the two int32 limits lie 2^32 - 1 apart.
  const int64_t dx = x1 - x0, dy = y1 - y0, a = std::llabs(dx), sign = dx < 0 ? -1 : 1;
  // The row window keeps far-away lines affordable: a line from INT32_MIN to INT32_MAX has 2^32
  // rows, and the caller asks for 64 of them.
  for (int64_t k = std::max<int64_t>(0, firstRow - y0); k <= std::min(dy, lastRow - y0); ++k) {
    // An exact diagonal (a == dy) takes the steep branch and gets one pixel per row.
    if (a <= dy) {
      // For (0,0) to (2,10), row 2 gives (4 + 5) / 10 = 0, row 3 gives (6 + 5) / 10 = 1 and row 8
      // gives (16 + 5) / 10 = 2. The product needs WideInt: near the picture k can be about 2^31
      // while a is about 2^32.
      const int64_t x = x0 + sign * floorDivWide(WideInt(k) * a + dy / 2, dy);
      s.add(y0 + k, x, x);
    } else {
      // For (0,0) to (10,2), 11 columns are shared by 3 rows. The starts are 1 / 3 = 0, 12 / 3 = 4
      // and 23 / 3 = 7, and the end bound is 34 / 3 = 11, giving 0..3, 4..6 and 7..10.
      const int64_t n = a + 1, m = dy + 1;
      // A row ends one column before the start computed for k + 1, so neighbouring rows neither
      // overlap nor leave a gap. At k = dy the bound is exactly n, which puts the last pixel on
      // the end point.
      const int64_t j0 = floorDivWide(WideInt(k) * n + m / 2, m), j1 = floorDivWide(WideInt(k + 1) * n + m / 2, m) - 1;
      // For a line running left, j1 lies left of j0, so the two ends are put in order before the
      // span is added.
      s.add(y0 + k, std::min(x0 + sign * j0, x0 + sign * j1), std::max(x0 + sign * j0, x0 + sign * j1));
    }
  }
  return s;
}

BitmapModel painted(uint32_t rows, uint32_t columns, const SpanSet& s) {
  BitmapModel m(rows, columns);
  s.paint(&m);
  return m;
}

// ---- thin lines ----

TEST(ThinLine, ExamplesFromTheRules) {
  struct Case {
    int32_t x0, y0, x1, y1;
    std::vector<std::array<int32_t, 3>> rows;  // (row, first, last)
  };
  // The second case is the first with its ends exchanged and must give the same pixels; the third
  // runs to the left and mirrors the first. Long steep cases list just the rows around a column
  // change.
  const Case cases[] = {
      {0, 0, 10, 2, {{0, 0, 3}, {1, 4, 6}, {2, 7, 10}}},
      {10, 2, 0, 0, {{0, 0, 3}, {1, 4, 6}, {2, 7, 10}}},
      {20, 0, 10, 2, {{0, 17, 20}, {1, 14, 16}, {2, 10, 13}}},
      {0, 0, 2, 10, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 1}, {7, 1, 1}, {8, 2, 2}, {10, 2, 2}}},
      {0, 0, 7, 3, {{0, 0, 1}, {1, 2, 3}, {2, 4, 5}, {3, 6, 7}}},
      {5, 6, 5, 6, {{6, 5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    Picture p(AllocTPicture(24, 24));
    ASSERT_EQ(DrawThinLineTPicture(p.get(), c.x0, c.y0, c.x1, c.y1, 1), 1);
    BitmapModel m = testsupport::modelFromPicture(p.get());
    for (auto [row, first, last] : c.rows)
      for (int32_t x = 0; x < 24; ++x) EXPECT_EQ(m.get(uint32_t(x), uint32_t(row)), x >= first && x <= last) << x << "," << row;
    // The listed rows may leave gaps, so the whole picture is also compared with the rule, which
    // catches stray pixels in unlisted rows.
    EXPECT_MODEL_EQ(m, painted(24, 24, thinLineRule(c.x0, c.y0, c.x1, c.y1)));
  }
  // A horizontal line partly outside is cut; a vertical one has one pixel a row.
  Picture p(AllocTPicture(10, 10));
  ASSERT_EQ(DrawThinLineTPicture(p.get(), -5, 3, 20, 3, 1), 1);
  ASSERT_EQ(DrawThinLineTPicture(p.get(), 7, -4, 7, 30, 1), 1);
  // readRuns reports a run as its first column and the column after its last, so a full row of ten
  // pixels reads {0, 10}.
  EXPECT_EQ(testsupport::readRuns(p.get(), 3, 0, 9), (std::vector<int32_t>{0, 10}));
  // Row 3 is skipped because the horizontal line has already filled it; elsewhere the vertical
  // line must leave column 7 alone.
  for (uint32_t y = 0; y < 10; ++y)
    if (y != 3) {
      EXPECT_EQ(testsupport::readRuns(p.get(), y, 0, 9), (std::vector<int32_t>{7, 8}));
    }
}

// Random lines over random content, both colours, ends inside and outside.
TEST(ThinLine, MatchesItsRuleEverywhere) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> xs(-60, 160), ys(-60, 140);
  for (int i = 0; i < 300; ++i) {
    // One line in four ends at most four columns right of its start, which makes nearly vertical
    // lines frequent.
    const int32_t x0 = xs(rng), y0 = ys(rng), x1 = i % 4 ? xs(rng) : x0 + int32_t(rng() % 5), y1 = ys(rng);
    const int colour = int(rng() % 2);
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " to " << x1 << "," << y1 << " colour " << colour);
    Scene s(80, 100, unsigned(i));
    ASSERT_EQ(DrawThinLineTPicture(s.picture.get(), x0, y0, x1, y1, colour), 1);
    // The model starts with the same content as the picture and gets the same colour, so a pixel
    // changed outside the line shows up as well as a missing one.
    thinLineRule(x0, y0, x1, y1).paint(&s.model, colour);
    ASSERT_EQ(firstDifference(s.now(), s.model), "");
  }
}

TEST(ThinLine, ShallowLinesDrawEveryColumnOnce) {
  // dx starts above dy, so these lines are all shallow. The furthest end is column 41, row 12,
  // inside the 48 by 16 picture, so clipping cannot hide a missing or doubled column.
  for (int32_t dy = 1; dy < 12; ++dy)
    for (int32_t dx = dy + 1; dx < 40; dx += 3) {
      Picture p(AllocTPicture(16, 48));
      ASSERT_EQ(DrawThinLineTPicture(p.get(), 2, 1, 2 + dx, 1 + dy, 1), 1);
      BitmapModel m = testsupport::modelFromPicture(p.get());
      for (uint32_t x = 0; x < 48; ++x) {
        int count = 0;
        for (uint32_t y = 0; y < 16; ++y) count += m.get(x, y);
        EXPECT_EQ(count, x >= 2 && x <= uint32_t(2 + dx) ? 1 : 0) << dx << "/" << dy << " column " << x;
      }
    }
}

TEST(ThinLine, ClipsAtEveryEdge) {
  std::mt19937 rng(4);
  std::uniform_int_distribution<int32_t> xs(-70, 140), ys(-70, 120);
  for (int i = 0; i < 100; ++i) {
    const int32_t x0 = xs(rng), y0 = ys(rng), x1 = xs(rng), y1 = ys(rng);
    // The shift is added to both ends alike. The rule depends on differences between the ends, so
    // a shifted line keeps its shape and can be compared pixel by pixel.
    expectClippedLikeWhole(50, 70, 80, [&](TPicture* p, int32_t dx, int32_t dy) {
      // The unchecked entry draws the same pixels, in either direction.
      if (i % 2) return ClipAndDrawThinLineTPicture(p, x1 + dx, y1 + dy, x0 + dx, y0 + dy, 1);
      return DrawThinLineTPicture(p, x0 + dx, y0 + dy, x1 + dx, y1 + dy, 1);
    });
  }
}

TEST(ThinLine, FarAwayEndsAreExact) {
  const int32_t ends[][4] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                             {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
                             {-1000000000, 30, 1000000000, 31},
                             {20, INT32_MIN, 25, INT32_MAX},
                             {INT32_MIN, 40, INT32_MAX, 10}};
  for (auto& e : ends) {
    SCOPED_TRACE(testing::Message() << e[0] << "," << e[1] << " to " << e[2] << "," << e[3]);
    Picture p(AllocTPicture(64, 80));
    ASSERT_EQ(DrawThinLineTPicture(p.get(), e[0], e[1], e[2], e[3], 1), 1);
    // The rule is evaluated for rows 0..63 alone, yet still from the true end points, so an error
    // accumulated on the way to the picture would be seen.
    EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), painted(64, 80, thinLineRule(e[0], e[1], e[2], e[3], 0, 63)));
  }
}

// ---- fat lines ----

// The band walk written out step by step, from the corners, without clipping.
SpanSet fatLineLiteral(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w) {
  SpanSet s;
  if (y1 < y0) std::swap(x0, x1), std::swap(y0, y1);
  // An even width has no centre pixel and the extra one goes to the lower side: around column 10,
  // width 4 covers 8..11 and width 5 covers 8..12.
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0, h = w / 2;
  // This test comes before the horizontal one, so a single point becomes one row of w pixels:
  // (15,15) with width 6 gives columns 12..17 of row 15.
  if (dx == 0) {
    for (int64_t y = y0; y <= y1; ++y) s.add(y, x0 - h, x0 - h + w - 1);
    return s;
  }
  if (dy == 0) {
    for (int64_t y = y0 - h; y <= y0 - h + w - 1; ++y) s.add(y, std::min(x0, x1), std::max(x0, x1));
    return s;
  }
  FatLineGeometry g;
  // The corners come from the library's own function, so this walk checks what is made of them.
  // Their position is checked separately by the listed example rows and by the distance tests.
  FatLineCorners(x0, y0, x1, y1, w, dx, dy, &g);
  // A slope is held as the truncated quotient step and the remainder rem, which has the sign of
  // dx. The running error is in units of 1 / dy column.
  struct Edge {
    int64_t dx, dy, step, rem, err;
  };
  // The error starts at half of ey, signed like ex, so that the walk rounds to the nearest column.
  // ey must be positive: the comparisons in walk rely on it.
  auto fresh = [](int64_t ex, int64_t ey) {
    return Edge{ex, ey, ex / ey, ex - (ex / ey) * ey, ex < 0 ? -(ey / 2) : ey / 2};
  };
  // Slope 7 / 3 has step 2, rem 1 and err 1. The next three rows give columns 2, 5 and 7, the
  // rounded values of 2.33, 4.67 and 7. Error and column are passed separately from the slope so
  // that two edges can share one slope.
  auto walk = [](const Edge& slope, int64_t* err, int64_t* col) {
    *col += slope.step;
    *err += slope.rem;
    if (slope.dx >= 0 && *err >= slope.dy) *col += 1, *err -= slope.dy;
    if (slope.dx < 0 && *err <= -slope.dy) *col -= 1, *err += slope.dy;
  };
  // The two slopes are perpendicular, (sx, sy) and (-sy, sx). The sign of sx decides which of them
  // is on the left and how the second is negated to run downwards.
  Edge L = g.sx < 0 ? fresh(g.sx, g.sy) : fresh(-g.sy, g.sx);
  Edge R = g.sx < 0 ? fresh(g.sy, -g.sx) : fresh(g.sx, g.sy);
  int64_t left = g.xT, right = g.xT, row = g.yT;
  // Draws rows up to last while the edges open or close. If they cross, drawing stops early, but
  // row still moves to last + 1 so that the next band starts at its proper place.
  auto rhombus = [&](int64_t last) {
    for (int64_t y = row; y <= last; ++y) {
      if (right < left) break;
      s.add(y, left, right);
      walk(L, &L.err, &left);
      walk(R, &R.err, &right);
    }
    row = last + 1;
  };
  // With no rows in the first band there is nothing to walk, so the columns are set to the two
  // corners directly. Otherwise they stay where the walk left them.
  if (g.yU - 1 < g.yT) left = g.xUL, right = g.xUR;
  else rhombus(g.yU - 1);
  // One edge turns its corner here: it takes over the other's slope with a fresh error and its
  // corner column. The other edge keeps its error and column, since restarting it would shift its
  // rounding.
  if (g.sx < 0) R = Edge{L.dx, L.dy, L.step, L.rem, fresh(L.dx, L.dy).err}, right = g.xUR;
  else L = Edge{R.dx, R.dy, R.step, R.rem, fresh(R.dx, R.dy).err}, left = g.xUL;
  // Both edges use the slope in L, which the step above has made equal to R's, but each keeps its
  // own error. They may therefore change column in different rows.
  for (int64_t y = row; y <= g.yL - 1; ++y) {
    s.add(y, left, right);
    walk(L, &L.err, &left);
    walk(L, &R.err, &right);
  }
  // The loop above does not advance row. If the middle band is empty, row may already be past yL,
  // and taking the larger value avoids drawing a row twice.
  row = std::max(row, g.yL);
  // The second corner is turned by the edge that ran straight through the first; the other one
  // carries on with its error and column until the last band ends.
  if (g.sx < 0) L = fresh(g.sy, -g.sx), left = g.xLL;
  else R = fresh(-g.sy, g.sx), right = g.xLR;
  rhombus(g.yB);
  return s;
}

// Distance from (x, y) to the rectangle of width w around the segment (square ends).
double rectangleDistance(double x0, double y0, double x1, double y1, double w, double x, double y,
                         bool* inside) {
  // The ends must differ, as the direction is divided by this length. Callers that can produce
  // equal ends skip them.
  const double len = std::hypot(x1 - x0, y1 - y0);
  const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
  // The point is split into its position along the segment and its signed offset from it. The sign
  // does not matter later, because the offset is used through fabs.
  const double along = (x - x0) * ux + (y - y0) * uy, across = -(x - x0) * uy + (y - y0) * ux;
  const double oa = std::max({-along, along - len, 0.0}), oc = std::max(std::fabs(across) - w / 2, 0.0);
  *inside = oa == 0 && oc == 0;
  // The result is not negative on either side; the flag tells which side it is. For (0,0) to
  // (10,0) with width 4, the point (5,1) is inside at depth 1, and (13,6) is outside at hypot(3,
  // 4) = 5.
  if (*inside) return std::min({along, len - along, w / 2 - std::fabs(across)});
  return std::hypot(oa, oc);
}

TEST(FatLine, ExamplesFromTheRules) {
  struct Case {
    int32_t x0, y0, x1, y1, w;
    int32_t firstRow, lastRow;                 // rows drawn
    std::vector<std::array<int32_t, 3>> rows;  // (row, first, last) checked exactly
  };
  const Case cases[] = {
      {10, 5, 10, 20, 4, 5, 20, {{5, 8, 11}, {20, 8, 11}}},
      {10, 5, 10, 20, 5, 5, 20, {{5, 8, 12}, {12, 8, 12}}},
      {3, 10, 30, 10, 4, 8, 11, {{8, 3, 30}, {11, 3, 30}}},
      {30, 10, 3, 10, 4, 8, 11, {{9, 3, 30}}},
      {15, 15, 15, 15, 6, 15, 15, {{15, 12, 17}}},
      {10, 10, 40, 20, 5, 8, 22,
       {{8, 11, 11}, {9, 11, 14}, {12, 9, 23}, {17, 24, 38}, {18, 27, 41}, {22, 39, 40}}},
      {40, 20, 10, 10, 5, 8, 22, {{8, 11, 11}, {12, 9, 23}, {22, 39, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " width " << c.w);
    Picture p(AllocTPicture(100, 100));
    ASSERT_EQ(DrawFatLineTPicture(p.get(), c.x0, c.y0, c.x1, c.y1, c.w, 1), 1);
    BitmapModel m = testsupport::modelFromPicture(p.get());
    // Each row of the picture is checked for being empty or not, so a band that starts a row early
    // or ends a row late fails even where no exact span is listed.
    for (uint32_t y = 0; y < 100; ++y) {
      bool any = false;
      for (uint32_t x = 0; x < 100; ++x) any |= m.get(x, y) != 0;
      EXPECT_EQ(any, int32_t(y) >= c.firstRow && int32_t(y) <= c.lastRow) << "row " << y;
    }
    for (auto [row, first, last] : c.rows)
      EXPECT_EQ(testsupport::readRuns(p.get(), uint32_t(row), 0, 99), (std::vector<int32_t>{first, last + 1})) << "row " << row;
    EXPECT_MODEL_EQ(m, painted(100, 100, fatLineLiteral(c.x0, c.y0, c.x1, c.y1, c.w)));
  }
}

// A band cut by the picture border walks on like an uncut one: the example
// line moved up by 12 rows (its top band now above the picture) keeps its
// row 12 as row 0, 9 .. 23, rather than restarting the right edge at the
// corner column 25.
TEST(FatLine, ClippedBandsContinueTheirEdges) {
  Picture whole(AllocTPicture(100, 100)), cut(AllocTPicture(100, 100));
  ASSERT_EQ(DrawFatLineTPicture(whole.get(), 10, 10, 40, 20, 5, 1), 1);
  ASSERT_EQ(DrawFatLineTPicture(cut.get(), 10, -2, 40, 8, 5, 1), 1);
  EXPECT_EQ(testsupport::readRuns(cut.get(), 0, 0, 99), (std::vector<int32_t>{9, 24}));
  // Row y of the moved line corresponds to row y + 12 of the whole one, so the comparison stops at
  // row 87, the last with a partner.
  for (uint32_t y = 0; y + 12 < 100; ++y)
    EXPECT_EQ(testsupport::readRuns(cut.get(), y, 0, 99), testsupport::readRuns(whole.get(), y + 12, 0, 99)) << y;
}

// Random fat lines over random content: exactly the literal band walk, cut to
// the picture (ends inside and outside it, so every edge clips), both colours.
TEST(FatLine, MatchesTheLiteralBandWalk) {
  std::mt19937 rng(6);
  std::uniform_int_distribution<int32_t> xs(-50, 150), ys(-50, 130), ws(1, 30);
  for (int i = 0; i < 400; ++i) {
    // One line in seven drops by at most two rows, and one in three below has a width of 1 to 4.
    // These short or missing bands would be rare in purely random figures.
    const int32_t x0 = xs(rng), y0 = ys(rng), x1 = xs(rng), y1 = i % 7 ? ys(rng) : y0 + int32_t(rng() % 3);
    const int32_t w = i % 3 ? ws(rng) : 1 + int32_t(rng() % 4);
    const int colour = int(rng() % 2);
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " to " << x1 << "," << y1 << " width " << w);
    Scene s(80, 100, unsigned(i));
    ASSERT_EQ(DrawFatLineTPicture(s.picture.get(), x0, y0, x1, y1, w, colour), 1);
    fatLineLiteral(x0, y0, x1, y1, w).paint(&s.model, colour);
    ASSERT_EQ(firstDifference(s.now(), s.model), "");
  }
}

TEST(FatLine, CoversItsRectangle) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> xs(5, 95), ys(5, 75), ws(2, 24);
  for (int i = 0; i < 60; ++i) {
    const int32_t x0 = xs(rng), y0 = ys(rng), x1 = xs(rng), y1 = ys(rng), w = ws(rng);
    if (x0 == x1 && y0 == y1) continue;
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " to " << x1 << "," << y1 << " width " << w);
    Picture p(AllocTPicture(80, 100));
    ASSERT_EQ(DrawFatLineTPicture(p.get(), x0, y0, x1, y1, w, 1), 1);
    BitmapModel m = testsupport::modelFromPicture(p.get());
    int wrong = 0;
    for (uint32_t y = 0; y < 80; ++y)
      for (uint32_t x = 0; x < 100; ++x) {
        bool in;
        const double d = rectangleDistance(x0, y0, x1, y1, w, x, y, &in);
        // The limits differ on the two sides: a set pixel may lie up to 1.5 outside, while an
        // unset one may lie at most 1.0 deep inside. The rounding of corners and edges is allowed
        // for without accepting holes.
        if ((m.get(x, y) && !in && d > 1.5) || (!m.get(x, y) && in && d > 1.0))
          if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(m.get(x, y));
      }
  }
}

// Colour 0 clears exactly the pixels colour 1 sets, in all three bands.
TEST(FatLine, ClearingUndoesSetting) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int32_t> xs(-20, 120), ys(-20, 100), ws(1, 25);
  for (int i = 0; i < 60; ++i) {
    const int32_t x0 = xs(rng), y0 = ys(rng), x1 = xs(rng), y1 = ys(rng), w = ws(rng);
    Picture set(AllocTPicture(80, 100)), cleared(AllocTPicture(80, 100));
    ASSERT_EQ(FillRectangleTPicture(cleared.get(), 0, 0, 99, 79, 1), 1);
    ASSERT_EQ(DrawFatLineTPicture(set.get(), x0, y0, x1, y1, w, 1), 1);
    ASSERT_EQ(DrawFatLineTPicture(cleared.get(), x0, y0, x1, y1, w, 0), 1);
    BitmapModel a = testsupport::modelFromPicture(set.get()), b = testsupport::modelFromPicture(cleared.get());
    // Inverting the cleared picture turns the pixels erased from the full one into ones, so both
    // pictures can be compared directly.
    for (auto& px : b.pixels) px = px ? 0 : 1;
    ASSERT_EQ(firstDifference(a, b), "") << x0 << "," << y0 << " to " << x1 << "," << y1 << " width " << w;
    Picture thinSet(AllocTPicture(80, 100)), thinCleared(AllocTPicture(80, 100));
    ASSERT_EQ(FillRectangleTPicture(thinCleared.get(), 0, 0, 99, 79, 1), 1);
    ASSERT_EQ(DrawThinLineTPicture(thinSet.get(), x0, y0, x1, y1, 1), 1);
    ASSERT_EQ(DrawThinLineTPicture(thinCleared.get(), x0, y0, x1, y1, 0), 1);
    a = testsupport::modelFromPicture(thinSet.get()), b = testsupport::modelFromPicture(thinCleared.get());
    for (auto& px : b.pixels) px = px ? 0 : 1;
    ASSERT_EQ(firstDifference(a, b), "");
  }
}

TEST(FatLine, WhollyOutsideDrawsNothing) {
  Scene s(60, 60, 9);
  // The widths count here: the vertical line at column -5 with width 6 covers columns -8..-3, and
  // the horizontal one at row 64 covers rows 61..66, just past a picture of 60 rows.
  const int32_t lines[][5] = {{-40, 5, -10, 50, 9}, {70, 5, 100, 55, 9}, {5, -50, 55, -10, 9},
                              {5, 70, 55, 90, 9},   {-5, 10, -5, 40, 6},  {10, 64, 40, 64, 6}};
  for (auto& l : lines) EXPECT_EQ(DrawFatLineTPicture(s.picture.get(), l[0], l[1], l[2], l[3], l[4], 1), 1);
  EXPECT_MODEL_EQ(s.now(), s.model);
}

// Long and wide lines: no 32-bit product wraps and the rows outside the
// picture are not walked one by one.
TEST(FatLine, FarAwayEndsAndHugeWidths) {
  struct Case {
    int32_t x0, y0, x1, y1, w;
  };
  // In the last case the square end crosses the picture: the direction is about (0.6, 0.8), so
  // pixel (0,0) projects to -28, before the start, while (79,63) projects to about 70 and must be
  // set.
  const Case cases[] = {{-2000000000, -1000000000, 2000000000, 1000000000, 9},
                        {-2000000000, 1000000000, 2000000000, -999999999, 40},
                        {40, INT32_MIN, 41, INT32_MAX, 15},
                        {INT32_MIN, 30, INT32_MAX, 33, 21},
                        {-100000, -30000, 100000, 30000, 100000},
                        {20, 20, 30000000, 40000000, 1000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " width " << c.w);
    Picture p(AllocTPicture(64, 80));
    ASSERT_EQ(DrawFatLineTPicture(p.get(), c.x0, c.y0, c.x1, c.y1, c.w, 1), 1);
    BitmapModel m = testsupport::modelFromPicture(p.get());
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 80; ++x) {
        bool in;
        const double d = rectangleDistance(c.x0, c.y0, c.x1, c.y1, c.w, x, y, &in);
        if (m.get(x, y) ? !in && d > 1.5 : in && d > 1.0) FAIL() << "pixel " << x << "," << y;
      }
  }
}

TEST(Lines, RefuseWhileJournaling) {
  Scene s(64, 64, 10);
  startJournaling(s.picture.get());
  FillBand band{0, 10, 0, 10, {makeEdgeSlope(1, 2), 0}, {makeEdgeSlope(1, 2), 0}};
  const std::function<int()> calls[] = {
      [&] { return DrawThinLineTPicture(s.picture.get(), 0, 0, 50, 20, 1); },
      [&] { return DrawFatLineTPicture(s.picture.get(), 0, 0, 50, 20, 7, 1); },
      [&] { return FillRhombusTPicture(s.picture.get(), &band, 1); },
      [&] { return FillParallelogramTPicture(s.picture.get(), &band, 1); },
      [&] { return ClipAndFillRhombusTPicture(s.picture.get(), &band, 1); },
      [&] { return ClipAndFillParallelogramTPicture(s.picture.get(), &band, 1); },
  };
  for (const auto& call : calls) {
    // Cleared before each call, so that the code checked below was set by that call and not left
    // by the one before.
    rastLastError = 0;
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  }
  // A refused call must leave no trace, neither an entry in the journal nor a changed pixel.
  EXPECT_EQ(s.picture->journalCount, 0);
  EXPECT_MODEL_EQ(s.now(), s.model);
}

TEST(Lines, OutOfMemoryGivesCodeOne) {
  testsupport::oomSweep([] { return Picture(AllocTPicture(300, 300)); },
                        [](Picture& p) { return DrawThinLineTPicture(p.get(), 3, 2, 297, 290, 1) == 1; },
                        [](Picture&, bool) {});
  testsupport::oomSweep([] { return Picture(AllocTPicture(300, 300)); },
                        [](Picture& p) { return DrawFatLineTPicture(p.get(), 3, 2, 297, 290, 40, 1) == 1; },
                        [](Picture&, bool) {});
  // This third sweep takes the vertical case: width 270 around column 150 covers columns 15..284,
  // so nothing is cut at the sides.
  testsupport::oomSweep([] { return Picture(AllocTPicture(300, 300)); },
                        [](Picture& p) { return DrawFatLineTPicture(p.get(), 150, 2, 150, 290, 270, 1) == 1; },
                        [](Picture&, bool) {});
}

}  // namespace
