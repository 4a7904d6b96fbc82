// Text and shapes stroked from shape fonts into the raster: the burnt
// strokes against the same strokes drawn by cairo (within one pixel), over-
// and underlines, mirrored text, shape entities found by name, the text
// entity read with its style, and the choice between strokes and the
// off-screen renderer.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/db/symtab.h"
#include "host/render/tests/drawingkit.h"
#include "plugin/rasterize/entitywalk.h"
#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/tests/fonttest.h"
#include "plugin/rasterize/tests/kindtest.h"
#include "plugin/rasterize/tests/shapefontmaker.h"
#include "plugin/rasterize/tests/strokedrawing.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/settingsdialogs.h"

using namespace shapefontmaker;
using testsupport::BitmapModel;
using writertest::Burn;
using namespace strokedrawing;

namespace {

// above 10: 'A' is an L of height 10 and foot 8, then 4 of space; 'O' a
// circle of radius 5 whose left side is 5 to the right, then 8 of space.
const std::vector<Glyph> kGlyphs = {
    info("strokes", 10, 2),
    {65, "A", {1, 0xA4, 2, 0xAC, 1, 0x80, 2, 0x40, 0}},
    {79, "O", {2, 0x50, 1, 10, 5, 0x40, 2, 0x80, 0}},
    {63, "Q", {2, 0x80, 0}},
};

// Texts not stroked go to the off-screen renderer, which sets fontconfig
// and cairo's font caches up: let go at the program's end.
testing::Environment *const kFontCaches = testing::AddGlobalTestEnvironment(new rendertest::FontCaches);

class ShapeTextTest : public fonttest::FontEditTest {
protected:
  ShapeTextTest() : FontEditTest("strokes.shx", kGlyphs) {}
};

// "AO" at (1, 1), height 1, between underline codes: the L, the circle and
// the underline from 0.15 before the first glyph to 0.15 before the pen
// after the O, a fifth of the height below the baseline.
TEST_F(ShapeTextTest, TextIsBurntAsTheStrokesCairoDrawsAndUnderlined) {
  Burn b(500, 300, "shape-text");
  GlyphRecord record;
  record.x = 1, record.y = 1, record.height = 1;
  const BitmapModel m = b.burn(
      [&] { EXPECT_EQ(RasterizeShapeFontString(nullptr, "%%uAO%%u", "", "strokes", &record, 0, nullptr, 3), 0); });
  const std::vector<Line> lines = {{1, 1, 1, 2}, {1, 1, 1.8, 1}, {0.85, 0.8, 3.35, 0.8}};
  expectSameStrokes(m, cairoStrokes(b, lines, {{3.2, 1, 0.5}}, 3));
  EXPECT_EQ(b.edit.s.out.find("number"), std::string::npos) << b.edit.s.out;
}

// An overline left open runs to the end of the text; backward and upside
// down mirror the glyphs in x and y before the turn.
TEST_F(ShapeTextTest, MirroredTurnedTextAndAnOpenOverline) {
  Burn b(500, 300, "shape-mirror");
  GlyphRecord record;
  record.x = 3, record.y = 2, record.height = 1;
  record.backward = 1, record.upsideDown = 1;
  record.rotation = M_PI / 2;
  const BitmapModel m = b.burn(
      [&] { EXPECT_EQ(RasterizeShapeFontString(nullptr, "%%oA", "", "strokes", &record, 0, nullptr, 3), 0); });
  // Glyph (x, y) -> (-x, -y) -> turned a quarter: (y, -x).
  auto at = [&](double x, double y) { return Line{3 + y, 2 - x, 0, 0}; };
  const Line a0 = at(0, 0), a1 = at(0, 1), a2 = at(0.8, 0), o0 = at(-0.15, 1.2), o1 = at(1.05, 1.2);
  const std::vector<Line> lines = {{a0.x0, a0.y0, a1.x0, a1.y0}, {a0.x0, a0.y0, a2.x0, a2.y0},
                                   {o0.x0, o0.y0, o1.x0, o1.y0}};
  expectSameStrokes(m, cairoStrokes(b, lines, {}, 3));
}

TEST_F(ShapeTextTest, ATextEntityIsReadWithItsStyleAndAMissingStyleFails) {
  Burn b(500, 300, "shape-entity");
  auto style = std::make_unique<host::TextStyleRecord>("Strokes");
  style->fontFile = "strokes";
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(style)), host::Es::Ok);
  auto face = std::make_unique<host::TextStyleRecord>("Face");
  face->fontFile = "DejaVuSans.ttf";
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(face)), host::Es::Ok);
  ads_name text, missing, trueType;
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{1, 1, 0}}, {40, 1.0}, {1, "A"}, {7, "Strokes"}}, text);
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{1, 1, 0}}, {40, 1.0}, {1, "A"}, {7, "Face"}}, trueType);
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{1, 1, 0}}, {40, 1.0}, {1, "A"}, {7, "Standard"}}, missing);
  EXPECT_EQ(UsesShapeFont(text), 1);
  EXPECT_EQ(UsesShapeFont(trueType), 0);
  // The face look-up's faces are let go so that the leak check sees only
  // what the writers hold.
  host::releaseTextFaces();
  kindtest::Call call(text, 3, "", "");
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(RasterizeShapeFontText(0, 7, call.groups, nullptr, 3, 0, 0, 1), 0);
  });
  expectSameStrokes(m, cairoStrokes(b, {{1, 1, 1, 2}, {1, 1, 1.8, 1}}, {}, 3));
  // Standard names txt.shx, which is not on the support path.
  kindtest::Call other(missing, 3, "", "");
  b.burn([&] { EXPECT_EQ(RasterizeShapeFontText(0, 7, other.groups, nullptr, 3, 0, 0, 1), 2); });
  EXPECT_NE(b.edit.s.out.find("txt.shx"), std::string::npos) << b.edit.s.out;
}

