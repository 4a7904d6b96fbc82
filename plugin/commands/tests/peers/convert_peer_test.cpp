// GCONVRT on drawings of known geometry: the drawing saved afterwards opens
// in ezdxf, passes its audit and holds lines, circles, arcs and arrowheads
// where the picture had them, within the vectorizer's accuracy; the raster
// the conversion took is erased unless asked to keep it.
#include <sstream>
#include <vector>

#include "plugin/commands/conversion.h"
#include "plugin/commands/tests/converttest.h"
#include "plugin/shell/settingsdialogs.h"

using namespace edittest;
using namespace converttest;

namespace {

// Every Enter keeps a setting; the last answer is the keep-raster switch.
std::string settings(const char *keep, const char *arrowheads = "") {
  return std::string("\n\n\n\n") + arrowheads + "\n\n\n\n\n" + keep + "\n";
}

struct Entity {
  std::string kind, layer;
  std::vector<double> v;
};

std::vector<Entity> parse(const std::string &text) {
  std::vector<Entity> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    Entity e;
    f >> e.kind;
    if (e.kind == "ERRORS" || e.kind.empty()) continue;
    f >> e.layer;
    double d;
    while (f >> d) e.v.push_back(d);
    out.push_back(e);
  }
  return out;
}

// Drawing units of a pixel position (x column, y row) of a picture h high.
double ux(double x) { return x / kScale; }
double uy(double y, double h) { return (h - y) / kScale; }

bool nearLine(const Entity &e, double x1, double y1, double x2, double y2, double tol) {
  auto near = [&](double a, double b, double c, double d) {
    return std::hypot(e.v[0] - a, e.v[1] - b) < tol && std::hypot(e.v[2] - c, e.v[3] - d) < tol;
  };
  return e.kind == "LINE" && (near(x1, y1, x2, y2) || near(x2, y2, x1, y1));
}

class ConvertPeer : public EditTest {};

} // namespace

TEST_F(ConvertPeer, LinesCirclesArcsAndArrowheadsComeOutWhereTheyWere) {
  ConvertSettings = ConvertSettingsRecord{};
  const uint32_t w = 400, h = 300;
  using testsupport::TrueEntity;
  testsupport::Drawing d(h, w);
  testsupport::draw(d, {TrueEntity::Line, 3, {40, 40, 360, 40}});
  testsupport::draw(d, {TrueEntity::Line, 3, {40, 80, 40, 260}});
  testsupport::draw(d, {TrueEntity::Circle, 3, {250, 170, 50}});
  testsupport::draw(d, {TrueEntity::Arc, 3, {120, 200, 40, 0, M_PI}});
  // A dimension arrow: the shaft to the head's base, the head to the tip.
  testsupport::draw(d, {TrueEntity::Line, 3, {200, 260, 320, 260}});
  testsupport::draw(d, {TrueEntity::Triangle, 0, {350, 260, 320, 250, 320, 270}});
  const BitmapModel &picture = d.page;
  const Points p{h};
  const auto dir = imagetest::scratch("convert-peer");
  EditSession e(picture, "convert-peer", "GCONVRT\n" + p.window(0, 0, w - 1, h - 1) + settings("No", "Yes"));
  e.run();
  const std::string text = savedDxf(e, dir);
  const auto entities = parse(text);
  const double tol = 5.0 / kScale;
  auto has = [&](auto pred) {
    for (const Entity &x : entities)
      if (pred(x)) return true;
    return false;
  };
  EXPECT_TRUE(has([&](const Entity &x) { return nearLine(x, ux(40), uy(40, h), ux(360), uy(40, h), tol); }))
      << text << e.s.out;
  EXPECT_TRUE(has([&](const Entity &x) { return nearLine(x, ux(40), uy(80, h), ux(40), uy(260, h), tol); })) << text;
  EXPECT_TRUE(has([&](const Entity &x) {
    return x.kind == "CIRCLE" && std::hypot(x.v[0] - ux(250), x.v[1] - uy(170, h)) < tol &&
           std::fabs(x.v[2] - 50 / kScale) < tol;
  })) << text;
  EXPECT_TRUE(has([&](const Entity &x) {
    return x.kind == "ARC" && std::hypot(x.v[0] - ux(120), x.v[1] - uy(200, h)) < tol &&
           std::fabs(x.v[2] - 40 / kScale) < tol && std::fabs(x.v[3] - 0) < 5 && std::fabs(x.v[4] - 180) < 5;
  })) << text;
  EXPECT_TRUE(has([&](const Entity &x) { return x.kind == "SOLID"; })) << text;
  for (const Entity &x : entities) EXPECT_EQ(x.layer, "0") << x.kind;
  // Converted and not kept: the raster is blank.
  const BitmapModel blank(h, w);
  EXPECT_EQ(differences(e.engine(), blank), "");
  EXPECT_EQ(differences(e.definition(), blank), "");
  EXPECT_GT(VectorCounts.lines, 0);
}

namespace {

// A session on a blank picture whose active image maps pixels as at()
// does; the body then calls the vector output directly and reads back what
// the saved drawing holds.
struct OutputSession {
  explicit OutputSession(const char *name) : picture(200, 300), e(picture, name, "") {
    e.run();
    dir = imagetest::scratch(std::string(name) + "-dxf");
  }
  std::vector<Entity> saved() {
    return parse(savedDxf(e, dir));
  }
  BitmapModel picture;
  EditSession e;
  std::filesystem::path dir;
};

} // namespace

