// Raster selection driven by a script on a real raster: the pixels the
// engine took for each method compared with a per-pixel model of its shape.
#include "plugin/commands/tests/selectiontest.h"

#include "plugin/commands/selection.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/keywords.h"

using namespace selectiontest;


TEST(Selection, BoxMethodsTakeWhatTheirRuleSays) {
  struct Case {
    int method;
    BoxRule rule;
  } cases[] = {
      {SELECT_WINDOW, BoxRule::Window},
      {SELECT_CROSSING, BoxRule::Crossing},
      {SELECT_INSIDE, BoxRule::Inside},
      {SELECT_OUTSIDE_WINDOW, BoxRule::Outside},
  };
  for (const Case &c : cases) {
    int method = c.method;
    Raster r(kBox().answers() + "\n");
    ASSERT_FALSE(GetZevState().GetImageId().isNull()) << r.s.out;
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    expectSelection(boxModel(kBox(), c.rule), nullptr, KeywordName(SelectKeywordTable, c.method), r.s.out);
    EXPECT_EQ(method, c.method);
  }
}

TEST(Selection, PolygonTakesTheInkWithin) {
  const std::vector<G_POINT> v = {{10.5, 5.5}, {70.5, 5.5}, {10.5, 45.5}};
  for (int methodCode : {SELECT_POLYGON, SELECT_ROTATED_POLYGON}) {
    std::string answers;
    if (methodCode == SELECT_POLYGON) {
      for (const G_POINT &p : v) answers += at(p.x, p.y) + "\n";
      answers += "\n\n";
    } else {
      // A rectangle by two corners and a width: (10.5, 5.5) to (70.5, 5.5), 40 down.
      answers = at(10.5, 5.5) + "\n" + at(70.5, 5.5) + "\n" + at(70.5, 45.5) + "\n\n";
    }
    int method = methodCode;
    Raster r(answers);
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    const std::vector<G_POINT> shape =
        methodCode == SELECT_POLYGON ? v : std::vector<G_POINT>{{10.5, 5.5}, {70.5, 5.5}, {70.5, 45.5}, {10.5, 45.5}};
    BitmapModel expected(kHeight, kWidth);
    const BitmapModel ink = picture();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) expected.set(x, y, ink.get(x, y) && insidePolygon(shape, x + 0.5, y + 0.5));
    expectSelection(expected, [&](int x, int y) { return edgeDistance(shape, x + 0.5, y + 0.5) < 1.0; },
                    KeywordName(SelectKeywordTable, methodCode), r.s.out);
  }
}

TEST(Selection, LineAndCircleTakeTheRasterShapeUnderThem) {
  const BitmapModel ink = picture();
  BitmapModel bar(kHeight, kWidth), ring(kHeight, kWidth);
  for (int y = 50; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) (x < 60 ? bar : ring).set(x, y, ink.get(x, y));
  {
    int method = SELECT_LINE;
    Raster r(at(5.5, 65.5) + "\n" + at(54.5, 65.5) + "\n\n");
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    expectSelection(bar, [](int x, int) { return x < 7 || x > 52; }, "line", r.s.out);
  }
  {
    int method = SELECT_CIRCLE;
    Raster r(at(100.5, 65) + "\n" + at(90, 54.5) + "\n" + at(79.5, 65) + "\n\n");
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    expectSelection(ring, nullptr, "circle", r.s.out);
  }
}
