// Texts met by a burn of the drawing, on a scan 100 pixels to the drawing
// unit: a text of model space where pango-view puts its glyphs, a text of a
// block burnt at every insertion and scaled by the reference's x scale with
// the block left as it was, an attribute definition without a default
// showing its tag, a reference's visible attributes alone, and attributes
// in shape fonts stroked from them when asked to.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/db/block.h"
#include "host/db/entity.h"
#include "plugin/rasterize/shapefont.h"
#include "plugin/rasterize/tests/burntest.h"
#include "plugin/rasterize/tests/shapefontmaker.h"
#include "plugin/rasterize/tests/textburn.h"
#include "plugin/rasterize/tests/writertest.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/settingsdialogs.h"

using namespace burntest;
using textburn::Box;

namespace {

class TextWalk : public edittest::EditTest {};

host::TextData text(const std::string &s, double x, double y, double height) {
  host::TextData t;
  t.position = {x, y, 0};
  t.height = height;
  t.text = s;
  t.style = "SANS";
  return t;
}

host::ObjectId append(host::Database &db, host::ObjectId block, const host::EntityData &data) {
  host::ObjectId id;
  EXPECT_EQ(db.appendEntity(std::make_unique<host::Entity>(data), block, &id), host::Es::Ok);
  return id;
}

host::BlockReferenceData reference(const std::string &name, double x, double y, double sx = 1, double sy = 1) {
  host::BlockReferenceData r;
  r.blockName = name;
  r.position = {x, y, 0};
  r.scale = {sx, sy, 1};
  return r;
}

// The glyph boxes of the rows top to bottom.
std::vector<Box> glyphsIn(const BitmapModel &m, uint32_t top, uint32_t bottom) {
  BitmapModel band(bottom - top, m.columns);
  for (uint32_t y = top; y < bottom; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) band.set(x, y - top, m.get(x, y));
  std::vector<Box> boxes = textburn::glyphBoxes(band);
  for (Box &b : boxes) b.top += int(top), b.bottom += int(top);
  return boxes;
}

} // namespace

TEST_F(TextWalk, AModelSpaceTextIsBurntAsPangoDrawsIt) {
  const double cap = textburn::pangoCapHeight("walk-pango");
  ASSERT_GT(cap, 0.5);
  const std::vector<Box> reference = textburn::pangoGlyphs("KEY", 40 / cap, "walk-pango");
  ASSERT_EQ(reference.size(), 3u);
  BurnSession e(blank(600, 300), "walk-text", "", "GBURN\n0.01\nY\n");
  textburn::useSansStyle(e.db());
  append(e.db(), e.db().modelSpaceId(), text("KEY", 1, 1, 0.4));
  e.run();
  const std::vector<Box> glyphs = textburn::glyphBoxes(e.engine());
  ASSERT_EQ(glyphs.size(), 3u) << e.s.out;
  EXPECT_NEAR(glyphs[0].bottom, 199, 1.5);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    SCOPED_TRACE("glyph " + std::to_string(i));
    EXPECT_NEAR(glyphs[i].left - glyphs[0].left, reference[i].left - reference[0].left, 1);
    EXPECT_NEAR(glyphs[i].right - glyphs[0].left, reference[i].right - reference[0].left, 1);
    EXPECT_NEAR(glyphs[i].top - glyphs[0].bottom, reference[i].top - reference[0].bottom, 1);
    EXPECT_NEAR(glyphs[i].bottom - glyphs[0].bottom, reference[i].bottom - reference[0].bottom, 1);
  }
  EXPECT_EQ(liveKinds(e.db())["TEXT"], 1);
}

TEST_F(TextWalk, ABlockTextIsBurntAtEveryInsertionAndScaledByX) {
  BurnSession e(blank(800, 600), "walk-block", "", "GBURN\n0.01\nY\n");
  host::Database &db = e.db();
  textburn::useSansStyle(db);
  host::ObjectId block;
  ASSERT_EQ(db.addRecord(host::TableKind::Block, std::make_unique<host::BlockRecord>("TB"), &block), host::Es::Ok);
  const host::ObjectId inner = append(db, block, text("HI", 0, 0, 0.3));
  append(db, db.modelSpaceId(), reference("TB", 1, 4.5));
  append(db, db.modelSpaceId(), reference("TB", 4, 4.5));
  append(db, db.modelSpaceId(), reference("TB", 1, 1, 2, 3));
  e.run();
  const BitmapModel burnt = e.engine();
  // Two insertions standing on row 150, 30 pixels tall.
  const std::vector<Box> upper = glyphsIn(burnt, 0, 300);
  ASSERT_EQ(upper.size(), 4u) << e.s.out;
  for (const Box &b : upper) {
    EXPECT_NEAR(b.bottom, 149, 1.5);
    EXPECT_NEAR(b.bottom - b.top + 1, 30, 1.5);
  }
  EXPECT_NEAR(upper[0].left, 100, 6);
  EXPECT_NEAR(upper[2].left - upper[0].left, 300, 1);
  // Scaled 2 in x and 3 in y: twice as tall, standing on row 500.
  const std::vector<Box> lower = glyphsIn(burnt, 300, 600);
  ASSERT_EQ(lower.size(), 2u) << e.s.out;
  for (const Box &b : lower) {
    EXPECT_NEAR(b.bottom, 499, 1.5);
    EXPECT_NEAR(b.bottom - b.top + 1, 60, 1.5);
  }
  // The block's text is where it was, and no copy is left behind.
  auto t = db.open<host::Entity>(inner, host::OpenMode::ForRead);
  ASSERT_TRUE(t);
  EXPECT_EQ(std::get<host::TextData>(t->data()), text("HI", 0, 0, 0.3));
  EXPECT_EQ(liveKinds(db)["TEXT"], 0);
  EXPECT_EQ(liveKinds(db)["INSERT"], 3);
}

