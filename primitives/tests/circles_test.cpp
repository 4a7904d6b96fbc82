// Filled circles, outlines and rings against the walker loops written out
// literally (no clipping, no jumps), against the disc and the annulus at
// pixel centres, and against each other (an outline is the filled circle's
// border; a ring is the filled outer circle less the filled inner one, up to
// four pixels). The walkers' jumps against stepping. Clipping at every edge,
// huge circles crossing the picture, refusal and out of memory.
#include "primitives/circles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "primitives/circlewalk.h"
#include "primitives/fill.h"
#include "primitives/tests/draw_support.h"
#include "korvane/rasterror.h"
#include "tests/support/oom_sweep.h"

using namespace drawtest;

namespace {

// ---- the loops written out ----

struct Walk {
  // D equals X(X-1) + Y² - r² - 1 throughout. At the start X = r and Y = 0, which gives -r - 1. A
  // point belongs to the disc while D is not positive.
  int64_t X, Y, D;
};

// Walks one octant from the horizontal axis to the diagonal and mirrors it. Rows y±Y take half
// width X at each step, and rows y±X take half width Y once that X is finished. For radius 3, D
// runs -4, -3, 0, so X stays 3 for rows 0 to 2, and the final line gives rows ±3 half width 2.
SpanSet filledLiteral(int64_t x, int64_t y, int64_t r) {
  SpanSet s;
  Walk w{r, 0, -r - 1};
  s.add(y, x - w.X, x + w.X);
  while (w.Y + 1 < w.X) {
    w.D += 2 * w.Y + 1;
    // D already holds the value for Y + 1 here, so a positive D means the next row no longer
    // reaches column X.
    if (w.D > 0) {
      // X is about to drop, so the current Y is the widest that rows y±X will get; they must be
      // written before X changes.
      s.add(y + w.X, x - w.Y, x + w.Y), s.add(y - w.X, x - w.Y, x + w.Y);
      // The amount taken from D is X(X-1) - (X-1)(X-2) = 2X - 2 with the old X, so D has to be
      // adjusted before X is decremented.
      w.D -= 2 * w.X - 2, w.X -= 1;
    }
    w.Y += 1;
    s.add(y + w.Y, x - w.X, x + w.X), s.add(y - w.Y, x - w.X, x + w.X);
  }
  // The loop ends without X dropping again, so the rows of the last X are still to be written.
  // They may coincide with rows already added, which SpanSet merges.
  s.add(y + w.X, x - w.Y, x + w.Y), s.add(y - w.X, x - w.Y, x + w.Y);
  return s;
}

// Runs the same walk as filledLiteral but marks single pixels: (±X, ±Y) on the steep arcs and (±Y,
// ±X) on the shallow ones.
SpanSet thinLiteral(int64_t x, int64_t y, int64_t r) {
  SpanSet s;
  auto px = [&](int64_t a, int64_t b) { s.add(b, a, a); };
  Walk w{r, 0, -r - 1};
  px(x - w.X, y), px(x + w.X, y);
  while (w.Y + 1 < w.X) {
    w.D += 2 * w.Y + 1;
    // These pixels use Y and X from before the step. Plotting them on every pass, not only when X
    // drops, fills each run of neighbouring columns along the flat top and bottom.
    px(x - w.Y, y + w.X), px(x + w.Y, y + w.X), px(x - w.Y, y - w.X), px(x + w.Y, y - w.X);
    if (w.D > 0) w.D -= 2 * w.X - 2, w.X -= 1;
    w.Y += 1;
    px(x - w.X, y + w.Y), px(x + w.X, y + w.Y), px(x - w.X, y - w.Y), px(x + w.X, y - w.Y);
  }
  // The shallow arcs are plotted one step behind the steep ones, so the last Y needs its four
  // pixels here.
  px(x - w.Y, y + w.X), px(x + w.Y, y + w.X), px(x - w.Y, y - w.X), px(x + w.Y, y - w.X);
  return s;
}

// Builds the ring from two pairs of walks, one pair starting at the horizontal axis and one at the
// vertical axis. They share the rows near the diagonals: the first pair draws outward from the
// diagonal and the second draws from the hole up to it.
SpanSet ringLiteral(int64_t x, int64_t y, int64_t r, int64_t width) {
  SpanSet s;
  auto both = [&](int64_t k, int64_t a, int64_t b) { s.add(y + k, a, b), s.add(y - k, a, b); };
  // The band covers radii rin to rout, and ri is the largest radius of the hole. Radius 5 with
  // width 4 gives rin 3, rout 6 and ri 2, so an even width puts the extra pixel on the inside.
  const int64_t rin = r - width / 2, rout = rin + width - 1, ri = rin - 1;
  s.add(y, x - rout, x - rin), s.add(y, x + rin, x + rout);
  auto xstep = [](Walk& w) {
    w.D += 2 * w.Y + 1;
    if (w.D > 0) w.D -= 2 * w.X - 2, w.X -= 1;
    w.Y += 1;
  };
  // Both walks advance together, one row per step, so at row k the outer and inner half widths are
  // o.X and in.X.
  Walk o{rout, 0, -rout - 1}, in{ri, 0, -ri - 1};
  int64_t k = 0;
  // Up to the inner circle's diagonal both edges come from this pair; the ring starts one pixel
  // outside the inner half width.
  while (in.X > k) {
    xstep(o), xstep(in), k += 1;
    both(k, x - o.X, x - in.X - 1), both(k, x + in.X + 1, x + o.X);
  }
  while (o.X > k) {
    xstep(o), k += 1;
    // Above row ri there is no hole, so the row is one span. Otherwise only the columns from the
    // diagonal outward are drawn, and the rest is left to the walks from the vertical axis.
    if (k > ri) both(k, x - o.X, x + o.X);
    else if (o.X >= k) both(k, x - o.X, x - k), both(k, x + k, x + o.X);
  }
  // Finishes row Y of a walk from the top and returns its half width, the largest X with X² <= R²
  // + 1 - Y(Y-1). For radius 3 the top row takes D through -3, 0 and 5, and returns 2.
  auto ystep = [](Walk& w) {
    w.D += 2 * w.X + 1;
    while (w.D <= 0) w.X += 1, w.D += 2 * w.X + 1;
    const int64_t last = w.X;
    // D was already computed for X + 1, so after moving down a row X must advance as well to agree
    // with it.
    w.D -= 2 * w.Y - 2, w.Y -= 1, w.X += 1;
    return last;
  };
  // These walks start at the top of each circle, where X is 0 and the row offset is the radius.
  Walk yo{0, rout, -rout - 1}, yi{0, ri, -ri - 1};
  while (yo.Y >= yo.X) {
    // W has to be read before ystep, which moves the walk on to the next row.
    const int64_t W = yo.Y, U = ystep(yo);
    if (W > ri) {
      both(W, x - U, x + U);
    } else {
      // The inner walk takes its first step when W reaches ri, its own starting row, so from there
      // both walks are on the same row.
      const int64_t V = ystep(yi) + 1;
      both(W, x - U, x - V), both(W, x + V, x + U);
    }
  }
  // The outer walk has passed its diagonal while the inner one has not. These rows are filled from
  // the hole to the diagonal column W, where the spans of the horizontal pair begin.
  while (yi.Y > yi.X) {
    const int64_t W = yi.Y, V = ystep(yi) + 1;
    if (W >= V) both(W, x - W, x - V), both(W, x + V, x + W);
  }
  return s;
}

BitmapModel painted(uint32_t rows, uint32_t columns, const SpanSet& s) {
  BitmapModel m(rows, columns);
  s.paint(&m);
  return m;
}

BitmapModel drawn(uint32_t rows, uint32_t columns, const std::function<int(TPicture*)>& draw) {
  Picture p(AllocTPicture(rows, columns));
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns a model.
  EXPECT_EQ(draw(p.get()), 1);
  return testsupport::modelFromPicture(p.get());
}

// ---- walkers ----

TEST(CircleWalkers, JumpsLandWhereSteppingDoes) {
  std::vector<int64_t> radii;
  for (int64_t r = 0; r <= 300; ++r) radii.push_back(r);
  for (int64_t r : {1000, 4096, 65537, 1000003}) radii.push_back(r);
  for (int64_t r : radii) {
    XMajorWalker stepped;
    stepped.start(r);
    // Small radii compare every row, since r / 40 is below 2 up to radius 79. Radius 1000003
    // compares only every 25000th, because each comparison sets up a fresh walker.
    const int64_t stride = std::max<int64_t>(1, r / 40);
    for (int64_t t = 1; stepped.Y + 1 < stepped.X; ++t) {
      stepped.step();
      // Rows for which the walker reports that its closed form does not hold are stepped over, not
      // compared.
      if (t % stride != 0 || !stepped.closedFormHolds(t)) continue;
      XMajorWalker jumped;
      jumped.start(r);
      jumped.jumpTo(t);
      ASSERT_EQ(jumped.X, stepped.X) << "x-major radius " << r << " row " << t;
      // X alone could agree by chance of rounding; D must match too, because it decides when X
      // changes later.
      ASSERT_EQ(jumped.D, stepped.D) << "x-major radius " << r << " row " << t;
    }
    YMajorWalker ys;
    ys.start(r);
    // Here t is the row offset reached after the step, counting down from the top, so r - t is the
    // number of steps taken.
    for (int64_t t = r - 1; ys.Y >= ys.X && t >= 0; --t) {
      ys.step();
      if ((r - t) % stride != 0 || !ys.closedFormHolds(t)) continue;
      YMajorWalker jumped;
      jumped.start(r);
      jumped.jumpTo(t);
      ASSERT_EQ(jumped.X, ys.X) << "y-major radius " << r << " row " << t;
      ASSERT_EQ(jumped.D, ys.D) << "y-major radius " << r << " row " << t;
    }
  }
}

// ---- filled circles and outlines ----

TEST(FilledCircle, ExamplesFromTheRules) {
  struct Case {
    int32_t r;
    std::vector<std::array<int32_t, 2>> halfWidths;  // (row offset, half width)
  };
  // Expected shapes are given as plain numbers, independent of the literal loops. Radius 2 is a 5
  // by 5 square without its corners, and radius 3 a 7 by 7 square without its corners.
  const Case cases[] = {{0, {{0, 0}}},
                        {1, {{-1, 0}, {0, 1}, {1, 0}}},
                        {2, {{-2, 1}, {-1, 2}, {0, 2}, {1, 2}, {2, 1}}},
                        {3, {{-3, 2}, {-2, 3}, {-1, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 2}}}};
  for (const Case& c : cases) {
    SpanSet want;
    for (auto [dy, h] : c.halfWidths) want.add(10 + dy, 10 - h, 10 + h);
    EXPECT_MODEL_EQ(drawn(21, 21, [&](TPicture* p) { return DrawFilledCircleTPicture(p, 10, 10, c.r, 1); }),
                    painted(21, 21, want))
        << "radius " << c.r;
  }
}

TEST(ThinCircle, IsTheBorderOfTheFilledCircle) {
  EXPECT_MODEL_EQ(drawn(5, 5, [](TPicture* p) { return DrawThinCircleTPicture(p, 2, 2, 0, 1); }),
                  painted(5, 5, [] { SpanSet s; s.add(2, 2, 2); return s; }()));
  EXPECT_MODEL_EQ(drawn(5, 5, [](TPicture* p) { return DrawThinCircleTPicture(p, 2, 2, 1, 1); }),
                  painted(5, 5, [] { SpanSet s; s.add(1, 2, 2), s.add(2, 1, 1), s.add(2, 3, 3), s.add(3, 2, 2); return s; }()));
  for (int32_t r = 0; r <= 90; ++r) {
    // With the centre at r + 2 the disc keeps two clear pixels on every side, so the neighbour
    // tests below stay inside the picture and the edge never cuts the border.
    const uint32_t size = uint32_t(2 * r + 5);
    const int32_t c = r + 2;
    BitmapModel disc = drawn(size, size, [&](TPicture* p) { return DrawFilledCircleTPicture(p, c, c, r, 1); });
    BitmapModel border(size, size);
    for (uint32_t y = 1; y + 1 < size; ++y)
      for (uint32_t x = 1; x + 1 < size; ++x)
        if (disc.get(x, y) && (!disc.get(x - 1, y) || !disc.get(x + 1, y) || !disc.get(x, y - 1) || !disc.get(x, y + 1)))
          border.set(x, y, 1);
    ASSERT_EQ(firstDifference(drawn(size, size, [&](TPicture* p) { return DrawThinCircleTPicture(p, c, c, r, 1); }), border), "")
        << "radius " << r;
    // The disc lies within half a pixel or so of the true circle, symmetric in both diagonals.
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x) {
        const double d = std::hypot(double(x) - c, double(y) - c);
        // Pixels up to r - 0.5 from the centre must be set and those beyond r + 0.75 must be
        // clear; between the two limits either value passes.
        if (d <= r - 0.5 ? !disc.get(x, y) : d > r + 0.75 && disc.get(x, y)) FAIL() << r << ": " << x << "," << y;
        ASSERT_EQ(disc.get(x, y), disc.get(y, x));
      }
  }
}

