// The checked formatter: texts whose conversions fit their arguments format
// as printf would; any mismatch or malformed text comes out as it stands and
// is logged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "plugin/shell/debuglog.h"
#include "plugin/shell/format.h"

namespace {

// Runs FormatText, FormatTextInto and FormatConversions on exact inputs and compares both the
// returned text and the debug log. Each test first gets its own state directory, so the log read
// afterwards holds just what that test caused. Well-formed calls must leave the log empty, while
// each refused call in the mismatch table must add one line. The buffer variant reports truncation
// through its result, and the conversion lister is checked without formatting anything.
class Formatter : public testing::Test {
protected:
  void SetUp() override {
    state_ = catalogtest::scratch("format-state");
    // The variable has to be set before the first formatting call, since log() reads whatever
    // DebugLogPath() gives under it.
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
  }
  std::string log() const {
    // A log that was never created reads as an empty string, which is how a test can assert that
    // nothing was logged.
    std::ifstream in(DebugLogPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path state_;
};

TEST_F(Formatter, MatchingConversionsFormatAsPrintf) {
  EXPECT_EQ(FormatText("Cannot read %s.\n", "plan.tif"), "Cannot read plan.tif.\n");
  // A long is accepted for a plain %d: length modifiers need not match the argument's exact
  // integer type.
  EXPECT_EQ(FormatText("%d of %d", 3, 7L), "3 of 7");
  EXPECT_EQ(FormatText("%5.2f|%-6d|%+d|% d|%05d", 3.14159, 42, 5, 7, -12), " 3.14|42    |+5| 7|-0012");
  EXPECT_EQ(FormatText("%x %X %o %#x %u", 255, 255, 8, 255, 4000000000u), "ff FF 10 0xff 4000000000");
  // 2.5 lies halfway, and %.0f rounds it to the even neighbour, 2.
  EXPECT_EQ(FormatText("%e %g %G %.0f", 1234.5, 0.0001, 1e20, 2.5f), "1.234500e+03 0.0001 1E+20 2");
  EXPECT_EQ(FormatText("%c%c", 'o', 'k'), "ok");
  EXPECT_EQ(FormatText("100%% done"), "100% done");
  // Each star takes an argument ahead of the value: width 4 for 9, left-aligned width 3 for "a",
  // precision 1 for 2.26.
  EXPECT_EQ(FormatText("%*d|%-*s|%.*f", 4, 9, 3, "a", 1, 2.26), "   9|a  |2.3");
  // %hd narrows to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(FormatText("%ld %lld %hd %lf %Lf %ls", 1L, 2LL, 70000, 1.5, 2.5, "w"), "1 2 4464 1.500000 2.500000 w");
  EXPECT_EQ(FormatText("%.3s", "abcdef"), "abc");
  EXPECT_EQ(FormatText("%s", std::string("str")), "str");
  EXPECT_EQ(FormatText("%s", static_cast<const char *>(nullptr)), "(null)");
  EXPECT_EQ(FormatText("no conversions", 1, 2), "no conversions"); // extra arguments ignored
  EXPECT_EQ(log(), "");
}

TEST_F(Formatter, MismatchGivesTheTextUnformattedAndALogLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%s", "int for %s"}, {"%d", "string for %d"}, {"%f", "int for %f"},
      {"%d %d", "too few"}, {"%n", "%n"}, {"%p", "%p"}, {"%1$d", "positional"},
      {"%", "lone percent"}, {"%5%", "flags on %%"}, {"%Ld", "L on int"},
      {"%99999d", "huge width"}, {"%y", "unknown"}, {"%ls %lc", "wrong kinds"},
  };
  // The reason text also selects the argument, so renaming a reason in the table changes what is
  // passed.
  for (const auto &[format, why] : cases) {
    std::string got;
    if (why == "string for %d") got = FormatText(format.c_str(), "x");
    else if (why == "too few") got = FormatText(format.c_str(), 1);
    else if (why == "int for %s" || why == "int for %f") got = FormatText(format.c_str(), 5);
    else if (why == "wrong kinds") got = FormatText(format.c_str(), 1, "s");
    else got = FormatText(format.c_str(), 1);
    EXPECT_EQ(got, format) << why;
  }
  const std::string written = log();
  // One newline per case proves that a refusal is logged once, not once per conversion.
  EXPECT_EQ(static_cast<size_t>(std::count(written.begin(), written.end(), '\n')), cases.size());
  EXPECT_NE(written.find("does not match its argument : %s"), std::string::npos) << written;
}

TEST_F(Formatter, StarWidthOutOfRangeIsRefused) {
  EXPECT_EQ(FormatText("%*d", 1000000, 5), "%*d");
  // A negative star width means left alignment: -3 pads "5" to three columns on the right.
  EXPECT_EQ(FormatText("%*d", -3, 5), "5  ");
}

TEST_F(Formatter, ConversionsOfAText) {
  std::vector<FormatArg::Kind> kinds;
  ASSERT_TRUE(FormatConversions("%s: %*d of %.2f %% %c", &kinds));
  // The star counts as an Int of its own before the %d it belongs to, %% adds nothing, and %c is
  // listed as Int.
  EXPECT_EQ(kinds, (std::vector<FormatArg::Kind>{FormatArg::Text, FormatArg::Int, FormatArg::Int,
                                                 FormatArg::Real, FormatArg::Int}));
  EXPECT_FALSE(FormatConversions("100%", &kinds));
  ASSERT_TRUE(FormatConversions("50 % off", &kinds)); // "% o" is a conversion
  EXPECT_EQ(kinds, std::vector<FormatArg::Kind>{FormatArg::Int});
  EXPECT_FALSE(FormatConversions(nullptr, &kinds));
}

// Six bytes leave room for five and the terminator, so "12345" just fits. In the second text the
// cut after five bytes would split the é, so it falls back to the four bytes before it.
TEST_F(Formatter, IntoABufferCutsAtACharacterBoundary) {
  char buffer[6];
  EXPECT_TRUE(FormatTextInto(buffer, sizeof buffer, "%d", 12345));
  EXPECT_STREQ(buffer, "12345");
  // "abcé" + "x" is 6 bytes: the two bytes of é do not both fit.
  EXPECT_FALSE(FormatTextInto(buffer, sizeof buffer, "%s%s", "abcd\xC3\xA9", "x"));
  EXPECT_STREQ(buffer, "abcd");
}

} // namespace
