// The launcher as the desktop's handler, checked with xdg-mime in the
// test's own XDG folders: install makes it the default of every type of the
// default set, the MIME package makes CALS files known by content and the
// signature-less formats by extension, the dialog adds formats, removal
// leaves nothing behind. ImageMagick writes the CALS and TIFF files.
#include "launcher/tests/launchertest.h"

#include <algorithm>
#include <sstream>

#include "launcher/assocformats.h"
#include "launcher/desktop.h"
#include "launcher/spawn.h"
#include "launcher/startup.h"

using namespace launcher;
using launchertest::Environment;
using launchertest::readText;
using launchertest::writeText;

namespace {

std::string query(const std::vector<std::string> &args) {
  std::vector<std::string> argv{"xdg-mime", "query"};
  argv.insert(argv.end(), args.begin(), args.end());
  const SpawnResult r = RunAndWait(argv, true);
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string program() { return (launchertest::buildFolder() / "assoclaunch").string(); }

int runProgram(const std::vector<std::string> &args) {
  std::vector<std::string> argv{program()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunAndWait(argv, false).exitStatus;
}

// Every file under a folder whose name or text mentions one of the words.
std::vector<std::string> mentioning(const std::filesystem::path &dir, const std::vector<std::string> &words) {
  std::vector<std::string> found;
  if (!std::filesystem::exists(dir)) return found;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string text = entry.path().string() + "\n" + readText(entry.path());
    for (const std::string &word : words)
      if (text.find(word) != std::string::npos) found.push_back(entry.path().string() + ": " + word);
  }
  return found;
}

struct XdgMime : ::testing::Test {
  // The system's MIME database without its applications: the desktop's
  // answers come from what the test registers alone.
  XdgMime() : env(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::filesystem::create_directories(env.dir / "system");
    std::filesystem::create_symlink("/usr/share/mime", env.dir / "system" / "mime");
    const char *dirs = std::getenv("XDG_DATA_DIRS");
    savedDirs_ = dirs ? dirs : "";
    hadDirs_ = dirs != nullptr;
    setenv("XDG_DATA_DIRS", (env.dir / "system").c_str(), 1);
  }
  ~XdgMime() override {
    if (hadDirs_) setenv("XDG_DATA_DIRS", savedDirs_.c_str(), 1);
    else unsetenv("XDG_DATA_DIRS");
  }
  std::string savedDirs_;
  bool hadDirs_ = false;
  void SetUp() override {
    if (FindOnPath("xdg-mime").empty()) GTEST_SKIP() << "xdg-mime is not installed (scripts/setup.sh)";
  }
  Environment env;
};

} // namespace

TEST_F(XdgMime, InstallMakesTheLauncherTheDefaultOfTheDefaultSetAndRemovalLeavesNothing) {
  // The launcher in a folder of its own, korvane beside it.
  const std::filesystem::path bin = env.dir / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(program(), bin / "assoclaunch");
  writeText(bin / "korvane", "#!/bin/sh\n");
  std::filesystem::permissions(bin / "korvane", std::filesystem::perms::owner_all);
  ASSERT_EQ(RunAndWait({(bin / "assoclaunch").string(), "-i"}, false).exitStatus, 0);
  EXPECT_NE(readText(DesktopFilePath()).find("Exec=\"" + (bin / "assoclaunch").string() + "\" %f\n"),
            std::string::npos)
      << readText(DesktopFilePath());
  EXPECT_EQ(readText(bin / "Assoclaunch.ini"), "ACADEXE=" + (bin / "korvane").string());
  // Each type once (rows share types); bmp stands for the types left out.
  std::vector<std::string> asked;
  for (const AssocFormat &row : MakeAssocFormatTable()) {
    if (std::find(asked.begin(), asked.end(), row.mimeType) != asked.end()) continue;
    if (!InDefaultSet(row) && row.checkBoxId != 1001) continue;
    asked.push_back(row.mimeType);
    EXPECT_EQ(query({"default", row.mimeType}) == kDesktopId, InDefaultSet(row)) << row.extension;
  }
  EXPECT_EQ(asked.size(), 5u);

  // By content where the format has a signature, by extension where not.
  const std::string cals = (env.dir / "cals.dat").string(), tiff = (env.dir / "tiff.dat").string();
  ASSERT_EQ(std::system(("/usr/bin/convert -size 24x16 xc:white -fill black -draw 'rectangle 2,2 9,9' -type "
                         "bilevel CALS:" + cals + " && /usr/bin/convert -size 24x16 xc:white -type bilevel "
                         "-compress group4 TIFF:" + tiff).c_str()),
            0);
  writeText(env.dir / "plan.rlc", "\x01\x02\x03\x04");
  writeText(env.dir / "plan.gp4", "\x01\x02\x03\x04");
  EXPECT_EQ(query({"filetype", cals}), "image/x-cals");
  EXPECT_EQ(query({"filetype", tiff}), "image/tiff");
  EXPECT_EQ(query({"filetype", (env.dir / "plan.rlc").string()}), "image/x-korvane-rlc");
  // (.rst is left out: the generic desktop's lookup lets the system's text
  // type of that extension win over a user's package, whatever its weight.)
  EXPECT_EQ(query({"filetype", (env.dir / "plan.gp4").string()}), "image/x-cals");

  ASSERT_EQ(runProgram({"-u"}), 0);
  EXPECT_NE(query({"default", "image/tiff"}), kDesktopId);
  EXPECT_NE(query({"filetype", cals}), "image/x-cals");
  EXPECT_FALSE(std::filesystem::exists(DesktopFilePath()));
  EXPECT_FALSE(std::filesystem::exists(MimeAppsListPath()));
  const std::vector<std::string> words{"assoclaunch", "x-korvane", "x-cals", "korvane-rasters"};
  EXPECT_EQ(mentioning(env.dir / "data", words), std::vector<std::string>{});
  EXPECT_EQ(mentioning(env.dir / "config", words), std::vector<std::string>{});
}

TEST_F(XdgMime, RemovalKeepsTheOtherProgramsDefaults) {
  std::filesystem::create_directories(env.dir / "config");
  writeText(MimeAppsListPath(), "[Default Applications]\nimage/png=viewer.desktop\n");
  ASSERT_EQ(runProgram({"-i"}), 0);
  ASSERT_EQ(runProgram({"-u"}), 0);
  EXPECT_EQ(readText(MimeAppsListPath()), "[Default Applications]\nimage/png=viewer.desktop\n");
}

TEST_F(XdgMime, TheDialogAddsTheChosenFormatsAndRewritesAnOpenCommandOfAnotherProgram) {
  // Installed from elsewhere: the dialog's preparation points the entry here.
  std::filesystem::create_directories(env.dir / "old");
  std::filesystem::create_symlink(program(), env.dir / "old" / "assoclaunch");
  ASSERT_EQ(RunAndWait({(env.dir / "old" / "assoclaunch").string(), "-i"}, false).exitStatus, 0);
  EXPECT_NE(readText(DesktopFilePath()).find(env.dir.string() + "/old/assoclaunch"), std::string::npos);

  std::istringstream answers("tile bmp 1\ntile png 1\ntile png 0\naccept\n");
  std::ostringstream shown;
  EXPECT_EQ(LauncherMain({program()}, answers, shown), 0);
  EXPECT_NE(shown.str().find("  [x] CALS (cals) registered\n"), std::string::npos) << shown.str();
  EXPECT_NE(shown.str().find("  [ ] BMP (bmp)\n"), std::string::npos) << shown.str();
  EXPECT_NE(readText(DesktopFilePath()).find("Exec=\"" + program() + "\" %f\n"), std::string::npos);
  EXPECT_EQ(query({"default", "image/bmp"}), kDesktopId);
  EXPECT_NE(query({"default", "image/png"}), kDesktopId);
  EXPECT_EQ(query({"default", "image/tiff"}), kDesktopId);
}
