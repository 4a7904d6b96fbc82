// Polygon fill. The integer fill is checked against a literal rendering of the
// edge-table scan (edges ordered by the precedence rule with the cyclic
// selection, a cursor over all edges for every row), and both variants
// against the polygon itself: the fill rule is the closed polygon with edge
// columns rounded to the nearest pixel and half a step more at vertex rows, so
// every pixel whose centre lies inside, more than one pixel from the border,
// is set and every set pixel lies within one pixel of the polygon (two for
// double vertices, whose spans are truncated). Clipping, far-away vertices,
// refusals and out of memory follow.
#include "primitives/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "primitives/tests/draw_support.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"

using namespace drawtest;

namespace {

// ---- literal edge-table scan ----

namespace literal {

struct Edge {
  int64_t ct, rt, cb, rb, dx, dy, step, rem, col, err;
};

double xAt(const Edge& e, int64_t r) {
  return double(e.ct) + double(r - e.rt) * double(e.cb - e.ct) / double(e.rb - e.rt);
}

bool precedes(const Edge& c, const Edge& b, bool* identical) {
  if (!(c.rt <= b.rb && c.rb >= b.rt)) return false;
  if (c.rt == b.rb) return c.ct < b.cb;
  if (c.rb == b.rt) return c.cb <= b.ct;
  if (b.rt < c.rt) return double(c.ct) < xAt(b, c.rt);
  if (b.rt > c.rt) return xAt(c, b.rt) < double(b.ct);
  if (c.ct < b.ct) return true;
  if (c.ct > b.ct) return false;
  if (b.rb > c.rb) return double(c.cb) < xAt(b, c.rb);
  if (c.rb > b.rb) return xAt(c, b.rb) < double(b.cb);
  if (c.cb != b.cb) return c.cb < b.cb;
  *identical = true;
  return false;
}

int64_t floorHalf(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

struct Scan {
  std::vector<Edge> e;
  int64_t first = 0, last = 0, row = 0;
  int cursor = -1;
  int64_t S = 0, E = 0;

  bool crossing(int side, int64_t* column, int* kind) {
    for (;;) {
      if (++cursor == int(e.size())) {
        cursor = 0;
        if (++row > last) return false;
      }
      if (e[cursor].rt <= row && row <= e[cursor].rb) break;
    }
    Edge& d = e[cursor];
    int64_t c = d.col;
    *kind = 0;
    if (row == d.rt) {
      if (side < 0 && d.step < 0) d.col = c = c + floorHalf(d.step + 1);
      else if (side < 0) d.col = c - floorHalf(d.step);
      else if (d.step > 0) d.col = c = c + floorHalf(d.step);
      else d.col = c - floorHalf(d.step + 1);
      *kind = -1;
    }
    if (row >= d.rb) {
      c = d.step < 0 ? std::max(c, d.cb) : std::min(c, d.cb);
      *kind = 1;
    } else {
      d.col += d.step;
      d.err += d.rem;
      if (d.err <= -d.dy) d.col -= 1, d.err += d.dy;
      if (d.err >= d.dy) d.col += 1, d.err -= d.dy;
    }
    *column = c;
    return true;
  }

  bool span(int64_t* r, int64_t* s, int64_t* t) {
    if (row > last) return false;
    int64_t S0 = S, E0 = E, R0 = row;
    for (;;) {
      int k, k2;
      if (!crossing(-1, &S, &k)) break;
      bool pair = false;
      if (k != 0) {
        if (!crossing(-k, &E, &k2)) break;
        if (k2 == k) pair = true;
        else S = std::min(S, E);
      }
      bool done = false;
      while (!pair) {
        int k3, k4;
        int64_t scratch;
        if (!crossing(1, &E, &k3)) { done = true; break; }
        if (k3 == 0) break;
        if (!crossing(k3, &scratch, &k4)) { done = true; break; }
        if (k4 == k3) continue;
        E = std::max(E, scratch);
        break;
      }
      if (done) break;
      if (S > E0 + 1 || row > R0) break;
      E0 = E;
    }
    *r = R0, *s = S0, *t = E0;
    return true;
  }
};

// Spans of the polygon ((row, column) pairs), unclipped; none when the table fails.
std::optional<SpanSet> spans(const std::vector<int32_t>& v) {
  const int n = int(v.size() / 2);
  Scan t;
  t.first = t.last = v[0];
  for (int k = 0; k < n; ++k) t.first = std::min<int64_t>(t.first, v[2 * k]), t.last = std::max<int64_t>(t.last, v[2 * k]);
  for (int k = 1; k <= n; ++k) {
    int64_t r0 = v[2 * (k - 1)], c0 = v[2 * (k - 1) + 1], r1 = v[2 * (k % n)], c1 = v[2 * (k % n) + 1];
    if (r0 == r1) continue;
    if (r1 < r0) std::swap(r0, r1), std::swap(c0, c1);
    t.e.push_back(Edge{c0, r0, c1, r1, 0, 0, 0, 0, 0, 0});
  }
  const int m = int(t.e.size());
  if (m < 2) return std::nullopt;
  for (int k = 0; k + 1 < m; ++k) {
    int best = k, i = k + 1, visits = 0;
    while (i != best) {
      bool identical = false;
      if (precedes(t.e[i], t.e[best], &identical)) best = i;
      if (identical) return std::nullopt;
      i = i == m - 1 ? k : i + 1;
      if (++visits > m * m) ADD_FAILURE() << "edge order does not settle";
      if (visits > m * m) break;
    }
    std::swap(t.e[k], t.e[best]);
  }
  for (Edge& d : t.e) {
    d.dx = d.cb - d.ct, d.dy = d.rb - d.rt, d.step = d.dx / d.dy, d.rem = d.dx - d.step * d.dy;
    d.col = d.ct;
    d.err = d.dx < 0 ? -(d.dy / 2) : d.dy / 2;
  }
  t.row = t.first;
  for (const Edge& d : t.e)
    if (d.rt == t.first) {
      t.S = t.E = d.ct + (d.step < 0 ? floorHalf(d.step + 1) : 0);
      break;
    }
  SpanSet out;
  int64_t r, s, e;
  while (t.span(&r, &s, &e)) out.add(r, std::min(s, e), std::max(s, e));
  return out;
}

}  // namespace literal

// ---- shapes ----

struct Pt {
  double x, y;
};

// A star-shaped (hence simple) polygon around (cx, cy); some vertices share the
// row of the one before, giving horizontal edges.
std::vector<Pt> starPolygon(std::mt19937& rng, double cx, double cy, double rMax, int n) {
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), radius(rMax * 0.2, rMax);
  std::vector<double> angles(size_t(n), 0);
  for (double& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  std::vector<Pt> pts;
  for (double a : angles) {
    const double r = radius(rng);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  for (size_t k = 1; k < pts.size(); ++k)
    if (rng() % 5 == 0) pts[k].y = pts[k - 1].y;
  return pts;
}

std::vector<int32_t> rowColumnPairs(const std::vector<Pt>& pts) {
  std::vector<int32_t> v;
  for (const Pt& p : pts) v.push_back(int32_t(std::lround(p.y))), v.push_back(int32_t(std::lround(p.x)));
  return v;
}

// Whether the polygon ((row, column) pairs) is simple: no two edges meet
// except neighbours at their shared vertex, and no vertex repeats.
bool isSimple(const std::vector<int32_t>& v) {
  const size_t n = v.size() / 2;
  auto pt = [&](size_t k) { return std::pair<int64_t, int64_t>{v[2 * (k % n) + 1], v[2 * (k % n)]}; };
  auto cross = [](auto o, auto a, auto b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  auto onSegment = [](auto a, auto b, auto p) {
    return std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
  };
  auto meet = [&](auto a, auto b, auto c, auto d) {
    const int64_t d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) ||
           (d3 == 0 && onSegment(a, b, c)) || (d4 == 0 && onSegment(a, b, d));
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      if (pt(i) == pt(j)) return false;
      const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
      if (!neighbours) {
        if (meet(pt(i), pt(i + 1), pt(j), pt(j + 1))) return false;
      } else {
        // Neighbours share one vertex; they must not run back along each other.
        const auto shared = j == i + 1 ? pt(j) : pt(i);
        const auto a = j == i + 1 ? pt(i) : pt(i + 1), b = j == i + 1 ? pt(j + 1) : pt(j);
        if (cross(shared, a, b) == 0 &&
            (a.first - shared.first) * (b.first - shared.first) + (a.second - shared.second) * (b.second - shared.second) > 0)
          return false;
      }
    }
  return true;
}

// A simple polygon with integer vertices, from star polygons until one stays
// simple after rounding (small polygons get fewer vertices).
std::vector<int32_t> simplePolygon(std::mt19937& rng, double cx, double cy, double rMax, int n) {
  n = std::min(n, 3 + int(rMax / 2));
  for (;;) {
    auto v = rowColumnPairs(starPolygon(rng, cx, cy, rMax, n));
    if (isSimple(v)) return v;
  }
}

std::vector<Pt> pointsOf(const std::vector<int32_t>& v) {
  std::vector<Pt> pts;
  for (size_t k = 0; k < v.size(); k += 2) pts.push_back({double(v[k + 1]), double(v[k])});
  return pts;
}

bool inside(const std::vector<Pt>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > y) != (poly[j].y > y) &&
        x < poly[j].x + (y - poly[j].y) * (poly[i].x - poly[j].x) / (poly[i].y - poly[j].y))
      in = !in;
  return in;
}

double borderDistance(const std::vector<Pt>& poly, double x, double y) {
  double best = 1e300;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double ux = poly[i].x - poly[j].x, uy = poly[i].y - poly[j].y;
    const double len2 = ux * ux + uy * uy;
    double t = len2 > 0 ? ((x - poly[j].x) * ux + (y - poly[j].y) * uy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - poly[j].x - t * ux, y - poly[j].y - t * uy));
  }
  return best;
}

