// Raster selection driven by a script on a real raster: the pixels the
// engine took for each method compared with a per-pixel model of its shape.
#include "plugin/commands/tests/selectiontest.h"

#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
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
    // A copy, because the call takes the method by pointer and could change it; the last check of
    // the loop expects it unchanged.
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
      // The first blank line ends the vertex list, the second ends the selection; the rotated
      // rectangle is complete at its third point and needs only one.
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
    // A pixel counts as inside by its centre, hence the 0.5 added to both coordinates.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) expected.set(x, y, ink.get(x, y) && insidePolygon(shape, x + 0.5, y + 0.5));
    // Pixels whose centre is less than one pixel from an edge may go either way, so the test does
    // not depend on how the engine rounds a slanted side.
    expectSelection(expected, [&](int x, int y) { return edgeDistance(shape, x + 0.5, y + 0.5) < 1.0; },
                    KeywordName(SelectKeywordTable, methodCode), r.s.out);
  }
}

TEST(Selection, LineAndCircleTakeTheRasterShapeUnderThem) {
  const BitmapModel ink = picture();
  BitmapModel bar(kHeight, kWidth), ring(kHeight, kWidth);
  // Below row 50 the picture holds two shapes: what lies left of column 60 is the expected line,
  // the rest the expected circle.
  for (int y = 50; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) (x < 60 ? bar : ring).set(x, y, ink.get(x, y));
  {
    int method = SELECT_LINE;
    Raster r(at(5.5, 65.5) + "\n" + at(54.5, 65.5) + "\n\n");
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    // The picks run from x 5.5 to 54.5; the columns at both ends are left open, so only the body
    // of the line is compared exactly.
    expectSelection(bar, [](int x, int) { return x < 7 || x > 52; }, "line", r.s.out);
  }
  {
    int method = SELECT_CIRCLE;
    // Three points on the circle about (90, 65) with radius 10.5.
    Raster r(at(100.5, 65) + "\n" + at(90, 54.5) + "\n" + at(79.5, 65) + "\n\n");
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    expectSelection(ring, nullptr, "circle", r.s.out);
  }
}

namespace {

// The active image turned by angle about its insertion point (the origin).
void turnImage(PluginSession &s, double angle) {
  host::Database &db = s.session.documents().curDocument()->database();
  const host::ObjectId id = GetZevState().GetImageId();
  {
    // The inner block ends the write access before the transforms are computed from the entity.
    auto e = db.open<host::Entity>(id, host::OpenMode::ForWrite);
    ASSERT_TRUE(e);
    auto *data = std::get_if<host::ImageData>(e->editData());
    ASSERT_NE(data, nullptr);
    const double c = std::cos(angle), sn = std::sin(angle);
    // Both axis vectors turn by the same angle, which keeps their lengths and the angle between
    // them; the origin is not touched, so the image turns about it.
    for (host::Vector3d *w : {&data->u, &data->v}) *w = host::Vector3d{c * w->x - sn * w->y, sn * w->x + c * w->y, 0};
  }
  ASSERT_EQ(ComputeImageTransforms(id), 1);
  ASSERT_TRUE(IsImageRotated());
}

} // namespace

// On a turned image the window, crossing and inside picks take what lies in
// the box as drawn; the outside window keeps to the box its two corners
// span in the picture.
TEST(Selection, ATurnedImageSelectsThroughPolygons) {
  const double angle = 0.5, c = std::cos(angle), sn = std::sin(angle);
  // Pixel centre to drawing (100 pixels a unit), and a drawing point back.
  const auto drawing = [&](double px, double py, double *q) {
    // Pixel rows count downwards and drawing y upwards, so y is flipped before the turn.
    const double a = px / 100.0, b = (kHeight - py) / 100.0;
    q[0] = a * c - b * sn;
    q[1] = a * sn + b * c;
  };
  const double box[4] = {0.05, 0.35, 0.45, 0.75};
  const auto inBox = [&](int x, int y) {
    double q[2];
    drawing(x + 0.5, y + 0.5, q);
    return q[0] >= box[0] && q[0] <= box[2] && q[1] >= box[1] && q[1] <= box[3];
  };
  const auto edge = [&](double px, double py) {
    double q[2];
    drawing(px, py, q);
    // Measures to the four side lines at full length, not just to the box's sides, so pixels in
    // line with a side but beyond its corners count as near too.
    const double d = std::min({std::abs(q[0] - box[0]), std::abs(q[0] - box[2]), std::abs(q[1] - box[1]),
                               std::abs(q[1] - box[3])});
    return d * 100.0;
  };
  char answers[160];
  std::snprintf(answers, sizeof answers, "%.9g,%.9g\n%.9g,%.9g\n\n", box[0], box[1], box[2], box[3]);
  struct Case {
    int method;
    BoxRule rule;
    // Window is judged pixel by pixel and leaves open one pixel along the sides; crossing and
    // inside get their open pixels from nearObjects with a margin of 2.
    std::function<bool(int, int)> open;
  } cases[] = {
      {SELECT_WINDOW, BoxRule::Window, [&](int x, int y) { return edge(x + 0.5, y + 0.5) < 1.0; }},
      {SELECT_CROSSING, BoxRule::Crossing, nearObjects(edge, 2.0)},
      {SELECT_INSIDE, BoxRule::Inside, nearObjects(edge, 2.0)},
  };
  for (const Case &k : cases) {
    int method = k.method;
    Raster r(answers);
    // The turn has to come after Raster has opened the image and before the selection, which works
    // with the transforms computed here.
    turnImage(r.s, angle);
    EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
    expectSelection(shapeModel(inBox, k.rule), k.open, KeywordName(SelectKeywordTable, k.method), r.s.out);
  }
  // The outside window: the picture's box between the corners' pixels.
  const auto pixelOf = [&](double x, double y, double *p) {
    // The inverse of drawing(): turn back by the angle, scale to pixels, flip y.
    p[0] = (x * c + y * sn) * 100.0;
    p[1] = kHeight - (-x * sn + y * c) * 100.0;
  };
  double p0[2], p1[2];
  pixelOf(box[0], box[1], p0);
  pixelOf(box[2], box[3], p1);
  // Turned back, the corners span another box than the one drawn: x runs from about 21.2 to 75.4
  // and y from kHeight - 44.2 to kHeight - 28.3, so 40 by 40 pixels become about 54 by 16. The
  // flip also swaps which corner has the smaller y, hence min and max.
  const Box spanned{std::min(p0[0], p1[0]), std::min(p0[1], p1[1]), std::max(p0[0], p1[0]), std::max(p0[1], p1[1])};
  int method = SELECT_OUTSIDE_WINDOW;
  Raster r(answers);
  turnImage(r.s, angle);
  EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 1) << r.s.out;
  const auto nearSpan = [&](int x, int y) {
    // Leaves open the pixel column or row holding each side and one on either side of it: for x0
    // near 21.2, columns 20 to 22.
    return std::abs(x - std::floor(spanned.x0)) <= 1 || std::abs(x - std::floor(spanned.x1)) <= 1 ||
           std::abs(y - std::floor(spanned.y0)) <= 1 || std::abs(y - std::floor(spanned.y1)) <= 1;
  };
  expectSelection(boxModel(spanned, BoxRule::Outside), nearSpan, "outside", r.s.out);
}
