// Raster text: the angle helpers and justification table worked by hand,
// and GTEXT, GCTEXT and GHTEXT run by scripts on a scan 100 pixels to the
// drawing unit: TrueType text burnt where pango-view puts the same string
// at the same size, hybrid mode keeping the new entity, every prompt
// cancelled leaving raster and drawing as they were.
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/entity.h"
#include "plugin/commands/othercommands.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/rasterize/rastertextitem.h"
#include "plugin/rasterize/tests/burntest.h"
#include "plugin/rasterize/tests/textburn.h"
#include "plugin/shell/dbhelpers.h"

using namespace edittest;
using textburn::Box;

namespace {

constexpr double kDegree = std::numbers::pi / 180;

class RasterText : public EditTest {};

// A session on a blank scan whose drawing uses the DejaVu Sans style.
struct TextSession : EditSession {
  TextSession(uint32_t columns, uint32_t rows, const std::string &name, const std::string &commands,
              bool white = false)
      : EditSession(BitmapModel(rows, columns), name, commands) {
    textburn::useSansStyle(db());
    if (white) s.session.options().modelBackground = 0x00FFFFFF;
  }
  host::Database &db() { return s.session.documents().curDocument()->database(); }
  std::map<std::string, int> kinds() { return burntest::liveKinds(db()); }
};

} // namespace

TEST(TextAngles, FoldAndSnapAsWorkedByHand) {
  struct Case {
    double degrees, folded;
  } folds[] = {{0, 0}, {30, 30}, {150, 30}, {210, 30}, {330, 30}, {-30, 30}, {90, 90}, {270, 90}, {180, 0}};
  for (const Case &c : folds) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(FoldTextAngle(c.degrees * kDegree), c.folded * kDegree, 1e-12);
  }
  EXPECT_EQ(FoldTextAngle(-0.0), 0.0);
  struct Snap {
    double degrees, snapped;
  } snaps[] = {{0, 0}, {31.5, 31.5}, {31.4, 30}, {33.8, 35}, {88.6, 88.6}, {88.7, 90}, {46.2, 45}, {47, 47}};
  for (const Snap &c : snaps) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(SnapAngleToFiveDegrees(c.degrees * kDegree), c.snapped * kDegree, 1e-12);
  }
}

TEST(TextAngles, JustificationToAttachment) {
  using H = host::TextHAlign;
  using V = host::TextVAlign;
  const H hs[] = {H::Left, H::Center, H::Right, H::Aligned, H::Middle, H::Fit};
  const int expected[4][6] = {{7, 8, 9, 7, 5, 7}, {7, 8, 9, 7, 5, 7}, {4, 5, 6, 7, 5, 7}, {1, 2, 3, 7, 5, 7}};
  const V vs[] = {V::Baseline, V::Bottom, V::Middle, V::Top};
  for (int v = 0; v < 4; ++v)
    for (int h = 0; h < 6; ++h) {
      host::TextData t;
      t.vAlign = vs[v], t.hAlign = hs[h];
      EXPECT_EQ(TextJustifyToAttachment(t), expected[v][h]) << v << " " << h;
    }
}

// HELLO half a unit high at (1, 1): its glyphs stand on row 300 of the
// 400-row scan from column 100, as wide and as far apart as pango-view
// draws them at the same size.
TEST_F(RasterText, GtextBurnsTheGlyphsPangoDraws) {
  const double cap = textburn::pangoCapHeight("gtext-pango");
  ASSERT_GT(cap, 0.5);
  const std::vector<Box> reference = textburn::pangoGlyphs("HELLO", 50 / cap, "gtext-pango");
  ASSERT_EQ(reference.size(), 5u);
  TextSession e(800, 400, "gtext", "GTEXT\n1,1\n0.5\n0\nHELLO\n");
  e.run();
  const BitmapModel burnt = e.engine();
  const std::vector<Box> glyphs = textburn::glyphBoxes(burnt);
  ASSERT_EQ(glyphs.size(), 5u) << e.s.out;
  // The baseline is the insertion point's row, the first glyph starts
  // after the H's left bearing.
  EXPECT_NEAR(glyphs[0].bottom, 299, 1.5);
  EXPECT_GE(glyphs[0].left, 100);
  EXPECT_LE(glyphs[0].left, 100 + 10);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    SCOPED_TRACE("glyph " + std::to_string(i));
    const Box &g = glyphs[i], &r = reference[i];
    EXPECT_NEAR(g.left - glyphs[0].left, r.left - reference[0].left, 1);
    EXPECT_NEAR(g.right - glyphs[0].left, r.right - reference[0].left, 1);
    EXPECT_NEAR(g.top - glyphs[0].bottom, r.top - reference[0].bottom, 1);
    EXPECT_NEAR(g.bottom - glyphs[0].bottom, r.bottom - reference[0].bottom, 1);
  }
  // Hybrid mode off: only the raster text remains.
  EXPECT_EQ(e.kinds().count("MTEXT"), 0u);
}