// Pixels (x, y) of the picture against the polygon, at pixel centres (x, y).
void expectCoversPolygon(const BitmapModel& m, const std::vector<Pt>& poly, double tolerance) {
  int wrong = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      const bool in = inside(poly, x, y);
      const double d = borderDistance(poly, x, y);
      if (m.get(x, y) ? (!in && d > tolerance) : (in && d > tolerance))
        if (wrong++ < 5) ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << int(m.get(x, y));
    }
}

// ---- integer variant ----

struct Example {
  const char* name;
  std::vector<int32_t> vertices;  // (row, column) pairs
  std::vector<std::array<int32_t, 3>> rows;  // (row, first, last) expected, exactly, when listed
};

TEST(FillPolygon, ExamplesFromTheRules) {
  testsupport::ScratchHeap heap;
  const Example examples[] = {
      {"square", {0, 0, 0, 10, 10, 10, 10, 0}, {{0, 0, 10}, {5, 0, 10}, {10, 0, 10}}},
      {"triangle", {0, 5, 10, 0, 10, 10}, {{0, 5, 5}, {1, 4, 6}, {10, 0, 10}}},
      {"closed triangle", {0, 5, 10, 0, 10, 10, 0, 5}, {{0, 5, 5}, {1, 4, 6}}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    Picture p(AllocTPicture(20, 20));
    ASSERT_EQ(FillPolygonTPicture(p.get(), e.vertices.data(), int32_t(e.vertices.size() / 2), 1), 1);
    BitmapModel m = testsupport::modelFromPicture(p.get());
    for (auto [row, first, last] : e.rows)
      for (int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(m.get(uint32_t(x), uint32_t(row)), x >= first && x <= last) << "row " << row << " col " << x;
    EXPECT_MODEL_EQ(m, [&] {
      BitmapModel want(20, 20);
      literal::spans(e.vertices)->paint(&want);
      return want;
    }());
  }
}

TEST(FillPolygon, RefusesBadTables) {
  testsupport::ScratchHeap heap;
  Picture p(AllocTPicture(20, 20));
  const std::vector<int32_t> oneRow = {5, 0, 5, 10, 5, 15, 5, 3};
  const std::vector<int32_t> twoVertices = {0, 0, 10, 5};
  const std::vector<int32_t> identicalEdges = {0, 0, 10, 5, 0, 0, 10, 5};
  const std::vector<int32_t> few = {0, 0, 10, 10};
  for (auto [v, count] : {std::pair{&oneRow, 4}, {&twoVertices, 2}, {&identicalEdges, 4},
                          {&few, 1}, {&few, 0}, {&few, -3}}) {
    rastLastError = 0;
    EXPECT_EQ(FillPolygonTPicture(p.get(), v->data(), count, 1), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_POLYGON);
  }
  rastLastError = 0;
  EXPECT_EQ(FillPolygonTPicture(p.get(), nullptr, 4, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_NULL_ARG);
  std::vector<int32_t> tooMany(2 * (POLYGON_MAX_VERTICES + 1), 0);
  EXPECT_EQ(FillPolygonTPicture(p.get(), tooMany.data(), POLYGON_MAX_VERTICES + 1, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_POLYGON);
  EXPECT_EQ(testsupport::storedTiles(p.get()), 0u);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

// Random star polygons, partly outside the picture, over random content: the
// picture must change exactly by the literal scan's spans cut to the picture.
TEST(FillPolygon, MatchesTheLiteralScanAndThePolygon) {
  testsupport::ScratchHeap heap;
  std::mt19937 rng(11);
  for (int i = 0; i < 150; ++i) {
    const auto v = simplePolygon(rng, double(rng() % 120) - 10, double(rng() % 90) - 10,
                                 5 + double(rng() % 60), 3 + int(rng() % (i % 3 == 0 ? 40 : 8)));
    const auto n = int32_t(v.size() / 2);
    const auto want = literal::spans(v);
    SCOPED_TRACE(testing::Message() << "polygon " << i << " of " << n << " vertices");
    const int colour = int(rng() % 2);
    Scene s(80, 100, unsigned(i));
    rastLastError = 0;
    const int result = FillPolygonTPicture(s.picture.get(), v.data(), n, colour);
    if (!want) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(rastLastError, RAST_ERR_POLYGON);
      continue;
    }
    ASSERT_EQ(result, 1);
    want->paint(&s.model, colour);
    ASSERT_EQ(firstDifference(s.now(), s.model), "");
    if (colour == 1 && i % 5 == 0) {
      Picture blank(AllocTPicture(80, 100));
      ASSERT_EQ(FillPolygonTPicture(blank.get(), v.data(), n, 1), 1);
      expectCoversPolygon(testsupport::modelFromPicture(blank.get()), pointsOf(v), 1.0);
    }
  }
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

// A large fill leaves its interior as whole-tile markers, without storage,
// for both colours.
TEST(FillPolygon, InteriorTilesBecomeMarkers) {
  testsupport::ScratchHeap heap;
  Scene s(300, 300, 17);
  const std::vector<int32_t> diamond = {-20, 150, 150, 320, 320, 150, 150, -20};
  ASSERT_EQ(FillPolygonTPicture(s.picture.get(), diamond.data(), 4, 1), 1);
  literal::spans(diamond)->paint(&s.model, 1);
  EXPECT_MODEL_EQ(s.now(), s.model);
  EXPECT_EQ(*tpictureWord(s.picture.get(), 4, 4), TILE_BLACK);
  EXPECT_EQ(*tpictureWord(s.picture.get(), 2, 5), TILE_BLACK);
  ASSERT_EQ(FillPolygonTPicture(s.picture.get(), diamond.data(), 4, 0), 1);
  literal::spans(diamond)->paint(&s.model, 0);
  EXPECT_MODEL_EQ(s.now(), s.model);
  EXPECT_EQ(*tpictureWord(s.picture.get(), 4, 4), TILE_WHITE);
}

// Clipping at each picture edge and across tile seams: drawn unmoved into a
// small picture, the polygon gives the window of itself drawn whole.
TEST(FillPolygon, ClipsAtEveryEdge) {
  testsupport::ScratchHeap heap;
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    const auto v = simplePolygon(rng, double(rng() % 100) - 15, double(rng() % 80) - 15,
                                 20 + double(rng() % 40), 3 + int(rng() % 12));
    if (!literal::spans(v)) continue;
    expectClippedLikeWhole(64, 70, 64, [&](TPicture* p, int32_t dx, int32_t dy) {
      std::vector<int32_t> moved = v;
      for (size_t k = 0; k < moved.size(); k += 2) moved[k] += dy, moved[k + 1] += dx;
      return FillPolygonTPicture(p, moved.data(), int32_t(moved.size() / 2), 1);
    });
  }
}

// Vertices at the ends of the int32 range: no wrap-around, and the rows far
// above and below the picture are not walked one by one.
TEST(FillPolygon, FarAwayVerticesAreExact) {
  testsupport::ScratchHeap heap;
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  {
    Picture p(AllocTPicture(50, 60));
    const std::vector<int32_t> plane = {lo, lo, lo, hi, hi, hi, hi, lo};
    ASSERT_EQ(FillPolygonTPicture(p.get(), plane.data(), 4, 1), 1);
    BitmapModel all(50, 60);
    for (auto& px : all.pixels) px = 1;
    EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), all);
  }
  {
    // A needle from far above down to row 40: its left edge at row y is the top
    // column plus (y - top) * dx / dy rounded to the nearest, halves away from the top.
    Picture p(AllocTPicture(50, 60));
    const int64_t top = lo, topColumn = 50, bottom = 40;
    const std::vector<int32_t> needle = {lo, 50, 40, 0, 40, 57};
    ASSERT_EQ(FillPolygonTPicture(p.get(), needle.data(), 3, 1), 1);
    BitmapModel m = testsupport::modelFromPicture(p.get());
    for (int64_t y = 0; y < 40; ++y) {
      auto roundAway = [&](int64_t dx) {
        const WideInt num = WideInt(y - top) * dx, den = bottom - top;
        const WideInt q = num / den, r = num % den;
        const bool up = 2 * (r < 0 ? -r : r) >= den;  // halves away from the top column
        return int64_t(q + (up ? (num < 0 ? -1 : 1) : 0));
      };
      const int64_t left = topColumn + roundAway(0 - topColumn), right = topColumn + roundAway(57 - topColumn);
      for (int64_t x = 0; x < 60; ++x)
        ASSERT_EQ(m.get(uint32_t(x), uint32_t(y)), x >= left && x <= right) << x << "," << y;
    }
  }
}

TEST(FillPolygon, RefusesWhileJournaling) {
  testsupport::ScratchHeap heap;
  Scene s(40, 40, 2);
  startJournaling(s.picture.get());
  const std::vector<int32_t> v = {0, 0, 0, 30, 30, 30};
  const std::vector<double> d = {0, 0, 0, 30, 30, 30};
  rastLastError = 0;
  EXPECT_EQ(FillPolygonTPicture(s.picture.get(), v.data(), 3, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  rastLastError = 0;
  EXPECT_EQ(dblFillPolygonTPicture(s.picture.get(), d.data(), 3, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  EXPECT_EQ(s.picture->journalCount, 0);
  EXPECT_MODEL_EQ(s.now(), s.model);
}

// No memory, for the edge table (its first three allocations: table, edges,
// active list) or for a tile afterwards, is reported as code 1: a caller
// must be able to tell it from a polygon that cannot be filled (code 12),
// which it passes over. Nothing is left on the heap.
TEST(FillPolygon, OutOfMemory) {
  testsupport::ScratchHeap heap;
  const std::vector<int32_t> v = {0, 120, 180, 0, 270, 240, 90, 210};
  const std::vector<double> d = {0.5, 120, 180, 0.25, 270, 240, 90.75, 210};
  const std::function<int(TPicture*)> fills[] = {
      [&](TPicture* p) { return FillPolygonTPicture(p, v.data(), 4, 1); },
      [&](TPicture* p) { return dblFillPolygonTPicture(p, d.data(), 4, 1); },
  };
  for (const auto& fill : fills) {
    long count;
    {
      Picture p(AllocTPicture(300, 300));
      heapFailAt(0);
      ASSERT_EQ(fill(p.get()), 1);
      count = heapAllocationCount();
    }
    ASSERT_GT(count, 3);
    for (long n = 1; n <= count; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
      Picture p(AllocTPicture(300, 300));
      rastLastError = RAST_OK;
      heapFailAt(n);
      const int result = fill(p.get());
      heapFailAt(0);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
      EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
    }
  }
}

// ---- double variant ----

TEST(FillPolygonDouble, ExamplesFromTheRules) {
  testsupport::ScratchHeap heap;
  struct Case {
    const char* name;
    std::vector<double> vertices;
    std::vector<std::array<int32_t, 3>> rows;  // (row, first, last); other rows empty
  };
  const Case cases[] = {
      // Rows sampled 2.5, 3.5, 4.5; the vertex row 5.0 is never sampled.
      // A right edge with slope 0 moves half a column left after its first row.
      {"rows 2.5 to 5", {2.5, 2, 2.5, 8, 5.0, 8, 5.0, 2}, {{2, 2, 8}, {3, 2, 7}, {4, 2, 7}}},
      // A span from 3.2 to 3.8 covers two columns, one from 3.2 to 5.9 three.
      {"narrow", {0, 3.2, 0, 3.8, 2, 3.8, 2, 3.2}, {{0, 3, 4}, {1, 3, 4}, {2, 3, 4}}},
      {"wide", {0, 3.2, 0, 5.9, 2, 5.9, 2, 3.2}, {{0, 3, 5}, {1, 3, 5}, {2, 3, 5}}},
      // Rows from -1 up are truncated to row 0; the bottom row 1.5 is sampled.
      {"above", {-0.5, 1, -0.5, 4, 1.5, 4, 1.5, 1}, {{0, 1, 4}, {1, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(AllocTPicture(12, 12));
    ASSERT_EQ(dblFillPolygonTPicture(p.get(), c.vertices.data(), int32_t(c.vertices.size() / 2), 1), 1);
    BitmapModel want(12, 12);
    for (auto [row, first, last] : c.rows)
      for (int32_t x = first; x <= last; ++x) want.set(uint32_t(x), uint32_t(row), 1);
    EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), want);
  }
}

TEST(FillPolygonDouble, RefusesNonFiniteAndHugeCoordinates) {
  testsupport::ScratchHeap heap;
  Picture p(AllocTPicture(20, 20));
  const double bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e17};
  for (double b : bad)
    for (int at = 0; at < 6; ++at) {
      std::vector<double> v = {0, 0, 0, 10, 10, 10};
      v[size_t(at)] = b;
      rastLastError = 0;
      EXPECT_EQ(dblFillPolygonTPicture(p.get(), v.data(), 3, 1), 0);
      EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
    }
  EXPECT_EQ(testsupport::storedTiles(p.get()), 0u);
  const std::vector<double> two = {0, 0, 10, 10};
  EXPECT_EQ(dblFillPolygonTPicture(p.get(), two.data(), 2, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_POLYGON);
  EXPECT_EQ(dblFillPolygonTPicture(p.get(), nullptr, 3, 1), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_NULL_ARG);
}

// Far but finite coordinates finish at once: rows above the picture are jumped.
TEST(FillPolygonDouble, FarAwayVerticesFinish) {
  testsupport::ScratchHeap heap;
  Picture p(AllocTPicture(50, 60));
  const std::vector<double> plane = {-1e15, -1e15, -1e15, 1e15, 1e15, 1e15, 1e15, -1e15};
  ASSERT_EQ(dblFillPolygonTPicture(p.get(), plane.data(), 4, 1), 1);
  BitmapModel all(50, 60);
  for (auto& px : all.pixels) px = 1;
  EXPECT_MODEL_EQ(testsupport::modelFromPicture(p.get()), all);
}

// The jumps over rows above the picture give what the row-by-row scan gives.
TEST(FillPolygonDouble, JumpsAndClippingMatchTheFullScan) {
  testsupport::ScratchHeap heap;
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> frac(0, 1);
  for (int i = 0; i < 80; ++i) {
    auto pts = starPolygon(rng, double(rng() % 100) - 20, double(rng() % 3000) - 2900,
                           30 + double(rng() % 3000), 3 + int(rng() % 10));
    std::vector<double> v;
    for (const Pt& q : pts) v.push_back(std::round(q.y * 4) / 4 + (i % 2 ? frac(rng) : 0)), v.push_back(q.x);
    const int32_t n = int32_t(pts.size());
    dblPolygonEdgeTable* t = dblBuildPolygonEdges(v.data(), n);
    Picture p(AllocTPicture(60, 70));
    if (t == nullptr) {
      EXPECT_EQ(dblFillPolygonTPicture(p.get(), v.data(), n, 1), 0);
      continue;
    }
    BitmapModel want(60, 70);
    SpanSet spans;
    double row, first, last;
    while (dblNextPolygonSpan(t, &row, &first, &last)) {
      int64_t x0 = int64_t(first), x1 = int64_t(last);
      if (x0 > x1) std::swap(x0, x1);
      if (x0 == x1) x1 = x0 + 1;
      spans.add(int64_t(row), x0, x1);
    }
    dblFreePolygonEdges(t);
    spans.paint(&want);
    ASSERT_EQ(dblFillPolygonTPicture(p.get(), v.data(), n, 1), 1);
    ASSERT_EQ(firstDifference(testsupport::modelFromPicture(p.get()), want), "") << "polygon " << i;
  }
}

TEST(FillPolygonDouble, CoversThePolygon) {
  testsupport::ScratchHeap heap;
  std::mt19937 rng(8);
  for (int i = 0; i < 30; ++i) {
    auto pts = starPolygon(rng, 30 + double(rng() % 40), 25 + double(rng() % 30), 8 + double(rng() % 30),
                           3 + int(rng() % 12));
    std::vector<double> v;
    for (const Pt& q : pts) v.push_back(q.y), v.push_back(q.x);
    Picture p(AllocTPicture(80, 100));
    if (dblFillPolygonTPicture(p.get(), v.data(), int32_t(pts.size()), 1) == 0) continue;
    expectCoversPolygon(testsupport::modelFromPicture(p.get()), pts, 2.0);
  }
}

}  // namespace
