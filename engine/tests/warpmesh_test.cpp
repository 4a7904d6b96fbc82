// The warp mesh on its own: the initial fan, splits and flips, and the mesh's
// shape checked independently of how it was built — the triangles tile the
// unit square once, neighbours agree, no vertex lies inside another
// triangle's circumcircle (long double arithmetic here) — for seeded random
// points and for degenerate input: repeated points, collinear rows, points on
// edges, corners and the border, co-circular rings, pairs that are outside or
// not finite. Every allocation failed in turn gives the memory back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/warpmesh.h"
#include "korvane/rastheap.h"
#include "platform/heap.h"
#include "tests/support/oom_sweep.h"

namespace {

// Gives each test its own heap and mesh. The mesh's triangles point into source and dest rather
// than holding copies, so these vectors must stay unchanged while a mesh is in use, and a test
// that builds again frees the old mesh first.
class WarpMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { rastHeap = HeapCreate(0, 0, 0); }
  // The order matters: failure injection goes off first, then the mesh is freed while its heap
  // still exists, and only then is the heap destroyed.
  void TearDown() override {
    heapFailAt(0);
    FreeWarpMesh(&mesh);
    HeapDestroy(rastHeap);
    rastHeap = nullptr;
  }

  // Builds the mesh of pairs given in pixels of a width x height image.
  int32_t build(std::vector<G_POINT> from, std::vector<G_POINT> to, double width = 1,
                double height = 1) {
    // The points move into the fixture because the mesh keeps their addresses. BuildWarpMesh also
    // normalises them in place; with the default size of 1 x 1 they are taken as unit square
    // coordinates already.
    source = std::move(from);
    dest = std::move(to);
    record = {2, int32_t(source.size()), source.data(), dest.data()};
    return BuildWarpMesh(&record, width, height, &mesh);
  }

  // Keeps the order of the mesh's list, which the test of the first fan relies on when it indexes
  // the triangles.
  std::vector<const WarpTriangle*> triangles() const {
    std::vector<const WarpTriangle*> list;
    for (const WarpTriangle* t = mesh.head; t; t = t->next) list.push_back(t);
    return list;
  }

  std::vector<G_POINT> source, dest;
  reditWarp record{};
  WarpMesh mesh{};
};

// Twice the signed area of a, b, c: 1 for (0,0), (1,0), (0,1), and -1 with two of them swapped.
// Widening before subtracting keeps the differences from being rounded to double.
long double cross(const G_POINT& a, const G_POINT& b, const G_POINT& c) {
  return ((long double)b.x - a.x) * ((long double)c.y - a.y) -
         ((long double)b.y - a.y) * ((long double)c.x - a.x);
}

// > 0 when d lies strictly inside the circle through a, b, c (counter-
// clockwise in the usual orientation; the sign is taken from the triangle).
long double inCircle(const G_POINT& a, const G_POINT& b, const G_POINT& c, const G_POINT& d) {
  // With d moved to the origin, the sign of the determinant tells the side of the circle. For
  // (0,0), (1,0), (0,1), a d at (0.5,0.5) gives 0.5 and one at (1,1), on the circle, gives 0.
  const long double ax = (long double)a.x - d.x, ay = (long double)a.y - d.y;
  const long double bx = (long double)b.x - d.x, by = (long double)b.y - d.y;
  const long double cx = (long double)c.x - d.x, cy = (long double)c.y - d.y;
  const long double det = (ax * ax + ay * ay) * (bx * cy - cx * by) -
                          (bx * bx + by * by) * (ax * cy - cx * ay) +
                          (cx * cx + cy * cy) * (ax * by - bx * ay);
  // The determinant changes sign with the winding; undoing that gives the same answer for either
  // order of the vertices.
  return cross(a, b, c) > 0 ? det : -det;
}

// Both ends must lie on the same side: (0,0.3) and (0.5,0) are both on the border, but the edge
// between them crosses the interior. Exact comparison works because border points have a
// coordinate of exactly 0 or 1.
bool onOneBorderSide(const G_POINT& a, const G_POINT& b) {
  return (a.x == 0 && b.x == 0) || (a.x == 1 && b.x == 1) || (a.y == 0 && b.y == 0) ||
         (a.y == 1 && b.y == 1);
}