TEST_F(RasterText, HybridModeKeepsTheNewText) {
  TextSession e(600, 300, "gtext-hybrid", "GHYBRIDMODE\n1\nGTEXT\n1,1\n0.5\n0\nHELLO\n");
  e.run();
  EXPECT_GT(burntest::ink(e.engine()), 500u) << e.s.out;
  EXPECT_EQ(e.kinds()["MTEXT"], 1) << e.s.out;
}

// Text of colour 7 is white: on a white model space it has the background's
// colour and pastes nothing.
TEST_F(RasterText, WhiteTextOnAWhiteBackgroundPastesNothing) {
  TextSession e(600, 300, "gtext-white", "GTEXT\n1,1\n0.5\n0\nHELLO\n", true);
  e.run();
  EXPECT_EQ(burntest::ink(e.engine()), 0u) << e.s.out;
}

// A text turned 90 degrees reads upwards: taller than wide.
TEST_F(RasterText, TurnedTextStandsUp) {
  TextSession e(400, 600, "gtext-turned", "GTEXT\n2,1\n0.5\n90\nHELLO\n");
  e.run();
  const BitmapModel burnt = e.engine();
  int left = 9999, right = -1, top = 9999, bottom = -1;
  for (uint32_t y = 0; y < burnt.rows; ++y)
    for (uint32_t x = 0; x < burnt.columns; ++x)
      if (burnt.get(x, y)) left = std::min(left, int(x)), right = std::max(right, int(x)), top = std::min(top, int(y)),
                           bottom = std::max(bottom, int(y));
  ASSERT_GE(right, 0) << e.s.out;
  EXPECT_GT(bottom - top, 2 * (right - left));
  EXPECT_NEAR(bottom, 500, 12);
  EXPECT_LE(right, 201);
}

TEST_F(RasterText, CancelAtEveryPromptLeavesRasterAndDrawing) {
  const char *scripts[] = {
      "GTEXT\n",
      "GTEXT\n1,1\n",
      "GTEXT\n1,1\n0.5\n",
      "GTEXT\n1,1\n0.5\n0\n",
      "GCTEXT\n",
      "GCTEXT\n1,1\n",
      "GCTEXT\n1,1\n3,1\n",
      "GCTEXT\n1,1\n3,1\n0.6\n",
      "GCTEXT\n1,1\n3,1\n0.6\n\n",
      "GCTEXT\n1,1\n3,1\n0.6\n\n0.5\n",
      "GHTEXT\n",
      "GHTEXT\n1.2,1.2\n",
      "GHTEXT\n1.2,1.2\n\n",
  };
  for (const char *script : scripts) {
    SCOPED_TRACE(script);
    reset();
    BitmapModel picture(300, 600);
    for (uint32_t y = 210; y < 250; ++y)
      for (uint32_t x = 120; x < 200; ++x) picture.set(x, y, 1);
    EditSession e(picture, "text-cancel", script);
    textburn::useSansStyle(e.s.session.documents().curDocument()->database());
    host::TextData t;
    t.position = {1, 1, 0};
    t.height = 0.4;
    t.text = "OLD";
    t.style = "SANS";
    ASSERT_EQ(e.s.session.documents().curDocument()->database().appendEntity(
                  std::make_unique<host::Entity>(host::EntityData(t))),
              host::Es::Ok);
    host::Database &db = e.s.session.documents().curDocument()->database();
    auto before = burntest::liveKinds(db);
    before["IMAGE"] = 1;
    e.run();
    EXPECT_EQ(differences(e.engine(), picture), "") << e.s.out;
    EXPECT_EQ(burntest::liveKinds(db), before) << e.s.out;
    // The text keeps its string and stays visible.
    auto ms = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
    for (host::ObjectId id : ms->entities())
      if (auto ent = db.open<host::Entity>(id, host::OpenMode::ForRead))
        if (const auto *text = std::get_if<host::TextData>(&ent->data())) {
          EXPECT_EQ(text->text, "OLD");
          EXPECT_TRUE(ent->visible());
        }
  }
}