// The first shape file that opens decides: a name it lacks fails even when
// a later shape file holds it.
TEST_F(ShapeTextTest, ShapesAreFoundByNameInTheFirstShapeFileThatOpens) {
  Burn b(500, 300, "shape-shapes");
  write((folder / "marks.shx").string(), shapes({{132, "TICK", {0x14, 0}}, {133, "LONGNAME_BEYOND_THIRTY_ONE_BYTES", {0x10, 0}}}));
  write((folder / "more.shx").string(), shapes({{7, "DASH", {0x10, 0}}}));
  ads_name tick, longName, dash;
  kindtest::make({{0, "SHAPE"}, {10, host::Point3d{1, 1, 0}}, {40, 0.5}, {2, "TICK"}}, tick);
  kindtest::Call t(tick, 3, "", "");
  b.burn([&] { EXPECT_EQ(RasterizeShapeEntity(t.groups, nullptr, 3), 0) << "no shape files at all"; });
  for (const char *file : {"nofile", "marks", "more"}) {
    if (std::string(file) == "marks")
      b.burn([&] { EXPECT_EQ(RasterizeShapeEntity(t.groups, nullptr, 3), 2) << "no shape file opens"; });
    auto style = std::make_unique<host::TextStyleRecord>(std::string("S") + file);
    style->fontFile = file;
    style->isShapeFile = true;
    ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(style)), host::Es::Ok);
  }
  kindtest::make({{0, "SHAPE"}, {10, host::Point3d{2, 1, 0}}, {40, 0.5}, {2, "LONGNAME_BEYOND_THIRTY_ONE_BYTES"}},
                 longName);
  kindtest::make({{0, "SHAPE"}, {10, host::Point3d{3, 1, 0}}, {40, 0.5}, {2, "DASH"}}, dash);
  kindtest::Call l(longName, 3, "", ""), d(dash, 3, "", "");
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(RasterizeShapeEntity(t.groups, nullptr, 3), 0);
    EXPECT_EQ(RasterizeShapeEntity(l.groups, nullptr, 3), 0);
    EXPECT_EQ(RasterizeShapeEntity(d.groups, nullptr, 3), 2);
  });
  expectSameStrokes(m, cairoStrokes(b, {{1, 1, 1, 1.5}, {2, 1, 2.5, 1}}, {}, 3));
  EXPECT_NE(b.edit.s.out.find("DASH"), std::string::npos) << b.edit.s.out;
}

