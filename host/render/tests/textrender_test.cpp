// The off-screen text renderer: text styles to typefaces, requests it
// refuses, a text drawn alone in its layer's colour with no blended pixels,
// an invisible one not at all, and multiline extents measured line by line.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/symtab.h"
#include "host/render/tests/drawingkit.h"
#include "host/render/textrender.h"

namespace {

// Registers a text style under the given name with only its font file set. ASSERT_EQ leaves just
// this helper when the record is refused, so the calling test carries on with the failure
// recorded.
void addStyle(host::Database &db, const std::string &name, const std::string &file) {
  auto style = std::make_unique<host::TextStyleRecord>(name);
  style->fontFile = file;
  ASSERT_EQ(db.addRecord(host::TableKind::Style, std::move(style)), host::Es::Ok);
}

// The baseline is at y 1 and the capitals are one unit high, so they reach y 2. A test must add
// the style SANS first, or the text is drawn and measured in the fallback face.
host::TextData hello() {
  host::TextData t;
  t.position = {1, 1, 0};
  t.height = 1;
  t.text = "HELLO";
  t.style = "SANS";
  return t;
}

// The view is 8 by 4 units, so a width twice the height fills the picture exactly: 800 by 400
// gives 100 pixels a unit, 80 by 40 gives 10.
host::TextRenderRequest request(int width, int height) {
  host::TextRenderRequest r;
  r.viewMin = {0, 0, 0}, r.viewMax = {8, 4, 0};
  r.width = width, r.height = height;
  r.background = {0, 0, 0, 255};
  return r;
}

} // namespace

TEST(TextRender, StylesNameTheirTypefaces) {
  host::Database db;
  addStyle(db, "SANS", "DejaVuSans.ttf");
  addStyle(db, "FOLDER", "/fonts/DEJAVUSANSMONO.TTF");
  addStyle(db, "GONE", "NoSuchFace.otf");
  addStyle(db, "SHAPES", "romans");
  // Style names and font file names match whatever their case. GONE has a font extension but no
  // installed file, so its family is the file name less its last four characters; romans has no
  // such extension and gives an empty face, as does a style not in the table.
  const std::tuple<const char *, std::string, bool> cases[] = {
      {"SANS", "DejaVu Sans", true},     {"folder", "DejaVu Sans Mono", true}, {"GONE", "NoSuchFace", true},
      {"SHAPES", "", false},             {"MISSING", "", false},
  };
  for (const auto &[style, family, trueType] : cases) {
    SCOPED_TRACE(style);
    const host::TextFace face = host::textStyleFace(db, style);
    EXPECT_EQ(face.family, family);
    EXPECT_EQ(face.trueType, trueType);
  }
}

TEST(TextRender, RefusedRequestsLeaveThePictureAlone) {
  host::Database db;
  addStyle(db, "SANS", "DejaVuSans.ttf");
  const host::ObjectId text = rendertest::add(db, hello());
  host::LineData l;
  l.end = {1, 1, 0};
  const host::ObjectId line = rendertest::add(db, l);
  host::RgbaImage picture;
  // A marker value: the renderer writes its output only once drawing has succeeded, so 7 must
  // survive each refusal.
  picture.width = 7;
  EXPECT_EQ(host::renderTextEntity(db, line, request(80, 40), &picture), host::TextRenderStatus::NotText);
  EXPECT_EQ(host::renderTextEntity(db, host::ObjectId{}, request(80, 40), &picture), host::TextRenderStatus::NotText);
  EXPECT_EQ(host::renderTextEntity(db, text, request(0, 40), &picture), host::TextRenderStatus::BadSize);
  EXPECT_EQ(host::renderTextEntity(db, text, request(80, host::kMaxTextDevice + 1), &picture),
            host::TextRenderStatus::BadSize);
  // A view of no height has no scale, so it is refused as a bad size although its pixel counts are
  // fine.
  host::TextRenderRequest flat = request(80, 40);
  flat.viewMax.y = flat.viewMin.y;
  EXPECT_EQ(host::renderTextEntity(db, text, flat, &picture), host::TextRenderStatus::BadSize);
  EXPECT_EQ(picture.width, 7);
  EXPECT_TRUE(picture.bytes.empty());
}

