// X crossings through the whole CAD road: a horizontal line crossed by one at
// 60 degrees, both of one width from 2 to 12 pixels, comes out as four arms
// that end at one shared point near the true crossing, with nothing between.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/drawgen.h"

namespace {

std::vector<std::vector<int>>& lines() {
  static std::vector<std::vector<int>> all;
  return all;
}
void collect(int kind, int* data, vrRecord*) {
  if ((kind & 0xF) == 1) lines().push_back(std::vector<int>(data, data + 4));
}

class XCrossingRoad : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
};

TEST_F(XCrossingRoad, FourArmsShareOnePointAtEveryWidth) {
  using testsupport::TrueEntity;
  const double c = 200, r = 150, a = M_PI / 3;
  for (int w = 2; w <= 12; ++w) {
    SCOPED_TRACE("width " + std::to_string(w));
    testsupport::Drawing d(400, 400);
    testsupport::draw(d, {TrueEntity::Line, double(w), {c - r, c, c + r, c}});
    testsupport::draw(d, {TrueEntity::Line, double(w),
                          {c - r * std::cos(a), c - r * std::sin(a), c + r * std::cos(a),
                           c + r * std::sin(a)}});
    TPicture* p = testsupport::pictureFromModel(d.page);
    p->rowDPI = p->columnDPI = 300;
    lines().clear();
    EXPECT_EQ(r2vCadImage(p, 0, 0, 0, 0, 0, 0, collect, nullptr, 0, 0, 0, 0), R2V_DONE);
    FreeTPicture(p);
    ASSERT_EQ(lines().size(), 4u);
    std::vector<std::pair<int, int>> centre;
    for (const auto& l : lines())
      for (int e = 0; e < 2; ++e)
        if (std::hypot(l[2 * e] / 1024.0 - c, l[2 * e + 1] / 1024.0 - c) <= w + 3)
          centre.push_back({l[2 * e], l[2 * e + 1]});
    ASSERT_EQ(centre.size(), 4u);
    for (const auto& e : centre) EXPECT_EQ(e, centre.front());
    EXPECT_LE(std::hypot(centre.front().first / 1024.0 - c, centre.front().second / 1024.0 - c), 1.0);
  }
}

}  // namespace
