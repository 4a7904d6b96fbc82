// The main dialog model: its opening, the enable rules of the check boxes and
// the print box, the digit edits and resolution checks, the folder probe, the
// input list, and the batch run's output names, vectors, questions and stops.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "korvane/rio/formatkeys.h"
#include "translator/outputformats.h"
#include "translator/tests/scripted_ui.h"
#include "translator/tests/translator_support.h"
#include "translator/translatordlg.h"

namespace {

using namespace translatortest;
using Texts = std::vector<std::string>;

// The vectors the batch run handed to the driver.
std::vector<Texts> driverCalls;
// The value recordDriver hands back. 1 counts as a translated file and 0 as a failed one, so with
// 0 two inputs make ClickTranslate return 2.
int32_t driverResult = 1;

// Copies the strings instead of keeping the pointers, so a test can compare them after the run has
// ended. Entry 0 is the program name, 1 the input, 2 the output file or printer port, 3 and 4 the
// format option and its key; resolution options follow from entry 5.
int32_t recordDriver(int32_t count, char** vector) {
  driverCalls.emplace_back(vector, vector + count);
  return driverResult;
}

// Builds a fresh dialog for each test, wired to the scripted user interface and to recordDriver.
// Tests set the dialog's fields before they call OnInitDialog, which carries them into the
// controls.
class Dialog : public ::testing::Test {
 protected:
  Dialog() : dialog_(ui_, recordDriver) {
    // The driver's records are globals and outlive a test, so both are reset here; otherwise the
    // calls of an earlier test would be counted in the next.
    driverCalls.clear();
    driverResult = 1;
  }
  bool enabled(int32_t id) const { return dialog_.Control(id).enabled; }
  bool visible(int32_t id) const { return dialog_.Control(id).visible; }
  // Queues one answer for the file selection, then clicks once, so that queued answers and clicks
  // stay in step.
  void addFiles(Texts files) {
    ui_.files.push_back(std::move(files));
    dialog_.ClickAddFiles();
  }

