// The script form: how spaces, line ends, empty lines, quotes, comments and
// dialog lines become answers, and that the end of a script keeps cancelling.
#include "host/script/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Every token up to the end, dialog answers shown as "!text".
std::vector<std::string> drain(host::AnswerSource &s) {
  std::vector<std::string> out;
  while (true) {
    // Dialog answers must be asked for first. nextToken() would take a dialog line and return ^C
    // in its place, while nextDialogAnswer() leaves a token where it is.
    if (auto d = s.nextDialogAnswer()) {
      out.push_back("!" + *d);
      continue;
    }
    auto t = s.nextToken();
    if (!t) break;
    out.push_back(*t);
  }
  return out;
}

// One script and what drain() must return for it, with the '!' of dialog answers put back.
struct Case {
  const char *text;
  std::vector<std::string> answers;
};

TEST(HostScript, SpacesLineEndsAndEmptyLinesMapToTokens) {
  // The less obvious rows: "a\n\n\n" gives two Enters, not three, because the last line end opens
  // no new line; blanks before '!' vanish but those after it are kept; an empty script gives no
  // answer at all, not even an Enter.
  const Case cases[] = {
      {"LINE 0,0 10,10\n", {"LINE", "0,0", "10,10"}},
      {"LINE 0,0  10,10\n", {"LINE", "0,0", "", "10,10"}},
      {"0,0 \n", {"0,0", ""}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\n\n\n", {"a", "", ""}},
      {"no end of line", {"no", "end", "of", "line"}},
      {"tab\tseparated\r\n", {"tab", "separated"}},
      {"@5<30 @1,2,3\n", {"@5<30", "@1,2,3"}},
      {"\"two words\" next\n", {"two words", "next"}},
      {"\"say \"\"hi\"\"\"\n", {"say \"hi\""}},
      {"\"open quote runs on\n", {"open quote runs on"}},
      {"; a comment\nx\n   ; indented comment\n", {"x"}},
      {"CMD\n!button accept\n  !  spaced\nnext\n", {"CMD", "!button accept", "!  spaced", "next"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    // A new source for each row, since a source that has reached its end stays there.
    host::ScriptSource s(c.text);
    EXPECT_EQ(drain(s), c.answers) << "script: " << c.text;
  }
}

TEST(HostScript, EndOfScriptCancelsEveryTimeItIsAsked) {
  host::ScriptSource s("x\n");
  EXPECT_EQ(s.nextToken(), "x");
  // Both calls are repeated in turn, so neither one can bring the ended stream back to life for
  // the other.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.nextToken(), std::nullopt);
    EXPECT_EQ(s.nextDialogAnswer(), std::nullopt);
  }
}

TEST(HostScript, AnswersOutOfStepCancelTheWaitingSide) {
  host::ScriptSource s("!dialog text\nTOKEN\n");
  // The command line meets a dialog answer: the line is taken as Esc.
  EXPECT_EQ(s.nextToken(), std::string(host::kCancelToken));
  // A dialog meets a token: it gets nothing and the token stays.
  EXPECT_EQ(s.nextDialogAnswer(), std::nullopt);
  // Getting the token here shows that the dialog call above only looked at it.
  EXPECT_EQ(s.nextToken(), "TOKEN");
}

TEST(HostScript, LineNamesWhereTheLastAnswerCameFrom) {
  host::ScriptSource s("a b\n\n; note\n!d\nc\n");
  EXPECT_EQ(s.nextToken(), "a");
  EXPECT_EQ(s.line(), 1);
  EXPECT_EQ(s.nextToken(), "b");
  EXPECT_EQ(s.nextToken(), "");
  // The Enter came from the empty second line, not from the end of the first.
  EXPECT_EQ(s.line(), 2);
  EXPECT_EQ(s.nextDialogAnswer(), "d");
  EXPECT_EQ(s.line(), 4);
  EXPECT_EQ(s.nextToken(), "c");
  EXPECT_EQ(s.line(), 5);
}

TEST(HostScript, FileThatCannotBeReadIsNamed) {
  std::string error;
  const std::string path = std::string(KORVANE_TEST_TMP) + "/no-such-script.scr";
  EXPECT_EQ(host::ScriptSource::fromFile(path, &error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos);
  // The folder has to exist, or the call below would fail at opening the file and never reach the
  // folder message.
  std::filesystem::create_directories(KORVANE_TEST_TMP);
  EXPECT_EQ(host::ScriptSource::fromFile(KORVANE_TEST_TMP, &error), nullptr);
  EXPECT_NE(error.find("folder"), std::string::npos);
}

TEST(HostScript, OversizedFileIsRefusedBeforeItIsHeld) {
  const std::filesystem::path dir = KORVANE_TEST_TMP;
  std::filesystem::create_directories(dir);
  const auto path = dir / "huge.scr";
  { std::ofstream(path) << "x"; }
  // One byte over the limit, 64 * 1048576 + 1 = 67108865, because a file of exactly
  // kMaxScriptBytes is accepted. The stream above is a temporary, so it is already closed when the
  // size changes.
  std::filesystem::resize_file(path, host::kMaxScriptBytes + 1); // sparse
  std::string error;
  EXPECT_EQ(host::ScriptSource::fromFile(path.string(), &error), nullptr);
  EXPECT_NE(error.find("larger"), std::string::npos);
  std::filesystem::remove(path);
}

TEST(HostScript, FileIsReadWhole) {
  const std::filesystem::path dir = KORVANE_TEST_TMP;
  std::filesystem::create_directories(dir);
  const auto path = dir / "small.scr";
  { std::ofstream(path) << "LINE 0,0 1,1\n\n!accept\n"; }
  std::string error;
  auto s = host::ScriptSource::fromFile(path.string(), &error);
  // ASSERT rather than EXPECT: the test has to stop here on null, since s is dereferenced next.
  ASSERT_NE(s, nullptr) << error;
  // The line end after "1,1" only closes that token; the "" comes from the empty line after it.
  EXPECT_EQ(drain(*s), (std::vector<std::string>{"LINE", "0,0", "1,1", "", "!accept"}));
  std::filesystem::remove(path);
}

TEST(HostScript, TerminalReadsALineOnlyWhenAsked) {
  std::istringstream in("LINE 0,0\n\n");
  std::ostringstream shown;
  host::TerminalSource t(in, shown);
  EXPECT_EQ(t.nextToken(), "LINE");
  EXPECT_EQ(in.tellg(), 9); // the first line only
  // Served from the queue filled by the first call; the next request is the one that reads the
  // empty line.
  EXPECT_EQ(t.nextToken(), "0,0");
  EXPECT_EQ(t.nextToken(), "");
  EXPECT_EQ(t.nextToken(), std::nullopt);
}

} // namespace
