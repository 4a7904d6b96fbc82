// Loading each kind of shape font with every allocation failed in turn:
// the failure is reported, nothing leaks, the cache holds no half-read
// font, and the next try reads the font whole.
#include <string>

#include "plugin/rasterize/tests/fonttest.h"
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

} // namespace