// Red from its layer on black: every pixel is one or the other, the red
// ones inside the text's measured extents.
TEST(TextRender, ATextIsDrawnInItsLayersColourWithoutBlends) {
  host::Database db;
  addStyle(db, "SANS", "DejaVuSans.ttf");
  rendertest::addLayer(db, "RED", 1);
  const host::ObjectId id = rendertest::add(db, hello(), host::kColorByLayer, "RED");
  host::RgbaImage picture;
  ASSERT_EQ(host::renderTextEntity(db, id, request(800, 400), &picture), host::TextRenderStatus::Ok);
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 400);
  host::Extents3d box;
  ASSERT_TRUE(host::textEntityExtents(db, hello(), &box));
  std::set<std::tuple<int, int, int, int>> colours;
  int red = 0, outside = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t *p = picture.row(y) + x * 4;
      colours.insert({p[0], p[1], p[2], p[3]});
      if (p[0] == 255) {
        ++red;
        // The pixel's centre in model units, with y turned over because rows run down: pixel (100,
        // 250) is at (1.005, 1.495).
        const double mx = (x + 0.5) / 100, my = 4 - (y + 0.5) / 100;
        // The margin of 0.02 units is two pixels at this scale.
        outside += mx < box.min.x - 0.02 || mx > box.max.x + 0.02 || my < box.min.y - 0.02 || my > box.max.y + 0.02;
      }
    }
  // One blended edge pixel would add a third colour to the set.
  EXPECT_EQ(colours, (std::set<std::tuple<int, int, int, int>>{{0, 0, 0, 255}, {255, 0, 0, 255}}));
  EXPECT_GT(red, 5000);
  EXPECT_EQ(outside, 0);
  // The cap height is the text's height: the box reaches one unit above
  // the baseline, and a quarter em below it.
  EXPECT_NEAR(box.max.y, 2, 1e-9);
  // One em is 1 / 0.729 units here, so the box's bottom is near 0.657.
  EXPECT_NEAR(box.min.y, 1 - 0.25 / 0.729, 0.02);
}

TEST(TextRender, AnInvisibleTextDrawsNothing) {
  host::Database db;
  addStyle(db, "SANS", "DejaVuSans.ttf");
  const host::ObjectId id = rendertest::add(db, hello());
  // The temporary handle ends with this statement, before the renderer opens the same entity for
  // reading.
  db.open<host::Entity>(id, host::OpenMode::ForWrite)->setVisible(false);
  host::RgbaImage picture;
  ASSERT_EQ(host::renderTextEntity(db, id, request(80, 40), &picture), host::TextRenderStatus::Ok);
  // Steps of four bytes compare each pixel's red with the background's 0.
  for (size_t i = 0; i < picture.bytes.size(); i += 4) ASSERT_EQ(picture.bytes[i], 0) << i;
}

TEST(TextRender, MultilineTextIsAsWideAsItsWidestLine) {
  host::Database db;
  addStyle(db, "SANS", "DejaVuSans.ttf");
  host::MTextData one, two;
  one.height = two.height = 0.5;
  one.style = two.style = "SANS";
  one.contents = "WIDE LINE";
  // The \P code starts a new line, so the short AB must not change the width.
  two.contents = "AB\\PWIDE LINE";
  host::MTextMetrics a, b;
  ASSERT_TRUE(host::measureMText(db, one, &a));
  ASSERT_TRUE(host::measureMText(db, two, &b));
  EXPECT_NEAR(a.actualWidth, b.actualWidth, 1e-9);
  EXPECT_GT(a.actualWidth, 3);
  // One more line adds 1.667 text heights, 0.8335 units here.
  EXPECT_NEAR(b.actualHeight - a.actualHeight, 1.667 * 0.5, 1e-6);
}
