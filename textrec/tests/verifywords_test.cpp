// The word verification pass over made-up strings and boxes, with a word
// callback that answers from a list: the thresholds that decide whether a
// word is taken or shown and what is proposed, Cancel and Ignore, learning
// corrected words, the panel prepared for the dialog, and a frame that cannot
// be allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/tests/engine_support.h"
#include "korvane/rasterror.h"
#include "textrec/dictionary.h"
#include "textrec/tests/failing_guard.h"
#include "textrec/textengine.h"
#include "textrec/textpanel.h"
#include "textrec/verifywords.h"

using namespace enginetest;

namespace {

struct Answer {
  int result;
  std::string chosen;  // empty: the word shown
  int train = 1;
};

struct Asked {
  std::string recognised, proposal, shown;
  int trainIn;
  int score;
  textPanelState panel;
  std::vector<double> points;
};

std::vector<Answer> answers;
std::vector<Asked> asked;

int answerFromList(const char* recognised, const char* proposal, const char* shown, char* chosen,
                   int length, double*, int confidence, ocrDrawFunc first, ocrDrawFunc second,
                   int* train) {
  const textPanelState* p = textPanel();
  asked.push_back({recognised, proposal, shown, *train, confidence, *p,
                   std::vector<double>(p->points, p->points + 2 * p->pointCount)});
  EXPECT_EQ(first, drawWordImage);
  EXPECT_EQ(second, drawWordFrame);
  if (answers.empty()) return 0;
  const Answer a = answers.front();
  answers.erase(answers.begin());
  const std::string text = a.chosen.empty() ? shown : a.chosen;
  std::strncpy(chosen, text.c_str(), size_t(length));
  chosen[length] = '\0';
  *train = a.train;
  return a.result;
}

// Strings whose characters stand 10 pixels apart, 8 wide and 20 high, the
// string i on row 50 i.
struct Strings {
  std::vector<char*> texts;
  std::vector<std::vector<textWordBox>> boxes;
  std::vector<const textWordBox*> boxPointers;
  std::vector<double> heights;
  explicit Strings(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      char* t = new char[lines[i].size() + 1];
      std::strcpy(t, lines[i].c_str());
      texts.push_back(t);
      std::vector<textWordBox> b;
      for (size_t k = 0; k < lines[i].size(); ++k)
        b.push_back({100.0 + 10 * k, 108.0 + 10 * k, 50.0 * i + 20, 50.0 * i + 40});
      boxes.push_back(b);
      heights.push_back(20);
    }
    for (const auto& b : boxes) boxPointers.push_back(b.data());
  }
  ~Strings() {
    for (char* t : texts) delete[] t;
  }
  int32_t verify(int32_t verifyAt, int32_t forceFit) {
    return verifyWords(texts.data(), boxPointers.data(), int32_t(texts.size()), answerFromList,
                       heights.data(), 0, verifyAt, forceFit);
  }
  std::vector<std::string> now() const { return {texts.begin(), texts.end()}; }
};

class VerifyWords : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    textrecInstallEngineHooks();
    answers.clear();
    asked.clear();
    write("store.dct", "BEAR\nTAPE\nGRAB\n");
    write("user.dct", "");
  }
  void TearDown() override {
    reditTextWordInit none{};
    RasterEdit(REDIT_TEXT_WORD_INIT, &none);
    EngineTest::TearDown();
  }
  void write(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(path(name).c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // The store, and with learning the user dictionary that learns.
  void load(bool learning) {
    std::vector<std::string> names{path("store.dct"), path("user.dct")};
    std::vector<char*> list{names[0].data(), names[1].data()};
    std::vector<int32_t> flags(2);
    reditTextWordInit r{learning ? 2 : 1, list.data(), flags.data(), learning ? 1 : -1, nullptr};
    ASSERT_EQ(RasterEdit(REDIT_TEXT_WORD_INIT, &r), 0);
  }
};

int scoreOf(const char* word) {
  char best[DICT_WORD_BYTES];
  return bestDictionaryWord(word, best);
}

}  // namespace

