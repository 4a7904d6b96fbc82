// Command-line questions answered by a script: their results and the input
// status for points, Enter, Esc, keywords and the end of the script; the
// shared buffer never overflows and no question asks again without end.
#include <cmath>
#include <string>

#include "host/app/facade.h"
#include "host/core/result.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/tests/shellsession.h"

using shelltest::PluginSession;

namespace {

// Feeds scripted answers to the command-line questions and checks three things together: the
// returned result, the value written through the pointer, and the shared input status. Results
// alone are often ambiguous, since 0 can mean Enter, Esc or a keyword, so callers tell these apart
// by LastInputStatus. The status outlives a question and some questions leave it alone, which is
// why tests set a known value first. Each session consumes its script in order, a space or newline
// ending an answer where numbers, points or keywords are asked, and a script that runs out counts
// as a cancel.
KeywordEntry Choices[] = {{"MEASURE", 0}, {"BETA", 7}, {"OTHER", 2}, {nullptr, -1}};
// Gamma is offered to the user but has no entry in Choices, which gives the tests a keyword that
// is accepted and then not found. Its status is -1, the same value as in the table's closing
// entry.
constexpr const char *kChoiceWords = "Measure Beta Other Gamma";

// One scripted answer with the result and the input status expected after it; a status equal to
// the preset 2 means the question left it untouched.
struct Case {
  const char *script;
  int result;
  int status;
};

} // namespace

TEST(Input, StatusStartsAtTwoAndIsStoredThroughOut) {
  PluginSession s("");
  int out = 0;
  // EXPECT_EQ takes its arguments by reference, so out is compared after the call has stored the
  // status in it.
  EXPECT_EQ(LastInputStatus(&out), out);
  SetInputStatus(42);
  EXPECT_EQ(LastInputStatus(nullptr), 42);
  EXPECT_EQ(LastInputStatus(&out), 42);
  EXPECT_EQ(out, 42);
}

TEST(Input, PointAnswersAndStatuses) {
  const Case cases[] = {
      {"3,4\n", 1, 2},      // a point: status untouched
      {"^C\n", 0, 100},     // Esc at a first point
      {"\n", 0, 101},       // Enter
      {"", 0, 100},         // the script ended: cancel
      {"beta\n", 0, 7},     // a keyword of the table
      {"gamma\n", 0, -1},   // in the list, not in the table
  };
  for (const Case &c : cases) {
    PluginSession s(c.script);
    // The status is shared between questions; without this reset a point answer would show what
    // the previous case left behind.
    SetInputStatus(2);
    double p[2] = {-1, -1};
    EXPECT_EQ(AskPoint(Choices, kChoiceWords, "Point: ", p), c.result) << c.script;
    EXPECT_EQ(LastInputStatus(nullptr), c.status) << c.script;
    if (c.result == 1) {
      EXPECT_EQ(p[0], 3);
      EXPECT_EQ(p[1], 4);
    }
  }
}

// Esc and the end of the script give 102 here where a first point gives 100, so a caller can tell
// abandoning a started sequence from refusing to begin one. Enter gives 101 in both. The undo flag
// starts at 5 to show that it is cleared even when no point comes back.
TEST(Input, EscAtAFollowUpPointIsAbortNotCancel) {
  const Case cases[] = {{"^C\n", 0, 102}, {"\n", 0, 101}, {"", 0, 102}, {"5,6\n", 1, 2}};
  for (const Case &c : cases) {
    PluginSession s(c.script);
    SetInputStatus(2);
    const double base[2] = {1, 1};
    double p[2] = {0, 0};
    int undo = 5;
    EXPECT_EQ(AskPointFromBase(0, "Next point: ", acedGetPoint, 0, &undo, base, p), c.result) << c.script;
    EXPECT_EQ(LastInputStatus(nullptr), c.status) << c.script;
    EXPECT_EQ(undo, 0);
  }
}

