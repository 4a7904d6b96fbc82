// Keyword lookups over the tables, with names from a test catalogue: the
// answer for words not found, upper-casing, first row wins, and input far
// longer than any keyword.
#include "plugin/shell/tests/shelltest.h"

#include <string>

#include "plugin/shell/keywords.h"

using shelltest::ModuleSession;
using shelltest::SupportFolder;

TEST(KeywordsBeforeCatalogue, NameLookupStopsAtTheFirstRow) {
  // No catalogue read: the first row's name is still null.
  EXPECT_EQ(KeywordValue(YesNoKeywordTable, "YES"), 1);
  EXPECT_EQ(KeywordValue(SelectKeywordTable, "SEL3"), 0);
  EXPECT_EQ(KeywordName(YesNoKeywordTable, 1), nullptr);
  // Fixed names exist from the start.
  EXPECT_EQ(KeywordValue(FormatExtensionTable, "tif"), 10);
  EXPECT_EQ(KeywordValue(ConfigKeyTable, "Obsolete"), 0); // row 0's name is still null
}

namespace {

struct Loaded : ::testing::Test {
  Loaded() : support(::testing::UnitTest::GetInstance()->current_test_info()->name(), true, true, texts()), s("", support) {
    s.load();
  }
  static shelltest::Texts texts() {
    shelltest::Texts t = shelltest::mainTexts();
    t[559] = "PERP";
    t[563] = "PERP"; // the same text twice: the first row wins
    t[209] = "UNITS";
    t[1218] = "LASTKEY";
    return t;
  }
  SupportFolder support;
  ModuleSession s;
};

} // namespace

TEST_F(Loaded, WordsNotFoundAnswerTheTablesEnd) {
  EXPECT_EQ(KeywordValue(SelectKeywordTable, "NOSUCH"), 19);
  EXPECT_EQ(KeywordValue(YesNoKeywordTable, "NOSUCH"), -1);
  EXPECT_EQ(KeywordName(SelectKeywordTable, 19), nullptr);
  EXPECT_EQ(KeywordValue(RotationKeywordTable, "45"), 0);
  EXPECT_EQ(KeywordValue(TurnKeywordTable, "45"), -1);
  EXPECT_EQ(KeywordValue(YesNoKeywordTable, nullptr), -1);
}

TEST_F(Loaded, CatalogueNamesFillTheirRows) {
  EXPECT_EQ(KeywordValue(YesNoKeywordTable, "Y"), 1);
  EXPECT_EQ(KeywordValue(YesNoKeywordTable, "NO"), 0);
  EXPECT_EQ(KeywordValue(SelectKeywordTable, "SEL9"), 9);
  EXPECT_EQ(KeywordValue(ConfigKeyTable, "UNITS"), 0);
  EXPECT_EQ(KeywordValue(ConfigKeyTable, "LASTKEY"), 83);
  EXPECT_EQ(KeywordValue(ConfigKeyTable, "Obsolete"), 59);
  EXPECT_STREQ(KeywordName(YesNoKeywordTable, 0), "NO");
}

TEST_F(Loaded, FirstOfTwoRowsWins) {
  EXPECT_STREQ(KeywordName(SnapKeywordTable, 512), "MIDPOINT"); // text 558, not 562
  EXPECT_EQ(KeywordValue(SnapKeywordTable, "PERP"), 32);
}

TEST_F(Loaded, UpperLookupFindsLowerCaseOnlyThroughItsTwin) {
  struct Case {
    const KeywordEntry *table;
    const char *text;
    int plain, upper;
  };
  const Case cases[] = {
      {FormatExtensionTable, "tif", 10, 10},
      {FormatExtensionTable, "Tiff", -1, 10},
      {AttachExtensionTable, "opt", 52, 52},
      {FormatExtensionTable, "opt", 15, 15},
      {PaperSizeTable, "a4", 5, 5},
      {YesNoKeywordTable, "yes", -1, 1},
      {SelectKeywordTable, "sel2", 19, 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(KeywordValue(c.table, c.text), c.plain) << c.text;
    EXPECT_EQ(KeywordValueUpper(c.table, c.text), c.upper) << c.text;
  }
}

TEST_F(Loaded, LongInputMatchesNothingAndOverrunsNothing) {
  const std::string longest(KeywordUpperMax, 'y');
  const std::string tooLong(KeywordUpperMax + 1, 'y');
  const std::string answer(1023, 'y'); // a whole command-line answer
  EXPECT_EQ(KeywordValueUpper(YesNoKeywordTable, longest.c_str()), -1);
  EXPECT_EQ(KeywordValueUpper(YesNoKeywordTable, tooLong.c_str()), -1);
  EXPECT_EQ(KeywordValueUpper(YesNoKeywordTable, answer.c_str()), -1);
  EXPECT_EQ(KeywordValueUpper(SelectKeywordTable, answer.c_str()), 19);
  EXPECT_EQ(KeywordValueUpper(YesNoKeywordTable, "y"), 1);
}

TEST_F(Loaded, UpperLookupOfAKeywordOfTheLongestLength) {
  shelltest::Texts t = texts();
  const std::string name(KeywordUpperMax, 'K');
  // Looked up through a table row holding that name.
  KeywordEntry table[] = {{name.c_str(), 7}, {nullptr, -1}};
  const std::string lower(KeywordUpperMax, 'k');
  EXPECT_EQ(KeywordValueUpper(table, lower.c_str()), 7);
}
