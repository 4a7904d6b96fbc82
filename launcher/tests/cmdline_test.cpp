// The launcher's command line, its settings sources and the argument vector
// it starts korvane with.
#include "launcher/tests/launchertest.h"

#include <sstream>
#include <sys/stat.h>

#include "launcher/cmddata.h"
#include "launcher/launchcad.h"
#include "launcher/startup.h"
#include "platform/registry.h"

using namespace launcher;
using launchertest::Environment;
using launchertest::writeText;

// Checks the launcher from its arguments to the program it would start: the mode, the folders, the
// drawing settings, the argument vector and the rights test. Tests of the command builder share
// the LauncherStart fixture, which fills a CCmdData by hand instead of parsing one, and compare
// the vector or the texts collected in env.messages. The current folder, PATH and the registry are
// process-wide state, so an Environment is set up before any of them is changed.
TEST(LauncherModes, TheCommandLineChoosesTheMode) {
  const struct {
    std::vector<std::string> args;
    int32_t mode;
  } cases[] = {
      {{}, ModeFormatsDialog},
      {{"/i"}, ModeInstall},
      {{"-i"}, ModeInstall},
      {{"xi"}, ModeInstall},
      {{"/I"}, ModeOpen},
      {{"-install"}, ModeOpen},
      {{"-i", "x"}, ModeOpen},
      {{"a", "b"}, ModeOpen},
      {{"-u"}, ModeUninstall},
      {{"-U"}, ModeOpen},
      {{"--help"}, ModeHelp},
      {{"scan.tif"}, ModeOpen},
  };
  for (const auto &c : cases) {
    std::string joined;
    for (const std::string &a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(ModeOfArguments(c.args), c.mode) << joined;
  }
}

// The program name is relative, so the absolute programPath shows that it is resolved before the
// process moves into bin. startFolder keeps the folder from before the move, which a relative file
// name still refers to.
TEST(LauncherModes, ParseCommandLineJoinsTheArgumentsAndMovesIntoTheProgramFolder) {
  Environment env("parse");
  std::filesystem::create_directories(env.dir / "bin");
  std::filesystem::current_path(env.dir);
  CCmdData data;
  ASSERT_EQ(ParseCommandLine({"bin/assoclaunch", "a", "b"}, &data), 1);
  EXPECT_EQ(data.mode, ModeOpen);
  EXPECT_EQ(data.fileToOpen, "a b");
  EXPECT_EQ(data.exeFileName, "assoclaunch");
  EXPECT_EQ(data.programPath, (env.dir / "bin" / "assoclaunch").string());
  EXPECT_EQ(data.programFolder, (env.dir / "bin").string());
  EXPECT_EQ(data.startFolder, env.dir.string());
  EXPECT_EQ(std::filesystem::current_path(), env.dir / "bin");
}

// Without a slash in argv[0] there is no folder to move into. The second call has its only slash
// at index 0, which leaves an empty folder name as well.
TEST(LauncherModes, ABareProgramNameLeavesTheFolderEmptyAndTheCurrentFolderAlone) {
  Environment env("bare");
  std::filesystem::current_path(env.dir);
  CCmdData data;
  ParseCommandLine({"assoclaunch"}, &data);
  EXPECT_EQ(data.mode, ModeFormatsDialog);
  EXPECT_TRUE(data.programFolder.empty());
  EXPECT_EQ(std::filesystem::current_path(), env.dir);
  ParseCommandLine({"/assoclaunch", "-i"}, &data); // a separator that is the first character
  EXPECT_TRUE(data.programFolder.empty());
  EXPECT_EQ(data.mode, ModeInstall);
}

// Each row lists the file's text, the return value and the two flags. In the last row Lite does
// not clear the profile set by Plus and Inch does not bring back the imperial template, because
// the reader only switches away from its defaults.
TEST(LauncherSettings, RastConfigChoosesTemplateAndProfile) {
  Environment env("rastcfg");
  const struct {
    const char *text; // null: no file
    int read;
    uint8_t imperial, plus;
  } cases[] = {
      {nullptr, 0, 1, 0},
      {"DrawingUnits=Metric\nProductLevel=Plus\n", 1, 0, 1},
      // The whole line counts: Imperial holds an m.
      {"DrawingUnits=Imperial\n", 1, 0, 0},
      {"DrawingUnits=Inch\n", 1, 1, 0},
      {"zeichnungseinheiten=Zoll\nPRODUKTSTUFE=p\n", 1, 1, 1},
      {"ProductLevel Plus\n", 1, 1, 0},          // no '='
      {"ProductLevel=Standard\n", 1, 1, 0},
      {"Units=Metric\n", 1, 1, 0},               // another key
      {"ProductLevel=Plus\nProductLevel=Lite\nDrawingUnits=mm\nDrawingUnits=Inch\n", 1, 0, 1},
  };
  for (const auto &c : cases) {
    std::filesystem::remove(env.dir / "VyrRast.cfg");
    if (c.text) writeText(env.dir / "VyrRast.cfg", c.text);
    CCmdData data;
    data.programFolder = env.dir.string();
    // 7 is neither a default nor a result, so the comparisons fail if ReadRastConfig returns early
    // without setting both flags.
    data.imperialTemplate = 7;
    data.plusProfile = 7;
    EXPECT_EQ(ReadRastConfig(&data), c.read) << (c.text ? c.text : "(none)");
    EXPECT_EQ(data.imperialTemplate, c.imperial) << (c.text ? c.text : "(none)");
    EXPECT_EQ(data.plusProfile, c.plus) << (c.text ? c.text : "(none)");
  }
}

namespace {

void setLauncherValue(const char *name, const std::string &text) {
  RegistryValue value;
  value.type = RegistryValueType::Text;
  value.text = text;
  ASSERT_TRUE(RegistrySetValue(kLauncherKey, name, value));
}

void makeExecutable(const std::filesystem::path &path) {
  writeText(path, "#!/bin/sh\n");
  chmod(path.c_str(), 0755);
}

// Gives a test a bin folder for the launcher and a cad folder, with data filled as if the launcher
// had been started from bin. PATH points to a folder that is not created, so a korvane installed
// on the machine cannot be found there and change the outcome.
struct LauncherStart : ::testing::Test {
  LauncherStart() : env(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::filesystem::create_directories(env.dir / "bin");
    std::filesystem::create_directories(env.dir / "cad");
    data.programFolder = (env.dir / "bin").string();
    data.programPath = data.programFolder + "/assoclaunch";
    data.exeFileName = "assoclaunch";
    setenv("PATH", (env.dir / "nowhere").c_str(), 1);
  }
  ~LauncherStart() override { setenv("PATH", path_.c_str(), 1); }
  std::vector<std::string> command(bool expectOk = true) {
    std::string program;
    std::vector<std::string> argv;
    EXPECT_EQ(CadCommand(data, &program, &argv), expectOk);
    if (expectOk) {
      EXPECT_EQ(argv.at(0), program);
    }
    return argv;
  }
  // Members are initialised before the constructor body runs, so this holds the PATH from before
  // the change for the destructor to put back.
  std::string path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  Environment env;
  CCmdData data;
};

} // namespace

// The profile x gives way to rasedit.so in the program's own folder. /opt/other.so is handed on
// although the test never creates it, so a longer profile is not checked for existence.
TEST_F(LauncherStart, AQuotedRegistryPathIsUsedWithoutItsQuotesAndAOneCharacterProfileCountsAsMissing) {
  const std::string cad = (env.dir / "cad" / "korvane").string();
  makeExecutable(cad);
  writeText(env.dir / "cad" / "rasedit.so", "");
  setLauncherValue("ACADEXE", "\"" + cad + "\"");
  setLauncherValue("Profile", "x");
  EXPECT_EQ(command(), (std::vector<std::string>{cad, "--plugin", (env.dir / "cad" / "rasedit.so").string()}));
  setLauncherValue("Profile", "/opt/other.so");
  EXPECT_EQ(command(), (std::vector<std::string>{cad, "--plugin", "/opt/other.so"}));
  EXPECT_TRUE(env.messages.empty());
}

// The key matches in any case, and the carriage return of the last line must not reach the path.
// With no rasedit.so beside the program, no --plugin is added.
TEST_F(LauncherStart, TheSettingsFileGivesThePathWithoutItsLineEndAndTheLastLineWins) {
  writeText(env.dir / "bin" / "Assoclaunch.ini", "ACADEXE=/first/korvane\nacadexe=\nAcadExe=/cad/korvane\r\n");
  EXPECT_EQ(command(), (std::vector<std::string>{"/cad/korvane"}));
}

TEST_F(LauncherStart, TheTemplateDrawingBesideTheLauncherIsOpenedWhenItIsThere) {
  setLauncherValue("ACADEXE", "/cad/korvane");
  writeText(env.dir / "bin" / "acadiso.dxf", "0\nEOF\n");
  EXPECT_EQ(command(), (std::vector<std::string>{"/cad/korvane"})); // imperial: acad.dxf, absent
  data.imperialTemplate = 0;
  EXPECT_EQ(command(), (std::vector<std::string>{"/cad/korvane", (env.dir / "bin" / "acadiso.dxf").string()}));
}

// With neither a registry value nor a settings file the launcher's own folder is searched, and the
// find is stored in ACADEXE.
TEST_F(LauncherStart, KorvaneBesideTheLauncherIsFoundAndRemembered) {
  const std::string cad = (env.dir / "bin" / "korvane").string();
  makeExecutable(cad);
  EXPECT_EQ(command(), (std::vector<std::string>{cad}));
  EXPECT_EQ(QueryLauncherValue("ACADEXE"), cad);
}

TEST_F(LauncherStart, NothingFoundShowsTheLocationMessageWithTheSettingsFileName) {
  command(false);
  ASSERT_EQ(env.messages.size(), 1u);
  EXPECT_EQ(env.messages[0], "Error: ACAD location could not be found in registry or user may not have "
                             "permission.\r\n\r\n  INI file not found:  " +
                                 (env.dir / "bin" / "Assoclaunch.ini").string());
}

TEST_F(LauncherStart, AProgramPathTooLongIsRefusedFirst) {
  // The slash and 778 letters make 779 characters. No CAD program is set up either, so the single
  // message shows that the length is tested before the search.
  data.programPath = "/" + std::string(778, 'a');
  command(false);
  EXPECT_EQ(env.messages, std::vector<std::string>{"Path too long to execute CAD application"});
}

TEST_F(LauncherStart, AProgramThatCannotStartIsNamedWithItsArguments) {
  const std::string cad = (env.dir / "cad" / "korvane").string();
  // exec refuses a file without any execute bit even to root, so the start fails with EACCES
  // whoever runs the test.
  writeText(cad, "not a program"); // no execute permission
  chmod(cad.c_str(), 0644);
  setLauncherValue("ACADEXE", cad);
  setLauncherValue("Profile", "/m.so");
  EXPECT_EQ(LaunchCad(data), 0);
  ASSERT_EQ(env.messages.size(), 2u);
  EXPECT_EQ(env.messages[0], std::strerror(EACCES));
  EXPECT_EQ(env.messages[1], "Unable to start CAD application: \nEXE: |" + cad +
                                 "|, \nCmdLine: | --plugin /m.so|, \nStartPath:|" + data.programFolder + "| ");
}

TEST(LauncherRights, WithoutAWritableRegistryTheDialogSaysSoAndInstallEndsSilently) {
  Environment env("rights");
  // The registry's folder is a file: nothing can be written.
  std::filesystem::create_directories(env.dir / "config");
  writeText(env.dir / "config" / "korvane", "");
  std::istringstream in("accept\n");
  std::ostringstream out;
  // This run ends before it reads an answer or prints, so both streams reach the runs below
  // untouched.
  EXPECT_EQ(LauncherMain({"assoclaunch"}, in, out), 1);
  EXPECT_EQ(env.messages, std::vector<std::string>{"This application must be ran as Administrator"});
  EXPECT_TRUE(out.str().empty());
  env.messages.clear();
  EXPECT_EQ(LauncherMain({"assoclaunch", "-i"}, in, out), 1);
  EXPECT_EQ(LauncherMain({"assoclaunch", "-u"}, in, out), 1);
  EXPECT_TRUE(env.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(env.dir / "data"));
  EXPECT_EQ(LauncherMain({"assoclaunch", "--help"}, in, out), 0);
  EXPECT_EQ(out.str(), kLauncherUsage);
}

// Both values come from one formatted text, so they agree to the second even when the clock ticks
// between the two writes.
TEST(LauncherRights, EveryStartLeavesBothTimestamps) {
  Environment env("timestamps");
  EXPECT_TRUE(RightsTest());
  RegistryValue machine, user;
  ASSERT_TRUE(RegistryQueryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\VYR\\Assoclaunch", "TimestampLM", &machine));
  ASSERT_TRUE(RegistryQueryValue("HKEY_CURRENT_USER\\SOFTWARE\\VYR\\Assoclaunch", "Timestamp", &user));
  EXPECT_EQ(machine.text, user.text);
  EXPECT_EQ(machine.text.size(), 25u); // "Thu Dec 17 23:48:50 2026\n"
  EXPECT_EQ(machine.text.back(), '\n');
}