// Random circles over random content, partly outside, both colours.
TEST(FilledCircle, MatchesTheLoopsEverywhere) {
  std::mt19937 rng(12);
  for (int i = 0; i < 200; ++i) {
    // The centre ranges over -30 to 129 across and -30 to 109 down in a picture of 100 columns and
    // 80 rows, so circles get cut at all four sides.
    const int32_t x = int32_t(rng() % 160) - 30, y = int32_t(rng() % 140) - 30, r = int32_t(rng() % 70);
    const int colour = int(rng() % 2);
    SCOPED_TRACE(testing::Message() << "centre " << x << "," << y << " radius " << r);
    Scene s(80, 100, unsigned(i));
    switch (i % 3) {
      case 0:
        ASSERT_EQ(DrawFilledCircleTPicture(s.picture.get(), x, y, r, colour), 1);
        filledLiteral(x, y, r).paint(&s.model, colour);
        break;
      case 1:
        ASSERT_EQ(DrawThinCircleTPicture(s.picture.get(), x, y, r, colour), 1);
        thinLiteral(x, y, r).paint(&s.model, colour);
        break;
      default: {
        // The width can exceed twice the radius, so rings whose hole has vanished are drawn too.
        const int32_t w = 1 + int32_t(rng() % 30);
        ASSERT_EQ(DrawCircleTPicture(s.picture.get(), x, y, r, w, colour), 1);
        ringLiteral(x, y, r, w).paint(&s.model, colour);
      }
    }
    // The whole picture is compared, so a stray change to the random content outside the shape
    // also fails.
    ASSERT_EQ(firstDifference(s.now(), s.model), "");
  }
}