// A scan with a black block at columns 120 to 199, rows 210 to 249, and a
// text OLD 0.4 high at (1, 1) in the drawing, added over the scan by the
// command ADDOLD.
struct BlockAndText;
BlockAndText *adding = nullptr;
struct BlockAndText {
  BlockAndText() : picture(300, 600) {
    for (uint32_t y = 210; y < 250; ++y)
      for (uint32_t x = 120; x < 200; ++x) picture.set(x, y, 1);
  }
  void addText(host::Database &db) {
    textburn::useSansStyle(db);
    host::TextData t;
    t.position = {1, 1, 0};
    t.height = 0.4;
    t.text = "OLD";
    t.style = "SANS";
    ASSERT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData(t)), {}, &id), host::Es::Ok);
  }
  void registerAdd() {
    adding = this;
    acedRegCmds()->addCommand("TEXTTEST", "ADDOLD", "ADDOLD", host::ACRX_CMD_MODAL, [] {
      adding->addText(*WorkingDatabase());
      return host::RTNORM;
    });
  }
  BitmapModel picture;
  host::ObjectId id;
};

// The outlined block is erased and NEW burnt from the outline's first
// corner, turned as its first edge.
TEST_F(RasterText, GctextReplacesTheOutlinedRaster) {
  BlockAndText f;
  EditSession e(f.picture, "gctext", "GCTEXT\n1.1,0.4\n2.1,0.4\n2.1,1.0\n\n0.3\nNEW\n");
  f.addText(e.s.session.documents().curDocument()->database());
  e.run();
  const BitmapModel burnt = e.engine();
  const std::vector<Box> glyphs = textburn::glyphBoxes(burnt);
  ASSERT_EQ(glyphs.size(), 3u) << e.s.out;
  EXPECT_NEAR(glyphs[0].bottom, 259, 1.5) << e.s.out;
  EXPECT_NEAR(glyphs[0].top, 230, 1.5) << e.s.out;
  EXPECT_GE(glyphs[0].left, 110);
  auto kinds = burntest::liveKinds(e.s.session.documents().curDocument()->database());
  EXPECT_EQ(kinds.count("MTEXT"), 0u);
}

// One undo after GCTEXT takes the text and the erase under it back
// together: the raster is the scan again, and a second undo brings both.
TEST_F(RasterText, GctextIsUndoneAsOneEdit) {
  BlockAndText f;
  EditSession e(f.picture, "gctext-undo", "GCTEXT\n1.1,0.4\n2.1,0.4\n2.1,1.0\n\n0.3\nNEW\nUNDOTEXT\n");
  acedRegCmds()->addCommand("TEXTTEST", "UNDOTEXT", "UNDOTEXT", host::ACRX_CMD_MODAL, [] {
    RasterUndo();
    return host::RTNORM;
  });
  e.run();
  EXPECT_EQ(differences(e.engine(), f.picture), "") << e.s.out;
  EXPECT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(textburn::glyphBoxes(e.engine()).size(), 3u) << e.s.out;
}

// GHTEXT edits the text in place: the raster under it is erased, the new
// string burnt where the text stands, and the text keeps the new string.
TEST_F(RasterText, GhtextBurnsTheEditedText) {
  BlockAndText f;
  for (uint32_t y = 160; y < 200; ++y)
    for (uint32_t x = 100; x < 180; ++x) f.picture.set(x, y, 1);
  EditSession e(f.picture, "ghtext", "ADDOLD\nGHTEXT\n1.1,1.1\n\nNEW\n");
  host::Database &db = e.s.session.documents().curDocument()->database();
  f.registerAdd();
  e.run();
  const BitmapModel burnt = e.engine();
  auto text = db.open<host::Entity>(f.id, host::OpenMode::ForRead);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<host::TextData>(text->data()).text, "NEW") << e.s.out;
  EXPECT_TRUE(text->visible());
  // The block below the text is untouched; the raster under the text holds
  // the three glyphs of NEW standing on row 200.
  for (uint32_t x = 120; x < 200; ++x) EXPECT_TRUE(burnt.get(x, 230)) << x;
  BitmapModel upper(200, 600);
  for (uint32_t y = 0; y < 205; ++y)
    for (uint32_t x = 0; x < 600; ++x) upper.set(x, y < 200 ? y : 199, burnt.get(x, y));
  const std::vector<Box> glyphs = textburn::glyphBoxes(upper);
  ASSERT_EQ(glyphs.size(), 3u) << e.s.out;
  EXPECT_NEAR(glyphs[0].bottom, 199, 1.5);
  EXPECT_NEAR(glyphs[0].top, 160, 1.5);
}