// Returns the index of t's edge between u and v, or -1. Vertices are compared by address, so
// repeated points with equal coordinates stay distinct, and both directions match because
// neighbours may run along their common edge in opposite senses.
int edgeJoining(const WarpTriangle* t, const G_POINT* u, const G_POINT* v) {
  for (int i = 0; i < 3; ++i) {
    const G_POINT *a = t->src[i], *b = t->src[(i + 1) % 3];
    if ((a == u && b == v) || (a == v && b == u)) return i;
  }
  return -1;
}

// The shape every mesh must have, whatever its input.
void expectSoundMesh(const WarpMeshTest& test, const std::vector<const WarpTriangle*>& list,
                     const std::vector<G_POINT>& source, const std::vector<G_POINT>& dest) {
  // Areas are summed without sign, so overlaps push the total above 1 and gaps pull it below.
  // Together with the check for a common winding this shows that the triangles cover the square
  // once.
  long double area = 0;
  std::set<const G_POINT*> vertices;
  int sign = 0;
  for (const WarpTriangle* t : list) {
    const long double c = cross(*t->src[0], *t->src[1], *t->src[2]);
    area += std::fabs(c) / 2;
    // Triangles of zero area are accepted, as points on edges or the border can produce them; they
    // have no winding to compare.
    if (c != 0) {
      const int s = c > 0 ? 1 : -1;
      if (sign == 0) sign = s;
      EXPECT_EQ(s, sign) << "a triangle turned over";
    }
    for (int i = 0; i < 3; ++i) {
      vertices.insert(t->src[i]);
      // A moved vertex carries its own destination; a corner is its own.
      const G_POINT* s = t->src[i];
      // An address inside the source array marks a moved vertex, and its offset there is also the
      // index of its destination. Other vertices are corners, whose source and destination are the
      // same object.
      if (s >= source.data() && s < source.data() + source.size())
        EXPECT_EQ(t->dst[i], dest.data() + (s - source.data()));
      else
        EXPECT_EQ(t->dst[i], s);
      // Neighbour i lies across the edge from src[i] to src[i + 1], wrapping round after the third
      // vertex.
      const WarpTriangle* m = t->nbr[i];
      const G_POINT *u = t->src[i], *v = t->src[(i + 1) % 3];
      if (!m) {
        EXPECT_TRUE(onOneBorderSide(*u, *v)) << "an inner edge without a neighbour";
        continue;
      }
      const int k = edgeJoining(m, u, v);
      ASSERT_GE(k, 0) << "neighbours that share no edge";
      EXPECT_EQ(m->nbr[k], t) << "a neighbour that does not point back";
    }
  }
  EXPECT_NEAR(double(area), 1.0, 1e-12) << "the triangles do not tile the square once";
  // Delaunay: no vertex strictly inside a proper triangle's circumcircle,
  // beyond what rounding of the inputs can explain.
  for (const WarpTriangle* t : list) {
    // A flat triangle has no circumcircle to test.
    if (cross(*t->src[0], *t->src[1], *t->src[2]) == 0) continue;
    for (const G_POINT* v : vertices) {
      if (v == t->src[0] || v == t->src[1] || v == t->src[2]) continue;
      // The allowance covers co-circular input such as the rings, whose computed points lie off
      // the circle by rounding.
      EXPECT_LE(double(inCircle(*t->src[0], *t->src[1], *t->src[2], *v)), 1e-9)
          << "vertex (" << v->x << ", " << v->y << ") inside a circumcircle";
    }
  }
  (void)test;
}

// Looks for the address, not the coordinates. That is how a skipped duplicate is told apart from
// the equal point that did become a vertex.
bool isVertex(const std::vector<const WarpTriangle*>& list, const G_POINT* p) {
  for (const WarpTriangle* t : list)
    for (const G_POINT* v : t->src)
      if (v == p) return true;
  return false;
}