// ---- rings ----

TEST(Ring, CoversTheBandBetweenItsRadii) {
  // Radius 5: width 2 covers the radii 4 and 5, width 3 the radii 4 to 6.
  for (auto [w, inner, outer] : {std::array<int32_t, 3>{2, 4, 5}, {3, 4, 6}, {4, 3, 6}, {1, 5, 5}}) {
    SpanSet want = filledLiteral(20, 20, outer);
    BitmapModel ring = drawn(41, 41, [&](TPicture* p) { return DrawCircleTPicture(p, 20, 20, 5, w, 1); });
    BitmapModel band = painted(41, 41, want);
    for (const auto& [row, spans] : filledLiteral(20, 20, inner - 1).rows)
      for (const auto& [a, b] : spans)
        for (int64_t x = a; x <= b; ++x) band.set(uint32_t(x), uint32_t(row), 0);
    // Off the axes a pixel has mirror images in the other three quadrants, so a limit of four
    // allows one such pixel per quadrant.
    int differ = 0;
    for (size_t k = 0; k < band.pixels.size(); ++k) differ += band.pixels[k] != ring.pixels[k];
    EXPECT_LE(differ, 4) << "width " << w;
  }
  // Against filled outer minus filled inner for many radii and widths.
  for (int32_t r = 1; r < 50; ++r)
    for (int32_t w = 1; w < 2 * r + 4; w += 1 + w / 4) {
      // Widths run up to 2r + 3, which makes rin as low as -1. The outer circle may pass the
      // picture's edge, where both sides clip; ri is at most 48 about centre 60, so clearing the
      // hole stays inside.
      const int64_t rin = r - w / 2, rout = rin + w - 1, ri = rin - 1;
      BitmapModel ring = drawn(121, 121, [&](TPicture* p) { return DrawCircleTPicture(p, 60, 60, r, w, 1); });
      BitmapModel band = painted(121, 121, filledLiteral(60, 60, rout));
      // A negative radius must not reach filledLiteral: its closing line would still add single
      // pixels, for -1 at the rows just above and below the centre, and those would be cleared
      // from the band.
      if (ri >= 0)
        for (const auto& [row, spans] : filledLiteral(60, 60, ri).rows)
          for (const auto& [a, b] : spans)
            for (int64_t x = a; x <= b; ++x) band.set(uint32_t(x), uint32_t(row), 0);
      int differ = 0;
      for (size_t k = 0; k < band.pixels.size(); ++k) differ += band.pixels[k] != ring.pixels[k];
      ASSERT_LE(differ, 4) << "radius " << r << " width " << w;
      if (rin <= 0) {
        // No hole: every row is one span through the centre column.
        for (uint32_t y = 0; y < 121; ++y) {
          auto runs = ring.runs(y);
          ASSERT_TRUE(runs.size() == 2 || (runs.size() == 4 && runs[0] <= 60 && runs[1] > 60)) << r << "/" << w << " row " << y;
        }
      }
    }
}

