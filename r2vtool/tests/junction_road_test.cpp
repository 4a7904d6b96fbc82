// Junctions through the whole CAD road: on drawn L, T, X and star junctions
// of lines of several widths, the delivered line ends at a junction meet in
// one point close to where the drawn lines meet, and lines crossing each
// other come out cut at the crossing.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/drawgen.h"

namespace {

struct End {
  double x, y;
};
std::vector<std::vector<int>>& lines() {
  static std::vector<std::vector<int>> all;
  return all;
}
std::vector<std::vector<int>>& arcs() {
  static std::vector<std::vector<int>> all;
  return all;
}
void collect(int kind, int* data, vrRecord*) {
  if ((kind & 0xF) == 1) lines().push_back(std::vector<int>(data, data + 5));
  if ((kind & 0xF) == 2 || (kind & 0xF) == 3) arcs().push_back(std::vector<int>(data, data + 3));
}

class JunctionRoad : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
  // The delivered ends (in 1/1024 pixel) within `reach` pixels of (x, y).
  std::vector<std::pair<int, int>> endsNear(const testsupport::Drawing& d, double x, double y,
                                            double reach) {
    TPicture* p = testsupport::pictureFromModel(d.page);
    p->rowDPI = p->columnDPI = 300;
    lines().clear();
    arcs().clear();
    EXPECT_EQ(r2vCadImage(p, 0, 0, 0, 0, 0, 0, collect, nullptr, 0, 0, 0, 0), R2V_DONE);
    FreeTPicture(p);
    std::vector<std::pair<int, int>> out;
    for (const auto& l : lines())
      for (int e = 0; e < 2; ++e)
        if (std::hypot(l[2 * e] / 1024.0 - x, l[2 * e + 1] / 1024.0 - y) <= reach)
          out.push_back({l[2 * e], l[2 * e + 1]});
    return out;
  }
};

TEST_F(JunctionRoad, LineEndsMeetInOnePointNearTheTrueJunction) {
  using testsupport::TrueEntity;
  struct Case {
    const char* name;
    std::vector<std::array<double, 4>> arms;  // from the junction (200, 200) outwards
    int meeting;                               // line ends expected at the junction
  };
  const double c = 200;
  const std::vector<Case> cases = {
      {"L", {{c, c, c + 150, c}, {c, c, c, c + 150}}, 2},
      {"T", {{c - 150, c, c + 150, c}, {c, c, c, c + 150}}, 3},
      {"X", {{c - 150, c - 150, c + 150, c + 150}, {c - 150, c + 150, c + 150, c - 150}}, 4},
      {"star", {{c, c, c + 150, c}, {c, c, c - 150, c + 20}, {c, c, c + 30, c - 150},
                {c, c, c - 60, c - 140}, {c, c, c + 90, c + 120}}, 5},
  };
  for (const Case& k : cases)
    for (double w : {2.0, 4.0, 7.0}) {
      SCOPED_TRACE(std::string(k.name) + " width " + std::to_string(w));
      testsupport::Drawing d(400, 400);
      for (const auto& a : k.arms) testsupport::draw(d, {TrueEntity::Line, w, {a[0], a[1], a[2], a[3]}});
      const auto ends = endsNear(d, c, c, 3 * w + 6);
      ASSERT_EQ(int(ends.size()), k.meeting);
      for (const auto& e : ends) {
        EXPECT_EQ(e, ends.front());
        EXPECT_LE(std::hypot(e.first / 1024.0 - c, e.second / 1024.0 - c), 1.0)
            << e.first / 1024.0 << "," << e.second / 1024.0;
      }
    }
}

// A circle cut by the two lines crossing at its centre comes out whole: the
// arcs between the cuts are delivered as drawing arcs of their own.
TEST_F(JunctionRoad, CircleCutByCrossingLinesIsDeliveredWhole) {
  using testsupport::TrueEntity;
  for (double r : {40.0, 120.0}) {
    SCOPED_TRACE(r);
    testsupport::Drawing d(400, 400);
    const TrueEntity circle{TrueEntity::Circle, 4, {200, 200, r}};
    testsupport::draw(d, circle);
    testsupport::draw(d, {TrueEntity::Line, 2, {40, 200, 360, 200}});
    testsupport::draw(d, {TrueEntity::Line, 2, {200, 40, 200, 360}});
    endsNear(d, 200, 200, 0);
    int missed = 0;
    for (const auto& [x, y] : testsupport::figureSamples(circle, 3)) {
      double best = 1e9;
      for (const auto& a : arcs())
        best = std::min(best, std::fabs(std::hypot(x - a[0] / 1024.0, y - a[1] / 1024.0) - a[2] / 1024.0));
      if (best > 3) ++missed;
    }
    EXPECT_LE(missed, 4);
  }
}

}  // namespace
