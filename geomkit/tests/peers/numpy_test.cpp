// The geometry kit against numpy on seeded random figures: line and ellipse
// crossings from the roots of the line's parametric quadratic, circles
// through three points from a linear solve, nearest points of ellipses and
// boxes of arcs from a dense vectorised sampling, and turned tessellation
// points against sines and cosines evaluated one by one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geomkit/geomkit.h"
#include "geomkit/tests/geocheck.h"
#include "tests/support/pyoracle.h"

using geocheck::Figures;
using geocheck::kPi;

namespace {

// Reads "kind numbers..." lines, answers each with one line of numbers.
constexpr const char* kOracle = R"PY(
import sys
import numpy as np

def crossings(v):
    cx, cy, a, b, rot, x1, y1, x2, y2 = v
    c, s = np.cos(rot), np.sin(rot)
    def local(x, y):
        return (x - cx) * c + (y - cy) * s, (y - cy) * c - (x - cx) * s
    u0, v0 = local(x1, y1)
    du, dv = (x2 - x1) * c + (y2 - y1) * s, (y2 - y1) * c - (x2 - x1) * s
    q = [du * du / a / a + dv * dv / b / b, 2 * (u0 * du / a / a + v0 * dv / b / b),
         u0 * u0 / a / a + v0 * v0 / b / b - 1]
    disc = q[1] * q[1] - 4 * q[0] * q[2]
    if abs(disc) < 1e-9 * q[1] * q[1] + 1e-12:
        return [-1]
    if disc < 0:
        return [0]
    ts = sorted(np.roots(q).real)
    pts = sorted((x1 + t * (x2 - x1), y1 + t * (y2 - y1)) for t in ts)
    return [2] + [w for p in pts for w in p]

def circle(v):
    p = np.array(v).reshape(3, 2)
    m = 2 * np.array([p[1] - p[0], p[2] - p[0]])
    r = np.array([p[1] @ p[1] - p[0] @ p[0], p[2] @ p[2] - p[0] @ p[0]])
    centre = np.linalg.solve(m, r)
    return list(centre) + [np.linalg.norm(p[0] - centre)]

def nearest(v):
    cx, cy, a, b, rot, px, py = v
    def distances(t):
        u, w = a * np.cos(t), b * np.sin(t)
        x = cx + u * np.cos(rot) - w * np.sin(rot)
        y = cy + u * np.sin(rot) + w * np.cos(rot)
        return np.hypot(x - px, y - py)
    # A coarse sampling, then finer ones about its best samples.
    t = np.linspace(0, 2 * np.pi, 200001)
    step = t[1] - t[0]
    d = distances(t)
    best = d.min()
    for centre in t[np.argsort(d)[:8]]:
        lo, span = centre, step
        for _ in range(4):
            fine = np.linspace(lo - 2 * span, lo + 2 * span, 10001)
            fd = distances(fine)
            lo, span = fine[fd.argmin()], span * 4 / 10000
            best = min(best, fd.min())
    return [best]

def arcbox(v):
    cx, cy, r, start, end = v
    span = (end - start) % (2 * np.pi)
    t = start + np.linspace(0, span if span > 0 else 2 * np.pi, 400001)
    x, y = cx + r * np.cos(t), cy + r * np.sin(t)
    return [x.min(), y.min(), x.max(), y.max()]

def turned(v):
    cx, cy, r, start, end, n = v
    n = int(n)
    span = (end - start) % (2 * np.pi)
    k = np.arange(n)
    t = start + k * (span / n)
    return list(np.ravel(np.column_stack([cx + r * np.cos(t), cy + r * np.sin(t)])))

kinds = {"crossings": crossings, "circle": circle, "nearest": nearest, "arcbox": arcbox,
         "turned": turned}
with open(sys.argv[1]) as f, open(sys.argv[2], "w") as out:
    for line in f:
        kind, *numbers = line.split()
        answer = kinds[kind]([float(w) for w in numbers])
        out.write(" ".join(repr(float(w)) for w in answer) + "\n")
)PY";

// The script writes one answer line for each question line, in order, so the order of the ask
// calls decides which answer belongs to which case.
struct Oracle : PyOracle {
  Oracle() : PyOracle(kOracle, "geonumpy") {}
};

TEST(GeoNumpy, LineEllipseCrossings) {
  // The fixed seed makes the same figures come up on each run, so an index printed by a failure
  // can be traced back to its case.
  Figures f(21);
  struct Case {
    geoEllipse e;
    geoSegment line;
  };
  std::vector<Case> cases;
  Oracle oracle;
  for (int i = 0; i < 400; ++i) {
    const geoEllipse e = f.ellipse();
    // The line passes the centre at up to 1.2 times the longer half-axis, so the set also holds
    // lines that miss the ellipse.
    const geoSegment line = f.lineNear({e.cx, e.cy}, 1.2 * std::max(e.a, e.b));
    cases.push_back({e, line});
    // The numbers must come in the order in which the script's crossings() unpacks them.
    oracle.ask("crossings", e.cx, e.cy, e.a, e.b, e.rotation, line.x1, line.y1, line.x2, line.y2);
  }
  const auto answers = oracle.run();
  ASSERT_EQ(answers.size(), cases.size());
  int compared = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& want = answers[i];
    // The script answers -1 when the discriminant is close to zero, where rounding decides between
    // 0, 1 and 2 crossings. Otherwise the first number is 0 or 2.
    if (want[0] < 0) continue;  // too near a tangent for either side to be sure
    ++compared;
    geoPoint out[2];
    const int n = geoLineEllipseIntersect(&cases[i].line, &cases[i].e, out);
    ASSERT_EQ(n, int(want[0])) << i;
    // The kit's order depends on the form of the line, larger x or larger y first, while the
    // script sorts by x; sorting here makes the pairs match.
    std::sort(out, out + n, [](const geoPoint& a, const geoPoint& b) { return a.x < b.x; });
    for (int k = 0; k < n; ++k) {
      // After the count come x and y of each crossing, so the second one, k = 1, is at 3 and 4.
      EXPECT_NEAR(out[k].x, want[1 + 2 * k], 2e-6) << i;
      EXPECT_NEAR(out[k].y, want[2 + 2 * k], 2e-6) << i;
    }
  }
  // At most 9 of the 400 cases may be skipped, so the test cannot pass by leaving out most of its
  // comparisons.
  EXPECT_GT(compared, 390);
}