// ---- clipping and huge circles ----

TEST(Circles, ClipAtEveryEdge) {
  std::mt19937 rng(13);
  for (int i = 0; i < 60; ++i) {
    const int32_t x = int32_t(rng() % 140) - 35, y = int32_t(rng() % 120) - 35, r = int32_t(rng() % 90);
    const int32_t w = 1 + int32_t(rng() % 25);
    SCOPED_TRACE(testing::Message() << "centre " << x << "," << y << " radius " << r << " width " << w);
    // The reference is the same function drawing into a larger picture whose edges lie 120 pixels
    // beyond the compared window, so this check does not rest on the literal loops.
    expectClippedLikeWhole(50, 70, 120, [&](TPicture* p, int32_t dx, int32_t dy) {
      return DrawFilledCircleTPicture(p, x + dx, y + dy, r, 1);
    });
    expectClippedLikeWhole(50, 70, 120, [&](TPicture* p, int32_t dx, int32_t dy) {
      return DrawThinCircleTPicture(p, x + dx, y + dy, r, 1);
    });
    expectClippedLikeWhole(50, 70, 120, [&](TPicture* p, int32_t dx, int32_t dy) {
      return DrawCircleTPicture(p, x + dx, y + dy, r, w, 1);
    });
  }
}

// Circles far larger than the picture that cross it: exact rows from the
// circle's closed form, at once.
TEST(Circles, HugeCirclesCrossingThePictureAreExact) {
  const int64_t R = 1000000000;
  // Half width at row offset Y near the horizontal axis: the largest X with
  // X (X - 1) <= R^2 + 1 - Y^2.
  auto halfWidth = [&](int64_t Y) {
    // R² and the products below are formed in WideInt, so the exact comparison cannot overflow 64
    // bits.
    const WideInt n = WideInt(R) * R + 1 - WideInt(Y) * Y;
    int64_t x = isqrtWide(n);
    // The root x satisfies x² <= n, and X(X-1) <= n can allow one more but not two. With radius 3
    // and Y = 2, n is 6 and the root 2; 3 · 2 <= 6 raises it to 3.
    if (WideInt(x + 1) * x <= n) ++x;
    return x;
  };
  {
    // Centre far right: the picture holds the circle's leftmost part.
    const int32_t cx = int32_t(R + 50), cy = 40;
    BitmapModel disc = drawn(80, 100, [&](TPicture* p) { return DrawFilledCircleTPicture(p, cx, cy, int32_t(R), 1); });
    BitmapModel thin = drawn(80, 100, [&](TPicture* p) { return DrawThinCircleTPicture(p, cx, cy, int32_t(R), 1); });
    for (int64_t y = 0; y < 80; ++y) {
      // For offsets of at most 40 the half width is still R, so the left edge is column 50 in
      // every row and the outline is a single vertical line.
      const int64_t left = cx - halfWidth(std::llabs(y - cy));
      for (int64_t x = 0; x < 100; ++x) {
        ASSERT_EQ(disc.get(uint32_t(x), uint32_t(y)), x >= left) << x << "," << y;
        ASSERT_EQ(thin.get(uint32_t(x), uint32_t(y)), x == left) << x << "," << y;
      }
    }
  }
  {
    // Centre far below: the picture holds the circle's top, rows cy - X whose
    // half width is the last Y before X falls below that row offset.
    const int32_t cx = 50, cy = int32_t(R + 30);
    BitmapModel disc = drawn(80, 100, [&](TPicture* p) { return DrawFilledCircleTPicture(p, cx, cy, int32_t(R), 1); });
    for (int64_t y = 0; y < 80; ++y) {
      const int64_t X = cy - y;
      int64_t half = -1;
      // Rows above the top keep -1 and must stay empty. At X = R, n is R + 1 and the half width
      // 31622, so the disc fills all 100 columns from row 30 down.
      if (X <= R) {
        const WideInt n = WideInt(R) * R + 1 - WideInt(X) * (X - 1);
        half = n < 0 ? -1 : isqrtWide(n);  // largest Y with Y^2 <= R^2 + 1 - X (X - 1)
      }
      for (int64_t x = 0; x < 100; ++x)
        ASSERT_EQ(disc.get(uint32_t(x), uint32_t(y)), half >= 0 && std::llabs(x - cx) <= half) << x << "," << y;
    }
  }
  // Rings of every kind of huge radius through the picture agree with the annulus.
  for (auto [cx, cy, r, w] : {std::array<int64_t, 4>{-999999950, 40, 1000000000, 30},
                              {50, 1999999990, 2000000000, 25},
                              {50, -2000000000, 2000000030, 60},
                              {1500000000, 1500000000, 2121320300, 40}}) {
    SCOPED_TRACE(testing::Message() << "ring " << cx << "," << cy << " r " << r << " w " << w);
    BitmapModel ring = drawn(80, 100, [&](TPicture* p) {
      return DrawCircleTPicture(p, int32_t(cx), int32_t(cy), int32_t(r), int32_t(w), 1);
    });
    // Doubles represent integers of this size exactly, so the distances are good to far less than
    // a pixel.
    const double rin = double(r - w / 2), rout = rin + double(w) - 1;
    for (uint32_t y = 0; y < 80; ++y)
      for (uint32_t x = 0; x < 100; ++x) {
        const double d = std::hypot(double(x) - double(cx), double(y) - double(cy));
        // A set pixel may lie up to 2 outside the band, and a clear one up to 1 inside it; the
        // margins leave room for how the walk rounds its edges.
        if (ring.get(x, y) ? d < rin - 2 || d > rout + 2 : d > rin + 1 && d < rout - 1) FAIL() << x << "," << y;
      }
  }
}