// Pixel (30,20) in a 100 x 50 image becomes (0.3,0.4), and (40,25) becomes (0.4,0.5). One inner
// point gives the starting mesh: four triangles, one for each side of the square, meeting at that
// point.
TEST_F(WarpMeshTest, OnePairMakesTheFanOfFourAroundIt) {
  ASSERT_EQ(build({{30, 20}}, {{40, 25}}, 100, 50), WARP_MESH_BUILT);
  const auto T = triangles();
  ASSERT_EQ(T.size(), 4u);
  const G_POINT* P = &source[0];
  const G_POINT* Q = &dest[0];
  EXPECT_DOUBLE_EQ(P->x, 0.3);
  EXPECT_DOUBLE_EQ(P->y, 0.4);
  EXPECT_DOUBLE_EQ(Q->x, 0.4);
  EXPECT_DOUBLE_EQ(Q->y, 0.5);
  struct Row {
    G_POINT s0, s1;
    int n0, n1, n2;  // -1: none
  };
  // The order is left, top, right, bottom. T0, for example, has no neighbour over the left side,
  // T3 over the edge from (0,1) to the point, and T1 over the edge back to (0,0).
  const Row rows[4] = {{{0, 0}, {0, 1}, -1, 3, 1},
                       {{0, 0}, {0.3, 0.4}, 0, 2, -1},
                       {{1, 0}, {0.3, 0.4}, 1, 3, -1},
                       {{1, 1}, {0.3, 0.4}, 2, 0, -1}};
  const G_POINT thirds[4] = {{0.3, 0.4}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(T[i]->src[0]->x, rows[i].s0.x);
    EXPECT_EQ(T[i]->src[0]->y, rows[i].s0.y);
    EXPECT_EQ(T[i]->src[1]->x, rows[i].s1.x);
    EXPECT_EQ(T[i]->src[1]->y, rows[i].s1.y);
    EXPECT_EQ(T[i]->src[2]->x, thirds[i].x);
    EXPECT_EQ(T[i]->src[2]->y, thirds[i].y);
    const int n[3] = {rows[i].n0, rows[i].n1, rows[i].n2};
    for (int e = 0; e < 3; ++e) EXPECT_EQ(T[i]->nbr[e], n[e] < 0 ? nullptr : T[n[e]]);
  }
  EXPECT_EQ(T[0]->dst[2], Q);
  EXPECT_EQ(T[1]->dst[1], Q);
  expectSoundMesh(*this, T, source, dest);
}

TEST_F(WarpMeshTest, ASecondPointInTheLeftTriangleSplitsIt) {
  // (0.1, 0.5) lies in T0; its circle test against T3 and T1 keeps both edges.
  ASSERT_EQ(build({{0.5, 0.5}, {0.1, 0.5}}, {{0.5, 0.5}, {0.1, 0.5}}), WARP_MESH_BUILT);
  const auto T = triangles();
  // Replacing one triangle of the fan by three turns 4 into 6.
  ASSERT_EQ(T.size(), 6u);
  for (const WarpTriangle* t : T)
    EXPECT_TRUE(isVertex({t}, &source[0]) || isVertex({t}, &source[1]));
  expectSoundMesh(*this, T, source, dest);
}

TEST_F(WarpMeshTest, SeededRandomPointsGiveADelaunayMesh) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Staying off the border keeps each point strictly inside, which the triangle count below
    // depends on. The destinations are random too and may fold the mesh, since the shape checks
    // look at the source side only.
    std::uniform_real_distribution<double> unit(0.02, 0.98);
    const int n = 1 + int(rng() % 40);
    std::vector<G_POINT> from(n), to(n);
    for (int i = 0; i < n; ++i) {
      from[i] = {unit(rng), unit(rng)};
      to[i] = {unit(rng), unit(rng)};
    }
    FreeWarpMesh(&mesh);
    ASSERT_EQ(build(from, to), WARP_MESH_BUILT);
    const auto T = triangles();
    // The first inner point gives 4 triangles and each further one adds 2, so 3 points give 8.
    // Flips swap an edge and leave the count alone.
    EXPECT_EQ(T.size(), size_t(2 * n + 2));
    for (int i = 0; i < n; ++i) EXPECT_TRUE(isVertex(T, &source[i]));
    expectSoundMesh(*this, T, source, dest);
  }
}

struct DegenerateCase {
  const char* name;
  std::vector<G_POINT> points;
  std::vector<int> skipped;      // indexes that must not become vertices
  std::vector<G_POINT> to = {};  // empty: each point stays where it is
};

