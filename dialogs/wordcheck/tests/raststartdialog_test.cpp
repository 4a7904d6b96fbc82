// The exported call in a scripted session: each way the dialog closes and
// what it writes (only OK writes, and into the caller's buffers only whole
// characters within the length), the checks' message boxes, the painters
// called on the panel, and the calls refused before any dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/wordcheck/startdialog.h"
#include "dialogs/wordcheck/wordcheck.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "host/ui/boxes.h"

namespace {

// Runs the exported call against scripted answers and checks what reaches the caller's buffers. A
// test first creates a Scripted, whose session supplies the answers, then a Call, whose buffers
// start with marker values, and run() passes those to RastStartDialog. The painters note their
// calls in the shared list painted, which run() empties beforehand. The last test calls
// startDialog() directly, because only that gives it the record of what was shown.
const char *idText(int id) {
  // Static so that the pointer outlives the call; the next call overwrites the text, so a text has
  // to be copied before another is asked for.
  static std::string text;
  text = "t" + std::to_string(id);
  return text.c_str();
}

// Answers null for each id, which brings up the built-in wording that the refused OK test compares
// with.
const char *noText(int) { return nullptr; }

// A session whose dialogs answer from the lines given.
struct Scripted {
  explicit Scripted(const std::string &lines)
      : script(lines, "t.scr"), session(script, [this](std::string_view t) { out.append(t); }) {}
  // Members are built in the order declared: out must exist before the session's callback can
  // append to it, and script before the session is made from it.
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

struct PainterCall {
  int layer, width, height;
  bool span;
};
// Global because the painters are plain function pointers and have no object to store their calls
// in.
std::vector<PainterCall> painted;

// Draws columns 10 to 20 of row 30. The other painter covers 15 to 25 of the same row, so the
// overlap shows which layer was drawn last.
void paintWord(int width, int height, ocrSpanFunc span) {
  painted.push_back({1, width, height, span != nullptr});
  span(10, 20, 30);
}
void paintFrame(int width, int height, ocrSpanFunc span) {
  painted.push_back({2, width, height, span != nullptr});
  span(15, 25, 30);
}

// The caller's side of one call, every output set to a value the dialog never
// writes, and the text buffer filled behind its terminator.
struct Call {
  // Larger than the longest length used, 120, so that the terminator and a marker byte behind it
  // still lie inside the buffer.
  char text[128];
  int length = 8;
  double size = 2.5, orientation = 90;
  int accepted = 7, train = 7, unchanged = 7;
  int verifyMode = 0, buttonMode = 0;
  ocrDrawFunc first = paintWord, second = paintFrame;
  promptTextFunc texts = idText;

