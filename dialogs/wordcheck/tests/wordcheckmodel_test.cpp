// The dialog model against its rules: the texts asked and where each lands
// by button mode, the built-in texts, the opening values, what can be used
// in each verify mode, the checks of OK and the train answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/wordcheck/wordcheckmodel.h"

using namespace wordcheck;

namespace {

// Ids are recorded in call order. opened() empties the list first, so after it the list holds just
// what that one opening asked for.
std::vector<int> asked;
std::vector<int> silent; // ids answered with null

// One buffer for every id, as a catalogue lookup may hand back.
const char *idText(int id) {
  // The buffer is shared between calls, so a model that kept the pointer instead of copying the
  // text would fail. After opening in button mode 0 the last id asked is 1, and each kept pointer
  // would then read "t1".
  static std::string text;
  // Recording comes before the check for silent ids, so an id answered with null still counts as
  // asked. The refusal test relies on this when it expects 1071 and 1069 although 1069 is silent.
  asked.push_back(id);
  for (int s : silent)
    if (s == id) return nullptr;
  text = "t" + std::to_string(id);
  return text.c_str();
}

WordVerifyRecord recordOf(const char *text, int verifyMode = 0, int buttonMode = 0) {
  // The zeroed record also supplies the terminator. strncpy below writes at most 83 of the 84
  // bytes and adds no zero when the text is that long, so the last byte stays 0 from here.
  WordVerifyRecord r{};
  r.verifyMode = verifyMode;
  r.buttonMode = buttonMode;
  std::strncpy(r.text, text, kWordVerifyTextMax);
  r.size = 12.5;
  r.orientation = -90;
  r.confidence = 42;
  r.accepted = 1;
  // Starting at 1 makes a train answer of 0 after OK provably the model's own doing.
  r.train = 1;
  return r;
}

// The silent list is left as it is, so a test must set it before calling this and clear it
// afterwards.
WordcheckModel opened(const WordVerifyRecord &r, promptTextFunc lookup = idText) {
  asked.clear();
  WordcheckModel m;
  m.open(r, lookup);
  return m;
}

std::string printfFixed(double v) {
  // "%f" writes large values out in full: 1e300 needs 301 digits, a point and 6 decimals, 308
  // characters, which fits with room for the terminator.
  char text[512];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

} // namespace

TEST(WordcheckModel, AsksTheTextsInOrderAndEachButtonModeRelabelsItsControls) {
  // These nine ids are asked in every mode and come first. The mode's own ids follow, and because
  // whole vectors are compared, a changed order fails as well as a missing id.
  const std::vector<int> common = {102, 1007, 1008, 1013, 1014, 1015, 1016, 1022, 2};
  const struct {
    int buttonMode;
    // Mode 2 asks for the same button texts as mode 0, then for a caption and question that
    // replace t102 and t1022. Modes 3 and -1 ask for nothing more, so their OK and Ignore keep the
    // built-in texts.
    std::vector<int> more;
    const char *ok, *ignore, *caption, *question;
  } cases[] = {
      {0, {1009, 1}, "t1", "t1009", "t102", "t1022"},
      {1, {1067, 1068}, "t1067", "t1068", "t102", "t1022"},
      {2, {1009, 1, 1073, 1072}, "t1", "t1009", "t1073", "t1072"},
      {3, {}, "   &OK   ", "  &Ignore  ", "t102", "t1022"},
      {-1, {}, "   &OK   ", "  &Ignore  ", "t102", "t1022"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.buttonMode);
    silent.clear();
    const WordcheckModel m = opened(recordOf("word", 0, c.buttonMode));
    std::vector<int> want = common;
    want.insert(want.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(asked, want);
    EXPECT_EQ(m.control(kOkButton)->text, c.ok);
    EXPECT_EQ(m.control(kIgnoreButton)->text, c.ignore);
    EXPECT_EQ(m.caption(), c.caption);
    EXPECT_EQ(m.control(kTrainQuestion)->text, c.question);
    EXPECT_EQ(m.control(kCancelButton)->text, "t2");
    EXPECT_EQ(m.control(kTextLabel)->text, "t1013");
  }
}

TEST(WordcheckModel, ANullTextKeepsTheBuiltInOne) {
  // Button mode 2 asks for the longest list, the nine common ids and four more, and all thirteen
  // are silenced here. A lookup that answers null and a missing lookup must give the same texts.
  silent = {102, 1007, 1008, 1013, 1014, 1015, 1016, 1022, 2, 1009, 1, 1073, 1072};
  for (promptTextFunc lookup : {promptTextFunc(idText), promptTextFunc(nullptr)}) {
    const WordcheckModel m = opened(recordOf("word", 0, 2), lookup);
    EXPECT_EQ(m.caption(), "Word Verification");
    const struct {
      int id;
      const char *text;
    } want[] = {{kYesRadio, "  &Yes"},         {kNoRadio, "  &No"},
                {kOkButton, "   &OK   "},      {kIgnoreButton, "  &Ignore  "},
                {kCancelButton, "  &Cancel "}, {kTextLabel, "    Enter Text:"},
                {kConfidenceLabel, "    Confidence:"}, {kSizeLabel, "   Size:"},
                {kOrientationLabel, "   Orientation:"}, {kTrainQuestion, "   Train ICR?"}};
    for (const auto &w : want) EXPECT_EQ(m.control(w.id)->text, w.text) << w.id;
  }
  // The list is shared by the tests in this program, so leftover ids would make later openings
  // show built-in texts.
  silent.clear();
}

TEST(WordcheckModel, OpensWithTheRecordsValuesAndYesChecked) {
  WordVerifyRecord r = recordOf("Wörter");
  // The values cover fixed notation at its extremes: 1e20 is written without an exponent, and
  // -1e-7 rounds to "-0.000000" with its sign kept.
  for (double v : {12.5, -90.0, 0.0, 1e20, -1e-7, 1e300}) {
    r.size = v;
    const WordcheckModel m = opened(r);
    EXPECT_EQ(m.control(kSizeBox)->text, printfFixed(v));
  }
  const WordcheckModel m = opened(r);
  EXPECT_EQ(m.control(kTextBox)->text, "Wörter");
  EXPECT_EQ(m.control(kOrientationBox)->text, "-90.000000");
  EXPECT_EQ(m.control(kConfidenceBox)->text, "42");
  EXPECT_TRUE(m.control(kYesRadio)->checked);
  EXPECT_FALSE(m.control(kNoRadio)->checked);
  EXPECT_TRUE(m.displayFont());
  EXPECT_EQ(m.controls().size(), 16u);
}

TEST(WordcheckModel, VerifyModesTwoAndThreeHideTheTrainQuestion) {
  // The neighbours -1, 1 and 4 show that only the exact values 2 and 3 hide the question, not a
  // range or an unknown mode.
  for (int mode : {-1, 0, 1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    WordcheckModel m = opened(recordOf("w", mode));
    const bool shown = mode != 2 && mode != 3;
    for (int id : {kTrainQuestion, kTrainFrame, kYesRadio, kNoRadio}) EXPECT_EQ(m.control(id)->visible, shown) << id;
    EXPECT_EQ(m.enabled(kYesRadio), shown);
    EXPECT_EQ(m.enabled(kNoRadio), shown);
    for (int id : {kTextBox, kSizeBox, kOrientationBox, kOkButton, kIgnoreButton, kCancelButton})
      EXPECT_TRUE(m.enabled(id)) << id;
    // Being visible is not enough to be usable: the confidence box is shown but read-only, and
    // labels, frames and the caption take no input. An unlisted id such as 4711 must simply answer
    // false.
    for (int id : {int(kConfidenceBox), int(kTextLabel), int(kTrainFrame), int(kPanelFrame), int(kCaption), 4711}) EXPECT_FALSE(m.enabled(id)) << id;
    EXPECT_FALSE(m.type(kConfidenceBox, "99"));
    EXPECT_EQ(m.control(kConfidenceBox)->text, "42");
    // A radio click does not close the dialog, so Closed::No comes back whether or not it took
    // effect. The check mark on the next line tells the two apart: it moves to No only when the
    // question is shown.
    EXPECT_EQ(m.press(kNoRadio), WordcheckModel::Closed::No);
    EXPECT_EQ(m.control(kNoRadio)->checked, shown);
  }
}

TEST(WordcheckModel, OkTrainsOnlyWhenTheUserCouldSeeYesChecked) {
  const struct {
    int mode;
    const char *radio; // "" leaves the opening check
    int train;
  } cases[] = {
      {0, "", 1}, {0, "no", 0}, {1, "yes", 1}, {1, "no", 0}, {5, "", 1},
      // The question hidden: no train, whatever the hidden radio holds.
      {2, "", 0}, {3, "", 0}, {2, "no", 0}, {3, "yes", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + c.radio);
    WordcheckModel m = opened(recordOf("word", c.mode));
    // In modes 2 and 3 this press has no effect on the hidden radios. The train result must be 0
    // there even though Yes is still checked from the opening.
    if (*c.radio) m.press(std::string(c.radio) == "yes" ? kYesRadio : kNoRadio);
    ASSERT_EQ(m.press(kOkButton), WordcheckModel::Closed::Ok);
    EXPECT_EQ(m.record().train, c.train);
    EXPECT_EQ(m.record().accepted, 1);
  }
}

TEST(WordcheckModel, OkTakesTheBoxesOrRefusesWithItsMessage) {
  // A hundred one-byte characters are cut to 78, so the character limit acts before the 83-byte
  // limit. With 70 letters and eight two-byte umlauts the byte limit acts first: six umlauts give
  // 82 bytes, and a seventh would need 84.
  const std::string long100(100, 'x');
  const struct {
    std::string text, size, orientation;
    bool ok;
    // The text after the cut. Stray \xC3 bytes count as one character each, so 60 letters leave
    // room for 18 of them.
    std::string kept;
    // Numbers are read from the start of the box as far as they go, so "12.5cm" gives 12.5 and
    // "abc" gives 0. Overflow, infinity and nan also give 0. Only the first 19 characters count:
    // eighteen zeros and a 1 give 1, not 1234.
    double wantSize, wantOrientation;
    // The text is checked before the size, so an empty text with size -1 reports the missing text.
    // A single space counts as text, and "-0" is not negative.
    const char *message;
  } cases[] = {
      {"word", "3.25", "90", true, "word", 3.25, 90, ""},
      {"", "3", "0", false, "", 0, 0, " No text was entered."},
      {"word", "-0.5", "0", false, "", 0, 0, " Size cannot be negative."},
      {"", "-1", "0", false, "", 0, 0, " No text was entered."},
      {"word", "abc", "xyz", true, "word", 0, 0, ""},
      {"word", "  12.5cm", "-720deg", true, "word", 12.5, -720, ""},
      {"word", "+4", ".5", true, "word", 4, 0.5, ""},
      {"word", "-0", "1e3", true, "word", 0, 1000, ""},
      {"word", "1e999", "inf", true, "word", 0, 0, ""},
      {"word", "nan", "-nan", true, "word", 0, 0, ""},
      {"word", "0000000000000000001234", "0", true, "word", 1, 0, ""}, // 19 characters read
      {" ", "1", "0", true, " ", 1, 0, ""},
      {long100, "1", "0", true, std::string(78, 'x'), 1, 0, ""},
      {std::string(60, 'x') + std::string(30, '\xC3') , "1", "0", true, std::string(60, 'x') + std::string(18, '\xC3'), 1, 0, ""},
      {std::string(70, 'a') + "ääääääää", "1", "0", true, std::string(70, 'a') + "ääääää", 1, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text + "|" + c.size + "|" + c.orientation);
    // With these ids silent, refusals carry the built-in messages that the table lists.
    silent = {1069, 1070, 1071};
    WordcheckModel m = opened(recordOf("old"));
    ASSERT_TRUE(m.type(kTextBox, c.text));
    ASSERT_TRUE(m.type(kSizeBox, c.size));
    ASSERT_TRUE(m.type(kOrientationBox, c.orientation));
    const WordcheckModel::Closed closed = m.press(kOkButton);
    // This holds for a refused OK as well as an accepted one, so it stands before the two cases
    // part.
    EXPECT_FALSE(m.displayFont());
    if (!c.ok) {
      EXPECT_EQ(closed, WordcheckModel::Closed::No);
      ASSERT_TRUE(m.refusal());
      EXPECT_EQ(m.refusal()->text, c.message);
      EXPECT_EQ(m.refusal()->caption, "Error Message");
      // A refusal must leave the record as it was opened, with no box taken over even if its own
      // value was valid.
      EXPECT_STREQ(m.record().text, "old");
      EXPECT_EQ(m.record().size, 12.5);
      continue;
    }
    ASSERT_EQ(closed, WordcheckModel::Closed::Ok);
    EXPECT_FALSE(m.refusal());
    EXPECT_EQ(std::string(m.record().text), c.kept);
    EXPECT_EQ(m.record().size, c.wantSize);
    EXPECT_EQ(m.record().orientation, c.wantOrientation);
  }
  silent.clear();
}

TEST(WordcheckModel, RefusalTextsComeFromTheCallerOnlyWhenBothAreGiven) {
  const struct {
    std::vector<int> silent;
    const char *text, *caption;
    // The message is asked for first, and the caption only if the message was given. If either is
    // null both built-in texts are used, so a caller's message is not paired with a built-in
    // caption.
    std::vector<int> askedOnOk;
  } cases[] = {
      {{}, "t1071", "t1069", {1071, 1069}},
      {{1069}, " No text was entered.", "Error Message", {1071, 1069}},
      {{1071}, " No text was entered.", "Error Message", {1071}},
  };
  for (const auto &c : cases) {
    silent = c.silent;
    WordcheckModel m = opened(recordOf("old"));
    m.type(kTextBox, "");
    // Drops the ids asked while opening, leaving those that OK asks for.
    asked.clear();
    EXPECT_EQ(m.press(kOkButton), WordcheckModel::Closed::No);
    ASSERT_TRUE(m.refusal());
    EXPECT_EQ(m.refusal()->text, c.text);
    EXPECT_EQ(m.refusal()->caption, c.caption);
    EXPECT_EQ(asked, c.askedOnOk);
  }
  silent.clear();
  WordcheckModel m = opened(recordOf("old"), nullptr);
  m.type(kSizeBox, "-3");
  m.press(kOkButton);
  ASSERT_TRUE(m.refusal());
  EXPECT_EQ(m.refusal()->text, " Size cannot be negative.");
  // The next action clears the refusal.
  m.type(kSizeBox, "-4");
  EXPECT_FALSE(m.refusal());
  // The size is still "-4", so OK refuses again and gives the radio click a refusal to clear.
  m.press(kOkButton);
  m.press(kYesRadio);
  EXPECT_FALSE(m.refusal());
}

TEST(WordcheckModel, IgnoreAndCancelCloseWithoutTakingTheBoxes) {
  WordcheckModel m = opened(recordOf("old"));
  m.type(kTextBox, "new");
  EXPECT_EQ(m.press(kIgnoreButton), WordcheckModel::Closed::Ignore);
  // Ignore leaves the display font on as it was at opening, while Cancel below turns it off.
  EXPECT_TRUE(m.displayFont());
  EXPECT_STREQ(m.record().text, "old");
  EXPECT_EQ(m.press(kCancelButton), WordcheckModel::Closed::Cancel);
  EXPECT_FALSE(m.displayFont());
  EXPECT_EQ(m.press(kTextBox), WordcheckModel::Closed::No);
}

TEST(WordcheckText, LeadingCharactersCutsOnCharacterBoundaries) {
  const struct {
    std::string text;
    // Both limits hold at once and a character is taken whole or not at all. "a€b" with 3 bytes
    // gives "a", because the euro sign needs three bytes more; with 4 bytes it fits.
    std::size_t characters, bytes;
    std::string want;
  } cases[] = {
      {"abc", 2, 10, "ab"},
      {"äöü", 2, 10, "äö"},
      {"äöü", 5, 5, "äö"},
      {"a€b", 5, 3, "a"},
      {"a€b", 5, 4, "a€"},
      {"😀x", 1, 4, "😀"},
      {"😀x", 1, 3, ""},
      {std::string("a\xE2\x82"), 5, 5, std::string("a\xE2\x82")}, // a cut sequence counts byte by byte
      {std::string("\x80\x80"), 1, 5, std::string("\x80")},
      {"", 3, 3, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(leadingCharacters(c.text, c.characters, c.bytes), c.want) << c.text;
}

TEST(WordcheckText, LeadingNumberReadsAsTheCLibraryDoes) {
  for (const char *text : {"1", " \t2.5x", "-3e2", "+7", ".25", "1e", "0x10", "-0x1p4", "0xg", "-", "+-1", "abc", "",
                           "  -0.125 ", "1.5.5", "5e-3", "12,5", "1e999", "-inf", "nan", "infinity"}) {
    // strtod sets the expected value, including hexadecimal forms and partial numbers: "1e" reads
    // as 1 and "-0x1p4" as -16. Infinite and nan results are the exception and must become 0.
    const double c = std::strtod(text, nullptr);
    EXPECT_EQ(leadingNumber(text), std::isfinite(c) ? c : 0.0) << text;
  }
}
