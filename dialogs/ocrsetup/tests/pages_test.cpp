// The pages worked directly, with a screen that answers from a list: the
// training mark kept on one file through opening, closing and toggling, the
// threshold edits held to 0-100, the entries of the text output page
// checked as they are added, the raster input page's Enter, and the caller's
// texts and messages taken or left to the built-in ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/ocrsetup/pages.h"

namespace fs = std::filesystem;
using namespace ocrsetup;

namespace {

// Answers questions and file dialogs from queues and records what it showed.
struct ListUi : SheetUi {
  std::deque<bool> answers;
  std::deque<std::optional<std::string>> files;
  std::vector<ShownMessage> shown;
  std::vector<FileChoice> choices;
  bool ask(const ShownMessage &m) override {
    shown.push_back(m);
    // An empty queue answers No. A question nobody planned for therefore does not stop the test,
    // and a test that expects none has to check shown as well.
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  // Warnings go into the same list as questions, so shown and captions() give every box in the
  // order it came up.
  void warn(const ShownMessage &m) override { shown.push_back(m); }
  std::optional<std::string> chooseFile(const FileChoice &c) override {
    choices.push_back(c);
    // With no file queued the dialog ends without a choice.
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const auto &m : shown) out.push_back(m.caption);
    return out;
  }
};

fs::path scratch() {
  const char *root = std::getenv("KORVANE_TEST_TMP");
  const fs::path dir = fs::path(root ? root : testing::TempDir()) / "ocrsetup_pages" /
                       testing::UnitTest::GetInstance()->current_test_info()->name();
  // The directory is named after the running test and emptied on each call. A second call in one
  // test gives the same path but removes files written since the first, so tests that put files
  // there keep the first result.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string withContent(const fs::path &dir, const std::string &name) {
  // One byte is enough to make the file count as having content. The temporary stream closes at
  // the end of this statement, so the byte is written before a page looks at the path.
  std::ofstream(dir / name) << "x";
  return (dir / name).string();
}

// The id must belong to a control of the page, as control() answers null for others. The result
// refers to the page's own lines and changes with them.
const std::vector<std::string> &lines(const SheetPage &page, int id) { return page.control(id)->list.lines(); }

template <typename Page> struct Shown {
  // The page keeps a reference to ui, so ui is declared first: it is built before the page and
  // destroyed after it.
  ListUi ui;
  Page page;
  explicit Shown(promptTextFunc text = nullptr) : page(text, ui) {}
  void open(std::vector<std::string> files, int train) {
    // The members have to be set before activate(), because the page fills its controls from them
    // when it is first shown.
    page.m_fileList = std::move(files);
    page.m_trainIndex = train;
    page.activate();
  }
};

TEST(FileListPage, OpeningANewFileWithNoneMarkedMarksItWithoutAsking) {
  Shown<CPropPage2> s;
  s.open({"/a.icr"}, -1);
  // The directory was just emptied and nothing is created at this path, which makes it a new file;
  // a file with content takes the other course, tested next.
  s.ui.files.push_back((scratch() / "new.icr").string());
  ASSERT_TRUE(s.page.click(kOpenOrNew));
  EXPECT_TRUE(s.ui.shown.empty());
  EXPECT_EQ(s.page.m_trainIndex, 1);
  // A list line is two characters, a tab and the path; an X as the second character marks the
  // training file, and two spaces stand for no mark.
  EXPECT_EQ(lines(s.page, kFileList)[1], " X\t" + (scratch() / "new.icr").string());
  ASSERT_EQ(s.ui.choices.size(), 1u);
  EXPECT_EQ(s.ui.choices[0].title, "Open icr file");
  EXPECT_EQ(s.ui.choices[0].defaultExt, "icr");
  EXPECT_FALSE(s.ui.choices[0].mustExist);
}

TEST(FileListPage, OpeningAFileWithContentNeverTouchesTheMark) {
  const fs::path dir = scratch();
  Shown<CPropPage2> s;
  s.open({"/a.icr", "/b.icr"}, 1);
  s.ui.files.push_back(withContent(dir, "full.icr"));
  s.page.click(kOpenOrNew);
  EXPECT_TRUE(s.ui.shown.empty());
  EXPECT_EQ(s.page.m_trainIndex, 1);
  EXPECT_EQ(lines(s.page, kFileList),
            (std::vector<std::string>{"  \t/a.icr", " X\t/b.icr", "  \t" + withContent(dir, "full.icr")}));
}

// A new file while another is marked: Yes moves the mark (and on the
// character page asks about saving the old one), No adds it unmarked.
TEST(FileListPage, ANewFileWhileAnotherIsMarkedAsksFirst) {
  struct Case {
    bool characterPage;
    std::deque<bool> answers;
    int train, save;
    std::vector<std::string> captions;
  } cases[] = {
      {true, {true, true}, 2, 1, {"Change Training Files?", "Save?"}},
      {true, {true, false}, 2, 0, {"Change Training Files?", "Save?"}},
      {true, {false}, 0, 0, {"Change Training Files?"}},
      {false, {true}, 2, 0, {"Change Training Files?"}},
  };
  const std::string fresh = (scratch() / "fresh.dct").string();
  for (const Case &c : cases) {
    ListUi ui;
    ui.answers = c.answers;
    ui.files.push_back(fresh);
    std::unique_ptr<FileListPage> page;
    if (c.characterPage) page = std::make_unique<CPropPage2>(nullptr, ui);
    else page = std::make_unique<CPropPage3>(nullptr, ui);
    page->m_fileList = {"/a", "/b"};
    page->m_trainIndex = 0;
    page->activate();
    page->click(kOpenOrNew);
    // With two files listed, the new one lands at index 2. After Yes the mark reads 2, after No it
    // is still 0 and the new line is there without a mark.
    EXPECT_EQ(page->m_trainIndex, c.train);
    EXPECT_EQ(page->m_saveRequested, c.save);
    EXPECT_EQ(ui.captions(), c.captions);
    EXPECT_EQ(lines(*page, kFileList)[0], c.train == 0 ? " X\t/a" : "  \t/a");
    EXPECT_EQ(lines(*page, kFileList)[2], (c.train == 2 ? " X\t" : "  \t") + fresh);
    if (!c.answers.empty() && c.answers.front()) {
      EXPECT_EQ(ui.shown[0].text,
                "There is already a file set for training.\nDo you want to train with the new empty file instead?\n");
    }
  }
}

TEST(FileListPage, ClosingTheMarkedFileLeavesNoneMarkedWhateverTheAnswer) {
  for (bool save : {true, false}) {
    Shown<CPropPage3> s;
    s.open({"/a", "/b", "/c"}, 1);
    s.ui.answers.push_back(save);
    s.page.select(kFileList, 1);
    s.page.click(kCloseFile);
    // Once /b is gone, index 1 belongs to /c, so an index left as it was would mark a file nobody
    // chose. The answer decides only whether a save is requested.
    EXPECT_EQ(s.page.m_trainIndex, -1);
    EXPECT_EQ(s.page.m_saveRequested, save ? 1 : 0);
    EXPECT_EQ(s.ui.captions(), std::vector<std::string>{"Save Before Closing?"});
    EXPECT_EQ(lines(s.page, kFileList), (std::vector<std::string>{"  \t/a", "  \t/c"}));
  }
}

TEST(FileListPage, ClosingALineAboveTheMarkKeepsTheMarkOnItsFile) {
  Shown<CPropPage2> s;
  s.open({"/a", "/b", "/c"}, 2);
  s.page.select(kFileList, 0);
  s.page.click(kCloseFile);
  EXPECT_EQ(s.page.m_trainIndex, 1);
  EXPECT_EQ(lines(s.page, kFileList)[1], " X\t/c");
  EXPECT_TRUE(s.ui.shown.empty());
  // Once the page has left, m_fileList holds bare paths, without the mark column of the list
  // lines.
  s.page.deactivate();
  EXPECT_EQ(s.page.m_fileList, (std::vector<std::string>{"/b", "/c"}));
}

// With one line and none selected, CLOSE and TOGGLE take that line and
// SAVE warns; with two lines and none selected all three warn.
TEST(FileListPage, AnActionWithoutALineWarnsAndChangesNothing) {
  struct Case {
    int lines, button;
    // Null stands for the cases where the single line is taken and no box appears.
    const char *caption;
  } cases[] = {
      {1, kCloseFile, nullptr},           {1, kToggleTrain, nullptr},
      {1, kSaveFile, "Select, then SAVE"}, {2, kCloseFile, "Select, then CLOSE"},
      {2, kToggleTrain, "Select, then TRAIN"}, {2, kSaveFile, "Select, then SAVE"},
  };
  for (const Case &c : cases) {
    Shown<CPropPage2> s;
    s.open(c.lines == 1 ? std::vector<std::string>{"/a"} : std::vector<std::string>{"/a", "/b"}, -1);
    s.page.click(c.button);
    if (c.caption) {
      EXPECT_EQ(s.ui.captions(), std::vector<std::string>{c.caption}) << c.button;
      EXPECT_EQ(lines(s.page, kFileList).size(), static_cast<std::size_t>(c.lines));
      EXPECT_EQ(s.page.m_trainIndex, -1);
      EXPECT_EQ(s.page.m_saveRequested, 0);
    } else {
      EXPECT_TRUE(s.ui.shown.empty()) << c.button;
      // The closed line carries no mark, as the page opened with -1, so it goes without the
      // question about saving.
      if (c.button == kCloseFile) EXPECT_TRUE(lines(s.page, kFileList).empty());
      else EXPECT_EQ(lines(s.page, kFileList)[0], " X\t/a");
    }
  }
}

TEST(FileListPage, ToggleRemovesTheMarkOrMovesItOnlyAfterYes) {
  Shown<CPropPage3> s;
  s.open({"/a", "/b"}, 0);
  s.page.select(kFileList, 1);
  s.ui.answers = {false};
  s.page.click(kToggleTrain);
  // No leaves both the index and the drawn marks as they were.
  EXPECT_EQ(s.page.m_trainIndex, 0);
  EXPECT_EQ(lines(s.page, kFileList), (std::vector<std::string>{" X\t/a", "  \t/b"}));
  s.page.select(kFileList, 1);
  s.ui.answers = {true};
  s.page.click(kToggleTrain);
  EXPECT_EQ(s.page.m_trainIndex, 1);
  EXPECT_EQ(lines(s.page, kFileList), (std::vector<std::string>{"  \t/a", " X\t/b"}));
  // The wording differs from the one for a new file: here it says "the new file", there "the new
  // empty file".
  EXPECT_EQ(s.ui.shown.back().text,
            "There is already a file set for training.\nDo you want to train with the new file instead?\n");
  s.page.select(kFileList, 1);
  // The selected line is the marked one, so the press takes the mark off without asking; the count
  // of two boxes below comes from the two earlier presses.
  s.page.click(kToggleTrain);
  EXPECT_EQ(s.page.m_trainIndex, -1);
  EXPECT_EQ(lines(s.page, kFileList), (std::vector<std::string>{"  \t/a", "  \t/b"}));
  EXPECT_EQ(s.ui.shown.size(), 2u);
}

TEST(FileListPage, SaveWithALineSelectedOnlyAsksForTheSave) {
  Shown<CPropPage2> s;
  s.open({"/a", "/b"}, 0);
  s.page.select(kFileList, 1);
  s.page.click(kSaveFile);
  EXPECT_EQ(s.page.m_saveRequested, 1);
  EXPECT_EQ(s.page.m_trainIndex, 0);
  EXPECT_TRUE(s.ui.shown.empty());
}

TEST(FileListPage, ATrainingIndexOutsideTheListMarksNone) {
  Shown<CPropPage2> s;
  s.open({"/a"}, 4);
  // The member itself is put back to -1, so an index from the caller that points past the list
  // does not survive opening the page.
  EXPECT_EQ(s.page.m_trainIndex, -1);
  EXPECT_EQ(lines(s.page, kFileList)[0], "  \t/a");
}

// Typing in a threshold edit: Enter dropped, what does not read is 0,
// above 100 is 100, nothing is raised; the trackbar follows.
TEST(ThresholdEdits, AreHeldToTheTrackbarsRange) {
  struct Case {
    // What the member holds and what the edit shows can differ. "150" becomes "100" in both, but
    // "abc" stays in the edit while the member reads "0", so an entry that does not read is not
    // wiped from under the user.
    std::string typed, member, edit;
    int position;
  } cases[] = {
      {"", "0", "", 0},       {"150", "100", "100", 100}, {"42", "42", "42", 42},
      {"7\r\n", "7", "7", 7}, {"\r\n", "0", "\r\n", 0},   {"abc", "0", "abc", 0},
  };
  for (const Case &c : cases) {
    Shown<CPropPage2> two;
    two.page.m_thresholdText = "60";
    two.page.activate();
    EXPECT_EQ(two.page.control(kTrackbar)->value, 60);
    ASSERT_TRUE(two.page.type(kEdit0, c.typed));
    EXPECT_EQ(two.page.m_thresholdText, c.member) << c.typed;
    EXPECT_EQ(two.page.control(kEdit0)->text, c.edit) << c.typed;
    EXPECT_EQ(two.page.control(kTrackbar)->value, c.position) << c.typed;

    Shown<CPropPage3> three;
    three.page.m_verifyText = "x";
    three.page.m_forceFitText = "100";
    three.page.activate();
    // A text that does not read when the page opens leaves its trackbar at 50, and the member
    // keeps "x"; the same kind of text typed in gives 0 in both.
    EXPECT_EQ(three.page.control(kTrackbar)->value, 50);
    three.page.type(kEdit1, c.typed);
    EXPECT_EQ(three.page.m_forceFitText, c.member);
    // Control 1014 is the trackbar that belongs to kEdit1. The other pair, with m_verifyText, must
    // not move when this edit changes.
    EXPECT_EQ(three.page.control(1014)->value, c.position);
    EXPECT_EQ(three.page.m_verifyText, "x");
  }
}

TEST(ThresholdEdits, ATrackbarMovedWritesItsPosition) {
  Shown<CPropPage3> s;
  s.page.m_verifyText = "10";
  s.page.m_forceFitText = "20";
  s.page.activate();
  ASSERT_TRUE(s.page.slide(1014, 77));
  EXPECT_EQ(s.page.m_forceFitText, "77");
  EXPECT_EQ(s.page.control(kEdit1)->text, "77");
  ASSERT_TRUE(s.page.slide(kTrackbar, 3));
  EXPECT_EQ(s.page.m_verifyText, "3");
  // SheetPage::slide refuses 101 before the page's handler is called, so the text stays at "3".
  EXPECT_FALSE(s.page.slide(kTrackbar, 101));
  EXPECT_EQ(s.page.m_verifyText, "3");
}

TEST(SimilarityFile, ReplacingAsksAndClearEmptiesIt) {
  Shown<CPropPage3> s;
  s.page.m_simFileText = "/old.sim";
  s.page.activate();
  s.ui.files = {std::string("/new.sim"), std::string("/newer.sim")};
  s.ui.answers = {false, true};
  s.page.click(1015);
  EXPECT_EQ(lines(s.page, 1007), std::vector<std::string>{"/old.sim"});
  s.page.click(1015);
  // The refused press had already taken /new.sim from the queue, so the file dialog comes up there
  // too and No drops the file chosen in it.
  EXPECT_EQ(lines(s.page, 1007), std::vector<std::string>{"/newer.sim"});
  EXPECT_EQ(s.ui.captions(), (std::vector<std::string>{"Change Similarity File?", "Change Similarity File?"}));
  EXPECT_TRUE(s.ui.choices[0].mustExist);
  EXPECT_EQ(s.ui.choices[0].filters[0].second, "*.sim");
  // No answers are left, so a question here would get No; the empty text below shows that clearing
  // does not wait for a Yes.
  s.page.click(1025);
  s.page.deactivate();
  EXPECT_EQ(s.page.m_simFileText, "");
}

struct OutputPage : Shown<CPropPage4> {
  explicit OutputPage(std::initializer_list<int> degrees = {}, int method = 1) {
    // The degrees index m_orientations directly and must lie between 0 and 359. Method 1 is
    // character mode, which keeps the word mode warnings out of tests that are not about them.
    for (int d : degrees) page.m_orientations[d] = 1;
    page.m_convertMethod = method;
    page.activate();
  }
  void add(int edit, const std::string &text) {
    page.type(edit, text);
    // Each entry edit has its add button at the edit's id plus 5, and this helper relies on it.
    page.click(edit + 5);
  }
};

// Orientations as typed: listed as typed, counted by value, refused with
// their warning when they do not read as 0-359.
TEST(OutputPageEntries, OrientationsAreCheckedAsTheyAreAdded) {
  // The degree counts only for entries that are taken. 4294967295 is 2^32 - 1 and would turn into
  // -1 in 32 bits; it has to be refused like the other values out of range.
  struct Case {
    const char *typed;
    bool taken;
    int degree;
  } cases[] = {{"045", true, 45},  {"0", true, 0},      {"359", true, 359}, {"360", false, 0},
               {"-5", false, 0},   {"abc", false, 0},   {"", false, 0},     {"4294967295", false, 0}};
  for (const Case &c : cases) {
    OutputPage s;
    s.add(kEdit0, c.typed);
    EXPECT_EQ(lines(s.page, 1026).size(), c.taken ? 1u : 0u) << c.typed;
    // Taken or refused, the entry is cleared from both the edit and its member, and the focus
    // stays there for the next one.
    EXPECT_EQ(s.page.control(kEdit0)->text, "");
    EXPECT_EQ(s.page.m_orientationText, "");
    EXPECT_EQ(s.page.focus(), kEdit0);
    if (c.taken) {
      // The list keeps "045" as typed, while the flag and the first orientation below use its
      // value, 45.
      EXPECT_EQ(lines(s.page, 1026)[0], c.typed);
      EXPECT_EQ(s.page.control(1026)->list.selected(), 0);
      s.page.deactivate();
      EXPECT_EQ(s.page.m_orientations[c.degree], 1);
      EXPECT_EQ(s.page.m_firstOrientation, c.degree);
    } else {
      ASSERT_EQ(s.ui.captions(), std::vector<std::string>{"Improper Orientation"}) << c.typed;
      EXPECT_EQ(s.ui.shown[0].text, "Orientation must be between 0 and 359\n");
    }
  }
}

TEST(OutputPageEntries, TheSameOrientationTwiceIsListedTwiceAndCountedOnce) {
  OutputPage s;
  s.add(kEdit0, "90");
  s.add(kEdit0, "90");
  EXPECT_EQ(lines(s.page, 1026), (std::vector<std::string>{"90", "90"}));
  s.page.deactivate();
  int flags = 0;
  for (int d = 0; d < 360; ++d) flags += s.page.m_orientations[d];
  // Both lines set the same flag, the one at 90, so the sum over all degrees is 1.
  EXPECT_EQ(flags, 1);
}

TEST(OutputPageEntries, InWordModeTheSecondOrientationWarnsOnceAndWordWarnsAgain) {
  OutputPage s({}, 0);
  s.add(kEdit0, "90");
  s.add(kEdit0, "180");
  ASSERT_EQ(s.ui.shown.size(), 1u);
  EXPECT_EQ(s.ui.shown[0].caption, "Multiple Orientations Specified");
  EXPECT_EQ(s.ui.shown[0].text,
            "Multiple Orientations have been specified.\nOnly the first (90) will be used in word mode.\n");
  s.add(kEdit0, "270");
  // The warning came when 180 made two lines; a third line does not bring it again. Choosing word
  // mode afterwards does, as the list still holds more than one, and choosing character mode does
  // not.
  EXPECT_EQ(s.ui.shown.size(), 1u);
  s.page.click(1017);
  EXPECT_EQ(s.ui.shown.size(), 2u);
  s.page.click(1018);
  EXPECT_EQ(s.ui.shown.size(), 2u);
}

TEST(OutputPageEntries, ACharacterModeSheetDoesNotWarnAboutOrientations) {
  OutputPage s({}, 1);
  s.add(kEdit0, "90");
  s.add(kEdit0, "180");
  EXPECT_TRUE(s.ui.shown.empty());
}

TEST(OutputPageEntries, DeletingEveryOrientationKeepsTheFirstOne) {
  OutputPage s({30, 60});
  EXPECT_EQ(lines(s.page, 1026), (std::vector<std::string>{"30", "60"}));
  EXPECT_EQ(s.page.m_firstOrientation, 30);
  for (int i = 0; i < 2; ++i) {
    s.page.select(1026, 0);
    s.page.click(1008);
  }
  // Deleting 30 makes 60 the first orientation. Deleting 60 leaves the list empty with nothing to
  // take its place, so 60 stays, and it is still there after the page leaves with every flag at 0.
  EXPECT_EQ(s.page.m_firstOrientation, 60);
  s.page.click(1008);
  EXPECT_EQ(s.ui.captions(), std::vector<std::string>{"Select, then DELETE"});
  s.page.deactivate();
  EXPECT_EQ(s.page.m_firstOrientation, 60);
  for (int d = 0; d < 360; ++d) EXPECT_EQ(s.page.m_orientations[d], 0);
}

TEST(OutputPageEntries, TextSizesFromZeroToBelow32000) {
  // The lower bound is included and the upper one is not. "nan" compares false with both, so a
  // check for "below 0 or at least 32000" would let it through; this row holds the page to
  // refusing it.
  struct Case {
    const char *typed;
    bool taken;
  } cases[] = {{"0", true},       {"31999.5", true}, {"12", true}, {"32000", false},
               {"-0.5", false},   {"x", false},      {"nan", false}};
  for (const Case &c : cases) {
    OutputPage s;
    s.add(kEdit1, c.typed);
    EXPECT_EQ(lines(s.page, 1014).size(), c.taken ? 1u : 0u) << c.typed;
    if (!c.taken) {
      EXPECT_EQ(s.ui.captions(), std::vector<std::string>{"Text Size Out of Range"}) << c.typed;
    }
  }
}

TEST(OutputPageEntries, TextSizesAreListedWithSixDecimalsAndReadBack) {
  Shown<CPropPage4> t;
  t.page.m_textSizeList = {0, 2.5};
  t.page.activate();
  EXPECT_EQ(lines(t.page, 1014), (std::vector<std::string>{"0.000000", "2.500000"}));
  t.page.type(kEdit1, "7.25\r\n");
  t.page.deactivate();
  // These values are exact in binary and fit in six decimals, so going through the list's text
  // loses nothing and comparing doubles for equality holds.
  EXPECT_EQ(t.page.m_textSizeList, (std::vector<double>{0, 2.5, 7.25}));
}

TEST(OutputPageEntries, AmbiguousStringsOfAtMostEightCharacters) {
  // The last entry is eight characters of two bytes each, 16 bytes in all: the limit counts
  // characters, not bytes. An empty string is taken too and gives a line of its own.
  struct Case {
    const char *typed;
    bool taken;
  } cases[] = {{"12345678", true}, {"123456789", false}, {"", true}, {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true}};
  for (const Case &c : cases) {
    OutputPage s;
    s.add(kEdit2, c.typed);
    EXPECT_EQ(lines(s.page, 1015).size(), c.taken ? 1u : 0u) << c.typed;
    if (!c.taken) {
      EXPECT_EQ(s.ui.captions(), std::vector<std::string>{"Identifier Too Long"});
    }
  }
}

TEST(OutputPageEntries, EnterInAnEditAddsItsEntry) {
  OutputPage s;
  // The line break at the end does the work of the add button; it is dropped from the line that
  // goes into the list.
  s.page.type(kEdit0, "180\r\n");
  s.page.type(kEdit2, "0O\r\n");
  EXPECT_EQ(lines(s.page, 1026), std::vector<std::string>{"180"});
  EXPECT_EQ(lines(s.page, 1015), std::vector<std::string>{"0O"});
  EXPECT_EQ(s.page.control(kEdit0)->text, "");
}

TEST(OutputPageEntries, AConvertMethodOtherThanWordOrCharacterComesBackAsNeither) {
  for (int method : {5, -1}) {
    OutputPage s({}, method);
    EXPECT_EQ(s.page.control(1017)->value + s.page.control(1018)->value, 0);
    s.page.deactivate();
    // The 5 is not kept: with neither button checked the page gives back -1, which is also what
    // radioValue answers for a group without a choice.
    EXPECT_EQ(s.page.m_convertMethod, -1);
  }
  OutputPage s({}, 5);
  s.page.click(1018);
  s.page.deactivate();
  EXPECT_EQ(s.page.m_convertMethod, 1);
}

TEST(InputPage, EnterMovesTheFocusOnAndFromTheLastEditBackToTheFirst) {
  ListUi ui;
  CPropPage1 page(nullptr, ui);
  page.m_alignOffsetText = "1.5";
  page.activate();
  EXPECT_EQ(page.control(kEdit4)->text, "1.5");
  // enter() puts a line break at the end of the text. The page takes it out again, so the member
  // still reads "1.5", and uses it only to move the focus.
  page.enter(kEdit4);
  EXPECT_EQ(page.focus(), kEdit0);
  EXPECT_EQ(page.m_alignOffsetText, "1.5");
  page.type(kEdit1, "3");
  page.enter(kEdit1);
  EXPECT_EQ(page.focus(), kEdit2);
  EXPECT_EQ(page.m_maxCharSizeText, "3");
  // Enter alone in an empty edit stays in the text.
  page.type(kEdit2, "");
  page.enter(kEdit2);
  EXPECT_EQ(page.focus(), kEdit2);
  EXPECT_EQ(page.m_spaceSizeText, "\r\n");
}

const char *someTexts(int id) {
  // Every answer is written over the one before, so a pointer is good only until the next call. A
  // page that did not copy "T3060" before asking for the caption would show "T3061" as the
  // message.
  static std::string text;
  if (id == 3003 || id == 3060 || id == 3061 || id == 3058) {
    text = "T" + std::to_string(id);
    return text.c_str();
  }
  return nullptr;
}

TEST(PageTexts, TheCallersTextsReplaceTheBuiltInOnesWhereGiven) {
  Shown<CPropPage2> two(someTexts);
  two.page.activate();
  EXPECT_EQ(two.page.control(1029)->text, "T3003");
  EXPECT_EQ(two.page.control(1030)->text, "Path");
  EXPECT_EQ(two.page.control(kOpenOrNew)->text, "&OPEN or NEW");

  // 3060 with its caption replaces the whole message; 3058 without its
  // caption leaves both built in. The refused entry leaves two lines, so
  // the word-mode warning comes again.
  ListUi ui;
  CPropPage4 four(someTexts, ui);
  four.m_convertMethod = 0;
  four.activate();
  four.type(kEdit0, "10\r\n");
  four.type(kEdit0, "20\r\n");
  four.type(kEdit0, "400\r\n");
  // Entry 10 shows nothing, 20 brings box 0, and 400 brings box 1 for the refusal and then box 2.
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[2].caption, "T3061");
  EXPECT_EQ(ui.shown[0].text, "T3060\n");
  EXPECT_EQ(ui.shown[0].caption, "T3061");
  EXPECT_EQ(ui.shown[1].text, "Orientation must be between 0 and 359\n");
  EXPECT_EQ(ui.shown[1].caption, "Improper Orientation");
}

