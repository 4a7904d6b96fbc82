// Where delivered entities end: on generated pages (lines running off every
// edge over a seeded drawing, rings with lines ending on them, small MAP
// rings among lines) every end of a line, arc, curve or polyline lies on the
// page and within a pixel and a half, plus half the entity's width, of a
// black pixel of the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/drawgen.h"

namespace {

struct End {
  double x, y, width;  // pixels
};

std::vector<End>& ends() {
  static std::vector<End> all;
  return all;
}

void collectCad(int kind, int* d, vrRecord*) {
  if ((kind & 0xF) == 1) {
    ends().push_back({d[0] / 1024.0, d[1] / 1024.0, d[4] / 1024.0});
    ends().push_back({d[2] / 1024.0, d[3] / 1024.0, d[4] / 1024.0});
  } else if ((kind & 0xF) == 2) {
    ends().push_back({d[3] / 1024.0, d[4] / 1024.0, d[7] / 1024.0});
    ends().push_back({d[5] / 1024.0, d[6] / 1024.0, d[7] / 1024.0});
  }
}

void collectMap(int kind, void* data) {
  if (kind == 1) {
    const int* d = static_cast<const int*>(data);
    ends().push_back({d[0] / 1024.0, d[1] / 1024.0, d[4] / 1024.0});
    ends().push_back({d[2] / 1024.0, d[3] / 1024.0, d[4] / 1024.0});
    return;
  }
  const double* d = static_cast<const double*>(data);
  const int n = int(d[1]);
  if (n < 1) return;
  ends().push_back({d[2], d[3], d[0] / 1024});
  ends().push_back({d[2 + 2 * (n - 1)], d[3 + 2 * (n - 1)], d[0] / 1024});
}

// Distance from a point to the nearest black pixel centre, by looking at
// square rings of pixels around it until no nearer one can follow.
double nearestBlack(const testsupport::BitmapModel& m, double x, double y) {
  const int64_t cx = std::llround(x), cy = std::llround(y);
  double best = INFINITY;
  for (int64_t r = 0; r < 64 && best > double(r) - 1; ++r)
    for (int64_t py = cy - r; py <= cy + r; ++py)
      for (int64_t px = cx - r; px <= cx + r; ++px) {
        if (std::max(std::llabs(px - cx), std::llabs(py - cy)) != r) continue;
        if (px < 0 || py < 0 || px >= int64_t(m.columns) || py >= int64_t(m.rows)) continue;
        if (m.get(uint32_t(px), uint32_t(py))) best = std::min(best, std::hypot(px - x, py - y));
      }
  return best;
}

class DeliveredEnds : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;

  static void expectOnTheInk(const testsupport::BitmapModel& m) {
    ASSERT_FALSE(ends().empty());
    int off = 0;
    for (const End& e : ends()) {
      // Pixel centres at whole coordinates: the page spans -0.5 to size - 0.5.
      const bool onPage = e.x >= -0.5 && e.y >= -0.5 && e.x <= m.columns - 0.5 && e.y <= m.rows - 0.5;
      const double d = nearestBlack(m, e.x, e.y);
      if (!onPage || d > 1.5 + e.width / 2) {
        ++off;
        ADD_FAILURE() << "end (" << e.x << ", " << e.y << ") width " << e.width
                      << (onPage ? "" : " off the page") << ", " << d << " px from black";
      }
    }
    EXPECT_EQ(off, 0) << "of " << ends().size() << " ends";
  }

  static void cad(const testsupport::BitmapModel& m) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->rowDPI = p->columnDPI = 300;
    ends().clear();
    EXPECT_EQ(r2vCadImage(p, 0, 0, 0, 0, 0, 0, collectCad, nullptr, 0, 0, 0, 0), R2V_DONE);
    FreeTPicture(p);
  }

  static void map(const testsupport::BitmapModel& m) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->rowDPI = p->columnDPI = 300;
    ends().clear();
    const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    EXPECT_EQ(r2vMapImage(p, 64, widths, 2, 0, 0, 0, 0, 'P', collectMap), R2V_DONE);
    FreeTPicture(p);
  }
};

// Lines of widths 1 to 5 running off every edge, over a seeded drawing: a
// line end projected onto its fitted line once left the page where the page
// edge cuts a stroke aslant.
TEST_F(DeliveredEnds, DenseDrawingWithLinesOffTheEdges) {
  testsupport::Drawing d = testsupport::seededDrawing(1);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(-20, d.page.columns + 20.0), y(-20, d.page.rows + 20.0);
  std::uniform_int_distribution<int> width(1, 5);
  for (int i = 0; i < 150; ++i) testsupport::drawCapsule(d.page, x(rng), y(rng), x(rng), y(rng), width(rng));
  cad(d.page);
  expectOnTheInk(d.page);
}

// Rings of every size with lines ending on them or running through them,
// through both front ends.
TEST_F(DeliveredEnds, RingsWithLinesEndingOnThem) {
  testsupport::BitmapModel page(500, 600);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> x(20, 580), y(20, 480), r(3, 40), angle(0, 2 * M_PI);
  std::uniform_int_distribution<int> width(1, 4);
  for (int i = 0; i < 30; ++i) {
    const double cx = x(rng), cy = y(rng), radius = r(rng), a = angle(rng);
    testsupport::drawRing(page, cx, cy, radius, width(rng));
    testsupport::drawCapsule(page, cx + radius * std::cos(a), cy + radius * std::sin(a),
                             cx + (radius + 40) * std::cos(a), cy + (radius + 40) * std::sin(a),
                             width(rng));
  }
  {
    SCOPED_TRACE("CAD");
    cad(page);
    expectOnTheInk(page);
  }
  SCOPED_TRACE("MAP");
  map(page);
  expectOnTheInk(page);
}

// Small MAP rings, two pixels wide or so: the chords of a tight bend cross
// outside the ring, and their ends were once moved onto that crossing.
TEST_F(DeliveredEnds, SmallMapRingsAmongLines) {
  for (unsigned seed : {3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testsupport::BitmapModel page(400, 400);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(20, 380), r(3, 12);
    std::uniform_int_distribution<int> width(1, 3);
    for (int i = 0; i < 40; ++i) testsupport::drawRing(page, at(rng), at(rng), r(rng), width(rng));
    for (int i = 0; i < 10; ++i)
      testsupport::drawCapsule(page, at(rng), at(rng), at(rng), at(rng), width(rng));
    map(page);
    expectOnTheInk(page);
  }
}

}  // namespace