  Messages messages_;
  // Members are built in the order they are declared, and dialog_ is given ui_ in the constructor,
  // so ui_ has to stay above it.
  ScriptedUi ui_;
  CTranslatorDlg dialog_;
};

TEST_F(Dialog, OpensWithTheSettingsAndTheirRules) {
  // These fields stand for remembered settings and must be set before OnInitDialog. xResolution is
  // left alone, which is why its edit shows the default of 200 below.
  dialog_.outputFolder = "/out/";
  dialog_.dpi = 300;
  dialog_.yResolution = 150;
  dialog_.useOriginalDpi = 0;
  dialog_.OnInitDialog();
  EXPECT_FALSE(enabled(IDC_REMOVE_FILES));
  // The input list is still empty, so Translate is shown but cannot be clicked.
  EXPECT_FALSE(enabled(IDC_TRANSLATE));
  EXPECT_TRUE(visible(IDC_TRANSLATE));
  EXPECT_FALSE(visible(IDC_RESTART));
  EXPECT_FALSE(visible(IDC_PRINT));
  EXPECT_EQ(dialog_.Control(IDC_NEW_DPI).text, "300");
  EXPECT_EQ(dialog_.Control(IDC_X_RESOLUTION).text, "200");
  EXPECT_EQ(dialog_.Control(IDC_Y_RESOLUTION).text, "150");
  EXPECT_EQ(dialog_.Control(IDC_OUTPUT_FOLDER).text, "/out/");
  EXPECT_EQ(dialog_.Control(IDC_OUTPUT_FORMAT).text, "CALS G4 (MIL-STD-1840A)");
  // Use Input File Directory checked: the folder is not used.
  EXPECT_FALSE(enabled(IDC_OUTPUT_FOLDER_LABEL));
  EXPECT_FALSE(enabled(IDC_OUTPUT_FOLDER));
  // Use Original DPI unchecked: the New DPI edit is usable.
  EXPECT_TRUE(enabled(IDC_NEW_DPI_LABEL));
  EXPECT_TRUE(enabled(IDC_NEW_DPI));
  for (int32_t id : {IDC_X_RESOLUTION_LABEL, IDC_Y_RESOLUTION_LABEL, IDC_X_RESOLUTION, IDC_Y_RESOLUTION})
    EXPECT_FALSE(enabled(id));
  // The format at the start is not a printer format, so opening the dialog must not bring up the
  // print setup.
  EXPECT_EQ(ui_.printSetups, 0);
}

TEST_F(Dialog, ARememberedFormatOutsideTheListSelectsTheFirst) {
  // The rows run from 0 to 25, so 26 is the first index past the last usable format.
  dialog_.outputFormat = 26;
  dialog_.OnInitDialog();
  EXPECT_EQ(dialog_.outputFormat, 0);
  EXPECT_EQ(dialog_.Control(IDC_OUTPUT_FORMAT).text, outputFormatList[0].name);
}

TEST_F(Dialog, CheckBoxesEnableTheirControls) {
  dialog_.OnInitDialog();
  // Each click flips the box. The three "use" boxes start checked, and it is unchecking one that
  // enables the controls belonging to it.
  dialog_.ClickCheckBox(IDC_USE_INPUT_DIRECTORY);
  EXPECT_EQ(dialog_.useInputDirectory, 0);
  EXPECT_TRUE(enabled(IDC_OUTPUT_FOLDER_LABEL));
  EXPECT_TRUE(enabled(IDC_OUTPUT_FOLDER));
  dialog_.ClickCheckBox(IDC_USE_ORIGINAL_DPI);
  EXPECT_EQ(dialog_.useOriginalDpi, 0);
  EXPECT_TRUE(enabled(IDC_NEW_DPI));
  dialog_.ClickCheckBox(IDC_USE_ORIGINAL_RESOLUTIONS);
  EXPECT_EQ(dialog_.useOriginalResolutions, 0);
  EXPECT_TRUE(enabled(IDC_X_RESOLUTION));
  EXPECT_TRUE(enabled(IDC_Y_RESOLUTION_LABEL));
  dialog_.ClickCheckBox(IDC_USE_ORIGINAL_RESOLUTIONS);
  EXPECT_FALSE(enabled(IDC_Y_RESOLUTION));
  // The hidden print box cannot be clicked.
  dialog_.ClickCheckBox(IDC_PRINT);
  EXPECT_EQ(dialog_.print, 0);
}

// Follows one dialog through a chain of format changes, so each step depends on the state the
// previous one left. The folder edit is usable only while print and useInputDirectory are both 0,
// whether or not the print box is visible.
TEST_F(Dialog, PrinterFormatsOfferThePortAndThePrintBoxGovernsTheFolder) {
  dialog_.OnInitDialog();
  dialog_.ClickCheckBox(IDC_USE_INPUT_DIRECTORY);  // folder in use
  // Each print setup takes one queued port. With the queue empty, the setup acts as if Cancel had
  // been chosen, which the selection of format 11 below relies on.
  ui_.ports.push_back("LPT1:");
  dialog_.SelectOutputFormat(15);  // HP RTL
  EXPECT_EQ(ui_.printSetups, 1);
  EXPECT_TRUE(visible(IDC_PRINT));
  // Choosing a port only offers printing; the user still has to check the box to turn it on.
  EXPECT_FALSE(dialog_.Control(IDC_PRINT).checked);
  EXPECT_EQ(dialog_.Control(IDC_PRINT).text, "Print to LPT1:");
  dialog_.ClickCheckBox(IDC_PRINT);
  EXPECT_EQ(dialog_.print, 1);
  EXPECT_FALSE(enabled(IDC_OUTPUT_FOLDER));
  EXPECT_FALSE(enabled(IDC_OUTPUT_FOLDER_LABEL));
  EXPECT_FALSE(enabled(IDC_USE_INPUT_DIRECTORY));
  // A non-printer format hides the box; the folder stays disabled.
  dialog_.SelectOutputFormat(5);
  EXPECT_FALSE(visible(IDC_PRINT));
  // Hiding the box does not clear print, and that is what keeps the folder disabled here.
  EXPECT_EQ(dialog_.print, 1);
  EXPECT_FALSE(enabled(IDC_OUTPUT_FOLDER));
  // Cancel in the print setup leaves everything as it was.
  dialog_.SelectOutputFormat(11);
  // The setup did come up a second time, so it is the Cancel, not a missing question, that left
  // the box hidden.
  EXPECT_EQ(ui_.printSetups, 2);
  EXPECT_FALSE(visible(IDC_PRINT));
  // OK shows the box unchecked and printing off: the folder is usable again.
  ui_.ports.push_back("LPT2:");
  dialog_.SelectOutputFormat(12);
  EXPECT_TRUE(visible(IDC_PRINT));
  EXPECT_EQ(dialog_.print, 0);
  EXPECT_TRUE(enabled(IDC_OUTPUT_FOLDER));
  EXPECT_TRUE(enabled(IDC_USE_INPUT_DIRECTORY));
  // With the input folder in use, unchecking print leaves the folder disabled.
  dialog_.ClickCheckBox(IDC_USE_INPUT_DIRECTORY);
  // The first click turns printing on and the second turns it off again. useInputDirectory is back
  // at 1 by now, so only its own check box becomes usable and the folder stays disabled.
  dialog_.ClickCheckBox(IDC_PRINT);
  dialog_.ClickCheckBox(IDC_PRINT);
  EXPECT_FALSE(enabled(IDC_OUTPUT_FOLDER));
  EXPECT_TRUE(enabled(IDC_USE_INPUT_DIRECTORY));
}

TEST_F(Dialog, RememberedPrinterFormatAsksForThePrinterAtTheStart) {
  // Set before OnInitDialog, so the print setup has to come from the opening itself and not from a
  // selection in the list.
  dialog_.outputFormat = 22;  // Versatec
  ui_.ports.push_back("LPT3:");
  dialog_.OnInitDialog();
  EXPECT_EQ(ui_.printSetups, 1);
  EXPECT_TRUE(visible(IDC_PRINT));
  EXPECT_EQ(dialog_.print, 0);
}

TEST_F(Dialog, DigitEditsTakeDigitsAndBackspaceOnly) {
  dialog_.OnInitDialog();
  // Starts from an empty edit. The text then goes "3", "30", "301", back to "30" and ends at
  // "300"; the refused 'x' and '-' change nothing and beep once each.
  dialog_.SetEditText(IDC_NEW_DPI, "");
  EXPECT_TRUE(dialog_.TypeCharacter(IDC_NEW_DPI, '3'));
  EXPECT_FALSE(dialog_.TypeCharacter(IDC_NEW_DPI, 'x'));
  EXPECT_FALSE(dialog_.TypeCharacter(IDC_NEW_DPI, '-'));
  EXPECT_TRUE(dialog_.TypeCharacter(IDC_NEW_DPI, '0'));
  EXPECT_TRUE(dialog_.TypeCharacter(IDC_NEW_DPI, '1'));
  EXPECT_TRUE(dialog_.TypeCharacter(IDC_NEW_DPI, '\b'));
  EXPECT_TRUE(dialog_.TypeCharacter(IDC_NEW_DPI, '0'));
  EXPECT_EQ(dialog_.Control(IDC_NEW_DPI).text, "300");
  EXPECT_EQ(ui_.beeps, 2);
}

// Leaving a resolution edit stores its number even when the check refuses it: 7 is below 50, yet
// dpi becomes 7 and the edit still shows "7". The refusal shows a message and brings the focus
// back.
TEST_F(Dialog, ResolutionEditsWarnButKeepWhatTheyHold) {
  dialog_.OnInitDialog();
  struct Case {
    int32_t id;
    const char* typed;
    bool accepted;
    const char* text;
    int32_t value;
  };
  // Both ends of the range are allowed, as the 50 and 10000 rows show. Reading stops at the first
  // character that is not a digit, so "12ab" gives 12, which is refused for being below 50.
  const Case cases[] = {
      {IDC_NEW_DPI, "7", false, "7", 7},
      {IDC_X_RESOLUTION, "20000", false, "2000", 2000},
      {IDC_Y_RESOLUTION, "30", false, "30", 30},
      {IDC_NEW_DPI, "99999999999999", false, "9999", 9999},
      {IDC_NEW_DPI, "12ab", false, "12ab", 12},  // pasted text is not filtered
      {IDC_X_RESOLUTION, "50", true, "50", 50},
      {IDC_Y_RESOLUTION, "10000", true, "10000", 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The same message collector serves all rows, so it is emptied first; the checks below expect
    // exactly one message or none for the current row.
    messages_.clear();
    dialog_.FocusControl(c.id);
    dialog_.SetEditText(c.id, c.typed);
    EXPECT_EQ(dialog_.LeaveControl(c.id), c.accepted);
    EXPECT_EQ(dialog_.Control(c.id).text, c.text);
    // Picks the dialog field that belongs to the edit under test, so that one loop can check all
    // three.
    const int32_t member = c.id == IDC_NEW_DPI ? dialog_.dpi
                           : c.id == IDC_X_RESOLUTION ? dialog_.xResolution
                                                      : dialog_.yResolution;
    EXPECT_EQ(member, c.value);
    if (c.accepted) {
      EXPECT_TRUE(messages_.shown.empty());
      // Nothing holds the focus after an accepted exit, whereas a refused one gives it back to the
      // same edit with its text selected for retyping.
      EXPECT_EQ(dialog_.Focus(), 0);
    } else {
      ASSERT_EQ(messages_.shown.size(), 1u);
      EXPECT_EQ(messages_.shown[0].text, "DPI must be between 50 and 10000");
      EXPECT_EQ(messages_.shown[0].caption, "Imgconvert");
      EXPECT_EQ(messages_.shown[0].style, MB_OK | MB_ICONINFORMATION);
      EXPECT_EQ(dialog_.Focus(), c.id);
      EXPECT_TRUE(dialog_.AllTextSelected());
    }
  }
}

TEST_F(Dialog, OutputFolderIsProbedOnEveryExit) {
  TempDir dir;
  // "file" is an ordinary file, used below as a path that exists but is no folder. The second file
  // already has the name the probe uses, and its contents show whether the probe wrote to it.
  writeFile(dir / "file", {});
  writeFile(dir / "--------.___", {'k', 'e', 'e', 'p'});
  dialog_.OnInitDialog();
  dialog_.SetEditText(IDC_OUTPUT_FOLDER, dir.path());
  EXPECT_TRUE(dialog_.LeaveControl(IDC_OUTPUT_FOLDER));
  // The stored folder gets a closing '/' so that a file name can be appended directly, while the
  // edit keeps the text as typed.
  EXPECT_EQ(dialog_.outputFolder, dir.path() + "/");
  EXPECT_EQ(dialog_.Control(IDC_OUTPUT_FOLDER).text, dir.path());
  // The probe leaves nothing behind and does not touch a file of its name.
  EXPECT_EQ(dir.names(), (Texts{"--------.___", "file"}));
  EXPECT_EQ(readFile(dir / "--------.___"), (Bytes{'k', 'e', 'e', 'p'}));

  // Three ways a path can fail: nothing there, a file instead of a folder, and a path that leads
  // through a file. All give the same message, and the last good folder stays stored.
  for (const std::string& bad : {dir / "missing", dir / "file", dir / "file/below"}) {
    SCOPED_TRACE(bad);
    messages_.clear();
    dialog_.SetEditText(IDC_OUTPUT_FOLDER, bad);
    EXPECT_FALSE(dialog_.LeaveControl(IDC_OUTPUT_FOLDER));
    EXPECT_EQ(messages_.texts(), Texts{"Invalid path name"});
    EXPECT_EQ(messages_.shown[0].style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(dialog_.outputFolder, dir.path() + "/");
    EXPECT_EQ(dialog_.Focus(), IDC_OUTPUT_FOLDER);
    EXPECT_TRUE(dialog_.AllTextSelected());
  }
  // An empty text names no folder (with its '/' it would be the root).
  messages_.clear();
  dialog_.SetEditText(IDC_OUTPUT_FOLDER, "");
  EXPECT_FALSE(dialog_.LeaveControl(IDC_OUTPUT_FOLDER));
  EXPECT_EQ(messages_.texts(), Texts{"Invalid path name"});
  EXPECT_EQ(dialog_.outputFolder, dir.path() + "/");
}

TEST_F(Dialog, AFolderThatMayNotBeWrittenIsDenied) {
  // The work reports by return value: 1 means the folder was accepted, 2 means the wrong message
  // appeared, and 0 means all went as expected.
  const int failed = asOrdinaryUser([this](const TempDir& dir) {
    std::filesystem::create_directory(dir / "locked");
    // Mode 0500 lets the owner list and enter the folder but not create files in it, so the probe
    // fails. Root is not held back by these bits, hence the ordinary user.
    chmod((dir / "locked").c_str(), 0500);
    dialog_.OnInitDialog();
    messages_.clear();
    dialog_.SetEditText(IDC_OUTPUT_FOLDER, dir / "locked/");
    if (dialog_.LeaveControl(IDC_OUTPUT_FOLDER)) return 1;
    if (messages_.texts() != Texts{"Access path denied"}) return 2;
    return 0;
  });
  EXPECT_EQ(failed, 0);
}

TEST_F(Dialog, InputListRefusesWholeNamesAlreadyListed) {
  dialog_.OnInitDialog();
  // Names that differ in case are different files.
  addFiles({"/a/X.TIFF", "/a/X.TIF", "/a/X.TIFF", "/a/B.g4"});
  EXPECT_EQ(dialog_.InputFiles(), (Texts{"/a/X.TIFF", "/a/X.TIF", "/a/B.g4"}));
  EXPECT_TRUE(enabled(IDC_TRANSLATE));
  addFiles({"/a/B.g4", "/a/C.g4"});
  EXPECT_EQ(dialog_.InputFiles(), (Texts{"/a/X.TIFF", "/a/X.TIF", "/a/B.g4", "/a/C.g4"}));
  EXPECT_EQ(ui_.filterIndexes, (std::vector<int32_t>{1, 1}));

  // The selection comes out sorted, with the repeated 3 taken once and the 9 dropped because the
  // list has only four entries.
  dialog_.SelectFiles({3, 0, 3, 9});
  EXPECT_EQ(dialog_.SelectedFiles(), (std::vector<int32_t>{0, 3}));
  EXPECT_TRUE(enabled(IDC_REMOVE_FILES));
  // Entries 0 and 3 go together and the middle two remain, so removing the first must not shift
  // which entry is taken as the second.
  dialog_.ClickRemoveFiles();
  EXPECT_EQ(dialog_.InputFiles(), (Texts{"/a/X.TIF", "/a/B.g4"}));
  EXPECT_FALSE(enabled(IDC_REMOVE_FILES));
  EXPECT_TRUE(enabled(IDC_TRANSLATE));
  dialog_.SelectFiles({});
  EXPECT_FALSE(enabled(IDC_REMOVE_FILES));
  dialog_.SelectFiles({0, 1});
  dialog_.ClickRemoveFiles();
  EXPECT_TRUE(dialog_.InputFiles().empty());
  EXPECT_FALSE(enabled(IDC_TRANSLATE));
}

// Needs a file system that tells upper from lower case, since otherwise the two writes below would
// make a single file.
TEST_F(Dialog, InputsDifferingInCaseAreBothTranslatedAndOneFileOnce) {
  TempDir dir;
  writeFile(dir / "scan.tif", {1});
  writeFile(dir / "SCAN.tif", {2});
  dialog_.OnInitDialog();
  // The last path is another spelling of the first one's file, so it is refused although the
  // strings differ.
  addFiles({dir / "scan.tif", dir / "SCAN.tif", dir.path() + "/./scan.tif"});
  EXPECT_EQ(dialog_.InputFiles(), (Texts{dir / "scan.tif", dir / "SCAN.tif"}));
  EXPECT_EQ(dialog_.ClickTranslate(), 0);
  ASSERT_EQ(driverCalls.size(), 2u);
  EXPECT_EQ(driverCalls[0][2], dir / "scan.cg4");
  EXPECT_EQ(driverCalls[1][2], dir / "SCAN.cg4");
}

TEST_F(Dialog, OutputNamesFromTheInputFolderOrTheOutputFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "IN");
  dialog_.OnInitDialog();
  dialog_.SelectOutputFormat(3);  // CCITT G4-VYR Header
  // Only the last extension is replaced, so A.B.TIF becomes A.B.g4, and a name without an
  // extension gets one. PLAN.TIF and PLAN therefore share the output PLAN.g4; no overwrite
  // question arises because recordDriver writes no file.
  addFiles({dir / "IN/PLAN.TIF", dir / "IN/PLAN", "A.B.TIF"});
  EXPECT_EQ(dialog_.ClickTranslate(), 0);
  ASSERT_EQ(driverCalls.size(), 3u);
  EXPECT_EQ(driverCalls[0], (Texts{"Imgconvert", dir / "IN/PLAN.TIF", dir / "IN/PLAN.g4", "-rof", "vyrg4"}));
  EXPECT_EQ(driverCalls[1][2], dir / "IN/PLAN.g4");
  EXPECT_EQ(driverCalls[2][2], "A.B.g4");  // no folder in the path: none in the output

  // A finished run leaves the dialog locked with its old list, so it has to be restarted before
  // new files and settings can be entered.
  dialog_.ClickRestart();
  dialog_.ClickCheckBox(IDC_USE_INPUT_DIRECTORY);
  dialog_.SetEditText(IDC_OUTPUT_FOLDER, dir.path());
  ASSERT_TRUE(dialog_.LeaveControl(IDC_OUTPUT_FOLDER));
  dialog_.SelectOutputFormat(0);
  addFiles({dir / "IN/PLAN", dir / "IN/A.B.TIF"});
  driverCalls.clear();
  dialog_.ClickTranslate();
  ASSERT_EQ(driverCalls.size(), 2u);
  // The output folder replaces the whole folder of the input: IN/PLAN is written beside IN, not
  // inside it.
  EXPECT_EQ(driverCalls[0][2], dir / "PLAN.cg4");
  EXPECT_EQ(driverCalls[1][2], dir / "A.B.cg4");
  EXPECT_EQ(driverCalls[1][4], "calsg4");
}

TEST_F(Dialog, VectorsCarryTheResolutionEditsAsTyped) {
  dialog_.OnInitDialog();
  addFiles({"/in/a.tif"});
  // The two flags are the wanted states of Use Original DPI and Use Original Resolutions. A
  // checked box leaves its options out of the vector, and the DPI option comes before the other
  // two.
  const std::pair<std::pair<bool, bool>, Texts> cases[] = {
      {{true, true}, {}},
      {{false, true}, {"-dpi", "200"}},
      {{true, false}, {"-xdpi", "300", "-ydpi", "30"}},
      {{false, false}, {"-dpi", "200", "-xdpi", "300", "-ydpi", "30"}},
  };
  dialog_.SetEditText(IDC_X_RESOLUTION, "300");
  // The edits are never left, so the range check does not run, and 30 reaches the driver although
  // it is below 50.
  dialog_.SetEditText(IDC_Y_RESOLUTION, "30");
  for (const auto& [boxes, tail] : cases) {
    // A click only flips a box and the boxes keep their state across a restart, so a box is
    // clicked only when it differs from the wanted state. Going from the second row to the third
    // takes both clicks, and on to the fourth only the DPI one.
    if ((dialog_.useOriginalDpi != 0) != boxes.first) dialog_.ClickCheckBox(IDC_USE_ORIGINAL_DPI);
    if ((dialog_.useOriginalResolutions != 0) != boxes.second)
      dialog_.ClickCheckBox(IDC_USE_ORIGINAL_RESOLUTIONS);
    driverCalls.clear();
    dialog_.ClickTranslate();
    ASSERT_EQ(driverCalls.size(), 1u);
    Texts expected = {"Imgconvert", "/in/a.tif", "/in/a.cg4", "-rof", "calsg4"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(driverCalls[0], expected);
    EXPECT_EQ(driverCalls[0].size(), 5 + tail.size());
    // The run hid Translate and the restart empties the list, so the file has to be added again
    // for the next row.
    dialog_.ClickRestart();
    addFiles({"/in/a.tif"});
  }
}

TEST_F(Dialog, SameOutputAsInputStopsTheRun) {
  TempDir dir;
  writeFile(dir / "plan.tif", {1});
  writeFile(dir / "PLAN.TIF", {1});
  writeFile(dir / "plan.g4", {1});
  // Gives plan.g4 a second name, plan.cg4, by a hard link. Comparing path strings would not notice
  // that both are one file.
  ASSERT_EQ(link((dir / "plan.g4").c_str(), (dir / "plan.cg4").c_str()), 0);
  dialog_.OnInitDialog();
  dialog_.SelectOutputFormat(8);  // CCITT G4-TIFF: .tif
  // PLAN.TIF becomes PLAN.tif, another file; plan.tif would be written over itself.
  addFiles({dir / "PLAN.TIF", dir / "plan.tif", dir / "last.g4"});
  // The stopped entry counts as one failure, and last.g4 behind it is never reached.
  EXPECT_EQ(dialog_.ClickTranslate(), 1);
  EXPECT_EQ(messages_.texts(), Texts{"Output file cannot be the same as input file:" + dir / "plan.tif"});
  EXPECT_EQ(messages_.shown[0].caption, "Imgconvert");
  EXPECT_EQ(messages_.shown[0].style, MB_OK | MB_ICONWARNING);
  ASSERT_EQ(driverCalls.size(), 1u);  // the run ended at the second entry
  EXPECT_EQ(driverCalls[0][2], dir / "PLAN.tif");
  EXPECT_TRUE(visible(IDC_RESTART));
  EXPECT_FALSE(visible(IDC_TRANSLATE));
  EXPECT_EQ(ui_.destroyed, 1);

  // Another name of the same file stops it as well.
  dialog_.ClickRestart();
  dialog_.SelectOutputFormat(0);  // .cg4
  // The output name is plan.cg4, the link made above, so writing it would destroy the input
  // itself.
  addFiles({dir / "plan.g4"});
  messages_.clear();
  driverCalls.clear();
  EXPECT_EQ(dialog_.ClickTranslate(), 1);
  EXPECT_EQ(messages_.texts(), Texts{"Output file cannot be the same as input file:" + dir / "plan.g4"});
  EXPECT_TRUE(driverCalls.empty());
}

TEST_F(Dialog, OverwriteQuestionNoYesAndYesToAll) {
  TempDir dir;
  for (const char* name : {"a.cg4", "b.cg4", "c.cg4", "d.cg4"}) writeFile(dir / name, {1});
  dialog_.OnInitDialog();
  addFiles({dir / "a.g4", dir / "b.g4", dir / "c.g4", dir / "new.g4"});
  // Two answers serve four files. a is refused and skipped; b gets Yes to All; c exists too but is
  // no longer asked about; new.g4 has no output yet. That leaves three driver calls, and the
  // skipped file does not count as a failure.
  ui_.overwriteAnswers = {'n', 'a'};
  EXPECT_EQ(dialog_.ClickTranslate(), 0);
  EXPECT_EQ(ui_.questions, (Texts{dir / "a.cg4", dir / "b.cg4"}));
  ASSERT_EQ(driverCalls.size(), 3u);
  EXPECT_EQ(driverCalls[0][1], dir / "b.g4");
  EXPECT_EQ(driverCalls[1][1], dir / "c.g4");
  EXPECT_EQ(driverCalls[2][1], dir / "new.g4");
  EXPECT_FALSE(dialog_.AsksBeforeOverwriting());
  // Every entry is shown, the skipped one too.
  EXPECT_EQ(ui_.translating.size(), 4u);

  // No question in later batches of the same program run.
  dialog_.ClickRestart();
  addFiles({dir / "d.g4"});
  driverCalls.clear();
  dialog_.ClickTranslate();
  EXPECT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(driverCalls.size(), 1u);
}

TEST_F(Dialog, OverwriteQuestionLooksAtTheNameTheDriverWrites) {
  TempDir dir;
  // Another file than the output PLAN.cg4: no question.
  writeFile(dir / "plan.cg4", {1});
  dialog_.OnInitDialog();
  addFiles({dir / "PLAN.g4"});
  dialog_.ClickTranslate();
  EXPECT_TRUE(ui_.questions.empty());
  // Now the output name itself exists, so the same input leads to a question.
  writeFile(dir / "PLAN.cg4", {1});
  dialog_.ClickRestart();
  addFiles({dir / "PLAN.g4"});
  ui_.overwriteAnswers = {'y'};
  dialog_.ClickTranslate();
  EXPECT_EQ(ui_.questions, Texts{dir / "PLAN.cg4"});
  // A plain Yes covers one file only, so the dialog goes on asking. The driver was called once in
  // each of the two runs.
  EXPECT_TRUE(dialog_.AsksBeforeOverwriting());
  EXPECT_EQ(driverCalls.size(), 2u);
}

TEST_F(Dialog, ReadOnlyOutputIsNotAskedAbout) {
  const int failed = asOrdinaryUser([this](const TempDir& dir) {
    writeFile(dir / "a.cg4", {1});
    // Mode 0444 stops an ordinary user from writing, but not root. The file exists, yet no
    // question comes and the entry still goes to the driver.
    chmod((dir / "a.cg4").c_str(), 0444);
    dialog_.OnInitDialog();
    addFiles({dir / "a.g4"});
    dialog_.ClickTranslate();
    if (!ui_.questions.empty()) return 1;
    if (driverCalls.size() != 1u) return 2;
    return 0;
  });
  EXPECT_EQ(failed, 0);
}

TEST_F(Dialog, PrintingAsksForThePrinterForEveryFile) {
  dialog_.OnInitDialog();
  ui_.ports.push_back("LPT1:");
  dialog_.SelectOutputFormat(15);  // HP RTL
  dialog_.ClickCheckBox(IDC_PRINT);
  addFiles({"/in/a.g4", "/in/b.g4", "/in/c.g4"});
  // Replaces the queue for the run, one answer per file, with std::nullopt as Cancel. Together
  // with the setup shown when the format was selected, that makes four.
  ui_.ports = {"LPT1:", std::nullopt, "LPT2:"};
  EXPECT_EQ(dialog_.ClickTranslate(), 0);
  EXPECT_EQ(ui_.printSetups, 4);
  ASSERT_EQ(driverCalls.size(), 2u);  // the cancelled one is skipped
  // The driver gets the port without its colon, while the translating window shows it as "LPT1:".
  EXPECT_EQ(driverCalls[0], (Texts{"Imgconvert", "/in/a.g4", "LPT1", "-rof", "rtl"}));
  EXPECT_EQ(driverCalls[1][2], "LPT2");
  EXPECT_EQ(ui_.translating[0], (std::pair<std::string, std::string>{"/in/a.g4", "LPT1:"}));
  EXPECT_TRUE(ui_.questions.empty());
}

TEST_F(Dialog, RunCountsFailuresAndRestartReturnsToCollecting) {
  dialog_.OnInitDialog();
  addFiles({"/in/a.g4", "/in/b.g4"});
  // Makes the driver report failure for each file. The run still goes on to the second one and
  // returns the number of failures.
  driverResult = 0;
  EXPECT_EQ(dialog_.ClickTranslate(), 2);
  EXPECT_EQ(dialog_.InputFiles().size(), 2u);  // the list stays as it was
  EXPECT_FALSE(visible(IDC_TRANSLATE));
  EXPECT_FALSE(enabled(IDC_ADD_FILES));
  EXPECT_FALSE(enabled(IDC_REMOVE_FILES));
  EXPECT_TRUE(visible(IDC_RESTART));
  EXPECT_EQ(ui_.created, 1);
  EXPECT_EQ(ui_.destroyed, 1);
  // Translate is hidden: a second click does nothing.
  EXPECT_EQ(dialog_.ClickTranslate(), 0);
  EXPECT_EQ(driverCalls.size(), 2u);
  dialog_.ClickRestart();
  EXPECT_TRUE(dialog_.InputFiles().empty());
  EXPECT_FALSE(visible(IDC_RESTART));
  EXPECT_TRUE(visible(IDC_TRANSLATE));
  // Translate is visible again but stays disabled until files are added, since the restart emptied
  // the list.
  EXPECT_FALSE(enabled(IDC_TRANSLATE));
  EXPECT_TRUE(enabled(IDC_ADD_FILES));
}

TEST(SmallDialogs, OutputExistsAndTranslating) {
  COutputExistsDlg question;
  question.path = "/out/a.cg4";
  // A leftover Yes to All, which OnInitDialog has to reset. The answers are 0 for No, 1 for Yes
  // and 2 for Yes to All.
  question.answer = 2;
  question.OnInitDialog();
  EXPECT_EQ(question.PathText(), "/out/a.cg4");
  EXPECT_EQ(question.answer, 0);
  question.ClickYesToAll();
  EXPECT_EQ(question.answer, 2);
  question.ClickYes();
  EXPECT_EQ(question.answer, 1);
  question.ClickNo();
  EXPECT_EQ(question.answer, 0);

  Messages m;
  CTranslatingDlg translating;
  translating.OnCancel();
  ASSERT_EQ(m.shown.size(), 1u);
  EXPECT_EQ(m.shown[0].text, "Cancel button hit");
  EXPECT_EQ(m.shown[0].caption, "Imgconvert");
}

// A format can be found by row number, name, key or extension, regardless of case. A number must
// be written plainly: "25" is a row, but "007" is not.
TEST(OutputFormats, ListAndLookup) {
  // The table ends with a row whose name is empty. Looking up an empty text must still give -1 and
  // not this row.
  EXPECT_EQ(std::string(outputFormatList[OUTPUT_FORMAT_COUNT].name), "");
  EXPECT_EQ(FindOutputFormat("0"), 0);
  EXPECT_EQ(FindOutputFormat("25"), 25);
  EXPECT_EQ(FindOutputFormat("26"), -1);
  EXPECT_EQ(FindOutputFormat("007"), -1);
  EXPECT_EQ(FindOutputFormat("hp rtl"), 15);
  EXPECT_EQ(FindOutputFormat("tiffg4"), 8);
  EXPECT_EQ(FindOutputFormat("PCX"), 5);
  // Keys of the driver's table name the first row of their format.
  EXPECT_EQ(FindOutputFormat("tif"), 8);
  EXPECT_EQ(FindOutputFormat("cg4"), 0);
  EXPECT_EQ(FindOutputFormat("G4"), 3);
  EXPECT_EQ(FindOutputFormat("tiff"), 8);
  // An extension only one row has; "rlc" is a row's key before an extension.
  EXPECT_EQ(FindOutputFormat("cit"), 25);
  EXPECT_EQ(FindOutputFormat("oce"), 19);
  EXPECT_EQ(FindOutputFormat("rlc"), 6);
  EXPECT_EQ(FindOutputFormat("xyz"), -1);
  EXPECT_EQ(FindOutputFormat(""), -1);
  int printers = 0;
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i) printers += outputFormatList[i].printer;
  EXPECT_EQ(printers, 11);
  // The Intergraph row goes to the driver under a key it knows.
  std::string key = outputFormatList[25].key;
  EXPECT_EQ(FormatCodeFromKey(key.data()), RIO_FMT_INTERGRAPH);
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i) EXPECT_EQ(OutputFormatWritable(i), 1) << i;
}

}  // namespace