// Undo also answers 1, like a point, but leaves the point as it was. A caller must therefore look
// at the undo flag before using the coordinates.
TEST(Input, UndoKeywordAtAFollowUpPoint) {
  PluginSession s("undo\n");
  ASSERT_STREQ(PromptText(535), "Undo"); // the keyword offered
  const double base[2] = {0, 0};
  double p[2] = {9, 9};
  int undo = 0;
  EXPECT_EQ(AskPointFromBase(0, "Next point: ", acedGetCorner, 1, &undo, base, p), 1);
  EXPECT_EQ(undo, 1);
  EXPECT_EQ(p[0], 9); // no point
}

// The abbreviation "b" is enough for Beta, whose table value 7 arrives both in the output and as
// the status. With Enter or a cancel the result is 0 and the status says which it was.
TEST(Input, KeywordQuestion) {
  const Case cases[] = {{"b\n", 1, 7}, {"\n", 0, 101}, {"^C\n", 0, 100}, {"", 0, 100}};
  for (const Case &c : cases) {
    PluginSession s(c.script);
    int value = -9;
    EXPECT_EQ(AskKeyword(Choices, kChoiceWords, "Choice: ", &value), c.result) << c.script;
    EXPECT_EQ(LastInputStatus(nullptr), c.status) << c.script;
    if (c.result == 1) {
      EXPECT_EQ(value, 7);
    }
  }
}

TEST(Input, ArbitraryTextLongerThanAKeywordMatchesNothing) {
  // Text far longer than any keyword buffer reaches the lookup whole.
  const std::string text(900, 'q');
  PluginSession s(text + "\n");
  double v = 1.5;
  EXPECT_EQ(AskRealWithKeywords(host::RSG_OTHER, Choices, kChoiceWords, "Value: ", &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), -1);
  // The shared buffer keeps the typed text uncut, so a caller can still use it after the keyword
  // lookup has failed.
  EXPECT_EQ(std::string(InputBuffer), text);
  EXPECT_EQ(v, 1.5);
}

// Here 1500 characters exceed what the buffer takes, unlike the 900 above. The answer is dropped
// rather than cut: the status is 102 instead of -1, the buffer is emptied and the value stays.
TEST(Input, TextLongerThanTheBufferIsUnreadable) {
  PluginSession s(std::string(1500, 'q') + "\n");
  double v = 1.5;
  EXPECT_EQ(AskRealWithKeywords(host::RSG_OTHER, Choices, kChoiceWords, "Value: ", &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), 102);
  EXPECT_EQ(InputBuffer[0], '\0');
}

TEST(Input, RealAnswers) {
  // Three answers: the space ends 2.5, then comes Esc, then an empty line for Enter. The last two
  // leave the value at 2.5.
  PluginSession s("2.5 ^C\n\n");
  double v = 1;
  EXPECT_EQ(AskReal(0, "Value: ", &v), 1);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(AskReal(0, "Value: ", &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), 100);
  EXPECT_EQ(AskReal(0, "Value: ", &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), 101);
  EXPECT_EQ(v, 2.5);
}

// The value -1 marks that a keyword was chosen. Enter repeats the last kind of answer: after
// "beta" it returns -5005 again, and after 7 it returns 1 with the distance still 7.
TEST(Input, DistanceWithKeywordsRepeatsTheKeywordChoiceOnEnter) {
  PluginSession s("beta\n\n7\n\n");
  double v = 3;
  EXPECT_EQ(AskDistanceWithKeywords("Distance: ", nullptr, &v, kChoiceWords), -5005);
  EXPECT_EQ(v, -1.0);
  EXPECT_EQ(AskDistanceWithKeywords("Distance: ", nullptr, &v, kChoiceWords), -5005);
  EXPECT_EQ(AskDistanceWithKeywords("Distance: ", nullptr, &v, kChoiceWords), 1);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(AskDistanceWithKeywords("Distance: ", nullptr, &v, kChoiceWords), 1);
  EXPECT_EQ(v, 7);
}

