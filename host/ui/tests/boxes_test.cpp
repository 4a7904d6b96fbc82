// Message boxes and file dialogs answered from the script, and their
// defaults when the script has no answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/ui/boxes.h"
#include "listanswers.h"

using namespace host;
namespace fs = std::filesystem;

// Drives Boxes with scripted answer lines and checks both the results it returns and the records
// it keeps. Each dialog test hands a ListAnswers to a Boxes, runs one or more boxes over it, and
// compares result, refusals and record. The file dialog tests share a fixture that gives each of
// them a fresh folder holding plan.tif and an empty subfolder, so names resolve against known
// content.
TEST(MessageBoxes, AnswersAndDefaultsByStyle) {
  // answered is true only where the script line names a button the box has; in the other rows
  // result is the default button for that style.
  struct Case {
    int style;
    const char* answer; // nullptr: none
    int result;
    bool answered;
  } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, "!msgbox ok", IDOK, true},
      {MB_OK, nullptr, IDOK, false},
      {MB_OK, "!msgbox cancel", IDOK, false}, // no such button: the default
      {MB_OKCANCEL | MB_ICONEXCLAMATION, "!msgbox cancel", IDCANCEL, true},
      {MB_OKCANCEL, nullptr, IDOK, false},
      {MB_OKCANCEL | MB_DEFBUTTON2, nullptr, IDCANCEL, false},
      {MB_YESNO, "!msgbox no", IDNO, true},
      {MB_YESNO, nullptr, IDYES, false},
      {MB_YESNO | MB_DEFBUTTON2, "!msgbox ok", IDNO, false},
      {MB_YESNOCANCEL | MB_ICONQUESTION, "!msgbox yes", IDYES, true},
      {MB_YESNOCANCEL, "!msgbox no", IDNO, true},
      {MB_YESNOCANCEL, "!msgbox cancel", IDCANCEL, true},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, nullptr, IDCANCEL, false},
      {MB_YESNOCANCEL, "!tile x 1", IDYES, false},
  };
  for (const Case& c : cases) {
    ListAnswers answers(c.answer ? std::vector<std::string>{c.answer} : std::vector<std::string>{});
    Boxes boxes(answers);
    EXPECT_EQ(boxes.messageBox("Text", "Caption", c.style), c.result) << c.style << " " << (c.answer ? c.answer : "");
    // Asserted rather than expected, because the next check reads element 0.
    ASSERT_EQ(boxes.messageBoxes().size(), 1u);
    EXPECT_EQ(boxes.messageBoxes()[0].answered, c.answered) << c.style;
    // The line is used up even when it names a missing button or belongs to another kind, as
    // "!tile x 1" does.
    EXPECT_EQ(answers.left(), 0u);
  }
}

TEST(MessageBoxes, RecordWhatWasShown) {
  ListAnswers answers({"!msgbox no"});
  Boxes boxes(answers);
  // The style is given as a plain number; the expectations below show it stands for the three
  // buttons and the question icon.
  boxes.messageBox("Save changes?", "Raster", 35);
  const MessageBoxRecord& r = boxes.messageBoxes()[0];
  EXPECT_EQ(r.text, "Save changes?");
  EXPECT_EQ(r.caption, "Raster");
  EXPECT_EQ(r.buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(r.icon, "question");
  EXPECT_EQ(r.result, IDNO);
}

TEST(FileDialogs, FiltersAreSplitIntoDescriptionsAndPatterns) {
  // Five fields make two pairs: "broken" has no pattern after it and is dropped, and the semicolon
  // ending "*.CG4;" adds no empty pattern.
  auto f = parseFileFilters("Tagged (*.TIF; *.TIFF)|*.TIF;*.TIFF|CALS(*.CG4)|*.CG4;|broken");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].description, "Tagged (*.TIF; *.TIFF)");
  EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.TIF", "*.TIFF"}));
  EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.CG4"}));
}

class FileDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // One folder per test: CTest runs them side by side.
    folder_ = fs::path(KORVANE_TEST_TMP) / "hostui-files" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run are cleared, with errors ignored here; create_directories still
    // throws if the folder cannot be made.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_ / "sub");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // test body runs.
    std::ofstream(folder_ / "plan.tif") << "x";
  }
  // Three filters with the first one selected; filter numbers count from 1. Only an open request
  // demands that the file exists.
  FileDialogRequest request(bool save) {
    FileDialogRequest r;
    r.save = save;
    r.title = save ? "Save" : "Open";
    r.filters = "TIFF (*.tif)|*.tif|PNG (*.png)|*.png|All (*.*)|*.*|";
    r.filterIndex = 1;
    r.folder = folder_.string();
    r.defaultExt = "tif";
    r.fileMustExist = !save;
    return r;
  }
  fs::path folder_;
};

