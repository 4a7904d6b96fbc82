// The model-space render: the colour table, the picture size, images placed
// by their pixel-to-model map (turned, scaled, clipped, bitonal), layers and
// colours through blocks, arrays, polyline widths and the refusals.
#include <gtest/gtest.h>

#include <fstream>

#include "host/render/colours.h"
#include "host/render/drawshapes.h"
#include "host/render/tests/drawingkit.h"

namespace {

using host::Rgba;
using rendertest::Fit;

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

TEST(ColourIndex, NamedHuesShadesAndGreysAsPublished) {
  const struct {
    int index;
    Rgba rgb;
  } cases[] = {
      {1, kRed},           {3, kGreen},           {5, kBlue},           {7, kBlack},
      {8, {128, 128, 128}}, {10, {255, 0, 0}},      {11, {255, 127, 127}}, {12, {165, 0, 0}},
      {13, {165, 82, 82}}, {18, {38, 0, 0}},      {20, {255, 63, 0}},   {21, {255, 159, 127}},
      {30, {255, 127, 0}}, {90, {0, 255, 0}},     {130, {0, 255, 255}}, {170, {0, 0, 255}},
      {250, {51, 51, 51}}, {255, {255, 255, 255}}, {0, kBlack},           {256, kBlack},
  };
  for (const auto &c : cases) EXPECT_EQ(host::aciColour(c.index), c.rgb) << c.index;
  EXPECT_EQ(host::kAciColours[7], kWhite); // the table keeps white; paper draws it black
}

TEST(RenderSize, WidthByHeightWithinTheLimits) {
  const struct {
    const char *text;
    bool ok;
    int w, h;
  } cases[] = {{"800x600", true, 800, 600}, {"1X1", true, 1, 1},      {"16384x16384", true, 16384, 16384},
               {"16384x2", true, 16384, 2}, {"0x5", false, 0, 0},     {"5x", false, 0, 0},
               {"x5", false, 0, 0},         {"-5x5", false, 0, 0},    {"5x5x5", false, 0, 0},
               {"16385x2", false, 0, 0},
               {"99999999999x1", false, 0, 0}, {"", false, 0, 0}};
  for (const auto &c : cases) {
    host::RenderOptions o;
    o.width = o.height = 0;
    EXPECT_EQ(host::parseRenderSize(c.text, &o), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(o.width, c.w);
      EXPECT_EQ(o.height, c.h);
    }
  }
}

TEST(RenderImage, ATurnedAndScaledImageLandsWhereItsTransformSays) {
  host::Database db;
  auto pixels = std::make_shared<host::PixelBuffer>();
  ASSERT_EQ(pixels->create(host::PixelModel::Rgb24, 8, 6), host::PixelStatus::Ok);
  pixels->fill(255);
  auto paint = [&](int x, int y, Rgba c) {
    uint8_t *p = pixels->row(y) + 3 * x;
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  };
  paint(0, 0, kRed);   // top-left
  paint(7, 0, kGreen); // top-right
  paint(0, 5, kBlue);  // bottom-left
  // Turned a quarter to the left and three units a pixel: rows run up, and
  // the image's "up" runs to the left.
  const host::Point3d origin{10, 10, 0};
  const host::Vector3d u{0, 3, 0}, v{-3, 0, 0};
  rendertest::addImage(db, pixels, origin, u, v);
  // Corners: bottom-left (10, 10), x across 8 pixels up to y 34, 6 pixels
  // of v to x -8: extents x -8..10, y 10..34.
  const Fit fit(-8, 10, 10, 34, 300, 300, 10);
  const host::PixelBuffer picture = rendertest::render(db, "turned_image", 300, 300);
  // The centre of pixel (i, j) is origin + (i + 0.5) u + (6 - j - 0.5) v.
  auto at = [&](double i, double j) {
    const double mx = origin.x + (i + 0.5) * u.x + (6 - j - 0.5) * v.x;
    const double my = origin.y + (i + 0.5) * u.y + (6 - j - 0.5) * v.y;
    return picture.colour(int(fit.x(mx)), int(fit.y(my)));
  };
  EXPECT_EQ(at(0, 0), kRed);
  EXPECT_EQ(at(7, 0), kGreen);
  EXPECT_EQ(at(0, 5), kBlue);
  EXPECT_EQ(at(7, 5), kWhite);
  // The image's top-left corner (pixel (0, 0)) is at origin + 6 v = (-8,
  // 10), the drawing's bottom-left corner, which the fit puts at device
  // (45, 290): the device pixel just inside it is red, those just outside
  // white.
  ASSERT_DOUBLE_EQ(fit.x(-8), 45);
  ASSERT_DOUBLE_EQ(fit.y(10), 290);
  EXPECT_EQ(picture.colour(45, 289), kRed);
  EXPECT_EQ(picture.colour(44, 289), kWhite);
  EXPECT_EQ(picture.colour(45, 290), kWhite);
  // Its top-right corner pixel (7, 0) sits at the drawing's top-left.
  EXPECT_EQ(picture.colour(45, 10), kGreen);
  EXPECT_EQ(picture.colour(45, 9), kWhite);
}

TEST(RenderImage, BitonalPixelsTakeTheColourClearOnesShowWhatLiesBelow) {
  host::Database db;
  rendertest::addLayer(db, "SCAN", 5);
  auto pixels = std::make_shared<host::PixelBuffer>();
  ASSERT_EQ(pixels->create(host::PixelModel::Bitonal, 4, 4), host::PixelStatus::Ok);
  pixels->setBit(0, 0, true);
  pixels->setBit(3, 3, true);
  // A red square under the image, filling its bottom-left pixel's place.
  host::SolidData under;
  under.corners = {host::Point3d{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
  rendertest::add(db, under, 1);
  const host::ObjectId image = rendertest::addImage(db, pixels, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
  db.open<host::Entity>(image, host::OpenMode::ForWrite)->setLayer("SCAN");
  const Fit fit(0, 0, 40, 40, 200, 200, 10);
  const host::PixelBuffer picture = rendertest::render(db, "bitonal_image", 200, 200);
  auto centre = [&](int i, int j) { return picture.colour(int(fit.x(10 * i + 5)), int(fit.y(40 - 10 * j - 5))); };
  EXPECT_EQ(centre(0, 0), kBlue);  // set: the layer's colour
  EXPECT_EQ(centre(3, 3), kBlue);
  EXPECT_EQ(centre(0, 3), kRed);   // clear: the solid below shows
  EXPECT_EQ(centre(2, 1), kWhite); // clear over nothing

  // Clipped to the pixels (0..2, 0..2): pixel (3, 3) no longer shows, and
  // the extents shrink to the clip and the solid, x 0..30, y 0..40.
  {
    auto open = db.open<host::Entity>(image, host::OpenMode::ForWrite);
    auto &d = std::get<host::ImageData>(*open->editData());
    d.clipped = true;
    d.clipBoundaryType = 1;
    d.clipBoundary = {{-0.5, -0.5, 0}, {2.5, 2.5, 0}};
  }
  const host::PixelBuffer clipped = rendertest::render(db, "bitonal_image_clipped", 200, 200);
  const Fit clipFit(0, 0, 30, 40, 200, 200, 10);
  auto clippedCentre = [&](int i, int j) {
    return clipped.colour(int(clipFit.x(10 * i + 5)), int(clipFit.y(40 - 10 * j - 5)));
  };
  EXPECT_EQ(clippedCentre(0, 0), kBlue);
  EXPECT_EQ(clippedCentre(2, 2), kWhite);
  EXPECT_EQ(clippedCentre(0, 3), kRed);
  EXPECT_EQ(clipped.colour(int(clipFit.x(29)), int(clipFit.y(1))), kWhite); // where pixel (3, 3) was
}

TEST(RenderImage, EveryThinLineOfAScanDrawnSmallShows) {
  // Ten one-pixel lines, each in its own tenth of the scan and each on a
  // different row, drawn at 0.6 and 0.3 device pixels a scan pixel: every
  // line must leave ink in its tenth whatever row it falls on.
  host::Database db;
  auto pixels = std::make_shared<host::PixelBuffer>();
  ASSERT_EQ(pixels->create(host::PixelModel::Bitonal, 1000, 100), host::PixelStatus::Ok);
  for (int i = 0; i < 10; ++i)
    for (int x = 100 * i + 10; x < 100 * i + 90; ++x) pixels->setBit(x, 40 + i, true);
  rendertest::addImage(db, pixels, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 7);
  for (const int width : {620, 320}) {
    const host::PixelBuffer picture = rendertest::render(db, "thin_lines_" + std::to_string(width), width, 200);
    const Fit fit(0, 0, 1000, 100, width, 200, 10);
    for (int i = 0; i < 10; ++i) {
      bool ink = false;
      for (int x = int(fit.x(100 * i + 20)); x < int(fit.x(100 * i + 80)); ++x)
        for (int y = int(fit.y(100)); y <= int(fit.y(0)); ++y) ink = ink || rendertest::inked(picture.colour(x, y));
      EXPECT_TRUE(ink) << "line " << i << " at width " << width;
    }
  }
}

TEST(RenderLayers, OffAndFrozenLayersAreNotDrawnAndColoursFollowLayerAndBlock) {
  host::Database db;
  rendertest::addLayer(db, "SHOWN", 3);
  rendertest::addLayer(db, "OFF", 1, true);
  rendertest::addLayer(db, "FROZEN", 1, false, true);
  rendertest::addLayer(db, "BLUE", 5);
  // A block of one by-block square and one by-layer square on layer 0.
  const host::ObjectId block = rendertest::addBlock(db, "SQUARES");
  host::SolidData square;
  square.corners = {host::Point3d{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
  rendertest::add(db, square, host::kColorByBlock, "0", block);
  host::SolidData upper = square;
  for (auto &c : upper.corners) c.y += 5;
  rendertest::add(db, upper, host::kColorByLayer, "0", block);
  // Referenced on layer BLUE with colour red (1): the by-block square is
  // red, the by-layer one takes BLUE's blue since layer 0 inherits.
  host::BlockReferenceData ref;
  ref.blockName = "SQUARES";
  ref.position = {0, 0, 0};
  rendertest::add(db, ref, 1, "BLUE");
  // A block of a line on layer 0 and one on SHOWN, referenced on OFF: only
  // the SHOWN line shows (x 5), and referenced on FROZEN: nothing does.
  const host::ObjectId mixed = rendertest::addBlock(db, "MIXED");
  rendertest::add(db, host::LineData{{6, 0, 0}, {6, 9, 0}}, host::kColorByLayer, "0", mixed);
  rendertest::add(db, host::LineData{{5, 0, 0}, {5, 9, 0}}, host::kColorByLayer, "SHOWN", mixed);
  host::BlockReferenceData onOff;
  onOff.blockName = "MIXED";
  rendertest::add(db, onOff, 1, "OFF");
  host::BlockReferenceData onFrozen = onOff;
  onFrozen.position = {20, 0, 0};
  rendertest::add(db, onFrozen, 1, "FROZEN");
  // Three lines: shown (green), off, frozen.
  rendertest::add(db, host::LineData{{10, 0, 0}, {10, 9, 0}}, host::kColorByLayer, "SHOWN");
  rendertest::add(db, host::LineData{{13, 0, 0}, {13, 9, 0}}, host::kColorByLayer, "OFF");
  rendertest::add(db, host::LineData{{16, 0, 0}, {16, 9, 0}}, host::kColorByLayer, "FROZEN");
  // The extents come from what shows: x 0..10, y 0..9.
  const Fit fit(0, 0, 10, 9, 220, 200, 10);
  const host::PixelBuffer picture = rendertest::render(db, "layers", 220, 200);
  EXPECT_EQ(picture.colour(int(fit.x(2)), int(fit.y(2))), kRed);
  EXPECT_EQ(picture.colour(int(fit.x(2)), int(fit.y(7))), kBlue);
  // The shown line lies on the extents' edge, half on each of two columns.
  const int lineX = int(std::lround(fit.x(10)));
  const Rgba left = picture.colour(lineX - 1, int(fit.y(4.5))), right = picture.colour(lineX, int(fit.y(4.5)));
  EXPECT_TRUE(left.g > 200 && left.r < 160 && right.g > 200 && right.r < 160);
  EXPECT_TRUE(rendertest::inked(picture.colour(int(std::lround(fit.x(5))), int(fit.y(4.5)))));
  EXPECT_EQ(picture.colour(int(std::lround(fit.x(6))), int(fit.y(4.5))), kWhite);
  // Nothing is drawn right of the shown line.
  for (int x = int(fit.x(10)) + 3; x < picture.width(); ++x)
    for (int y = 0; y < picture.height(); ++y) ASSERT_EQ(picture.colour(x, y), kWhite) << x << ", " << y;
}

TEST(RenderBlocks, ArraysNestedBlocksAndTransformsPlaceEveryCell) {
  host::Database db;
  // Inner: a unit square at the block base (1, 1). Outer: the inner block
  // scaled 2 at (0, 0). Model: the outer as a 3 x 2 array turned a quarter.
  const host::ObjectId inner = rendertest::addBlock(db, "INNER", {1, 1, 0});
  host::SolidData unit;
  unit.corners = {host::Point3d{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0}};
  rendertest::add(db, unit, 1, "0", inner);
  const host::ObjectId outer = rendertest::addBlock(db, "OUTER");
  host::BlockReferenceData in;
  in.blockName = "INNER";
  in.scale = {2, 2, 1};
  rendertest::add(db, in, host::kColorByBlock, "0", outer);
  host::BlockReferenceData array;
  array.blockName = "OUTER";
  array.rotation = std::numbers::pi / 2;
  array.columns = 3;
  array.rows = 2;
  array.columnSpacing = 5;
  array.rowSpacing = 4;
  rendertest::add(db, array, 3);
  // Cell (c, r) in block space covers (5c .. 5c+2, 4r .. 4r+2); turned a
  // quarter: x = -y, y = x, so it covers (-4r-2 .. -4r, 5c .. 5c+2).
  const Fit fit(-6, 0, 0, 12, 200, 300, 10);
  const host::PixelBuffer picture = rendertest::render(db, "array", 200, 300);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(picture.colour(int(fit.x(-4 * r - 1)), int(fit.y(5 * c + 1))), kRed) << c << ", " << r;
      if (c > 0) {
        EXPECT_EQ(picture.colour(int(fit.x(-4 * r - 1)), int(fit.y(5 * c - 1.5))), kWhite) << c << ", " << r;
      }
    }
}

TEST(RenderBlocks, AReferenceCycleIsDrawnOnceAndEnds) {
  host::Database db;
  const host::ObjectId a = rendertest::addBlock(db, "A");
  rendertest::addBlock(db, "B");
  rendertest::add(db, host::LineData{{0, 0, 0}, {10, 0, 0}}, 1, "0", a);
  host::BlockReferenceData toB;
  toB.blockName = "B";
  const host::ObjectId inner = rendertest::add(db, toB, 1, "0", a);
  // Turned into a reference of A inside A, past the append's own check, as
  // a damaged file could bring it.
  {
    auto open = db.open<host::Entity>(inner, host::OpenMode::ForWrite);
    auto &ref = std::get<host::BlockReferenceData>(*open->editData());
    ref.blockName = "A";
    ref.blockId = a;
    ref.position = {0, 5, 0};
  }
  host::BlockReferenceData top;
  top.blockName = "A";
  rendertest::add(db, top, 1);
  // A's line shows once; the cycle adds nothing (its line would be at y 5).
  const Fit fit(0, -1, 10, 1, 120, 40, 10);
  const host::PixelBuffer picture = rendertest::render(db, "cycle", 120, 40);
  EXPECT_TRUE(rendertest::inked(picture.colour(int(fit.x(5)), int(fit.y(0)))));
  int rows = 0;
  for (int y = 0; y < picture.height(); ++y) rows += rendertest::inked(picture.colour(int(fit.x(5)), y));
  EXPECT_LE(rows, 2);
}

TEST(RenderWidths, AWidePolylineIsAsWideAsItsWidthInPixels) {
  host::Database db;
  host::LwPolylineData band;
  band.vertices = {{0, 0}, {100, 0}};
  band.constantWidth = 10;
  rendertest::add(db, band, 5);
  host::LwPolylineData thin;
  thin.vertices = {{0, 25}, {100, 25}};
  rendertest::add(db, thin, 5);
  // Extents count the width: x 0..100, y -5..25; two pixels a unit.
  const Fit fit(0, -5, 100, 25, 220, 80, 10);
  ASSERT_DOUBLE_EQ(fit.scale, 2);
  const host::PixelBuffer picture = rendertest::render(db, "widths", 220, 80);
  auto inkedRows = [&](double mx) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) n += rendertest::inked(picture.colour(int(fit.x(mx)), y));
    return n;
  };
  // 10 units at 2 pixels a unit (the centre line inside it), plus the thin
  // line's one or two.
  EXPECT_GE(inkedRows(50), 20 + 1);
  EXPECT_LE(inkedRows(50), 20 + 2 + 2);
}

TEST(RenderText, TextHeightIsTheCapHeight) {
  host::Database db;
  host::TextData t;
  t.text = "HEH";
  t.height = 20;
  t.position = {0, 0, 0};
  rendertest::add(db, t, 5);
  rendertest::add(db, host::PointData{{-30, 40, 0}}, 5);
  rendertest::add(db, host::PointData{{-30, -20, 0}}, 5);
  // The points fix the extents' height at y -20..40 (the text adds no more)
  // and stand apart from the text, which is measured right of x = -5.
  const double right = host::textAdvanceEm("HEH") * 20 / host::kCapHeightEm;
  const Fit fit(-30, -20, right, 40, 600, 320, 10);
  ASSERT_DOUBLE_EQ(fit.scale, 5);
  const host::PixelBuffer picture = rendertest::render(db, "text", 600, 320, 10);
  int top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = int(fit.x(-5)); x < picture.width(); ++x)
      if (rendertest::inked(picture.colour(x, y))) top = std::min(top, y), bottom = std::max(bottom, y);
  // Five pixels a unit: the 20-unit capitals are 100 pixels high.
  EXPECT_NEAR(bottom - top + 1, 100, 2);
}

TEST(RenderText, AlignmentPlacesTheTextAroundItsPoint) {
  // Centre, right and middle alignments about (0, 0); the points fix the
  // extents at x -100..100, y -50..50 so the fit is known: 2 pixels a unit.
  const struct {
    host::TextHAlign h;
    host::TextVAlign v;
    double inkMidX, inkMidY; // where the ink's middle lies, in units
  } cases[] = {
      {host::TextHAlign::Center, host::TextVAlign::Baseline, 0, 5},
      {host::TextHAlign::Middle, host::TextVAlign::Baseline, 0, 0},
      {host::TextHAlign::Left, host::TextVAlign::Top, 0, -5},
  };
  for (const auto &c : cases) {
    host::Database db;
    host::TextData t;
    t.text = "HHHH";
    t.height = 10;
    t.hAlign = c.h;
    t.vAlign = c.v;
    t.position = t.alignmentPoint = {0, 0, 0};
    rendertest::add(db, t, 5);
    rendertest::add(db, host::PointData{{-100, -50, 0}}, 1);
    rendertest::add(db, host::PointData{{100, 50, 0}}, 1);
    const Fit fit(-100, -50, 100, 50, 420, 220, 10);
    ASSERT_DOUBLE_EQ(fit.scale, 2);
    const host::PixelBuffer picture = rendertest::render(db, "aligned", 420, 220);
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const Rgba p = picture.colour(x, y);
        if (p.b > 200 && p.r < 100 && p.g < 100)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    const double width = host::textAdvanceEm("HHHH") * 10 / host::kCapHeightEm;
    // Left-aligned ink starts at the point; the others are centred on it.
    const double expectX = c.h == host::TextHAlign::Left ? fit.x(width / 2) : fit.x(c.inkMidX);
    EXPECT_NEAR((left + right) / 2.0, expectX, 3) << int(c.h);
    EXPECT_NEAR((top + bottom) / 2.0, fit.y(c.inkMidY), 2) << int(c.h);
  }
}

TEST(RenderRefusals, BadSizesAndUnwritableTargetsFailNamingTheFile) {
  host::Database db;
  rendertest::add(db, host::LineData{{0, 0, 0}, {1, 1, 0}});
  std::string error;
  host::RenderOptions big;
  big.width = 16384;
  big.height = 16384;
  const std::string target = rendertest::scratch("refused.png");
  std::ofstream(target) << "kept";
  EXPECT_FALSE(host::renderModelSpace(db, target, big, &error));
  EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
  host::RenderOptions zero;
  zero.width = 0;
  EXPECT_FALSE(host::renderModelSpace(db, target, zero, &error));
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept");
  const std::string folder = rendertest::scratch("no_such_folder/out.png");
  EXPECT_FALSE(host::renderModelSpace(db, folder, {}, &error));
  EXPECT_EQ(error.rfind(folder + ": ", 0), 0u) << error;
  // An empty drawing is a white picture.
  host::Database empty;
  const host::PixelBuffer white = rendertest::render(empty, "empty", 20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(white.colour(x, y), kWhite);
}

TEST(RenderText, FormatCodesAreDropped) {
  EXPECT_EQ(host::plainText("45%%d %%p0.1 %%c20 100%%% %%uunder"), "45\u00b0 \u00b10.1 \u230020 100% under");
  const std::vector<std::string> lines = host::mtextLines("{\\fArial|b1;Bold}\\Pline \\H2.5;two\\~x\\P\\S1^2;");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Bold");
  EXPECT_EQ(lines[1], "line two x");
  EXPECT_EQ(lines[2], "1/2");
}

} // namespace
