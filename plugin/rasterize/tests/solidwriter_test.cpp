// Four-corner solids against pixel models worked by hand: corners given
// round the figure cross themselves in the solid's drawing order (10, 11,
// 13, 12) and are burnt as the two triangles that meet at the crossing, in
// both crossing cases; corners given in drawing order make one quadrilateral.
#include <cmath>
#include <functional>
#include <string>

#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/tests/writertest.h"

using writertest::Burn;

namespace {

class SolidWriterTest : public edittest::EditTest {};

// The solid's group list: corners 10 to 13 in drawing units.
struct SolidGroups {
  explicit SolidGroups(const double (&corners)[4][2]) {
    for (int i = 0; i < 4; ++i) {
      groups[i].restype = static_cast<short>(10 + i);
      groups[i].resval.rpoint[0] = corners[i][0];
      groups[i].resval.rpoint[1] = corners[i][1];
      groups[i].resval.rpoint[2] = 0;
      groups[i].rbnext = i < 3 ? &groups[i + 1] : nullptr;
    }
  }
  resbuf groups[4] = {};
};

// Every pixel whose centre lies more than two pixels from every edge of the
// model must be inked exactly when inside it. inside and edgeDistance take
// drawing units.
std::string checkModel(const testsupport::BitmapModel &m, double height,
                       const std::function<bool(double, double)> &inside,
                       const std::function<double(double, double)> &edgeDistance) {
  std::string errors;
  int reported = 0;
  for (uint32_t r = 0; r < m.rows; ++r)
    for (uint32_t c = 0; c < m.columns; ++c) {
      const double x = (c + 0.5) / writertest::kScale, y = (height - (r + 0.5)) / writertest::kScale;
      if (edgeDistance(x, y) * writertest::kScale <= 2) continue;
      if (m.get(c, r) != inside(x, y) && reported++ < 8)
        errors += "(" + std::to_string(c) + "," + std::to_string(r) + ") ";
    }
  return errors;
}

// Two triangles meeting at (1, 1), reaching 0.8 from it along the axis
// (vertical: apexes at the crossing, bases at y = 0.2 and 1.8).
bool inHourglass(double along, double across) {
  return std::fabs(across - 1) <= std::fabs(along - 1) && std::fabs(along - 1) <= 0.8;
}
double hourglassEdge(double along, double across) {
  const double diagonal = std::fabs(std::fabs(along - 1) - std::fabs(across - 1)) / std::sqrt(2.0);
  return std::fmin(diagonal, std::fabs(std::fabs(along - 1) - 0.8));
}

} // namespace

TEST_F(SolidWriterTest, CornersRoundTheFigureBurnTwoTrianglesMeetingAtTheCrossing) {
  struct Case {
    const char *name;
    double corners[4][2];
    bool vertical; // the triangles' bases are at the bottom and top
  };
  // Round the figure: drawing order (0.2,0.2) (1.8,0.2) (0.2,1.8) (1.8,1.8),
  // whose edges 1-2 and 3-0 cross; and the order whose edges 0-1 and 2-3 cross.
  const Case cases[] = {
      {"solid-bow-bases", {{0.2, 0.2}, {1.8, 0.2}, {1.8, 1.8}, {0.2, 1.8}}, true},
      {"solid-bow-sides", {{0.2, 0.2}, {1.8, 1.8}, {0.2, 1.8}, {1.8, 0.2}}, false},
  };
  for (const Case &k : cases) {
    Burn b(200, 200, k.name);
    SolidGroups g(k.corners);
    const auto m = b.burn([&] { EXPECT_EQ(RasterizeSolid(g.groups, nullptr, 1), 0); });
    const bool vertical = k.vertical;
    EXPECT_EQ(checkModel(
                  m, 200, [&](double x, double y) { return vertical ? inHourglass(y, x) : inHourglass(x, y); },
                  [&](double x, double y) { return vertical ? hourglassEdge(y, x) : hourglassEdge(x, y); }),
              "")
        << k.name;
  }
}

TEST_F(SolidWriterTest, CornersInDrawingOrderBurnOneQuadrilateral) {
  // 10, 11, 13, 12 round a square from (0.2, 0.2) to (1.8, 1.8).
  Burn b(200, 200, "solid-square");
  const double corners[4][2] = {{0.2, 0.2}, {1.8, 0.2}, {0.2, 1.8}, {1.8, 1.8}};
  SolidGroups g(corners);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizeSolid(g.groups, nullptr, 1), 0); });
  EXPECT_EQ(checkModel(
                m, 200, [](double x, double y) { return std::fabs(x - 1) <= 0.8 && std::fabs(y - 1) <= 0.8; },
                [](double x, double y) {
                  return std::fmin(std::fabs(std::fabs(x - 1) - 0.8), std::fabs(std::fabs(y - 1) - 0.8));
                }),
            "");
}
