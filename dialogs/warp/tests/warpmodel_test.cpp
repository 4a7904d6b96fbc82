// The point-pair dialog's model: enable rules, what each button hands back,
// the list lines with their displacements, copies independent of the
// caller's lists, and the report file byte for byte against files written
// by hand, also when its folder cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/warp/warpmodel.h"
#include "dialogs/warp/warppoints.h"
#include "dialogs/warp/warpreport.h"

namespace fs = std::filesystem;
using warpdlg::WarpDialogModel;
using Closed = WarpDialogModel::Closed;

namespace {

// Each call overwrites the string behind the earlier pointer, so the model has to copy a text
// before it asks for the next. The checks on the first and last of its texts would fail if it kept
// pointers.
const char *idText(int id) {
  static std::string text;
  text = "t" + std::to_string(id);
  return text.c_str();
}

// Two lists the caller owns, freed with it.
struct Lists {
  WarpPointArray sources, targets;
  // Source and target are appended together, so both lists start with equal lengths; a test that
  // needs unequal ones shortens a list afterwards.
  explicit Lists(const std::vector<std::pair<WarpPoint2d, WarpPoint2d>> &pairs) {
    for (const auto &[s, t] : pairs) {
      EXPECT_EQ(WarpPointArrayAppend(&sources, s), 1);
      EXPECT_EQ(WarpPointArrayAppend(&targets, t), 1);
    }
  }
  // Copying is barred because each object frees its own arrays in the destructor.
  Lists(const Lists &) = delete;
  Lists &operator=(const Lists &) = delete;
  ~Lists() {
    WarpPointArrayFree(&sources);
    WarpPointArrayFree(&targets);
  }
};

// The pairs cover a plain 3-4-5 triangle, rounding to three decimals together with a tiny negative
// value, and a pair that doesn't move.
const std::vector<std::pair<WarpPoint2d, WarpPoint2d>> kThree = {
    {{1, 2}, {4, 6}}, {{1234.5678, -0.0004}, {0, 0}}, {{10, 10}, {10, 10}}};

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts from an empty folder each time, so the counts of files left behind are exact.
fs::path scratch(const std::string &name) {
  const char *root = std::getenv("KORVANE_TEST_TMP");
  fs::path dir = fs::path(root ? root : testing::TempDir()) / "warpdlg" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

} // namespace

TEST(WarpDialogModel, ButtonsNeedingPairsAreDisabledWithoutThem) {
  const struct {
    int control;
    bool without, with;
  } cases[] = {
      {warpdlg::kWarpButton, true, true},  {warpdlg::kCancelButton, true, true}, {warpdlg::kAddPairs, true, true},
      {warpdlg::kGenerateGrid, true, true}, {warpdlg::kSaveList, true, true},    {warpdlg::kDeletePair, false, true},
      {warpdlg::kModifyPoint, false, true}, {warpdlg::kClearAll, false, true},   {1002, false, false},
  };
  // Control 1002 in the table above stands for an id that is not one of the buttons: it stays
  // disabled with or without pairs.
  Lists none({}), two({kThree[0], kThree[1]});
  WarpDialogModel empty, full;
  ASSERT_TRUE(empty.open(&none.sources, &none.targets, 0, 0, 0, idText));
  ASSERT_TRUE(full.open(&two.sources, &two.targets, 0, 0, 0, idText));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(empty.enabled(c.control), c.without);
    EXPECT_EQ(full.enabled(c.control), c.with);
  }
  EXPECT_TRUE(empty.lines().empty());
  EXPECT_EQ(empty.data().pairCount, 0);
  // With no pairs the model's copy holds no storage at all, so code that reads srcPoints must go
  // by the count before it touches data.
  EXPECT_EQ(empty.data().srcPoints.data, nullptr);
}

