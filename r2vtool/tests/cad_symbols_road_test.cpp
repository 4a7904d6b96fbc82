// The CAD road on drawn pictures for the steps after vectorizing: filled
// arrowheads at line ends come out as triangles attached to their lines, and
// a grid drawn a little off the axes comes out on them when snapping is on,
// and dashes along one line come out as one dashed line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/drawgen.h"

namespace {

using testsupport::TrueEntity;

struct Entity {
  int kind;
  std::vector<int> data;  // 1/1024 pixel
  double at(size_t i) const { return data[i] / 1024.0; }
};
std::vector<Entity>& delivered() {
  static std::vector<Entity> all;
  return all;
}
void collect(int kind, int* data, vrRecord*) {
  const int n = (kind & 0xF) == 2 ? 8 : (kind & 0xF) == 4 ? 6 : (kind & 0xF) == 3 ? 4 : 5;
  delivered().push_back({kind, std::vector<int>(data, data + n)});
}

class CadRoad : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
  static void convert(const testsupport::BitmapModel& m, double orthoTolerance,
                      const G_PGON* rectify, int recognizeSymbols) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->rowDPI = p->columnDPI = 300;
    delivered().clear();
    EXPECT_EQ(r2vCadImage(p, orthoTolerance, 0, 0, 0, 0, 0, collect, rectify, recognizeSymbols,
                          0, 0, 0),
              R2V_DONE);
    FreeTPicture(p);
  }
};

