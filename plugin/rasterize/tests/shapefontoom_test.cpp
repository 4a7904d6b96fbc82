// Loading each kind of shape font with every allocation failed in turn:
// the failure is reported, nothing leaks, the cache holds no half-read
// font, and the next try reads the font whole.
#include <string>

#include "plugin/rasterize/glyphs.h"
#include "plugin/rasterize/shapetext.h"
#include "plugin/rasterize/tests/fonttest.h"
#include "plugin/rasterize/tests/writertest.h"
#include "tests/support/failing_new.h"

using namespace shapefontmaker;

namespace {

class ShapeFontMemoryTest : public fonttest::FontTest {};

TEST_F(ShapeFontMemoryTest, EveryFailedAllocationWhileLoadingLeavesNoHalfReadFont) {
  const std::vector<Glyph> glyphs = {info("m", 8, 2), {65, "A", {0x18, 0}}, {0x8140, "K", {0x28, 0}}};
  put("shapes.shx", shapes(glyphs));
  put("big.shx", bigfont(glyphs, {{0x81, 0x84}}));
  put("uni.shx", unifont(glyphs[0], {glyphs[1], glyphs[2]}));
  put("uni.pfb", {});
  for (const char *name : {"shapes", "big", "uni"}) {
    bool completed = false;
    for (long n = 0; n < 2000 && !completed; ++n) {
      FreeShapeFontCache();
      s.out.clear();
      testsupport::allocationsLeft = n;
      ShapeFont *font = OpenShapeFont(0, name, nullptr, nullptr, nullptr);
      completed = testsupport::allocationsLeft.load() >= 0;
      testsupport::allocationsLeft = -1;
      if (font == nullptr) {
        EXPECT_FALSE(completed) << name << " failed without a failed allocation";
        ShapeFont *again = OpenShapeFont(0, name, nullptr, nullptr, nullptr);
        ASSERT_NE(again, nullptr) << name << " " << n;
        EXPECT_EQ(again->outline, std::string(name) == "uni" ? 1 : 0) << name << " " << n;
        CloseFontFile(again);
        continue;
      }
      // A font handed out is whole.
      EXPECT_EQ(font->above, 8) << name << " " << n;
      int length = 0;
      EXPECT_NE(FindGlyph(font, 65, nullptr, &length), nullptr) << name << " " << n;
      ReleaseGlyphBuffer(font);
      CloseFontFile(font);
    }
    EXPECT_TRUE(completed) << name;
    ShapeFont *font = OpenShapeFont(0, name, nullptr, nullptr, nullptr);
    ASSERT_NE(font, nullptr) << name;
    EXPECT_EQ(font->above, 8);
    EXPECT_EQ(font->outline, std::string(name) == "uni" ? 1 : 0);
  }
}

class ShapeTextMemoryTest : public edittest::EditTest {};

// The string writer with every allocation failed in turn, the fonts read
// afresh each time: it answers 2 and says so, or draws the whole text.
TEST_F(ShapeTextMemoryTest, EveryFailedAllocationWhileWritingTextAnswersFailed) {
  writertest::Burn b(400, 200, "shape-text-memory");
  const auto folder = shelltest::scratch("shape-text-memory-fonts");
  setenv("KORVANE_SUPPORT_PATH", folder.c_str(), 1);
  write((folder / "m.shx").string(), shapes({info("m", 10, 2), {65, "A", {1, 0xA4, 2, 0xAC, 1, 0x80, 0}}}));
  write((folder / "mb.shx").string(), bigfont({info("mb", 10, 0), {32, "", {2, 0x60, 0}}}, {{0x81, 0x84}}));
  GlyphRecord record;
  record.x = 1, record.y = 0.5, record.height = 1;
  bool completed = false;
  for (long n = 0; n < 3000 && !completed; ++n) {
    FreeShapeFontCache();
    b.edit.s.out.clear();
    const auto &boxes = b.edit.s.session.boxes().messageBoxes();
    const size_t boxesBefore = boxes.size();
    int result = -1;
    b.burn([&] {
      testsupport::allocationsLeft = n;
      result = RasterizeShapeFontString(nullptr, "%%uA A", "mb", "m", &record, 0, nullptr, 1);
      completed = testsupport::allocationsLeft.load() >= 0;
      testsupport::allocationsLeft = -1;
    });
    if (completed) {
      EXPECT_EQ(result, 0) << n << b.edit.s.out;
    } else if (result == 2) {
      // Ours on the command line, or the engine's in a message box.
      const bool boxed = boxes.size() > boxesBefore && boxes.back().text.find("memory") != std::string::npos;
      EXPECT_TRUE(b.edit.s.out.find("memory") != std::string::npos || boxed) << n << b.edit.s.out;
    }
  }
  EXPECT_TRUE(completed);
  FreeShapeFontCache();
  unsetenv("KORVANE_SUPPORT_PATH");
}

} // namespace