// Each press from (action 9, editRequested 9, index 7), with the line given
// selected first (-1 none).
TEST(WarpDialogModel, EachButtonHandsItsActionBack) {
  const struct {
    int control;
    int select;
    Closed closed;
    int action, edit, index;
  } cases[] = {
      {warpdlg::kAddPairs, 1, Closed::Ok, WARPDLG_ADD_POINT_PAIRS, 1, 7},
      {warpdlg::kGenerateGrid, 1, Closed::Ok, WARPDLG_GENERATE_GRID, 1, 7},
      {warpdlg::kClearAll, 1, Closed::Ok, WARPDLG_CLEAR_ALL_POINTS, 1, 7},
      {warpdlg::kDeletePair, 1, Closed::Ok, WARPDLG_DELETE_POINT_PAIR, 1, 1},
      {warpdlg::kDeletePair, -1, Closed::Ok, WARPDLG_DELETE_POINT_PAIR, 1, -1},
      {warpdlg::kDeletePair, 3, Closed::Ok, WARPDLG_DELETE_POINT_PAIR, 1, -1}, // not a line of the list
      {warpdlg::kModifyPoint, 0, Closed::Ok, WARPDLG_MODIFY_POINT, 1, 0},
      {warpdlg::kModifyPoint, -1, Closed::Ok, WARPDLG_MODIFY_POINT, 1, -1},
      {warpdlg::kWarpButton, 1, Closed::Ok, WARPDLG_WARP, 0, 7},
      {warpdlg::kCancelButton, 1, Closed::Cancel, 9, 9, 7},
      {warpdlg::kSaveList, 1, Closed::No, 9, 9, 7},
      {1002, 1, Closed::No, 9, 9, 7},
  };
  Lists three(kThree);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " line " + std::to_string(c.select));
    // A fresh model for each case, because a press changes the data and would spoil the starting
    // values of the next one.
    WarpDialogModel model;
    ASSERT_TRUE(model.open(&three.sources, &three.targets, 9, 9, 7, idText));
    model.select(c.select);
    EXPECT_EQ(model.press(c.control), c.closed);
    EXPECT_EQ(model.data().action, c.action);
    EXPECT_EQ(model.data().editRequested, c.edit);
    EXPECT_EQ(model.data().index, c.index);
  }
}

TEST(WarpDialogModel, DisabledButtonsWithoutPairsDoNothingAndWarpStillWorks) {
  Lists none({});
  WarpDialogModel model;
  // Opened with editRequested at 1 and action at 4, so the 0 and WARPDLG_WARP found after the warp
  // must have been written by that press.
  ASSERT_TRUE(model.open(&none.sources, &none.targets, 4, 1, 5, idText));
  for (int control : {warpdlg::kDeletePair, warpdlg::kModifyPoint, warpdlg::kClearAll}) {
    EXPECT_EQ(model.press(control), Closed::No);
    EXPECT_EQ(model.data().action, 4);
    EXPECT_EQ(model.data().index, 5);
  }
  // An action pressed before cannot linger into the warp.
  EXPECT_EQ(model.press(warpdlg::kWarpButton), Closed::Ok);
  EXPECT_EQ(model.data().action, WARPDLG_WARP);
  EXPECT_EQ(model.data().editRequested, 0);
}

TEST(WarpDialogModel, LinesShowEachPairWithItsDisplacement) {
  Lists three(kThree);
  WarpDialogModel model;
  ASSERT_TRUE(model.open(&three.sources, &three.targets, 0, 0, 0, idText));
  // In the second pair x 1234.5678 rounds up to 1234.568, and y -0.0004 rounds to zero but keeps
  // its minus sign. The distance to (0, 0) is barely changed by that y and also shows as 1234.568.
  // The third pair ends where it began, so its distance is 0.
  const std::vector<std::string> want = {
      "1\t1.000\t2.000\t4.000\t6.000\t5.000",
      "2\t1234.568\t-0.000\t0.000\t0.000\t1234.568",
      "3\t10.000\t10.000\t10.000\t10.000\t0.000",
  };
  EXPECT_EQ(model.lines(), want);
  ASSERT_EQ(model.texts().size(), 17u);
  EXPECT_EQ(model.texts().front(), "t5001");
  EXPECT_EQ(model.texts().back(), "t5017");
  EXPECT_EQ(model.text(warpdlg::kSaveListText), "t5011");
}

TEST(WarpDialogModel, NullTextsShowEmptyAndAShortTargetListLimitsThePairs) {
  Lists three(kThree);
  // Leaves 3 sources against 2 targets; the model then counts 2 pairs, the shorter length, and
  // ignores the source without a partner.
  WarpPointArrayRemove(&three.targets, 2);
  WarpDialogModel model;
  ASSERT_TRUE(model.open(&three.sources, &three.targets, 0, 0, 0, nullptr));
  // Without a text function there are still 17 entries, each empty, so looking up a text by its
  // position keeps working.
  EXPECT_EQ(model.texts(), std::vector<std::string>(17));
  EXPECT_EQ(model.data().pairCount, 2);
  EXPECT_EQ(model.lines().size(), 2u);
}

