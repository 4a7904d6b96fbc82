// The forms a typed number, integer or point may take, and the keyword
// list syntax with its abbreviations and global names.
#include "host/input/answerparse.h"
#include "host/input/keywords.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// The whole text has to be a plain decimal number. Forms that strtod would take, such as "inf",
// "nan", "0x10" and a leading space, give no value, and neither does 1e999, which is too large for
// a double.
TEST(HostAnswerParse, Numbers) {
  const std::pair<const char *, std::optional<double>> cases[] = {
      {"12", 12},       {"-0.5", -0.5}, {"+3", 3},           {".25", 0.25},      {"-.5", -0.5},
      {"1e3", 1000},    {"", {}},       {"-", {}},           {"+", {}},          {"++1", {}},
      {"1,2", {}},      {"abc", {}},    {"inf", {}},         {"nan", {}},        {"-inf", {}},
      {"1e999", {}},    {"12x", {}},    {" 1", {}},          {"0x10", {}},
  };
  for (const auto &[text, want] : cases) EXPECT_EQ(host::parseNumber(text), want) << text;
}

TEST(HostAnswerParse, ShortIntegers) {
  // The flag tells two failures apart: 32768 is an integer outside the 16-bit range and sets it,
  // while 1.5 or "x" is no integer at all and leaves it false. Neither gives a value.
  struct Case {
    const char *text;
    std::optional<int> value;
    bool outOfRange;
  } cases[] = {
      {"0", 0, false},          {"-32768", -32768, false}, {"32767", 32767, false}, {"+7", 7, false},
      {"32768", {}, true},      {"-32769", {}, true},      {"99999999999999999999", {}, true},
      {"1.5", {}, false},       {"", {}, false},           {"x", {}, false},
  };
  for (const Case &c : cases) {
    // Starts as the opposite of what is expected, so a row also fails if parseShort leaves the
    // flag unwritten.
    bool outOfRange = !c.outOfRange;
    EXPECT_EQ(host::parseShort(c.text, &outOfRange), c.value) << c.text;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
  }
}

TEST(HostAnswerParse, PointsAbsoluteRelativeAndPolar) {
  // The nonzero z shows which forms keep it: @1,2 gives 11,22,5, while the absolute 1,2 gets z 0.
  // The polar @2<180 goes 2 to the left, from 10 to 8.
  const host::Point3d ref{10, 20, 5};
  struct Case {
    const char *text;
    std::optional<host::Point3d> point;
  } cases[] = {
      {"1,2", host::Point3d{1, 2, 0}},
      {"1,2,3", host::Point3d{1, 2, 3}},
      {"-1.5,.5", host::Point3d{-1.5, 0.5, 0}},
      {"@1,2", host::Point3d{11, 22, 5}},
      {"@1,2,3", host::Point3d{11, 22, 8}},
      {"@", ref},
      {"@0,0", ref},
      {"2<90", host::Point3d{0, 2, 0}},
      {"@2<180", host::Point3d{8, 20, 5}},
      {"1", {}},
      {"1,", {}},
      {",1", {}},
      {"1,2,3,4", {}},
      {"a,b", {}},
      {"@x", {}},
      {"<45", {}},
      {"2<", {}},
      {"", {}},
  };
  for (const Case &c : cases) {
    const auto got = host::parsePointText(c.text, ref);
    // An assertion, because the lines below read both points and may only do so when the two sides
    // agree that there is one.
    ASSERT_EQ(got.has_value(), c.point.has_value()) << c.text;
    if (!got) continue;
    // Polar forms go through sine and cosine, so x of 2<90 may be a tiny number and not exactly 0.
    EXPECT_NEAR(got->x, c.point->x, 1e-12) << c.text;
    EXPECT_NEAR(got->y, c.point->y, 1e-12) << c.text;
    EXPECT_NEAR(got->z, c.point->z, 1e-12) << c.text;
  }
}

TEST(HostAnswerParse, AnglesNormalizeIntoOneTurn) {
  const double pi = std::numbers::pi;
  EXPECT_DOUBLE_EQ(host::normalizeAngle(-pi / 2), 1.5 * pi);
  // A full turn comes back as 0, so the range includes 0 but not 2 pi.
  EXPECT_DOUBLE_EQ(host::normalizeAngle(2 * pi), 0);
  EXPECT_DOUBLE_EQ(host::normalizeAngle(5 * pi), pi);
  EXPECT_DOUBLE_EQ(host::normalizeAngle(0.25), 0.25);
}

TEST(HostKeywords, MatchTable) {
  // Capitals mark the shortest form accepted: LType needs at least "lt", eXit answers to "x" or
  // the whole word but not to "ex", and END has to be typed in full. Width names its short form
  // after a comma, and "wid" also matches. Case is ignored, and the result is the position in the
  // list, or -1.
  const auto list = host::KeywordList::parse("LType eXit END Width,W Undo");
  ASSERT_TRUE(list);
  const std::pair<const char *, int> cases[] = {
      {"LType", 0}, {"ltype", 0}, {"LT", 0},    {"lty", 0}, {"L", -1},   {"LTYPES", -1},
      {"x", 1},     {"EXIT", 1},  {"ex", -1},   {"exi", -1},
      {"END", 2},   {"e", -1},    {"en", -1},
      {"w", 3},     {"WIDTH", 3}, {"wid", 3},
      {"U", 4},     {"und", 4},   {"", -1},     {"_", -1},  {"Nothing", -1},
  };
  for (const auto &[typed, index] : cases) EXPECT_EQ(list->match(typed), index) << typed;
}

TEST(HostKeywords, WholeWordsBeatAbbreviations) {
  // "Close" abbreviates to C, but the keyword "C" typed whole wins.
  const auto list = host::KeywordList::parse("Close C");
  ASSERT_TRUE(list);
  // The letter fits both entries, as the short form of the first and the whole of the second.
  // Whole words are preferred even when they stand later in the list.
  EXPECT_EQ(list->match("c"), 1);
  EXPECT_EQ(list->match("cl"), 0);
}

TEST(HostKeywords, LocalAndGlobalNames) {
  // The lone underscore divides the local names from the global ones, which pair up by position:
  // Ja with Yes, Nein with No. Four words thus make two keywords.
  const auto list = host::KeywordList::parse("Ja Nein _ Yes No");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->keywords().size(), 2u);
  EXPECT_EQ(list->keywords()[0].local, "Ja");
  EXPECT_EQ(list->keywords()[0].global, "Yes");
  EXPECT_EQ(list->match("j"), 0);
  EXPECT_EQ(list->match("n"), 1);
  // Global names are reached with a leading underscore only.
  EXPECT_EQ(list->match("Yes"), -1);
  EXPECT_EQ(list->match("_Yes"), 0);
  EXPECT_EQ(list->match("_n"), 1);
  // The underscore switches the search to the global names instead of adding them, so a local name
  // is not found behind it.
  EXPECT_EQ(list->match("_Ja"), -1);
}

TEST(HostKeywords, UnreadableLists) {
  // Two local names against one global leave Nein's counterpart, here B, without a pair, so the
  // whole list is refused.
  EXPECT_FALSE(host::KeywordList::parse("A B _ C"));
  EXPECT_FALSE(host::KeywordList::parse("_ C"));
  EXPECT_FALSE(host::KeywordList::parse("A _"));
  EXPECT_FALSE(host::KeywordList::parse(",X"));
  // A blank list is readable and simply holds no keywords, which a caller can tell from the
  // failures above.
  const auto empty = host::KeywordList::parse("  ");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

} // namespace