struct Pt {
  double x, y;
};
double gap(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// How far p lies outside the triangle (0 inside).
double outside(Pt p, const Pt t[3]) {
  auto side = [](Pt a, Pt b, Pt q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
  const double s0 = side(t[0], t[1], p), s1 = side(t[1], t[2], p), s2 = side(t[2], t[0], p);
  if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return 0;
  double d = 1e9;
  for (int i = 0; i < 3; ++i)
    d = std::min(d, testsupport::segmentDistance(p.x, p.y, t[i].x, t[i].y, t[(i + 1) % 3].x,
                                                 t[(i + 1) % 3].y));
  return d;
}

// A shaft from the start to the head's base and a filled head from the base
// to the tip, as a draughtsman's pen draws a dimension arrow.
TEST_F(CadRoad, ArrowheadsComeOutAsTrianglesOnTheirLines) {
  struct Head {
    double degrees, length, halfBase, shaft;
  };
  const Head heads[] = {{0, 30, 10, 3},  {30, 30, 10, 3}, {60, 32, 8, 2},
                        {90, 24, 8, 2},  {135, 36, 12, 3}, {270, 28, 10, 3}};
  for (const Head& h : heads) {
    SCOPED_TRACE(testing::Message() << h.degrees << " degrees, " << h.length << " long");
    const double a = h.degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const Pt start{150 - 100 * c, 150 + 100 * s}, tip{150 + 100 * c, 150 - 100 * s};
    const Pt base{tip.x - h.length * c, tip.y + h.length * s};
    const Pt corner1{base.x - h.halfBase * s, base.y - h.halfBase * c};
    const Pt corner2{base.x + h.halfBase * s, base.y + h.halfBase * c};
    testsupport::Drawing d(300, 300);
    testsupport::draw(d, {TrueEntity::Line, h.shaft, {start.x, start.y, base.x, base.y}});
    testsupport::draw(d, {TrueEntity::Triangle, 0,
                          {tip.x, tip.y, corner1.x, corner1.y, corner2.x, corner2.y}});
    convert(d.page, 0, nullptr, 1);

    std::vector<const Entity*> triangles;
    for (const Entity& e : delivered())
      if (e.kind == 4) triangles.push_back(&e);
    ASSERT_EQ(triangles.size(), 1u);
    const Entity& t = *triangles[0];
    Pt got[3] = {{t.at(0), t.at(1)}, {t.at(2), t.at(3)}, {t.at(4), t.at(5)}};
    if (gap(got[0], corner1) > gap(got[1], corner1)) std::swap(got[0], got[1]);
    // The head's outline keeps only pixels a disc of the stroke's distance
    // value reaches, so a sharp tip comes out short, by up to a fifth of the
    // head's length.
    EXPECT_LE(gap(got[0], corner1), 2.5);
    EXPECT_LE(gap(got[1], corner2), 2.5);
    EXPECT_LE(gap(got[2], tip), h.length / 5);

    // The shaft runs from its start into the triangle.
    bool attached = false;
    for (const Entity& e : delivered()) {
      if ((e.kind & 0xF) != 1) continue;
      const Pt ends[2] = {{e.at(0), e.at(1)}, {e.at(2), e.at(3)}};
      for (int k = 0; k < 2; ++k)
        if (gap(ends[k], start) <= 2 && outside(ends[1 - k], got) <= 1) {
          const double turn = std::fabs(std::remainder(
              std::atan2(ends[k].y - ends[1 - k].y, ends[1 - k].x - ends[k].x) - a, 2 * M_PI));
          attached = attached || turn < 2 * M_PI / 180;
        }
    }
    EXPECT_TRUE(attached);
  }
}

// Horizontal and vertical lines drawn 0.3 degree off the axes, crossing one
// another: with the axes as preferred directions every delivered line lies
// exactly on an axis and on its drawn line; without, some do not.
TEST_F(CadRoad, GridDrawnSlightlyOffTheAxesSnapsOntoThem) {
  testsupport::Drawing d(400, 400);
  const double slope = std::tan(0.3 * M_PI / 180);
  for (double k = 60; k <= 340; k += 70) {
    testsupport::draw(d, {TrueEntity::Line, 3, {30, k, 370, k + 340 * slope}});
    testsupport::draw(d, {TrueEntity::Line, 3, {k, 30, k - 340 * slope, 370}});
  }
  std::vector<G_POINT> axes = {{0, 0}, {0, 0}, {0, 0}, {M_PI / 2, 0}};
  G_PGON rectify{};
  rectify.vertcnt = 4;
  rectify.vertlst = axes.data();

  auto offAxis = [] {
    int count = 0;
    for (const Entity& e : delivered())
      if ((e.kind & 0xF) == 1 && e.data[0] != e.data[2] && e.data[1] != e.data[3]) ++count;
    return count;
  };
  convert(d.page, 5, nullptr, 0);
  EXPECT_GT(offAxis(), 0);
  convert(d.page, 5, &rectify, 0);
  ASSERT_FALSE(delivered().empty());
  EXPECT_EQ(offAxis(), 0);
  for (const Entity& e : delivered()) {
    if ((e.kind & 0xF) != 1) continue;
    double nearest = 1e9;
    for (const TrueEntity& truth : d.truth)
      nearest = std::min({nearest, testsupport::figureDistance(truth, e.at(0), e.at(1)),
                          testsupport::figureDistance(truth, e.at(2), e.at(3))});
    EXPECT_LE(nearest, 1.5) << e.at(0) << "," << e.at(1) << " " << e.at(2) << "," << e.at(3);
  }
}

}  // namespace

// Dashes drawn along one line, joined across their gaps by the spatial
// desegmentation and promoted, come out as one dashed line (kind 17) from the
// first dash's start to the last dash's end; the same line drawn solid stays
// kind 1, and without promotion the dashes stay apart.
TEST_F(CadRoad, DashedLinesComeOutAsOneDashedLine) {
  struct Pattern {
    double dash, gap, width;
  };
  const Pattern patterns[] = {{24, 8, 3}, {20, 8, 2}, {30, 10, 4}, {0, 0, 3}};
  for (const Pattern& k : patterns) {
    SCOPED_TRACE(testing::Message() << "dash " << k.dash << " gap " << k.gap << " width " << k.width);
    testsupport::Drawing d(200, 400);
    double end = 360;
    if (k.dash == 0) {
      testsupport::draw(d, {TrueEntity::Line, k.width, {40, 100, end, 100}});
    } else {
      for (double x = 40; x + k.dash <= 360; x += k.dash + k.gap) {
        testsupport::draw(d, {TrueEntity::Line, k.width, {x, 100, x + k.dash, 100}});
        end = x + k.dash;
      }
    }
    for (int promote : {1, 0}) {
      TPicture* p = testsupport::pictureFromModel(d.page);
      p->rowDPI = p->columnDPI = 300;
      delivered().clear();
      ASSERT_EQ(r2vCadImage(p, 0, 0, 0, 0, 1, promote, collect, nullptr, 0, 0, 1, 20), R2V_DONE);
      FreeTPicture(p);
      if (promote == 0) {
        if (k.dash != 0) {
          EXPECT_GT(delivered().size(), 1u);
        }
        continue;
      }
      ASSERT_EQ(delivered().size(), 1u);
      const Entity& e = delivered()[0];
      EXPECT_EQ(e.kind, k.dash == 0 ? 1 : 17);
      const double x0 = std::min(e.at(0), e.at(2)), x1 = std::max(e.at(0), e.at(2));
      const double tolerance = k.width / 2 + 1;
      EXPECT_NEAR(x0, 40, tolerance);
      EXPECT_NEAR(x1, end, tolerance);
      EXPECT_NEAR(e.at(1), 100, 1);
      EXPECT_NEAR(e.at(3), 100, 1);
    }
  }
}