// A font with a Type 1 companion is filled as an outline while TEXTFILL is
// on, and stroked when it is off.
TEST_F(ShapeTextTest, OutlineFontsAreFilledWhileTextFillIsOn) {
  Burn b(500, 300, "shape-fill");
  write((folder / "solid.shx").string(),
        shapes({info("solid", 10, 2), {83, "S", {1, 0xA0, 0xA4, 0xA8, 0xAC, 2, 0xC0, 0}}}));
  write((folder / "solid.pfb").string(), {});
  GlyphRecord record;
  record.x = 1, record.y = 1, record.height = 1;
  const BitmapModel filled = b.burn(
      [&] { EXPECT_EQ(RasterizeShapeFontString(nullptr, "S", "", "solid", &record, 0, nullptr, 1), 0); });
  EXPECT_TRUE(writertest::inkNear(filled, b.column(1.5), b.row(1.5)));
  resbuf off{};
  off.restype = host::RTSHORT;
  off.resval.rint = 0;
  ASSERT_EQ(acedSetVar("TEXTFILL", &off), host::RTNORM);
  record.x = 3;
  const BitmapModel stroked = b.burn(
      [&] { EXPECT_EQ(RasterizeShapeFontString(nullptr, "S", "", "solid", &record, 0, nullptr, 1), 0); });
  EXPECT_FALSE(writertest::inkNear(stroked, b.column(3.5), b.row(1.5), 10));
  EXPECT_TRUE(writertest::inkNear(stroked, b.column(3), b.row(1.5), 1));
}

// The shared arc routine: the centre lies behind the pen along the start
// angle, the pen moves to the end, and only a pen that is down burns.
TEST_F(ShapeTextTest, GlyphArcsRunFromThePenAndBurnOnlyWithThePenDown) {
  Burn b(500, 300, "shape-arc");
  const double identity[4] = {1, 0, 0, 1}, origin[2] = {1, 1};
  double centre[2], mapped[2];
  GlyphPen pen{1, 0, 0, 0};
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(DrawGlyphArc(centre, &pen, 0, M_PI, 0.5, identity, mapped, 0, 0, origin, 3, nullptr, 1), 0);
    GlyphPen up{1, 0, 0, 0};
    EXPECT_EQ(DrawGlyphArc(centre, &up, 0, M_PI, 0.5, identity, mapped, 1, 0, origin, 3, nullptr, 1), 0);
    EXPECT_NEAR(up.x, 0, 1e-12);
  });
  EXPECT_NEAR(centre[0], 0.5, 1e-12);
  EXPECT_NEAR(mapped[0], 0.5, 1e-12);
  EXPECT_NEAR(pen.x, 0, 1e-12);
  EXPECT_NEAR(pen.y, 0, 1e-12);
  EXPECT_TRUE(writertest::inkNear(m, b.column(1.5), b.row(1.5), 1));
  EXPECT_FALSE(writertest::inkNear(m, b.column(1.5), b.row(0.5), 3));
}

// A vertical style runs the commands marked for vertical text only.
TEST_F(ShapeTextTest, AVerticalStyleRunsTheVerticalOnlyCommands) {
  Burn b(500, 300, "shape-vertical");
  write((folder / "updown.shx").string(),
        shapes({info("updown", 10, 2), {86, "V", {1, 14, 8, 0, 10, 14, 0xA0, 0}}}));
  for (auto [name, vertical] : {std::pair{"Across", false}, std::pair{"Upright", true}}) {
    auto style = std::make_unique<host::TextStyleRecord>(name);
    style->fontFile = "updown";
    style->vertical = vertical;
    ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(style)), host::Es::Ok);
  }
  ads_name across, upright;
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{1, 1, 0}}, {40, 1.0}, {1, "V"}, {7, "Across"}}, across);
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{3, 1, 0}}, {40, 1.0}, {1, "V"}, {7, "Upright"}}, upright);
  kindtest::Call a(across, 3, "", ""), u(upright, 3, "", "");
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(RasterizeShapeFontText(0, 7, a.groups, nullptr, 3, 0, 0, 1), 0);
    EXPECT_EQ(RasterizeShapeFontText(0, 7, u.groups, nullptr, 3, 0, 0, 1), 0);
  });
  expectSameStrokes(m, cairoStrokes(b, {{3, 1, 3, 2}, {3, 2, 4, 2}}, {}, 3));
}