std::vector<int> askedIds;
const char *recordIds(int id) {
  askedIds.push_back(id);
  // Null for every id leaves the built-in texts in place, so only the asking is observed.
  return nullptr;
}

// Each page asks for its texts once, when it is first shown, in its order.
TEST(PageTexts, EachPageAsksForItsTextsInItsOrder) {
  ListUi ui;
  CPropPage1 one(recordIds, ui);
  CPropPage2 two(recordIds, ui);
  CPropPage3 three(recordIds, ui);
  CPropPage4 four(recordIds, ui);
  // The order is part of what the caller sees and is not always by number: 3008 comes before 3007.
  // An id listed for several controls is asked for once per control, which is why 3038 and 3039
  // appear three times.
  const std::vector<std::pair<SheetPage *, std::vector<int>>> pages = {
      {&one, {3010, 3011, 3012, 3013, 3014, 3015, 3016}},
      {&two, {3001, 3002, 3003, 3004, 3005, 3006, 3008, 3007, 3009}},
      {&three, {3021, 3022, 3023, 3024, 3025, 3026, 3027, 3028, 3030, 3029, 3031, 3033, 3032}},
      {&four, {3034, 3035, 3036, 3037, 3038, 3038, 3038, 3039, 3039, 3039, 3040, 3041, 3042}},
  };
  for (const auto &[page, ids] : pages) {
    askedIds.clear();
    page->activate();
    page->deactivate();
    // Coming to the front a second time must add no ids, as the texts are set only when the page
    // is made.
    page->activate();
    EXPECT_EQ(askedIds, ids);
  }
}

TEST(PageActions, ControlsThePageDoesNotHaveAreRefused) {
  Shown<CPropPage2> s;
  EXPECT_FALSE(s.page.type(kEdit0, "1")); // not made yet
  s.page.activate();
  // The control exists but is a list, and only an edit takes typing.
  EXPECT_FALSE(s.page.type(kFileList, "1"));
  EXPECT_FALSE(s.page.click(4242));
  EXPECT_FALSE(s.page.select(kFileList, 0));
  EXPECT_FALSE(s.page.slide(kEdit0, 4));
}

} // namespace
