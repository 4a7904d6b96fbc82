// The tracer against scikit-image's skeletons of drawn strokes: every step
// lands on a skeleton pixel, the chains and nodes cover the skeleton, end
// nodes are its pixels of one neighbour and junction nodes gather where its
// pixels of three or more neighbours do.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cr2vlib/tests/tracing.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrtrace.h"

namespace {

using vrtest::Drawing;
using vrtest::Pixel;

struct Shape {
  std::string name;
  Drawing drawing;  // the stroke's pixels as 'o', its skeleton as '#'
  int ends = 0;     // skeleton pixels with one 8-neighbour
  int junctions = 0;  // 8-connected groups of skeleton pixels with three or more
};

// Strokes of several widths are drawn as discs swept along segments and
// arcs; skeletonize gives their centre lines.
const char* kScript = R"(
import sys
import numpy as np
from skimage.draw import disk, line
from skimage.morphology import skeletonize
from skimage.measure import label

def stroke(img, pts, r):
    for (y0, x0), (y1, x1) in zip(pts, pts[1:]):
        ys, xs = line(y0, x0, y1, x1)
        for y, x in zip(ys, xs):
            rr, cc = disk((y, x), r + 0.5, shape=img.shape)
            img[rr, cc] = True

def ring(img, cy, cx, rad, r):
    t = np.linspace(0, 2 * np.pi, 400)
    for a in t:
        rr, cc = disk((cy + rad * np.sin(a), cx + rad * np.cos(a)), r + 0.5, shape=img.shape)
        img[rr, cc] = True

def shapes():
    S = 160
    def new(): return np.zeros((S, S), bool)
    for r in (1, 2, 4):
        img = new(); stroke(img, [(80, 10), (80, 150)], r); yield 'horizontal%d' % r, img
        img = new(); stroke(img, [(10, 20), (150, 130)], r); yield 'slanted%d' % r, img
        img = new(); stroke(img, [(20, 20), (140, 140)], r); stroke(img, [(20, 140), (140, 20)], r); yield 'cross%d' % r, img
        img = new(); stroke(img, [(20, 10), (20, 150)], r); stroke(img, [(20, 80), (150, 80)], r); yield 'tee%d' % r, img
        img = new(); stroke(img, [(10, 20), (140, 20), (140, 150)], r); yield 'ell%d' % r, img
        img = new(); ring(img, 80, 80, 60, r); yield 'ring%d' % r, img
        img = new(); stroke(img, [(80, 80), (10, 80)], r); stroke(img, [(80, 80), (150, 20)], r); stroke(img, [(80, 80), (150, 140)], r); yield 'wye%d' % r, img
        img = new(); stroke(img, [(10, 20), (150, 20)], r)
        for y in (10, 60, 110, 150): stroke(img, [(y, 20), (y, 140)], r)
        yield 'comb%d' % r, img
        img = new(); ring(img, 80, 80, 50, r); stroke(img, [(80, 130), (80, 155)], r); stroke(img, [(5, 80), (30, 80)], r); yield 'ringtails%d' % r, img
        img = new(); stroke(img, [(20, 10), (60, 150), (100, 10), (140, 150)], r); yield 'zigzag%d' % r, img
        img = new(); stroke(img, [(80, 10), (80, 150)], r); stroke(img, [(80, 80), (64 - r, 80)], r); yield 'spur%d' % r, img

for name, img in shapes():
    assert label(img, connectivity=2).max() == 1
    sk = skeletonize(img)
    p = np.pad(sk, 1).astype(int)
    n = sum(np.roll(np.roll(p, dy, 0), dx, 1) for dy in (-1, 0, 1) for dx in (-1, 0, 1)) - p
    n = n[1:-1, 1:-1] * sk
    ends = int(((n == 1) & sk).sum())
    junctions = int(label((n >= 3) & sk, connectivity=2).max())
    ys, xs = np.nonzero(img)
    y0, y1, x0, x1 = ys.min(), ys.max(), xs.min(), xs.max()
    print(name, y1 - y0 + 1, ends, junctions, x0, y0)
    for y in range(y0, y1 + 1):
        print(''.join('#' if sk[y, x] else ('o' if img[y, x] else '.') for x in range(x0, x1 + 1)))
)";