  explicit Call(const char *word) {
    // The fill comes before the copy: "rnd" and its terminator take bytes 0 to 3, and byte 4
    // onwards stays 'Z'.
    std::memset(text, 'Z', sizeof text);
    std::strcpy(text, word);
  }
  int run() {
    painted.clear();
    // 77 is the confidence; the nine numbers after it are the red, black and green triples that
    // the last test sets as colors.
    return RastStartDialog(nullptr, verifyMode, buttonMode, text, length, &size, &orientation, 77, 255, 0, 0, 0, 0, 0,
                           0, 255, 0, first, second, &accepted, &train, &unchanged, texts);
  }
  // Looks one byte past the terminator as well, since a zero fill behind an equal word would pass
  // strcmp() unnoticed.
  bool untouched(const char *word) const {
    return std::strcmp(text, word) == 0 && text[std::strlen(word) + 1] == 'Z' && size == 2.5 && orientation == 90 &&
           accepted == 7 && train == 7 && unchanged == 7;
  }
};

} // namespace

// Some cases edit a box before closing, so they show that edits stay in the working record:
// neither "other" nor size 4 reaches the caller. A script that runs out counts as a cancel and
// gives 0, not -1.
TEST(RastStartDialog, OnlyOkWritesAndEachOtherCloseReturnsItsResult) {
  const struct {
    const char *answers;
    int result;
  } cases[] = {
      {"!wordcheck ignore\n", -1},
      {"!wordcheck text other\n!wordcheck ignore\n", -1},
      {"!wordcheck cancel\n", 0},
      {"!wordcheck size 4\n!wordcheck cancel\n", 0},
      {"", 0},
      {"!msgbox ok\n", 0},
      {"!wordcheck text \"\"\n!wordcheck ok\n", 0}, // the script ends in the message box, then the dialog
      {"!wordcheck text x\n!wordcheck size -1\n!wordcheck ok\n!msgbox ok\n!wordcheck cancel\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answers);
    // A new session and new buffers for each case, so that no leftover answer or earlier write
    // carries over.
    Scripted s(c.answers);
    Call call("rnd");
    EXPECT_EQ(call.run(), c.result);
    EXPECT_TRUE(call.untouched("rnd"));
  }
}

// Size, orientation, train, accepted and unchanged are written on each OK, but the text buffer
// only when its first length bytes differ. "ä" takes two bytes in UTF-8, so "abä" just fits a
// length of 4, while "abcä" would need 5 and comes back as "abc".
TEST(RastStartDialog, OkWritesTheBoxesAndTheTextOnlyWhenChanged) {
  const struct {
    const char *answers;
    int length;
    const char *text;  // in the caller's buffer afterwards
    bool zeroFilled;   // zero bytes up to length, a terminator at length
    int unchanged, train;
    double size, orientation;
  } cases[] = {
      {"!wordcheck ok\n", 8, "rnd", false, 1, 1, 2.5, 90},
      {"!wordcheck no\n!wordcheck ok\n", 8, "rnd", false, 1, 0, 2.5, 90},
      {"!wordcheck text and\n!wordcheck size 3\n!wordcheck orientation -45\n!wordcheck ok\n", 8, "and", true, 0, 1, 3,
       -45},
      {"!wordcheck text \"a longer word\"\n!wordcheck ok\n", 8, "a longer", true, 0, 1, 2.5, 90},
      // Only the first length characters are compared.
      {"!wordcheck text rndxyz\n!wordcheck ok\n", 3, "rnd", false, 1, 1, 2.5, 90},
      {"!wordcheck text rnd\n!wordcheck ok\n", 8, "rnd", false, 1, 1, 2.5, 90},
      // A character that does not fit whole stays out.
      {"!wordcheck text abcä\n!wordcheck ok\n", 4, "abc", true, 0, 1, 2.5, 90},
      {"!wordcheck text abä\n!wordcheck ok\n", 4, "abä", true, 0, 1, 2.5, 90},
      {"!wordcheck text Ä\n!wordcheck size junk\n!wordcheck ok\n", 8, "Ä", true, 0, 1, 0, 90},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answers);
    Scripted s(c.answers);
    Call call("rnd");
    call.length = c.length;
    // Asserted, because the checks below mean nothing unless the dialog closed with OK.
    ASSERT_EQ(call.run(), 1);
    EXPECT_STREQ(call.text, c.text);
    if (c.zeroFilled) {
      // For "and" with length 8, bytes 3 to 8 must be zero: the cleared rest of the field and the
      // terminator at index 8.
      for (std::size_t i = std::strlen(c.text); i <= static_cast<std::size_t>(c.length); ++i)
        EXPECT_EQ(call.text[i], '\0') << i;
      // The byte after the terminator is the first one the call must leave alone.
      EXPECT_EQ(call.text[c.length + 1], 'Z');
    } else {
      // An unchanged word leaves the buffer unwritten; clearing 8 bytes would have wiped this
      // marker.
      EXPECT_EQ(call.text[4], 'Z');
    }
    EXPECT_EQ(call.accepted, 1);
    EXPECT_EQ(call.unchanged, c.unchanged);
    EXPECT_EQ(call.train, c.train);
    EXPECT_EQ(call.size, c.size);
    EXPECT_EQ(call.orientation, c.orientation);
  }
}

TEST(RastStartDialog, AHiddenTrainQuestionNeverTrains) {
  // startDialog() sets train to 1 before the dialog runs, so a 0 here shows that these modes turn
  // it off, even with a "yes" in the script.
  for (int mode : {2, 3}) {
    Scripted s("!wordcheck yes\n!wordcheck ok\n");
    Call call("e");
    call.verifyMode = mode;
    ASSERT_EQ(call.run(), 1);
    EXPECT_EQ(call.train, 0);
  }
  // In mode 1 the preset 1 comes through without any answer to the question.
  Scripted s("!wordcheck ok\n");
  Call call("e");
  call.verifyMode = 1;
  ASSERT_EQ(call.run(), 1);
  EXPECT_EQ(call.train, 1);
}

TEST(RastStartDialog, ARefusedOkSaysWhyAndTheDialogStaysOpen) {
  // Each refused OK opens a message box that takes the next answer, so a "!msgbox ok" has to
  // follow it before the dialog reads on. The first round fails on the empty text, the second on
  // the negative size, and the third passes.
  Scripted s("!wordcheck text \"\"\n!wordcheck ok\n!msgbox ok\n"
             "!wordcheck text w\n!wordcheck size -0.5\n!wordcheck ok\n!msgbox ok\n"
             "!wordcheck size 0.5\n!wordcheck ok\n");
  Call call("rnd");
  call.texts = noText;
  ASSERT_EQ(call.run(), 1);
  EXPECT_STREQ(call.text, "w");
  // 0.5 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(call.size, 0.5);
  const auto &boxes = s.session.boxes().messageBoxes();
  // Asserted because the two boxes are indexed next.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, " No text was entered.");
  EXPECT_EQ(boxes[1].text, " Size cannot be negative.");
  for (const auto &b : boxes) {
    EXPECT_EQ(b.caption, "Error Message");
    EXPECT_EQ(b.buttons, std::vector<int>{host::IDOK});
    EXPECT_TRUE(b.answered);
  }
}

TEST(RastStartDialog, BothPaintersNullShowsNoDialog) {
  Scripted s("!wordcheck ok\n");
  Call call("rnd");
  // One painter is enough to show the dialog; only with both missing is the call refused.
  call.first = call.second = nullptr;
  EXPECT_EQ(call.run(), 0);
  EXPECT_TRUE(painted.empty());
  EXPECT_TRUE(call.untouched("rnd"));
  // The answer is still there for the next dialog.
  call.first = paintWord;
  // The script holds a single answer. Had the refused call used it up, this one would run out of
  // answers and return 0.
  EXPECT_EQ(call.run(), 1);
}

// A null painter is skipped, and the remaining one still gets the full panel size of 528 by 201.
TEST(RastStartDialog, EachPainterSetDrawsItsLayerOnTheWholePanel) {
  const struct {
    ocrDrawFunc first, second;
    std::vector<int> layers;
  } cases[] = {{paintWord, paintFrame, {1, 2}}, {paintWord, nullptr, {1}}, {nullptr, paintFrame, {2}}};
  for (const auto &c : cases) {
    Scripted s("!wordcheck ok\n");
    Call call("rnd");
    call.first = c.first;
    call.second = c.second;
    EXPECT_EQ(call.run(), 1);
    // Asserted because the loop uses the size of painted to index the expected layers.
    ASSERT_EQ(painted.size(), c.layers.size());
    for (std::size_t i = 0; i < painted.size(); ++i) {
      EXPECT_EQ(painted[i].layer, c.layers[i]);
      EXPECT_EQ(painted[i].width, 528);
      EXPECT_EQ(painted[i].height, 201);
      EXPECT_TRUE(painted[i].span);
    }
  }
}

TEST(RastStartDialog, CallsOutsideWhatItTakesAreRefusedOrHeldToTheRecord) {
  // The first OK serves the call without texts, the 90 letters and the second OK serve the longer
  // one. The refused calls in between must not consume any of them.
  Scripted s("!wordcheck ok\n!wordcheck text " + std::string(90, 'q') + "\n!wordcheck ok\n");
  Call call("rnd");
  int spare = 0;
  double value = 0;
  char text[4] = "abc";
  // Cleared by hand, since the calls below do not go through run().
  painted.clear();
  // A missing buffer or a negative length: no dialog.
  EXPECT_EQ(RastStartDialog(nullptr, 0, 0, nullptr, 3, &value, &value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, paintWord,
                            nullptr, &spare, &spare, &spare, idText), 0);
  EXPECT_EQ(RastStartDialog(nullptr, 0, 0, text, -1, &value, &value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, paintWord, nullptr,
                            &spare, &spare, &spare, idText), 0);
  EXPECT_EQ(RastStartDialog(nullptr, 0, 0, text, 3, nullptr, &value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, paintWord, nullptr,
                            &spare, &spare, &spare, idText), 0);
  EXPECT_EQ(RastStartDialog(nullptr, 0, 0, text, 3, &value, &value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, paintWord, nullptr,
                            &spare, nullptr, &spare, idText), 0);
  EXPECT_TRUE(painted.empty());
  // No texts of the caller's: the built-in ones.
  call.texts = nullptr;
  EXPECT_EQ(call.run(), 1);
  // Longer than the record: held to its 83 characters, the typed text to 78.
  Call longer("rnd");
  // Beyond what the record holds, yet small enough that even a terminator at index 120 would fall
  // inside the 128-byte buffer.
  longer.length = 120;
  EXPECT_EQ(longer.run(), 1);
  EXPECT_EQ(std::string(longer.text), std::string(78, 'q'));
  // The letters fill bytes 0 to 77; the rest of the 83-byte field is cleared and the terminator
  // lands at index 83, so index 84 keeps its marker.
  for (int i = 78; i <= 83; ++i) EXPECT_EQ(longer.text[i], '\0');
  EXPECT_EQ(longer.text[84], 'Z');
  EXPECT_EQ(dummyfunction(), 1);
}

TEST(RastStartDialog, TheRecordShowsTheControlsThePanelAndTheAnswersRefused) {
  // Four answers are refused, yet none of them closes the dialog: "text new" is still taken
  // afterwards, and then the cancel.
  Scripted s("!wordcheck confidence 5\n!wordcheck yes\n!wordcheck bogus\n!wordcheck ok now\n!wordcheck text new\n"
             "!wordcheck cancel\n");
  char text[9] = "old";
  double size = 1, orientation = 0;
  int accepted = 7, train = 7, unchanged = 7;
  wordcheck::StartArguments a;
  // This mode hides the Yes button, which is why the script's "yes" ends up among the refused
  // answers.
  a.verifyMode = 3;
  a.buttonMode = 2;
  a.wordText = text;
  a.wordTextLen = 8;
  a.wordSize = &size;
  a.wordOrientation = &orientation;
  a.confidence = 31;
  a.colors = {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}};
  a.drawLayer1 = paintWord;
  a.drawLayer2 = paintFrame;
  a.outAccepted = &accepted;
  a.outTrain = &train;
  a.outUnchanged = &unchanged;
  a.promptText = idText;
  wordcheck::FormRecord record;
  // A cancel returns 0, but the record is filled all the same, because startDialog() completes it
  // before it acts on how the dialog closed.
  EXPECT_EQ(wordcheck::startDialog(a, &record), 0);
  EXPECT_STREQ(text, "old");
  EXPECT_EQ(train, 7);
  EXPECT_EQ(record.caption, "t1073");
  EXPECT_EQ(record.refused, (std::vector<std::string>{"wordcheck confidence 5", "wordcheck yes", "wordcheck bogus",
                                                      "wordcheck ok now"}));
  const auto find = [](const std::vector<wordcheck::ControlState> &controls, int id) {
    for (const auto &c : controls)
      if (c.id == id) return c;
    return wordcheck::ControlState{};
  };
  EXPECT_EQ(find(record.opened, wordcheck::kTextBox).text, "old");
  // The edit shows in the closing state although the caller's own text, checked above, is still
  // "old".
  EXPECT_EQ(find(record.closed, wordcheck::kTextBox).text, "new");
  EXPECT_EQ(find(record.opened, wordcheck::kConfidenceBox).text, "31");
  EXPECT_FALSE(find(record.opened, wordcheck::kYesRadio).visible);
  EXPECT_FALSE(record.displayFontAtClose);
  // Row 30: the first layer's red from 10 to 14, the second's green over it from 15 to 25.
  for (int x = 0; x < kWordPanelWidth; ++x) {
    // Columns 15 to 20 belong to both spans and must be green, which proves that the second layer
    // is drawn after the first.
    const wordcheck::Rgb want = x >= 15 && x <= 25 ? wordcheck::Rgb{0, 255, 0}
                                : x >= 10 && x < 15 ? wordcheck::Rgb{255, 0, 0}
                                                    : wordcheck::Rgb{0, 0, 0};
    EXPECT_EQ(record.panel.pixel(x, 30), want) << x;
    // The row next to it stays background, so a span colours no more than its own row on this
    // side.
    EXPECT_EQ(record.panel.pixel(x, 29), (wordcheck::Rgb{0, 0, 0})) << x;
  }
}