// n points at equal angles around (cx, cy), the first at angle 0. The start is not repeated at the
// end, because a repeated point would be skipped as a vertex.
std::vector<G_POINT> ring(int n, double cx, double cy, double r) {
  std::vector<G_POINT> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

// Only the inner crossings, 36 for n = 7. The four corners of each cell are co-circular, so either
// diagonal is valid there.
std::vector<G_POINT> lattice(int n) {
  std::vector<G_POINT> p;
  for (int i = 1; i < n; ++i)
    for (int j = 1; j < n; ++j) p.push_back({double(i) / n, double(j) / n});
  return p;
}

// In the case with values that are not finite, point 3 has a usable source but a bad destination,
// and is still expected to be left out: both ends have to be finite.
std::vector<DegenerateCase> degenerateCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<DegenerateCase> cases = {
      {"repeated point", {{0.5, 0.5}, {0.5, 0.5}, {0.25, 0.5}, {0.25, 0.5}}, {1, 3}},
      {"points on a corner and the border",
       {{0.4, 0.6}, {0, 0}, {1, 1}, {0, 0.3}, {0.5, 1}, {1, 0.5}, {0.7, 0}},
       {1, 2}},
      {"points on the square's diagonals",
       {{0.5, 0.5}, {0.25, 0.25}, {0.75, 0.25}, {0.1, 0.9}},
       {}},
      {"a collinear row",
       {{0.1, 0.5}, {0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}, {0.9, 0.5}, {0.6, 0.5}},
       {}},
      {"a square of four co-circular points", {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}, {}},
      {"first points outside", {{1.5, 0.5}, {-0.1, 0.2}, {0.4, 0.4}, {0.6, 0.6}}, {0, 1}},
      {"pairs not finite",
       {{nan, 0.5}, {0.5, inf}, {0.5, 0.5}, {0.7, 0.2}},
       {0, 1, 3},
       {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.2, nan}}},
      {"a lattice", lattice(7), {}},
  };
  // Two rings of 48 and the centre, 97 points. The centre comes last, so it is inserted after both
  // rings are in the mesh.
  DegenerateCase circles{"co-circular rings and their centre", ring(48, 0.5, 0.5, 0.3), {}};
  for (const G_POINT& p : ring(48, 0.5, 0.5, 0.15)) circles.points.push_back(p);
  circles.points.push_back({0.5, 0.5});
  cases.push_back(circles);
  return cases;
}

TEST_F(WarpMeshTest, DegenerateInputStillTilesTheSquare) {
  for (const DegenerateCase& c : degenerateCases()) {
    SCOPED_TRACE(c.name);
    FreeWarpMesh(&mesh);
    ASSERT_EQ(build(c.points, c.to.empty() ? c.points : c.to), WARP_MESH_BUILT);
    const auto T = triangles();
    expectSoundMesh(*this, T, source, dest);
    for (size_t i = 0; i < source.size(); ++i) {
      const bool skip = std::find(c.skipped.begin(), c.skipped.end(), int(i)) != c.skipped.end();
      // Checked both ways: a skipped point must be absent, and the others must be present even
      // when they lie on an edge or the border.
      EXPECT_EQ(isVertex(T, &source[i]), !skip) << "point " << i;
    }
  }
}

// No pair here can become a vertex: the list is empty, or its sources are outside the square or on
// a corner. The result has to be an empty mesh with no heap memory held.
TEST_F(WarpMeshTest, NothingUsableBuildsNothing) {
  EXPECT_EQ(build({}, {}), WARP_MESH_EMPTY);
  EXPECT_EQ(build({{2, 2}, {-1, 0.5}, {0, 0}}, {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}),
            WARP_MESH_EMPTY);
  EXPECT_EQ(mesh.head, nullptr);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

TEST_F(WarpMeshTest, EveryAllocationFailedGivesTheMemoryBack) {
  // The extra point (0.2,0.5) falls where point 6 of the ring lies, so the sweep also covers a
  // repeated source.
  std::vector<G_POINT> from = ring(12, 0.5, 0.5, 0.3);
  from.push_back({0.5, 0.5});
  from.push_back({0.2, 0.5});
  testsupport::failEachAllocation(
      [&] {
        const int32_t result = build(from, from);
        // Read before FreeWarpMesh, so it shows what the failed build itself left behind: both
        // pointers must already be null.
        const bool empty = mesh.head == nullptr && mesh.corners == nullptr;
        FreeWarpMesh(&mesh);
        return std::make_pair(result, empty);
      },
      [&](std::pair<int32_t, bool> attempt) {
        EXPECT_EQ(attempt.first, WARP_MESH_NO_MEMORY);
        EXPECT_TRUE(attempt.second);
      });
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

}  // namespace