std::vector<Shape> skimageShapes(const std::filesystem::path& folder) {
  const std::string py = (folder / "shapes.py").string();
  FILE* f = std::fopen(py.c_str(), "w");
  std::fputs(kScript, f);
  std::fclose(f);
  std::vector<Shape> out;
  FILE* p = popen(("/usr/bin/python3 " + py).c_str(), "r");
  if (p == nullptr) return out;
  char name[64];
  int rows;
  Shape s;
  while (std::fscanf(p, "%63s %d %d %d %d %d", name, &rows, &s.ends, &s.junctions, &s.drawing.x0,
                     &s.drawing.y0) == 6) {
    s.name = name;
    s.drawing.rows.clear();
    static char row[4096];
    for (int y = 0; y < rows && std::fscanf(p, "%4095s", row) == 1; ++y) s.drawing.rows.push_back(row);
    out.push_back(s);
  }
  EXPECT_EQ(pclose(p), 0);
  return out;
}

// Groups of junction nodes: nodes within two pixels of each other, or joined
// by a chain of at most two steps, are one junction.
int junctionGroups(const VrTrace* t) {
  std::vector<const TraceNode*> junctions;
  for (const TraceNode* n = t->nodes; n != nullptr; n = n->next)
    if (n->degree >= 3) junctions.push_back(n);
  std::vector<int> group(junctions.size());
  for (size_t i = 0; i < group.size(); ++i) group[i] = int(i);
  auto find = [&](int i) {
    while (group[size_t(i)] != i) i = group[size_t(i)];
    return i;
  };
  for (size_t i = 0; i < junctions.size(); ++i)
    for (size_t j = i + 1; j < junctions.size(); ++j) {
      const TraceNode* a = junctions[i];
      const TraceNode* b = junctions[j];
      bool near = std::abs(a->x - b->x) <= 2 && std::abs(a->y - b->y) <= 2;
      for (int k = 0; k < a->degree && !near; ++k) {
        const TraceChain* c = a->refs[k];
        near = c->steps <= 2 && (c->start == b || c->end == b);
      }
      if (near) group[size_t(find(int(i)))] = find(int(j));
    }
  std::set<int> roots;
  for (size_t i = 0; i < group.size(); ++i) roots.insert(find(int(i)));
  return int(roots.size());
}

class TracerPeer : public vrtest::WithMemory {};

TEST_F(TracerPeer, TracesSkimageSkeletons) {
  const auto shapes = skimageShapes(folder);
  ASSERT_EQ(shapes.size(), 33u);
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    VrTrace* trace = VrTracer(vrtest::frameOf(shape.drawing));
    ASSERT_NE(trace, nullptr);
    const auto s = vrtest::summarize(trace, shape.drawing);
    // Only pruned spurs leave pixels unvisited: skeletonize hooks the end of
    // some strokes by a diagonal pixel, and that one-step chain into a node
    // is a spur. Its end node keeps the pruning mark.
    for (const Pixel& p : shape.drawing.centre()) {
      if (s.visited.count(p) != 0) continue;
      bool nearPruned = false;
      for (auto [q, flags] : s.nodeFlags)
        nearPruned = nearPruned || ((flags & 1) != 0 && std::abs(q.first - p.first) <= 2 &&
                                    std::abs(q.second - p.second) <= 2);
      EXPECT_TRUE(nearPruned) << p.first << "," << p.second << " left out";
    }
    int ends = 0;
    for (auto [p, degree] : s.degrees) ends += degree == 1;
    EXPECT_EQ(ends, shape.ends);
    EXPECT_EQ(junctionGroups(trace), shape.junctions);
  }
}

}  // namespace