TEST(GeoNumpy, CirclesThroughThreePoints) {
  Figures f(22);
  std::vector<geoPoint> points;
  Oracle oracle;
  for (int i = 0; i < 300; ++i) {
    const geoPoint a = f.point(), b = f.point(), c = f.point();
    // Three points for each question, so case i starts at 3 * i below.
    points.insert(points.end(), {a, b, c});
    oracle.ask("circle", a.x, a.y, b.x, b.y, c.x, c.y);
  }
  const auto answers = oracle.run();
  ASSERT_EQ(answers.size(), 300u);
  for (size_t i = 0; i < answers.size(); ++i) {
    geoCircle c;
    ASSERT_EQ(geoCircleThrough3Points(&points[3 * i], &points[3 * i + 1], &points[3 * i + 2], &c),
              1);
    // Three points almost in line give a huge circle with a distant centre, and the absolute error
    // grows with it. The bound is 1e-6 up to a radius of 1000 and grows in proportion beyond: 5e-5
    // at 50000.
    const double tol = 1e-9 * std::max(1000.0, answers[i][2]);
    EXPECT_NEAR(c.cx, answers[i][0], tol);
    EXPECT_NEAR(c.cy, answers[i][1], tol);
    EXPECT_NEAR(c.r, answers[i][2], tol);
  }
}

TEST(GeoNumpy, NearestPointsOfEllipses) {
  Figures f(23);
  std::vector<std::pair<geoEllipse, geoPoint>> cases;
  Oracle oracle;
  // Fewer cases than above because the script evaluates over half a million distances for each: a
  // coarse pass of 200001 samples, then four finer passes about each of its eight best.
  for (int i = 0; i < 60; ++i) {
    const geoEllipse e = f.ellipse();
    // Odd cases take a point anywhere in the drawing, usually far outside. Even ones stay within a
    // and b of the centre in x and y, which reaches the region inside the ellipse where several
    // points of it can be almost equally near.
    const geoPoint p =
        i % 2 ? f.point() : geoPoint{e.cx + f.uniform(-e.a, e.a), e.cy + f.uniform(-e.b, e.b)};
    cases.push_back({e, p});
    oracle.ask("nearest", e.cx, e.cy, e.a, e.b, e.rotation, p.x, p.y);
  }
  const auto answers = oracle.run();
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    geoPoint out;
    // The kit returns the squared distance, the script the plain one.
    const double d = std::sqrt(geoNearestPointOnEllipse(&cases[i].first, &cases[i].second, &out));
    EXPECT_NEAR(d, answers[i][0], 1e-9 * 1000);
  }
}

TEST(GeoNumpy, ArcBoxesAndTurnedPoints) {
  Figures f(24);
  std::vector<geoArc> arcs;
  Oracle oracle;
  constexpr int32_t kPieces = 5000;
  for (int i = 0; i < 40; ++i) {
    // start and end are drawn independently, so end may be the smaller; the arc then runs through
    // angle 0, which the script covers by taking the span modulo a full turn.
    const geoArc arc = f.arc();
    arcs.push_back(arc);
    oracle.ask("arcbox", arc.cx, arc.cy, arc.r, arc.start, arc.end);
    // Two questions for each arc: the box of arc i is answer 2 * i and its points are answer 2 * i
    // + 1.
    oracle.ask("turned", arc.cx, arc.cy, arc.r, arc.start, arc.end, kPieces);
  }
  const auto answers = oracle.run();
  ASSERT_EQ(answers.size(), 2 * arcs.size());
  // An arc cut into n pieces has n + 1 points. The list borrows this storage, so the vector must
  // not be resized while the list is in use.
  std::vector<geoPoint> points(kPieces + 1);
  geoPointList list{{}, 0, 0, points.data()};
  for (size_t i = 0; i < arcs.size(); ++i) {
    geoBox box;
    geoArcBoundingBox(&arcs[i], &box);
    const auto& want = answers[2 * i];
    // The sampled box can fall short of the true one, but with 400000 steps and a radius up to 500
    // by less than 2e-8, well within the bound.
    EXPECT_NEAR(box.xmin, want[0], 1e-6);
    EXPECT_NEAR(box.ymin, want[1], 1e-6);
    EXPECT_NEAR(box.xmax, want[2], 1e-6);
    EXPECT_NEAR(box.ymax, want[3], 1e-6);
    ASSERT_EQ(geoTessellateArc(&arcs[i], kPieces, &list), 1);
    const auto& direct = answers[2 * i + 1];
    // The script gives the start of each piece, 5000 points of two numbers; the arc's final end
    // point is not among them, so the loop stops before it.
    ASSERT_EQ(direct.size(), size_t(2 * kPieces));
    for (int32_t k = 0; k < kPieces; ++k) {
      EXPECT_NEAR(points[k].x, direct[2 * k], 1e-9 * 1000) << k;
      EXPECT_NEAR(points[k].y, direct[2 * k + 1], 1e-9 * 1000) << k;
    }
  }
}

}  // namespace