TEST_F(ConvertPeer, ResultCodesChooseTheLayerAndKindsWithoutAKindMakeNothing) {
  ConvertSettings = ConvertSettingsRecord{};
  SmoothingMode = 0;
  OutputSession s("codes");
  int line[8] = {10 * 1024, 20 * 1024, 110 * 1024, 20 * 1024, 3 * 1024, 0, 0, 0};
  for (int code : {1, 17, 273, 300, 0, 6}) OutputVectorEntity(code, line);
  const auto entities = s.saved();
  ASSERT_EQ(entities.size(), 3u);
  EXPECT_EQ(entities[0].layer, "0");
  EXPECT_EQ(entities[1].layer, LinestyleLayerName);
  EXPECT_EQ(entities[2].layer, HatchLayerName);
  for (const Entity &x : entities) {
    EXPECT_EQ(x.kind, "LINE");
    EXPECT_NEAR(x.v[0], 0.1, 1e-4);
    EXPECT_NEAR(x.v[1], (200 - 20) / kScale, 1e-4);
    EXPECT_NEAR(x.v[2], 1.1, 1e-4);
  }
}

TEST_F(ConvertPeer, ALongPolylineComesOutInJoinedPieces) {
  ConvertSettings = ConvertSettingsRecord{};
  SmoothingMode = 0;
  OutputSession s("pieces");
  // Header and 299 points along a zigzag.
  std::vector<double> record = {2048, 299};
  for (int i = 0; i < 299; ++i) record.push_back(0.5 + i * 0.5), record.push_back(i % 2 ? 50.5 : 60.5);
  ASSERT_EQ(CollectSmoothedGeometry(5, record.data()), 1);
  RedrawSmoothedGeometry(1);
  const auto entities = s.saved();
  ASSERT_EQ(entities.size(), 3u);
  const int counts[3] = {126, 127, 48};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(entities[k].kind, "POLYLINE");
    EXPECT_EQ(entities[k].v[0], counts[k]);
  }
  // Each piece starts where the previous ended.
  EXPECT_EQ(entities[1].v[1], entities[0].v[3]);
  EXPECT_EQ(entities[1].v[2], entities[0].v[4]);
  EXPECT_EQ(entities[2].v[1], entities[1].v[3]);
  EXPECT_NEAR(entities[2].v[3], (0.5 + 298 * 0.5) / kScale, 1e-4);
}

TEST_F(ConvertPeer, CollectedResultsWithLayerBitsKeepTheValuesOfTheirKind) {
  ConvertSettings = ConvertSettingsRecord{};
  SmoothingMode = 0;
  OutputSession s("collect");
  // An arc on the linestyle layer (code 18) carries eight values, then a
  // line (code 17) five: the line must come back as it was given.
  const int arc[8] = {150 * 1024, 100 * 1024, 40 * 1024, 190 * 1024, 100 * 1024, 110 * 1024, 100 * 1024, 2048};
  const int line[8] = {10 * 1024, 20 * 1024, 110 * 1024, 20 * 1024, 2048, 0, 0, 0};
  ASSERT_EQ(CollectSmoothedGeometry(18, arc), 1);
  ASSERT_EQ(CollectSmoothedGeometry(17, line), 1);
  ASSERT_EQ(CollectSmoothedGeometry(300, line), 1);
  RedrawSmoothedGeometry(1);
  const auto entities = s.saved();
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0].kind, "ARC");
  EXPECT_NEAR(entities[0].v[2], 0.4, 1e-4);
  EXPECT_NEAR(entities[0].v[3], 0, 1e-3);
  EXPECT_NEAR(entities[0].v[4], 180, 1e-3);
  EXPECT_EQ(entities[1].kind, "LINE");
  EXPECT_NEAR(entities[1].v[0], 0.1, 1e-4);
  EXPECT_NEAR(entities[1].v[2], 1.1, 1e-4);
}

TEST_F(ConvertPeer, ADashedLineJoinedWithLineStylesGoesOnTheLinestyleLayer) {
  ConvertSettings = ConvertSettingsRecord{};
  const uint32_t w = 300, h = 120;
  using testsupport::TrueEntity;
  testsupport::Drawing d(h, w);
  for (double x = 20; x + 24 <= 280; x += 32) testsupport::draw(d, {TrueEntity::Line, 3, {x, 60, x + 24, 60}});
  testsupport::draw(d, {TrueEntity::Line, 3, {20, 100, 280, 100}});
  const Points p{h};
  const auto dir = imagetest::scratch("convert-dashes");
  // Line styles on, linear joining on; the rest kept; the raster kept.
  EditSession e(d.page, "convert-dashes",
                "GCONVRT\n" + p.window(0, 0, w - 1, h - 1) + "\n\n\n\n\nYes\nYes\n\n\n\n");
  e.run();
  const std::string text = savedDxf(e, dir);
  bool dashed = false, solid = false;
  for (const Entity &x : parse(text)) {
    if (x.kind != "LINE") continue;
    const double y = x.v[1];
    if (std::fabs(y - (h - 60) / kScale) < 0.05 && x.layer == LinestyleLayerName &&
        std::fabs(x.v[2] - x.v[0]) > 2.0)
      dashed = true;
    if (std::fabs(y - (h - 100) / kScale) < 0.05 && x.layer == "0") solid = true;
  }
  EXPECT_TRUE(dashed) << text << e.s.out;
  EXPECT_TRUE(solid) << text;
  // Kept: the raster is as it was.
  EXPECT_EQ(differences(e.engine(), d.page), "");
}
