// The library's two calls in a scripted session: each answer's result and
// what is written back (nothing on cancel), Save List by path and through
// the file dialog leaving the dialog open, a save that fails said in a
// message box with no file left, and the texts taken from the caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/warp/warpdlg.h"
#include "dialogs/warp/warppoints.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "host/ui/boxes.h"

namespace fs = std::filesystem;

namespace {

// The pointer returned is good only until the next call, which overwrites the one static string.
// The dialog therefore has to copy each text before asking for another; a kept pointer would make
// every text read like the last one.
const char *idText(int id) {
  static std::string text;
  text = "t" + std::to_string(id);
  return text.c_str();
}

// A session whose dialogs answer from the lines given.
struct Scripted {
  // Members are built in the order they are declared, so out and script must stay above session,
  // which is constructed from them. The lambda holds this, so a Scripted must not be copied or
  // moved while its session is in use.
  explicit Scripted(const std::string &lines)
      : script(lines, "t.scr"), session(script, [this](std::string_view t) { out.append(t); }) {}
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

struct Lists {
  WarpPointArray sources, targets;
  // Pair i runs from (1+i, 2) to (4+i, 6), a step of (3, 4), so each pair has a displacement of
  // exactly 5.
  explicit Lists(int pairs) {
    for (int i = 0; i < pairs; ++i) {
      EXPECT_EQ(WarpPointArrayAppend(&sources, {1.0 + i, 2.0}), 1);
      EXPECT_EQ(WarpPointArrayAppend(&targets, {4.0 + i, 6.0}), 1);
    }
  }
  // The destructor frees both arrays, so a copy would free the same memory twice.
  Lists(const Lists &) = delete;
  Lists &operator=(const Lists &) = delete;
  ~Lists() {
    WarpPointArrayFree(&sources);
    WarpPointArrayFree(&targets);
  }
};

struct Outcome {
  int result;
  std::int16_t action, edit;
  std::int32_t index;
};

// Runs one dialog from a script. The session is not passed to WarpDialog, yet s must be alive
// during the call, since its script supplies the answers. The outputs start at 9, 9 and 7, so a
// field the dialog leaves alone can be told from one it wrote.
Outcome run(const std::string &answers, int pairs) {
  Scripted s(answers);
  Lists lists(pairs);
  SetWarpDialogPrompts(nullptr, idText);
  Outcome o{0, 9, 9, 7};
  o.result = WarpDialog(nullptr, &o.action, &o.edit, &lists.sources, &lists.targets, &o.index);
  return o;
}

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder is emptied on each call, so files from an earlier run can't upset the tests that
// count what is in it.
fs::path scratch(const std::string &name) {
  const char *root = std::getenv("KORVANE_TEST_TMP");
  fs::path dir = fs::path(root ? root : testing::TempDir()) / "warpdlg" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

} // namespace

TEST(WarpDialog, EachAnswerClosesWithItsActionAndCancelWritesNothing) {
  // Lines are counted from 0, so with 2 pairs "delete 1" gives index 1, while "modify 2" lies past
  // the end and gives -1, the same as no line at all. Answers that don't use a line leave index at
  // 7. A script that runs out, or whose next line is meant for another kind of box, ends as a
  // cancel: result 0 and 9, 9, 7 untouched.
  const struct {
    const char *answers;
    int pairs;
    Outcome want;
  } cases[] = {
      {"!warp add\n", 2, {1, WARPDLG_ADD_POINT_PAIRS, 1, 7}},
      {"!warp grid\n", 0, {1, WARPDLG_GENERATE_GRID, 1, 7}},
      {"!warp clear\n", 2, {1, WARPDLG_CLEAR_ALL_POINTS, 1, 7}},
      {"!warp delete 1\n", 2, {1, WARPDLG_DELETE_POINT_PAIR, 1, 1}},
      {"!warp delete\n", 2, {1, WARPDLG_DELETE_POINT_PAIR, 1, -1}},
      {"!warp modify 2\n", 2, {1, WARPDLG_MODIFY_POINT, 1, -1}},
      {"!warp modify 0\n", 2, {1, WARPDLG_MODIFY_POINT, 1, 0}},
      {"!warp ok\n", 2, {1, WARPDLG_WARP, 0, 7}},
      // Disabled without pairs, or no such button: the dialog stays open.
      {"!warp delete 0\n!warp modify 0\n!warp clear\n!warp bogus\n!warp ok\n", 0, {1, WARPDLG_WARP, 0, 7}},
      {"!warp cancel\n", 2, {0, 9, 9, 7}},
      {"", 2, {0, 9, 9, 7}},
      {"!file x.txt\n", 2, {0, 9, 9, 7}},
      {"!warp save\n", 2, {0, 9, 9, 7}}, // the script ends in the file dialog
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answers);
    const Outcome o = run(c.answers, c.pairs);
    EXPECT_EQ(o.result, c.want.result);
    EXPECT_EQ(o.action, c.want.action);
    EXPECT_EQ(o.edit, c.want.edit);
    EXPECT_EQ(o.index, c.want.index);
  }
}

TEST(WarpDialog, ShowsTheCallersTextsAndOneLinePerPair) {
  // run() has already destroyed its session and lists when the shown lines are read, so
  // WarpDialogShown() must not depend on either.
  run("!warp ok\n", 2);
  const auto &shown = WarpDialogShown();
  // 17 texts, ids 5001 to 5017 at positions 0 to 16, followed by one line for each of the 2 pairs.
  ASSERT_EQ(shown.size(), 19u);
  EXPECT_EQ(shown[0], "t5001");
  EXPECT_EQ(shown[16], "t5017");
  // The columns are the pair's number counted from 1, source x and y, target x and y, and the
  // distance: from (1, 2) to (4, 6) it is the root of 9 + 16, or 5.
  EXPECT_EQ(shown[17], "1\t1.000\t2.000\t4.000\t6.000\t5.000");
  EXPECT_EQ(shown[18], "2\t2.000\t2.000\t5.000\t6.000\t5.000");
}

TEST(WarpDialog, MissingExchangeValuesCannotBeShown) {
  // The single answer is meant for the last call. If one of the refused calls used it up, the last
  // would find the script at its end and return 0 instead of 1.
  Scripted s("!warp ok\n");
  Lists lists(1);
  std::int16_t action = 9, edit = 9;
  std::int32_t index = 7;
  EXPECT_EQ(WarpDialog(nullptr, nullptr, &edit, &lists.sources, &lists.targets, &index), 0);
  EXPECT_EQ(WarpDialog(nullptr, &action, nullptr, &lists.sources, &lists.targets, &index), 0);
  EXPECT_EQ(WarpDialog(nullptr, &action, &edit, &lists.sources, &lists.targets, nullptr), 0);
  EXPECT_EQ(action, 9);
  EXPECT_EQ(edit, 9);
  // No lists at all: an empty dialog.
  EXPECT_EQ(WarpDialog(nullptr, &action, &edit, nullptr, nullptr, &index), 1);
  EXPECT_EQ(action, WARPDLG_WARP);
}

TEST(WarpDialog, SaveListWritesTheReportAndLeavesTheDialogOpen) {
  const fs::path dir = scratch("save");
  const fs::path named = dir / "named report.txt";
  const fs::path asked = dir / "asked.txt";
  const fs::path replaced = dir / "replaced.txt";
  // The temporary stream closes at the end of this statement, so the old file is complete on disk
  // before the dialog meets it.
  std::ofstream(replaced) << "old";
  // The first path is quoted because its name contains a space. The closing "modify 1" can be
  // reached only if every save before it left the dialog open, so its action and index double as
  // the proof of that.
  Scripted s("!warp save \"" + named.string() + "\"\n" +
             // Through the file dialog: the default extension added.
             "!warp save\n!file " + (dir / "asked").string() + "\n" +
             // An existing file: the file dialog asks, No keeps it, Yes replaces it.
             "!warp save\n!file " + replaced.string() + "\n!msgbox no\n!file cancel\n" +
             "!warp save\n!file " + replaced.string() + "\n!msgbox yes\n" +
             "!warp modify 1\n");
  Lists lists(2);
  SetWarpDialogPrompts(nullptr, idText);
  std::int16_t action = 0, edit = 0;
  std::int32_t index = 0;
  ASSERT_EQ(WarpDialog(nullptr, &action, &edit, &lists.sources, &lists.targets, &index), 1);
  EXPECT_EQ(action, WARPDLG_MODIFY_POINT);
  EXPECT_EQ(index, 1);
  const std::string report = readFile(named);
  // Three tabs between source and target leave two empty columns, and the line ends without the
  // distance that the dialog's own list shows.
  EXPECT_NE(report.find("1\t1.000\t2.000\t\t\t4.000\t6.000\n2\t2.000\t2.000\t\t\t5.000\t6.000\n"), std::string::npos)
      << report;
  EXPECT_EQ(readFile(asked), report);
  EXPECT_EQ(readFile(replaced), report);
  // Exactly the three reports: a leftover temporary file would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  // The save with a path opens no file dialog. After No to the overwrite question the same dialog
  // takes the next answer, so the four saves make three requests, not four.
  ASSERT_EQ(s.session.boxes().fileDialogs().size(), 3u);
  const host::FileDialogRequest &request = s.session.boxes().fileDialogs()[0].request;
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.name, "warp.txt");
  EXPECT_EQ(request.defaultExt, "txt");
  EXPECT_EQ(request.title, "t5011");
  EXPECT_TRUE(request.overwritePrompt);
}

TEST(WarpDialog, ASaveThatFailsLeavesNoFileSaysSoAndTheDialogStaysOpen) {
  const fs::path dir = scratch("fail");
  const fs::path target = dir / "missing" / "warp.txt";
  // The parent folder of target doesn't exist, which makes the save fail. The file dialog and
  // cancel answers that follow are used only if the dialog is still open after the message box.
  Scripted s("!warp save " + target.string() + "\n!msgbox ok\n!warp save\n!file cancel\n!warp cancel\n");
  Lists lists(2);
  SetWarpDialogPrompts(nullptr, idText);
  std::int16_t action = 9, edit = 9;
  std::int32_t index = 7;
  EXPECT_EQ(WarpDialog(nullptr, &action, &edit, &lists.sources, &lists.targets, &index), 0);
  EXPECT_EQ(action, 9);
  // The save must not create the missing folder to make room for its file.
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
  const auto &boxes = s.session.boxes().messageBoxes();
  // One box for the failed save; cancelling the file dialog of the second save reports nothing.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("could not be saved in " + target.string()), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, "t5001");
  EXPECT_TRUE(boxes[0].answered);
}