TEST_F(VerifyWords, TheThresholdsDecideWhatIsShownAndProposed) {
  load(false);
  const int near = scoreOf("BFAR");
  ASSERT_GT(near, 0);
  ASSERT_LT(near, 100);
  ASSERT_EQ(scoreOf("BEAR"), 100);
  const struct {
    const char* word;
    int verify, forceFit;
    const char* shown;  // null: taken without asking
    const char* result;
  } cases[] = {
      // Above the verify threshold the candidate is taken.
      {"BEAR", 99, 0, nullptr, "BEAR"},
      {"BFAR", near - 1, 0, nullptr, "BEAR"},
      {"BFAR", near - 1, near + 1, nullptr, "BFAR"},
      // Verify 100: every word is shown, even an exact one.
      {"BEAR", 100, 0, "BEAR", "BEAR"},
      {"BEAR", 100, 100, "BEAR", "BEAR"},
      // Below the force-fit threshold the recognised word is proposed.
      {"BFAR", near, near + 1, "BFAR", "BFAR"},
      {"BFAR", near, near, "BEAR", "BEAR"},
      {"BFAR", 100, 0, "BEAR", "BEAR"},
      {"BFAR", 100, 100, "BFAR", "BFAR"},
      // Verify 0: only words scoring 0 (nothing of their length) are shown.
      {"BFAR", 0, 0, nullptr, "BEAR"},
      {"QQQQQQQQ", 0, 0, "QQQQQQQQ", "QQQQQQQQ"},
      // A single character stays as it is, unless it was not recognised.
      {"Q", 100, 100, nullptr, "Q"},
      {"?", 100, 100, "?", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.verify) + " " +
                 std::to_string(c.forceFit));
    asked.clear();
    answers = {{1, ""}};
    Strings s({c.word});
    EXPECT_EQ(s.verify(c.verify, c.forceFit), 1);
    ASSERT_EQ(asked.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(asked[0].shown, c.shown);
      EXPECT_EQ(asked[0].recognised, c.word);
      EXPECT_EQ(asked[0].trainIn, 0);  // no user dictionary learns
    }
    EXPECT_EQ(s.now(), std::vector<std::string>{c.result});
  }
}

TEST_F(VerifyWords, CancelEmptiesThisAndEveryLaterString) {
  load(false);
  answers = {{1, ""}, {0, ""}};
  Strings s({"BEAR TAPE", "GRAB", "X"});
  EXPECT_EQ(s.verify(100, 0), 0);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(s.now(), (std::vector<std::string>{"", "", ""}));
  // A cancel on a later string keeps the strings before it.
  answers = {{1, ""}, {1, ""}, {0, ""}};
  asked.clear();
  Strings t({"BEAR TAPE", "GRAB"});
  EXPECT_EQ(t.verify(100, 0), 0);
  EXPECT_EQ(t.now(), (std::vector<std::string>{"BEAR TAPE", ""}));
}

TEST_F(VerifyWords, IgnoreDropsTheWordAndWhatCameBeforeIt) {
  load(false);
  const struct {
    std::vector<Answer> answers;
    const char* result;
  } cases[] = {
      {{{-1, ""}, {1, ""}}, " TAPE"},
      {{{1, ""}, {-1, ""}}, ""},
      {{{1, "BEAM"}, {1, ""}}, "BEAM TAPE"},
      {{{1, ""}, {-1, ""}, {1, ""}}, " GRAB"},
  };
  for (const auto& c : cases) {
    answers = c.answers;
    const bool three = c.answers.size() == 3;
    Strings s({three ? "BEAR TAPE GRAB" : "BEAR TAPE"});
    EXPECT_EQ(s.verify(100, 0), 1);
    EXPECT_EQ(s.now(), std::vector<std::string>{c.result});
  }
}

TEST_F(VerifyWords, CorrectionsTrainTheUserDictionaryWhenAsked) {
  load(true);
  ASSERT_NE(textUserDictionaryName(), nullptr);
  // Corrected and trained; corrected without training; confirmed as
  // proposed (nothing to learn); a correction ending in a full stop keeps it
  // in the text, not in the dictionary.
  answers = {{1, "PLATE"}, {1, "PLANT", 0}, {1, ""}, {1, "GRID."}};
  Strings s({"PLATF PLANF TAPE GRIF"});
  EXPECT_EQ(s.verify(100, 0), 1);
  ASSERT_EQ(asked.size(), 4u);
  for (const Asked& a : asked) EXPECT_EQ(a.trainIn, 1);
  EXPECT_EQ(s.now(), std::vector<std::string>{"PLATE PLANT TAPE GRID."});
  EXPECT_EQ(userWordCount(textUserDictionaryName()), 2);
  reditTextWordSave save{};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_SAVE, &save), 0);
  EXPECT_EQ(fileBytes(path("user.dct")), "PLATE\nGRID\n");
  // What was learned is found from then on.
  EXPECT_EQ(scoreOf("PLATE"), 100);
}

