// Shape fonts of the three kinds read from files our maker writes: their
// font information and glyphs, the special signs by version, the fallback
// to the question mark, the cache of six, names and paths longer than any
// fixed field, the outline companion, and damaged files refused or read
// only as far as they hold.
#include <filesystem>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "plugin/rasterize/glyphs.h"
#include "plugin/rasterize/tests/fonttest.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

using namespace shapefontmaker;

namespace {

class ShapeFontTest : public fonttest::FontTest {
protected:
  // The codes of glyph number in the font, as a vector.
  static Bytes glyph(ShapeFont *font, int number) {
    int length = -1;
    const unsigned char *codes = FindGlyph(font, number, nullptr, &length);
    if (codes == nullptr) return {0xEE};
    Bytes out(codes, codes + length);
    ReleaseGlyphBuffer(font);
    return out;
  }
};

const std::vector<Glyph> kLetters = {info("letters", 8, 2, 0), {65, "A", {0x18, 0}}, {66, "B", {0x28, 0}},
                                     {63, "QUESTION", {0x14, 0}}};

TEST_F(ShapeFontTest, EachKindAndVersionReadsItsGlyphsAndFontInformation) {
  put("shapes10.shx", shapes(kLetters, "1.0"));
  put("shapes11.shx", shapes(kLetters, "1.1"));
  put("big.shx", bigfont({info("big", 9, 0), {0x8140, "", {0x30, 0}}, {32, "", {0x20, 0}}}, {{0x81, 0x9F}, {0xE0, 0xEF}}));
  put("uni.shx", unifont(info("uni", 10, 3, 1), {{0x2205, "", {0x44, 0}}, {65, "", {0x18, 0}}}));
  int above = 0, below = 0, modes = 0;
  ShapeFont *s10 = OpenShapeFont(0, "shapes10", &above, &below, &modes);
  ASSERT_NE(s10, nullptr) << s.out;
  EXPECT_EQ(s10->kind, kShapeFontShapes);
  EXPECT_EQ(s10->version, 10);
  EXPECT_EQ(s10->count, 4);
  EXPECT_EQ(above, 8);
  EXPECT_EQ(below, 2);
  EXPECT_EQ(glyph(s10, 66), (Bytes{0x28, 0}));
  ShapeFont *s11 = OpenShapeFont(0, "shapes11.shx", nullptr, nullptr, nullptr);
  ASSERT_NE(s11, nullptr);
  EXPECT_EQ(s11->version, 11);

  ShapeFont *big = OpenShapeFont(0, "big", &above, &below, nullptr);
  ASSERT_NE(big, nullptr) << s.out;
  EXPECT_EQ(big->kind, kShapeFontBig);
  EXPECT_EQ(above, 9);
  EXPECT_EQ(below, 9) << "a big font's below of 0 takes above";
  EXPECT_EQ(glyph(big, 0x8140), (Bytes{0x30, 0}));
  EXPECT_EQ(big->inUse, nullptr);
  EXPECT_EQ(FindGlyph(big, 0x8141, nullptr, nullptr), nullptr) << "no fallback in big fonts";
  EXPECT_EQ(IsBigFontLeadByte(big, 0x81), 1);
  EXPECT_EQ(IsBigFontLeadByte(big, 0xEF), 1);
  EXPECT_EQ(IsBigFontLeadByte(big, 0xA0), 0);
  EXPECT_EQ(IsBigFontLeadByte(nullptr, 0x81), 0);
  CloseFontFile(big);
  EXPECT_EQ(OpenShapeFont(0, "big.shx", nullptr, nullptr, nullptr), big) << "reopened from the cache";
  EXPECT_EQ(glyph(big, 32), (Bytes{0x20, 0}));

  ShapeFont *uni = OpenShapeFont(0, "uni", &above, &below, &modes);
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(uni->kind, kShapeFontUnicode);
  EXPECT_EQ(uni->version, 0);
  EXPECT_EQ(above, 10);
  EXPECT_EQ(modes, 1);
  EXPECT_EQ(uni->count, 3);
  EXPECT_EQ(glyph(uni, 0x2205), (Bytes{0x44, 0}));
  EXPECT_EQ(glyph(uni, kGlyphDiameter), (Bytes{0x44, 0}));
  EXPECT_EQ(s.out.find(PromptText(455)), std::string::npos) << s.out;
}

// %%d is the catalogue's number in a 1.0 font, 256 in a 1.1 font and 176
// in a Unicode font; a missing glyph draws the question mark silently, and
// only a missing question mark is reported.
TEST_F(ShapeFontTest, SpecialSignsFollowTheVersionAndMissingGlyphsFallBackToTheQuestionMark) {
  std::vector<Glyph> glyphs = kLetters;
  glyphs.push_back({176, "DEG", {0x11, 0}});
  glyphs.push_back({256, "DEG11", {0x12, 0}});
  put("v10.shx", shapes(glyphs, "1.0"));
  put("v11.shx", shapes(glyphs, "1.1"));
  put("u.shx", unifont(info("u", 8, 2), {{176, "", {0x13, 0}}, {63, "", {0x14, 0}}}));
  put("noquestion.shx", shapes({info("nq", 8, 2), {65, "A", {0x18, 0}}}));
  EXPECT_EQ(glyph(OpenShapeFont(0, "v10", nullptr, nullptr, nullptr), kGlyphDegree), (Bytes{0x11, 0}));
  EXPECT_EQ(glyph(OpenShapeFont(0, "v11", nullptr, nullptr, nullptr), kGlyphDegree), (Bytes{0x12, 0}));
  EXPECT_EQ(glyph(OpenShapeFont(0, "u", nullptr, nullptr, nullptr), kGlyphDegree), (Bytes{0x13, 0}));
  EXPECT_EQ(glyph(OpenShapeFont(0, "v10", nullptr, nullptr, nullptr), 90), (Bytes{0x14, 0}));
  EXPECT_EQ(s.out.find("number"), std::string::npos) << s.out;
  EXPECT_EQ(glyph(OpenShapeFont(0, "noquestion", nullptr, nullptr, nullptr), 90), (Bytes{0xEE}));
  EXPECT_NE(s.out.find("Shape noquestion.shx number 63 not found."), std::string::npos) << s.out;
}

// The seventh font evicts the one handed out longest ago; asking with the
// extension finds the cached font, asking without it reads the file again.
TEST_F(ShapeFontTest, TheCacheKeepsTheSixLastHandedOut) {
  for (int i = 1; i <= 7; ++i)
    put("f" + std::to_string(i) + ".shx", shapes({info("f", static_cast<uint8_t>(i), 1), {65, "A", {0x10, 0}}}));
  ShapeFont *first = OpenShapeFont(0, "f1.shx", nullptr, nullptr, nullptr);
  for (int i = 2; i <= 6; ++i) OpenShapeFont(0, ("f" + std::to_string(i) + ".shx").c_str(), nullptr, nullptr, nullptr);
  put("f1.shx", shapes({info("f", 40, 1), {65, "A", {0x10, 0}}}));
  put("f2.shx", shapes({info("f", 50, 1), {65, "A", {0x10, 0}}}));
  int above = 0;
  EXPECT_EQ(OpenShapeFont(0, "f1.shx", &above, nullptr, nullptr), first);
  EXPECT_EQ(above, 1) << "not read again";
  OpenShapeFont(0, "f7.shx", nullptr, nullptr, nullptr);
  EXPECT_EQ(OpenShapeFont(0, "f1.shx", &above, nullptr, nullptr), first);
  EXPECT_EQ(above, 1) << "f1 was handed out after f2";
  OpenShapeFont(0, "f2.shx", &above, nullptr, nullptr);
  EXPECT_EQ(above, 50) << "f2 was evicted and is read again";
  ShapeFont *again = OpenShapeFont(0, "f1", &above, nullptr, nullptr);
  EXPECT_EQ(above, 40) << "without the extension the file is read again";
  EXPECT_EQ(again->name, "f1.shx");
}

// Font information first skipped (a shape file) is read when text asks.
TEST_F(ShapeFontTest, FontInformationSkippedOnceIsReadWhenTextNeedsIt) {
  put("marks.shx", shapes({info("marks", 12, 4), {132, "TICK", {0x14, 0}}}));
  int above = -1;
  ShapeFont *font = OpenShapeFont(1, "marks", &above, nullptr, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(above, 0);
  EXPECT_EQ(OpenShapeFont(0, "marks.shx", &above, nullptr, nullptr), font);
  EXPECT_EQ(above, 12);
}

// A name beyond 31 bytes and a path beyond 1035 are kept whole: two names
// that agree in their first 31 bytes are two fonts, each found again.
TEST_F(ShapeFontTest, LongNamesAndPathsAreStoredWholeAndComparedExactly) {
  std::filesystem::path deep = folder;
  for (int i = 0; i < 12; ++i) deep /= std::string(100, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  setenv("KORVANE_SUPPORT_PATH", deep.c_str(), 1);
  const std::string stem(40, 'n');
  shapefontmaker::write((deep / (stem + "1.shx")).string(), shapes({info("one", 11, 1), {65, "A", {0x10, 0}}}));
  shapefontmaker::write((deep / (stem + "2.shx")).string(), shapes({info("two", 22, 1), {65, "A", {0x10, 0}}}));
  int above = 0;
  ShapeFont *one = OpenShapeFont(0, (stem + "1.shx").c_str(), &above, nullptr, nullptr);
  ASSERT_NE(one, nullptr) << s.out;
  EXPECT_EQ(above, 11);
  EXPECT_GT(one->path.size(), 1035u);
  EXPECT_EQ(one->path, (deep / (stem + "1.shx")).string());
  ShapeFont *two = OpenShapeFont(0, (stem + "2.shx").c_str(), &above, nullptr, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(two, one);
  EXPECT_EQ(above, 22);
  EXPECT_EQ(OpenShapeFont(0, (stem + "1.shx").c_str(), &above, nullptr, nullptr), one);
  EXPECT_EQ(one->name, stem + "1.shx");
}

TEST_F(ShapeFontTest, AnOutlineCompanionOnTheSupportPathMarksTheFont) {
  put("plain.shx", shapes(kLetters));
  put("filled.shx", shapes(kLetters));
  put("filled.pfb", {});
  EXPECT_EQ(OpenShapeFont(0, "plain", nullptr, nullptr, nullptr)->outline, 0);
  EXPECT_EQ(OpenShapeFont(0, "filled", nullptr, nullptr, nullptr)->outline, 1);
}

// A font that is not found falls back to the font of FONTALT, then to
// simplex.shx, and is reported when those are missing too.
TEST_F(ShapeFontTest, AMissingFontFallsBackToSimplexOrIsReported) {
  EXPECT_EQ(OpenShapeFont(0, "nowhere", nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(s.out.find("Font file nowhere.shx not found."), std::string::npos) << s.out;
  put("simplex.shx", shapes(kLetters));
  put("alt.shx", shapes(kLetters));
  resbuf value{};
  value.restype = host::RTSTR;
  value.resval.rstring = const_cast<char *>("alt.shx");
  ASSERT_EQ(acedSetVar("FONTALT", &value), host::RTNORM);
  ShapeFont *font = OpenShapeFont(0, "nowhere", nullptr, nullptr, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->path.find("alt.shx"), std::string::npos);
  value.resval.rstring = const_cast<char *>("");
  ASSERT_EQ(acedSetVar("FONTALT", &value), host::RTNORM);
  font = OpenShapeFont(0, "elsewhere", nullptr, nullptr, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->path.find("simplex.shx"), std::string::npos);
}

TEST_F(ShapeFontTest, AUnicodeFontPromisingMoreThanItHoldsIsReadToItsEnd) {
  put("short.shx", unifont(info("s", 8, 2), {{65, "", {0x10, 0}}, {66, "", {0x20, 0}}}, 500));
  ShapeFont *font = OpenShapeFont(0, "short", nullptr, nullptr, nullptr);
  ASSERT_NE(font, nullptr) << s.out;
  EXPECT_EQ(font->count, 3);
  EXPECT_EQ(glyph(font, 66), (Bytes{0x20, 0}));
}

Bytes withByte(Bytes b, size_t at, uint8_t value) {
  b.at(at) = value;
  return b;
}

Bytes cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Damaged files: the message names what is wrong and nothing is read
// outside the file.
TEST_F(ShapeFontTest, DamagedFontsAreRefusedWithTheirMessage) {
  const Bytes good = shapes(kLetters);
  const Bytes big = bigfont({info("big", 9, 0), {0x8140, "", {0x30, 0}}}, {{0x81, 0x9F}});
  const struct {
    const char *what;
    Bytes bytes;
    int message;
  } cases[] = {
      {"ten bytes", cut(good, 10), 451},
      {"a header without its counts", cut(good, 27), 451},
      {"another signature", withByte(good, 0, 'X'), 452},
      {"more index entries than the file holds", withByte(good, 29, 0x70), 457},
      {"a negative glyph count", withByte(good, 29, 0x80), 452},
      {"a definition length of 0", withByte(withByte(good, 32, 0), 33, 0), 452},
      {"definitions beyond the end", cut(good, good.size() - 3), 457},
      {"escape ranges beyond the end", withByte(big, 30, 0x40), 457},
      {"a Unicode font information of negative length",
       withByte(unifont(info("u", 8, 2), {}), 30, 0x80), 452},
  };
  for (const auto &c : cases) {
    s.out.clear();
    FreeShapeFontCache();
    put("bad.shx", c.bytes);
    EXPECT_EQ(OpenShapeFont(0, "bad", nullptr, nullptr, nullptr), nullptr) << c.what;
    char expected[2048];
    FormatTextInto(expected, sizeof expected, PromptText(c.message), (folder / "bad.shx").string().c_str());
    EXPECT_NE(s.out.find(expected), std::string::npos) << c.what << ": " << s.out;
  }
}

// Big-font index entries that point outside the file are dropped; a glyph
// name without its terminator gives no codes instead of running on.
TEST_F(ShapeFontTest, EntriesOutsideTheFileAndUnendedNamesReadNothingBeyond) {
  Bytes big = bigfont({info("big", 9, 0), {0x8140, "", {0x30, 0}}, {0x8141, "", {0x31, 0}}}, {{0x81, 0x9F}});
  // The third entry's offset (bytes 55..58) far beyond the end.
  big.at(58) = 0x7F;
  put("big.shx", big);
  ShapeFont *font = OpenShapeFont(0, "big", nullptr, nullptr, nullptr);
  ASSERT_NE(font, nullptr) << s.out;
  EXPECT_EQ(font->count, 2);
  EXPECT_EQ(glyph(font, 0x8140), (Bytes{0x30, 0}));
  EXPECT_EQ(FindGlyph(font, 0x8141, nullptr, nullptr), nullptr);

  Bytes b = shapes({info("nn", 8, 2), {65, "ABCDEFGH", {}}});
  b.pop_back(); // the name's terminator, the last byte of the file
  b.at(36) = static_cast<uint8_t>(b.at(36) - 1);
  put("noname.shx", b);
  FreeShapeFontCache();
  ShapeFont *unended = OpenShapeFont(0, "noname", nullptr, nullptr, nullptr);
  ASSERT_NE(unended, nullptr) << s.out;
  EXPECT_EQ(glyph(unended, 65), Bytes{});
}

} // namespace
