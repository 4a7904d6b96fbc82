// The geometry kit's crossings and tessellation against the same computations
// written plainly with std::complex: line and circle, line and ellipse (in the
// frame where the ellipse is the unit circle), arcs and ellipses turned into
// 65-point lists with their boxes. Random figures of drawing size, fixed seed;
// both sides' points are compared once before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "geomkit/geomkit.h"

namespace {

using cd = std::complex<double>;
// Figures per benchmark iteration. Reported times are for the whole batch.
constexpr int kFigures = 4096;
constexpr int32_t kPieces = 64;
constexpr double kTurn = 2 * std::numbers::pi;

// Entries with the same index belong together: circle, ellipse and arc i share a centre and the
// value r, and line i is aimed at that centre. All draws come from one generator, so adding or
// reordering a draw changes every figure after it.
struct Inputs {
  std::vector<geoSegment> lines;
  std::vector<geoCircle> circles;
  std::vector<geoEllipse> ellipses;
  std::vector<geoArc> arcs;
  Inputs() {
    std::mt19937_64 rng(7);
    auto uniform = [&](double lo, double hi) {
      return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    for (int i = 0; i < kFigures; ++i) {
      const double cx = uniform(-1000, 1000), cy = uniform(-1000, 1000), r = uniform(1, 500);
      circles.push_back({cx, cy, r});
      ellipses.push_back({cx, cy, r, uniform(1, 500), uniform(0, kTurn)});
      arcs.push_back({cx, cy, r, uniform(0, kTurn), uniform(0, kTurn)});
      // A line passing within 1.3 radii of the centre: most lines cross.
      const double a = uniform(0, kTurn), d = uniform(-1.3, 1.3) * r;
      // The point lies at signed distance d from the centre, square to the direction a. For a = 0
      // it is (cx, cy + d) and the line runs along x. With d evenly spread over 1.3 radii to
      // either side, about 77 in 100 lines cross the circle.
      const double px = cx - d * std::sin(a), py = cy + d * std::cos(a);
      lines.push_back({px, py, px + 50 * std::cos(a), py + 50 * std::sin(a)});
    }
  }
};

const Inputs& inputs() {
  static const Inputs in;
  return in;
}

// ---- the plain forms ----

int plainLineCircle(cd a, cd b, cd c, double r, cd out[2]) {
  // Treats a and b as two points of an endless line: crossings beyond them count too. Example: a =
  // 0, b = 10, centre 4 + 3i, r = 5.
  const cd d = b - a;
  const double len2 = std::norm(d);
  // Two equal points give no direction, and the division below would be by zero.
  if (len2 == 0) return 0;
  // The foot of the perpendicular from the centre. In the example the projection is 40 / 100 =
  // 0.4, so the foot is 4.
  const cd foot = a + d * (std::real(std::conj(d) * (c - a)) / len2);
  // The square of half the chord, 25 - 9 = 16 in the example. Below zero the line misses; at
  // exactly zero it touches, and the same point is returned twice.
  const double k = r * r - std::norm(foot - c);
  if (k < 0) return 0;
  // Half the chord along the line, 10 * sqrt(16 / 100) = 4, which gives the crossings 0 and 8,
  // ordered from a towards b.
  const cd step = d * std::sqrt(k / len2);
  out[0] = foot - step, out[1] = foot + step;
  return 2;
}

// Shifting, turning and scaling keep lines straight, so the crossings can be found on the unit
// circle and carried back. The conjugate of turn undoes the rotation because turn has length 1.
int plainLineEllipse(cd a, cd b, const geoEllipse& e, cd out[2]) {
  const cd c(e.cx, e.cy), turn = std::polar(1.0, e.rotation);
  auto in = [&](cd z) {
    const cd q = (z - c) * std::conj(turn);
    return cd(q.real() / e.a, q.imag() / e.b);
  };
  const int n = plainLineCircle(in(a), in(b), 0, 1, out);
  // The way back runs in reverse: scale by e.a and e.b, turn, then shift. Only the n points found
  // are converted.
  for (int i = 0; i < n; ++i) out[i] = c + cd(out[i].real() * e.a, out[i].imag() * e.b) * turn;
  return n;
}

// Starts inside out, so the first point added sets all four sides.
struct PlainBox {
  double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
  void add(cd z) {
    xmin = std::min(xmin, z.real()), xmax = std::max(xmax, z.real());
    ymin = std::min(ymin, z.imag()), ymax = std::max(ymax, z.imag());
  }
};

PlainBox plainArc(const geoArc& arc, cd* out) {
  double sweep = arc.end - arc.start;
  // An end at or before the start means the arc passes the zero angle: from 5 to 1 the sweep is -4
  // + 6.283 = 2.283. Equal angles give a full turn. One added turn is enough because the inputs
  // lie between 0 and kTurn.
  if (sweep <= 0) sweep += kTurn;
  const cd c(arc.cx, arc.cy), w = std::polar(1.0, sweep / kPieces);
  cd z = std::polar(arc.r, arc.start);
  PlainBox box;
  // Each step is one complex multiplication by w instead of a new sine and cosine.
  for (int k = 0; k < kPieces; ++k, z *= w) box.add(out[k] = c + z);
  // The last point comes straight from the end angle, so the rounding gathered over the steps does
  // not reach it.
  box.add(out[kPieces] = c + std::polar(arc.r, arc.end));
  return box;
}

// Walks the unit circle in equal steps of the parameter, scaling, turning and shifting each point.
PlainBox plainEllipse(const geoEllipse& e, cd* out) {
  const cd c(e.cx, e.cy), turn = std::polar(1.0, e.rotation), w = std::polar(1.0, kTurn / kPieces);
  cd z = 1;
  PlainBox box;
  for (int k = 0; k < kPieces; ++k, z *= w)
    box.add(out[k] = c + cd(e.a * z.real(), e.b * z.imag()) * turn);
  // The first point is copied, which closes the outline exactly.
  box.add(out[kPieces] = out[0]);
  return box;
}

// The tolerance is on the sum of both coordinate differences. A NaN compares false and so counts
// as a mismatch.
bool same(const geoPoint& p, cd z) {
  return std::fabs(p.x - z.real()) + std::fabs(p.y - z.imag()) < 1e-6;
}

// Both forms find the same crossings and the same points.
bool agree() {
  const Inputs& in = inputs();
  for (int i = 0; i < kFigures; ++i) {
    const geoSegment& l = in.lines[i];
    const cd a(l.x1, l.y1), b(l.x2, l.y2);
    geoPoint ours[2];
    cd plain[2];
    const geoCircle& c = in.circles[i];
    const int n = geoLineCircleIntersect(&l, &c, ours);
    if (n != plainLineCircle(a, b, cd(c.cx, c.cy), c.r, plain)) return false;
    // The kit may give two crossings in either order, so both pairings are accepted.
    const bool straight = same(ours[0], plain[0]) && (n < 2 || same(ours[1], plain[1]));
    const bool crossed = n == 2 && same(ours[0], plain[1]) && same(ours[1], plain[0]);
    if (n && !straight && !crossed) return false;
    const int m = geoLineEllipseIntersect(&l, &in.ellipses[i], ours);
    if (m != plainLineEllipse(a, b, in.ellipses[i], plain)) return false;
  }
  std::vector<geoPoint> points(kPieces + 1);
  std::vector<cd> plain(kPieces + 1);
  // The list only points at the vector's storage, which must hold kPieces + 1 points and must not
  // be resized while the list is in use.
  geoPointList list{{}, 0, 0, points.data()};
  for (int i = 0; i < kFigures; ++i) {
    geoTessellateArc(&in.arcs[i], kPieces, &list);
    plainArc(in.arcs[i], plain.data());
    for (int k = 0; k <= kPieces; ++k)
      if (!same(points[k], plain[k])) return false;
    geoTessellateEllipse(&in.ellipses[i], kPieces, &list);
    plainEllipse(in.ellipses[i], plain.data());
    for (int k = 0; k <= kPieces; ++k)
      if (!same(points[k], plain[k])) return false;
  }
  return true;
}

// The static runs the comparison once, on the first call, and the outcome serves all the
// benchmarks. Each calls this before its loop, so it is not timed, and returns at once when it
// fails.
bool checked(benchmark::State& state) {
  static const bool ok = agree();
  if (!ok) state.SkipWithError("the kit and the plain form disagree");
  return ok;
}

// ---- crossings ----

void LineCircleOurs(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  geoPoint out[2];
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i) {
      // Both the count and the points are marked as used, so the compiler cannot drop the work.
      benchmark::DoNotOptimize(geoLineCircleIntersect(&in.lines[i], &in.circles[i], out));
      benchmark::DoNotOptimize(out);
    }
  // One iteration handles the whole batch, so the item rate is in figures per second.
  state.SetItemsProcessed(state.iterations() * kFigures);
}

void LineCirclePlain(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  cd out[2];
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i) {
      const geoSegment& l = in.lines[i];
      const geoCircle& c = in.circles[i];
      // Building the complex numbers from the kit's structs is part of the plain side's time.
      benchmark::DoNotOptimize(
          plainLineCircle(cd(l.x1, l.y1), cd(l.x2, l.y2), cd(c.cx, c.cy), c.r, out));
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kFigures);
}