TEST_F(FileDialogTest, OpenTakesAnExistingFileInTheInitialFolder) {
  // The first two answers are refused and the dialog goes on to the next; the third names "plan"
  // and picks filter 3.
  ListAnswers answers({"!file missing.tif", "!file nowhere/plan.tif", "!file plan 3"});
  Boxes boxes(answers);
  FileDialogResult r = boxes.fileDialog(request(false));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(fs::path(r.path), folder_ / "plan.tif"); // the default extension completed the name
  EXPECT_EQ(r.filterIndex, 3);
  const FileDialogRecord& rec = boxes.fileDialogs()[0];
  ASSERT_EQ(rec.refused.size(), 2u);
  EXPECT_NE(rec.refused[0].find("does not exist"), std::string::npos);
  EXPECT_NE(rec.refused[1].find("folder does not exist"), std::string::npos);
  EXPECT_EQ(rec.filters.size(), 3u);
  EXPECT_EQ(rec.request.title, "Open");
}

TEST_F(FileDialogTest, AnEmptyAnswerKeepsTheNameTheDialogOpenedWith) {
  // One line for each dialog: the first is used by the request with a name, the second by the one
  // without.
  ListAnswers answers({"!file \"\"", "!file \"\" 2"});
  Boxes boxes(answers);
  FileDialogRequest req = request(true);
  req.name = "my plan.tif";
  FileDialogResult r = boxes.fileDialog(req);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(fs::path(r.path), folder_ / "my plan.tif");
  req.name = "";
  r = boxes.fileDialog(req);
  EXPECT_FALSE(r.ok); // nothing in the name box, and then no answer left
  EXPECT_NE(boxes.fileDialogs()[1].refused[0].find("no name"), std::string::npos);
}

// Three scripts end the same way: an explicit cancel, no answer at all, and an answer of another
// kind. The filter index stays as requested.
TEST_F(FileDialogTest, CancelAndMissingAnswersCancel) {
  for (std::vector<std::string> script : {std::vector<std::string>{"!file cancel"}, std::vector<std::string>{},
                                          std::vector<std::string>{"!msgbox ok"}}) {
    ListAnswers answers(script);
    Boxes boxes(answers);
    FileDialogResult r = boxes.fileDialog(request(false));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.filterIndex, 1);
  }
}

TEST_F(FileDialogTest, AnotherFilterReportsTheTypeChange) {
  // Filter 9 is outside the three offered and is refused; the second answer switches from filter 1
  // to 2.
  ListAnswers answers({"!file out.tif 9", "!file sub/out.tif 2"});
  Boxes boxes(answers);
  FileDialogRequest req = request(true);
  std::vector<int> changes;
  // The callback may rewrite the name: "out.tif" becomes "out.png", and the result still lies in
  // the "sub" folder.
  req.typeChanged = [&](int index, std::string& name) {
    changes.push_back(index);
    name = name.substr(0, name.rfind('.')) + ".png";
  };
  FileDialogResult r = boxes.fileDialog(req);
  EXPECT_TRUE(r.ok);
  // One entry only: the refused filter 9 never reached the callback.
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(fs::path(r.path), folder_ / "sub" / "out.png");
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(boxes.fileDialogs()[0].typeChanges, std::vector<int>{2});
  EXPECT_NE(boxes.fileDialogs()[0].refused[0].find("no such filter"), std::string::npos);
}

TEST_F(FileDialogTest, SavingOverAFileAsksFirst) {
  FileDialogRequest req = request(true);
  req.overwritePrompt = true;
  {
    // File answers and box answers alternate: No counts as a refusal and returns to the file
    // dialog, which takes the next line, and Yes then accepts the same name.
    ListAnswers answers({"!file plan.tif", "!msgbox no", "!file plan.tif", "!msgbox yes"});
    Boxes boxes(answers);
    FileDialogResult r = boxes.fileDialog(req);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(boxes.messageBoxes().size(), 2u);
    EXPECT_EQ(boxes.messageBoxes()[0].result, IDNO);
    EXPECT_EQ(boxes.messageBoxes()[1].result, IDYES);
    EXPECT_EQ(boxes.fileDialogs()[0].refused.size(), 1u);
  }
  {
    // No answer to the question: its default, No, keeps the file.
    ListAnswers answers({"!file plan.tif"});
    Boxes boxes(answers);
    // After the default No the dialog asks again, finds the script empty and is cancelled.
    EXPECT_FALSE(boxes.fileDialog(req).ok);
    EXPECT_EQ(boxes.messageBoxes()[0].result, IDNO);
  }
}