TEST(Circles, WhollyOutsideOrNegativeDrawNothing) {
  Scene s(60, 60, 14);
  // The first four stay outside even as rings, whose width 7 adds 3 to the radius: the second then
  // reaches left to column 62 of a picture 60 wide. Drawing nothing still counts as success and
  // returns 1.
  const int32_t circles[][3] = {{-20, 30, 15}, {85, 30, 20}, {30, -40, 30}, {30, 100, 35}, {30, 30, -5}};
  for (auto& c : circles) {
    EXPECT_EQ(DrawFilledCircleTPicture(s.picture.get(), c[0], c[1], c[2], 1), 1);
    EXPECT_EQ(DrawThinCircleTPicture(s.picture.get(), c[0], c[1], c[2], 1), 1);
    EXPECT_EQ(DrawCircleTPicture(s.picture.get(), c[0], c[1], c[2], 7, 1), 1);
  }
  EXPECT_MODEL_EQ(s.now(), s.model);
}

TEST(Circles, RefuseWhileJournaling) {
  Scene s(64, 64, 15);
  startJournaling(s.picture.get());
  // The arc is included because it must refuse in the same way as the circles.
  const std::function<int()> calls[] = {
      [&] { return DrawFilledCircleTPicture(s.picture.get(), 30, 30, 20, 1); },
      [&] { return DrawThinCircleTPicture(s.picture.get(), 30, 30, 20, 1); },
      [&] { return DrawCircleTPicture(s.picture.get(), 30, 30, 20, 5, 1); },
      [&] { return DrawFatArcTPicture(s.picture.get(), 30, 30, 20, 5, 0.5, 2.5, 1); },
  };
  for (const auto& call : calls) {
    // Cleared before each call so that a code left by the previous one cannot pass for this one's.
    rastLastError = 0;
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  }
  // A refusal must leave no trace: no journal entry here, and no changed pixel below.
  EXPECT_EQ(s.picture->journalCount, 0);
  EXPECT_MODEL_EQ(s.now(), s.model);
}

TEST(Circles, OutOfMemoryGivesCodeOne) {
  // Each shape fits inside the 300 by 300 picture and spans many tiles, so there are storage
  // requests at many points of the drawing.
  const std::function<int(TPicture*)> draws[] = {
      [](TPicture* p) { return DrawFilledCircleTPicture(p, 150, 150, 145, 1); },
      [](TPicture* p) { return DrawThinCircleTPicture(p, 150, 150, 145, 1); },
      [](TPicture* p) { return DrawCircleTPicture(p, 150, 150, 140, 9, 1); },
      [](TPicture* p) { return DrawFatArcTPicture(p, 150, 150, 140, 9, 0.3, 5.5, 1); },
  };
  for (const auto& draw : draws)
    testsupport::oomSweep([] { return Picture(AllocTPicture(300, 300)); },
                          [&](Picture& p) { return draw(p.get()) == 1; }, [](Picture&, bool) {});
}

}  // namespace