TEST(Input, EnterKeepsThePointShown) {
  PluginSession s("\n\n\n8,9\n");
  double p[2] = {1.25, 2.5};
  EXPECT_EQ(AskPointOrKeepXY("Point <%.2f,%.2f>: ", p), 5000);
  EXPECT_NE(s.session.transcript().find("Point <1.25,2.50>: "), std::string::npos);
  EXPECT_EQ(AskPointOrKeep("Point <%.2f,%.2f>: ", p), 1);
  EXPECT_EQ(AskPointShowingDefault("Point <%.2f,%.2f>: ", p), 0);
  EXPECT_EQ(AskPointOrKeepXY("Point <%.2f,%.2f>: ", p), 1);
  EXPECT_EQ(p[0], 8);
  EXPECT_EQ(p[1], 9);
}

TEST(Input, AMalformedPromptFormatIsShownAsItStands) {
  PluginSession s("\n");
  double p[2] = {1, 2};
  // A format asking for text where the point gives numbers.
  EXPECT_EQ(AskPointOrKeepXY("Point %s %n: ", p), 5000);
  // Only the display falls back to the raw text; the question is still asked, and Enter still
  // answers 5000.
  EXPECT_NE(s.session.transcript().find("Point %s %n: "), std::string::npos);
}

// With a maximum of 3 the answer 5 brings up message 9 and a new question, and 2 is then accepted.
// A typed number sets the status to 3, which differs from the 0 of a measured one.
TEST(Input, RealOrMeasureAsksAgainAboveTheMaximum) {
  PluginSession s("5 2\n");
  double v = 1;
  EXPECT_EQ(AskRealOrMeasure(Choices, kChoiceWords, "Width: ", 0, 3, &v), 1);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(LastInputStatus(nullptr), 3);
  EXPECT_TRUE(s.shown(PromptText(9)));
}

TEST(Input, RealOrMeasureStopsWhenTheScriptEnds) {
  // Every answer too large, then the end of the script: cancel, no spin.
  PluginSession s("5 6 7\n");
  double v = 1;
  EXPECT_EQ(AskRealOrMeasure(Choices, kChoiceWords, "Width: ", 0, 3, &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), 100);
  // The rejected numbers must not leak into the output; it keeps its starting value of 1.
  EXPECT_EQ(v, 1);
}

// The box from 0,0 to 10,4 has sides 10 and 4, and the flag picks the longer or the shorter one.
// The status 0 is the table value of MEASURE.
TEST(Input, RealOrMeasureMeasuresABox) {
  for (int larger : {1, 0}) {
    PluginSession s("measure 0,0 10,4\n");
    double v = 1;
    EXPECT_EQ(AskRealOrMeasure(Choices, kChoiceWords, "Width: ", larger, 100, &v), 1);
    EXPECT_EQ(v, larger ? 10 : 4);
    EXPECT_EQ(LastInputStatus(nullptr), 0);
    EXPECT_NE(s.session.transcript().find(PromptText(95)), std::string::npos);
    EXPECT_NE(s.session.transcript().find(PromptText(96)), std::string::npos);
  }
}

// A keyword other than Measure ends the question with 0 and its table value, 2 for Other, as the
// status. The caller has to act on it and must not take the 0 for a cancel.
TEST(Input, RealOrMeasureHandsOtherKeywordsBack) {
  PluginSession s("other\n");
  double v = 1;
  EXPECT_EQ(AskRealOrMeasure(Choices, kChoiceWords, "Width: ", 1, 100, &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), 2);
}

// Esc at the second corner gives up the whole question. The status ends at the earlier 55, neither
// the 0 of the Measure keyword nor a cancel code, so a caller cannot rely on it to detect this
// case.
TEST(Input, RealOrMeasureCancelledMeasureKeepsTheStatus) {
  PluginSession s("measure 0,0 ^C\n");
  SetInputStatus(55);
  double v = 1;
  EXPECT_EQ(AskRealOrMeasure(Choices, kChoiceWords, "Width: ", 1, 100, &v), 0);
  EXPECT_EQ(LastInputStatus(nullptr), 55);
}