// Double-byte characters: a lead byte of an escape range takes the next
// byte, \M+ names a big-font character, and a space comes from the big
// font.
TEST_F(ShapeTextTest, BigFontCharactersComeFromLeadBytesCodesAndSpaces) {
  Burn b(500, 300, "shape-big");
  write((folder / "big.shx").string(),
        bigfont({info("big", 10, 0), {0x8140, "", {1, 0xA4, 2, 0xAC, 2, 0xC0, 0}}, {32, "", {2, 0x60, 0}}},
                {{0x81, 0x84}}));
  GlyphRecord record;
  record.x = 1, record.y = 1, record.height = 1;
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(RasterizeShapeFontString(nullptr, "\x81\x40 \\M+18140", "big", "strokes", &record, 0, nullptr, 3),
              0);
  });
  expectSameStrokes(m, cairoStrokes(b, {{1, 1, 1, 2}, {2.8, 1, 2.8, 2}}, {}, 3));
}

// The walk strokes a text in a shape-font style when text is to be burnt
// as strokes, and hands it to the off-screen renderer otherwise.
TEST_F(ShapeTextTest, TheWalkStrokesShapeFontTextOnlyWhenAskedTo) {
  Burn b(500, 300, "shape-walk");
  auto style = std::make_unique<host::TextStyleRecord>("Strokes");
  style->fontFile = "strokes";
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(style)), host::Es::Ok);
  // 'Z' strokes far to the right of where any renderer would draw it.
  write((folder / "strokes.shx").string(), shapes({info("far", 10, 2), {90, "Z", {2, 0xF0, 0xF0, 1, 0xA4, 0}}}));
  ads_name first, second;
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{0.5, 1, 0}}, {40, 1.0}, {1, "Z"}, {7, "Strokes"}}, first);
  kindtest::make({{0, "TEXT"}, {10, host::Point3d{0.5, 0.2, 0}}, {40, 1.0}, {1, "Z"}, {7, "Strokes"}}, second);
  TextAsShx = 1;
  const BitmapModel stroked = b.burn([&] { EXPECT_EQ(RasterizeEntity(first, nullptr, 1, 0, "", 1), 0); });
  EXPECT_TRUE(writertest::inkNear(stroked, b.column(3.5), b.row(1.5), 2));
  TextAsShx = 0;
  const BitmapModel rendered = b.burn([&] { RasterizeEntity(second, nullptr, 1, 0, "", 1); });
  TextAsShx = 1;
  EXPECT_FALSE(writertest::inkNear(rendered, b.column(3.5), b.row(0.7), 8));
}

// Text of a complex linetype is stroked at a tenth of its size, offset by
// the element's scaled offset; a linetype whose font is missing fails.
TEST_F(ShapeTextTest, ComplexLinetypesStrokeTheirTextAndFailWithoutTheirFont) {
  Burn b(600, 300, "shape-linetype");
  host::ObjectId strokes, missing;
  for (auto [name, file, id] : {std::tuple{"Strokes", "strokes", &strokes}, std::tuple{"Gone", "gone", &missing}}) {
    auto style = std::make_unique<host::TextStyleRecord>(name);
    style->fontFile = file;
    ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(style), id), host::Es::Ok);
  }
  for (auto [name, style] : {std::pair{"LETTERS", strokes}, std::pair{"NOFONT", missing}}) {
    auto lt = std::make_unique<host::LinetypeRecord>(name);
    lt->pattern = {host::LinetypeElement{.length = 1},
                   host::LinetypeElement{.length = -1, .kind = host::LinetypeElement::Kind::Text, .text = "A",
                                         .style = style, .scale = 1, .offsetY = 0.2}};
    ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Linetype, std::move(lt)), host::Es::Ok);
  }
  ads_name line, broken;
  kindtest::make({{0, "LINE"}, {6, "LETTERS"}, {10, host::Point3d{0.5, 1, 0}}, {11, host::Point3d{4.5, 1, 0}}}, line);
  kindtest::make({{0, "LINE"}, {6, "NOFONT"}, {10, host::Point3d{0.5, 0.5, 0}}, {11, host::Point3d{4.5, 0.5, 0}}},
                 broken);
  kindtest::Call call(line, 1, "", ""), other(broken, 1, "", "");
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(RasterizeLineKind(&call.call), 0);
    EXPECT_EQ(RasterizeLineKind(&other.call), 2);
  });
  EXPECT_TRUE(writertest::inkNear(m, b.column(2.5), b.row(1.7), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(3.0), b.row(1.2), 1));
  EXPECT_FALSE(writertest::inkNear(m, b.column(2.0), b.row(1.2), 3));
  EXPECT_FALSE(writertest::inkNear(m, b.column(2.0), b.row(0.5), 3)) << "nothing of the line without its font";
}

} // namespace