TEST_F(TextWalk, AttributesShowTheirValuesAndDefinitionsTheirTags) {
  BurnSession e(blank(800, 300), "walk-attributes", "", "GBURN\n0.01\nY\n");
  host::Database &db = e.db();
  textburn::useSansStyle(db);
  host::AttributeDefinitionData def;
  def.text = text("", 1, 2, 0.3);
  def.tag = "HIM";
  append(db, db.modelSpaceId(), def);
  host::ObjectId block;
  ASSERT_EQ(db.addRecord(host::TableKind::Block, std::make_unique<host::BlockRecord>("AB"), &block), host::Es::Ok);
  host::BlockReferenceData ref = reference("AB", 1, 0.5);
  host::AttributeData shown, hidden;
  shown.text = text("MEN", 1, 0.5, 0.3);
  shown.tag = "A";
  hidden.text = text("NOPE", 4, 0.5, 0.3);
  hidden.tag = "B";
  hidden.flags = host::kAttInvisible;
  ref.attributes = {shown, hidden};
  append(db, db.modelSpaceId(), ref);
  e.run();
  const BitmapModel burnt = e.engine();
  // HIM on row 100, MEN on row 250, nothing where the hidden one stands.
  EXPECT_EQ(glyphsIn(burnt, 0, 150).size(), 3u) << e.s.out;
  const std::vector<Box> values = glyphsIn(burnt, 150, 300);
  ASSERT_EQ(values.size(), 3u) << e.s.out;
  EXPECT_NEAR(values[0].bottom, 249, 1.5);
  EXPECT_LT(values.back().right, 300);
  EXPECT_EQ(liveKinds(db)["TEXT"], 0);
}

// An attribute in a style without a TrueType face is stroked from its shape
// font while texts in such styles are asked to be: 'Z' of this font strokes
// three units to the right of where a renderer would draw it.
TEST_F(TextWalk, AttributesInShapeFontsAreStrokedWhenAskedTo) {
  const auto folder = imagetest::scratch("walk-shape-font-support");
  setenv("KORVANE_SUPPORT_PATH", folder.c_str(), 1);
  FreeShapeFontCache();
  using namespace shapefontmaker;
  write((folder / "strokes.shx").string(), shapes({info("far", 10, 2), {90, "Z", {2, 0xF0, 0xF0, 1, 0xA4, 0}}}));
  for (int asked : {1, 0}) {
    SCOPED_TRACE(asked);
    reset();
    BurnSession e(blank(500, 300), "walk-shape-font", "", "GBURN\n0.01\nY\n");
    host::Database &db = e.db();
    auto style = std::make_unique<host::TextStyleRecord>("Strokes");
    style->fontFile = "strokes";
    ASSERT_EQ(db.addRecord(host::TableKind::Style, std::move(style)), host::Es::Ok);
    host::ObjectId block;
    ASSERT_EQ(db.addRecord(host::TableKind::Block, std::make_unique<host::BlockRecord>("AB"), &block), host::Es::Ok);
    host::BlockReferenceData ref = reference("AB", 0, 0);
    host::AttributeData a;
    a.text = text("Z", 0.5, 1, 1);
    a.text.style = "Strokes";
    a.tag = "A";
    ref.attributes = {a};
    append(db, db.modelSpaceId(), ref);
    TextAsShx = asked;
    e.run();
    const BitmapModel burnt = e.engine();
    EXPECT_EQ(writertest::inkNear(burnt, 350, 150, 2), asked == 1) << e.s.out;
    EXPECT_EQ(ink(burnt) > 0, true) << e.s.out;
  }
  TextAsShx = 1;
  FreeShapeFontCache();
  unsetenv("KORVANE_SUPPORT_PATH");
}

// A text wholly off the raster is done, not failed: the rest of the burn
// stands and no failure is shown; one half off is clipped at the edge.
TEST_F(TextWalk, ATextOffTheRasterIsDoneAndOneHalfOffIsClipped) {
  BurnSession e(blank(600, 300), "walk-off", "", "GBURN\n0.01\nN\n");
  host::Database &db = e.db();
  textburn::useSansStyle(db);
  append(db, db.modelSpaceId(), text("FAR", 10, 10, 0.4));
  append(db, db.modelSpaceId(), text("EDGE", 5.5, 1, 0.4));
  host::LineData l;
  l.start = {0.5, 2.5, 0}, l.end = {3.5, 2.5, 0};
  append(db, db.modelSpaceId(), l);
  e.run();
  const BitmapModel burnt = e.engine();
  EXPECT_FALSE(e.s.shown(PromptText(22))) << e.s.out;
  EXPECT_EQ(inkDown(burnt, 200, 40, 60), 1) << e.s.out;
  // EDGE starts at column 550: its first glyph is burnt, the rest is cut.
  const std::vector<Box> glyphs = glyphsIn(burnt, 100, 300);
  ASSERT_FALSE(glyphs.empty()) << e.s.out;
  EXPECT_GE(glyphs.front().left, 550);
  EXPECT_EQ(glyphs.back().right, 599);
  EXPECT_TRUE(liveKinds(db).empty() || liveKinds(db) == (std::map<std::string, int>{{"IMAGE", 1}}))
      << e.s.out;
}