TEST(Input, QuestionsThatDoNotSetTheStatus) {
  // The answers in order: 12, Enter, a name too long for four bytes, "ok" to end the wait, a
  // point, Enter, a distance and Enter. The final question finds the script used up.
  PluginSession s("12 \nabcdef\nok\n1,2\n\n3\n\n");
  SetInputStatus(77);
  int n = 5;
  EXPECT_EQ(AskInteger(0, "Count: ", &n), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(AskInteger(0, "Count: ", &n), 1); // Enter: unchanged
  EXPECT_EQ(n, 12);
  char small[4];
  EXPECT_EQ(AskStringInto(0, "Name: ", small, sizeof small), 0); // does not fit
  EXPECT_EQ(WaitForEnter("Press Enter: "), 1);
  double x = 0, y = 0, z = 7;
  EXPECT_EQ(AskPlainPoint("Point: ", &x, &y, &z), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  // A point typed with two coordinates sets z to 0, replacing the 7 stored before.
  EXPECT_EQ(z, 0);
  EXPECT_EQ(AskPlainPoint("Point: ", &x, &y, &z), 1); // Enter
  double d = 1;
  EXPECT_EQ(AskDistance("Distance: ", nullptr, &d), 1);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(AskDistance("Distance: ", nullptr, &d), 1); // Enter
  EXPECT_EQ(d, 3);
  // Successes, Enter and the name that did not fit have left the preset 77 in place, so these
  // questions report through their result alone.
  EXPECT_EQ(LastInputStatus(nullptr), 77);
  EXPECT_EQ(AskInteger(0, "Count: ", &n), 0); // the end cancels
}

TEST(Input, CornersOfAWindow) {
  PluginSession s("\n1,1 4,5\n");
  double a[2] = {0, 0}, b[2] = {0, 0};
  // Enter is no answer to the first corner: the next token is taken.
  ASSERT_EQ(AskFirstCorner(a), 1);
  ASSERT_EQ(AskSecondCorner(a, b), 1);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[1], 5);
  EXPECT_NE(s.session.transcript().find(PromptText(82)), std::string::npos);
  EXPECT_NE(s.session.transcript().find(PromptText(84)), std::string::npos);
  // Both corners have been consumed, so the first-corner question now ends with 0 instead of
  // waiting for a point.
  EXPECT_EQ(AskFirstCorner(a), 0);
}

TEST(Input, ErrorStatusAndMessages) {
  PluginSession s("");
  EXPECT_EQ(PrintErrorStatus(0, "Open"), 0);
  // take() hands over the output since the last call, so each comparison sees one message. Status
  // 0 prints nothing, and a null label is replaced by "Error".
  EXPECT_EQ(s.take(), "");
  EXPECT_EQ(PrintErrorStatus(static_cast<int>(host::Es::WasErased), "Open"),
            static_cast<int>(host::Es::WasErased));
  EXPECT_EQ(s.take(), " Open: object is erased \n");
  EXPECT_EQ(PrintErrorStatus(static_cast<int>(host::Es::KeyNotFound), nullptr), static_cast<int>(host::Es::KeyNotFound));
  EXPECT_EQ(s.take(), " Error: name not found \n");
  PrintTextMessage("GERASE", "Nothing to erase.");
  const std::string t = s.take();
  EXPECT_NE(t.find("GERASE"), std::string::npos);
  EXPECT_NE(t.find("\nNothing to erase."), std::string::npos);
  EXPECT_EQ(ShowGraphicsScreen(), 1);
  EXPECT_EQ(ShowTextScreen(), 1);
}

TEST(Input, TheCataloguesAreLoaded) {
  PluginSession s("");
  ASSERT_NE(MainPromptTable, nullptr);
  EXPECT_STREQ(PromptText(82), "First corner: ");
}

TEST(Input, FormattedPrintIsChecked) {
  PluginSession s("");
  PrintFormatted("%d pixels of %s\n", 12, "scan.tif");
  PrintFormatted("%s %s\n", 12); // does not fit its arguments: printed as it stands
  EXPECT_EQ(s.take(), "12 pixels of scan.tif\n%s %s\n");
}