TEST(WarpDialogModel, KeepsCopiesOfItsOwnAndLeavesTheCallersListsAlone) {
  Lists three(kThree);
  // Remembered so the end of the test can show that open() neither reallocated nor resized the
  // caller's array.
  const WarpPoint2d *data = three.sources.data;
  const int physical = three.sources.physical;
  WarpDialogModel model;
  ASSERT_TRUE(model.open(&three.sources, &three.targets, 0, 0, 0, idText));
  EXPECT_NE(model.data().srcPoints.data, three.sources.data);
  EXPECT_EQ(model.data().srcPoints.grow, 8);
  // Storage is taken in steps of 8, so the 3 points here need room for at least 8.
  EXPECT_EQ(model.data().srcPoints.physical % 8, 0);
  // Written through the caller's array after open(); the model still reads 1 for x because it has
  // its own storage.
  three.sources.data[0] = {99, 99};
  EXPECT_EQ(model.data().srcPoints.data[0].x, 1);
  EXPECT_EQ(three.sources.data, data);
  EXPECT_EQ(three.sources.physical, physical);
  EXPECT_EQ(three.sources.logical, 3);
}

TEST(WarpReport, MatchesTheFilesWrittenByHand) {
  const fs::path data = WARPDLG_TEST_DATA;
  const fs::path dir = scratch("report");
  const struct {
    const char *expected;
    std::vector<std::pair<WarpPoint2d, WarpPoint2d>> pairs;
  } cases[] = {{"three-pairs.txt", kThree}, {"no-pairs.txt", {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    Lists lists(c.pairs);
    WarpDialogModel model;
    ASSERT_TRUE(model.open(&lists.sources, &lists.targets, 0, 0, 0, idText));
    const fs::path out = dir / c.expected;
    // The old content is over 4096 characters long, so a writer that overwrote in place without
    // cutting the file would leave a tail of x behind and fail the comparison.
    std::ofstream(out) << "an older report, longer than the new one and replaced whole\n" << std::string(4096, 'x');
    ASSERT_EQ(warpdlg::WriteWarpReport(out.string(), model.report()), 0);
    // Both files are read in binary, so a difference in line ends counts as a mismatch too.
    EXPECT_EQ(readFile(out), readFile(data / c.expected));
  }
  // Nothing but the reports is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A folder that cannot be written: no report, no temporary file, and a file
// already there as it was.
TEST(WarpReport, AnUnwritableFolderLeavesNoFileAndSaysWhy) {
  const fs::path dir = scratch("unwritable");
  const fs::path locked = dir / "locked";
  fs::create_directories(locked);
  std::ofstream(locked / "old.txt") << "old";
  chmod(locked.c_str(), 0555);
  // These two targets fail for every user: one has no parent folder, and /proc takes no new files
  // even from root.
  std::vector<fs::path> targets = {dir / "missing" / "warp.txt", "/proc/warp-report.txt"};
  // Mode 0555 doesn't stop root. There access() reports the folder as writable, and the two
  // targets inside it are left out because writing them would succeed.
  if (access(locked.c_str(), W_OK) != 0) { // only when not run with every permission
    targets.push_back(locked / "warp.txt");
    targets.push_back(locked / "old.txt");
  }
  for (const fs::path &target : targets) {
    SCOPED_TRACE(target.string());
    EXPECT_NE(warpdlg::WriteWarpReport(target.string(), "report\n"), 0);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(fs::exists("/proc/warp-report.txt"));
  // old.txt was itself a target when the folder is really locked, so a failed write must leave the
  // earlier report whole, not cut short.
  EXPECT_EQ(readFile(locked / "old.txt"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
  // Write permission is given back so that the next run's scratch() can delete old.txt from this
  // folder. The checks above are all EXPECT, which carry on after a failure, so this line is still
  // reached.
  chmod(locked.c_str(), 0755);
}

TEST(WarpReport, TheNameIsUsedAsGivenNeverExpanded) {
  const fs::path dir = scratch("names");
  const fs::path cwd = fs::current_path();
  // The names below are relative, so the working folder decides where they land. It belongs to the
  // whole process and has to be put back before other tests run.
  fs::current_path(dir);
  // A shell would expand or split these names; each must come out as one file with exactly these
  // characters. EXPECT is used so that a failure doesn't skip restoring the working folder.
  for (const char *name : {"$HOME.txt", "~warp.txt", "a b;rm -rf x.txt", "`id`.txt"})
    EXPECT_EQ(warpdlg::WriteWarpReport(name, "r\n"), 0) << name;
  fs::current_path(cwd);
  // Read back through dir after the working folder is restored, which also holds if dir is a
  // relative path.
  for (const char *name : {"$HOME.txt", "~warp.txt", "a b;rm -rf x.txt", "`id`.txt"})
    EXPECT_EQ(readFile(dir / name), "r\n") << name;
}