void LineEllipseOurs(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  geoPoint out[2];
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i) {
      benchmark::DoNotOptimize(geoLineEllipseIntersect(&in.lines[i], &in.ellipses[i], out));
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kFigures);
}

void LineEllipsePlain(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  cd out[2];
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i) {
      const geoSegment& l = in.lines[i];
      benchmark::DoNotOptimize(
          plainLineEllipse(cd(l.x1, l.y1), cd(l.x2, l.y2), in.ellipses[i], out));
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kFigures);
}

// ---- tessellation: items are figures, each 65 points and a box ----

void ArcTessellationOurs(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  std::vector<geoPoint> points(kPieces + 1);
  geoPointList list{{}, 0, 0, points.data()};
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i) {
      // Each figure overwrites the points of the one before, so the loop reuses one buffer and
      // allocates nothing itself.
      geoTessellateArc(&in.arcs[i], kPieces, &list);
      benchmark::DoNotOptimize(list.box);
    }
  state.SetItemsProcessed(state.iterations() * kFigures);
}

void ArcTessellationPlain(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  std::vector<cd> points(kPieces + 1);
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i)
      benchmark::DoNotOptimize(plainArc(in.arcs[i], points.data()));
  state.SetItemsProcessed(state.iterations() * kFigures);
}

void EllipseTessellationOurs(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  std::vector<geoPoint> points(kPieces + 1);
  geoPointList list{{}, 0, 0, points.data()};
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i) {
      geoTessellateEllipse(&in.ellipses[i], kPieces, &list);
      benchmark::DoNotOptimize(list.box);
    }
  state.SetItemsProcessed(state.iterations() * kFigures);
}

void EllipseTessellationPlain(benchmark::State& state) {
  if (!checked(state)) return;
  const Inputs& in = inputs();
  std::vector<cd> points(kPieces + 1);
  for (auto _ : state)
    for (int i = 0; i < kFigures; ++i)
      benchmark::DoNotOptimize(plainEllipse(in.ellipses[i], points.data()));
  state.SetItemsProcessed(state.iterations() * kFigures);
}

// Takes the least time over the repetitions, the one least disturbed by other load. It shows only
// when the benchmarks are run with repetitions.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The time shown is per batch: 400 microseconds would be about 98 nanoseconds a figure.
#define GEO_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest)

GEO_BENCH(LineCircleOurs);
GEO_BENCH(LineCirclePlain);
GEO_BENCH(LineEllipseOurs);
GEO_BENCH(LineEllipsePlain);
GEO_BENCH(ArcTessellationOurs);
GEO_BENCH(ArcTessellationPlain);
GEO_BENCH(EllipseTessellationOurs);
GEO_BENCH(EllipseTessellationPlain);

}  // namespace

BENCHMARK_MAIN();