TEST_F(VerifyWords, ThePanelIsCentredOnTheWordWithAFrameAroundIt) {
  load(false);
  answers = {{1, ""}, {1, ""}};
  // Short words: cell 1.2 height; longer than 10 letters: height x length / 9.
  Strings s({"BEAR", "ABCDEFGHIJKL"});
  EXPECT_EQ(s.verify(100, 0), 1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].panel.cell, 24);
  EXPECT_EQ(asked[1].panel.cell, int(20.0 * 12 / 9));
  // Boxes from x 100 to 138, y 20 to 40: centre (119, 30).
  EXPECT_EQ(asked[0].panel.centreX, 119);
  EXPECT_EQ(asked[0].panel.centreY, 30);
  // The frame: 8 pixels outside the boxes, two pixels thick.
  const int xLo = 92, xHi = 146, yLo = 12, yHi = 48;
  const std::vector<double>& p = asked[0].points;
  ASSERT_EQ(p.size(), size_t(2 * (4 * (xHi - 3 - (xLo + 2) + 1) + 4 * (yHi - yLo))));
  for (size_t i = 0; i < p.size(); i += 2) {
    const int x = int(p[i]), y = int(p[i + 1]);
    const bool onRow = y == yLo || y == yLo + 1 || y == yHi || y == yHi - 1;
    const bool onColumn = x == xLo + 1 || x == xLo + 2 || x == xHi - 1 || x == xHi - 2;
    EXPECT_TRUE(onRow || onColumn) << x << "," << y;
    EXPECT_TRUE(x >= xLo + 1 && x <= xHi - 1 && y >= yLo && y <= yHi) << x << "," << y;
  }
  // The panel holds no points once the dialog is gone.
  EXPECT_EQ(textPanel()->points, nullptr);
  EXPECT_EQ(textPanel()->pointCount, 0);
}

TEST_F(VerifyWords, WithoutACallbackTheCandidateIsTaken) {
  load(true);
  Strings s({"BFAR TAPE"});
  EXPECT_EQ(verifyWords(s.texts.data(), s.boxPointers.data(), 1, nullptr, s.heights.data(), 0,
                        100, 0),
            1);
  EXPECT_EQ(s.now(), std::vector<std::string>{"BEAR TAPE"});
  EXPECT_EQ(userWordCount(textUserDictionaryName()), 0);
}

TEST_F(VerifyWords, AFrameThatCannotBeAllocatedEndsThePass) {
  load(false);
  bool reached = false;
  for (long n = 0; !reached; ++n) {
    ASSERT_LT(n, 200);
    answers = {{1, "BEAM"}, {1, ""}, {1, ""}};
    asked.clear();
    rastLastError = RAST_OK;
    Strings s({"BEAR TAPE", "GRAB"});
    icrtest::failAllocation(n);
    const int32_t done = s.verify(100, 0);
    const bool failed = icrtest::allocationFailed();
    icrtest::failAllocation(-1);
    if (!failed) {
      EXPECT_EQ(done, 1);
      EXPECT_EQ(s.now(), (std::vector<std::string>{"BEAM TAPE", "GRAB"}));
      reached = true;
      continue;
    }
    // Failed: the strings from the one that failed on are empty, the
    // earlier ones whole, and the error is out of memory.
    SCOPED_TRACE(n);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(rastLastError, RAST_ERR_FAILED);
    const auto now = s.now();
    EXPECT_EQ(now[1], "");
    EXPECT_TRUE(now[0] == "" || now[0] == "BEAM TAPE") << now[0];
  }
}

TEST(AmbiguousLabels, TheFirstEightCharactersOfAListedEntryMatch) {
  char o[] = "O", zero[] = "0", empty[] = "", l[] = "l";
  char longer[] = "ABCDEFGH";
  char* list[] = {o, zero, longer, empty, l};
  const struct {
    const char* label;
    int32_t count;
    int32_t ambiguous;
  } cases[] = {
      {"O", 5, 1},         {"0", 5, 1}, {"0", 1, 0},  {"ABCDEFGHIJ", 5, 1},
      {"ABCDEFG", 5, 0},   {"Q", 5, 0}, {"", 5, 0},
      // The walk ends at the empty entry.
      {"l", 5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(isAmbiguousLabel(c.label, list, c.count), c.ambiguous) << c.label;
  EXPECT_EQ(isAmbiguousLabel("O", nullptr, 5), 0);
}
