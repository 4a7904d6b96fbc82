// The program korvane: its exit statuses and messages for each kind of
// argument and failure, and whole sessions run through the built program.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/program/korvane.h"
#include "host/program/options.h"
#include "host/render/imagefile.h"

namespace fs = std::filesystem;

namespace {

// Checks the program at two levels: in this process through its entry function with string
// streams, and as the built executable started through a shell. The in-process tests cover exit
// statuses, messages and the rule that a failed run writes nothing. The others need the build
// tree, located from the test's temporary folder, and check plug-in loading, a sample session and
// the exported symbols. Files go into a scratch folder for each test.
fs::path buildDir() { return fs::path(KORVANE_TEST_TMP).parent_path(); }
fs::path programDir() { return buildDir() / "host" / "program"; }

// Emptied on every call, so files of an earlier run cannot satisfy an existence check. The process
// id keeps test processes running at the same time apart.
fs::path scratch(const std::string &name) {
  const fs::path dir = fs::path(KORVANE_TEST_TMP) / ("korvane-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Outcome {
  int status;
  std::string out, err;
};

// Input is empty and not a terminal, and allowWindow keeps its default of false, so a run neither
// waits for a user nor opens a window. With dir empty no default plug-in is looked for.
Outcome run(const std::vector<std::string> &args, const std::string &dir = "") {
  std::istringstream in;
  std::ostringstream out, err;
  host::ProgramStreams io{in, out, err, false};
  const int status = host::runKorvane(args, io, dir);
  return {status, out.str(), err.str()};
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next line runs.
void write(const fs::path &p, const std::string &text) { std::ofstream(p) << text; }

} // namespace

TEST(Korvane, HelpGoesToStandardOutput) {
  const Outcome r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: korvane"), std::string::npos);
  EXPECT_NE(r.out.find("exit status"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(Korvane, ExitStatusesAndMessages) {
  const fs::path dir = scratch("statuses");
  const std::string ok = (dir / "ok.scr").string(), failing = (dir / "fail.scr").string(),
                    bad = (dir / "bad.dxf").string(), garbage = (dir / "garbage.so").string();
  write(ok, "CIRCLE 0,0 5\n");
  write(failing, "CIRCLE 0,0 5\nNOSUCHCOMMAND\nCIRCLE 1,1 1\n");
  write(bad, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
  write(garbage, "not a module");
  const std::string missing = (dir / "missing.dxf").string(), noDir = (dir / "no" / "such" / "out.dxf").string();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string errHas; // empty: nothing on standard error
  } cases[] = {
      {{"--script", ok}, 0, ""},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"a.dxf", "b.dxf"}, 2, "one drawing at a time"},
      {{"--script"}, 2, "--script wants a value"},
      {{"--script", ok, "--script", ok}, 2, "given twice"},
      {{"--size", "10x10"}, 2, "--size goes with --render"},
      {{"--render", "x.png", "--size", "0x10"}, 2, "--size wants WxH"},
      {{"--script", ok, "--save", ok}, 2, ok + ": --save would overwrite the script"},
      {{"--script", ok, "--render", ok}, 2, "--render would overwrite the script"},
      {{bad, "--save", bad}, 2, "would overwrite the drawing"},
      {{"--save", "o.dxf", "--render", "o.dxf"}, 2, "name the same file"},
      {{missing}, 2, missing},
      {{bad}, 2, bad},
      {{"--script", missing}, 2, missing},
      {{"--plugin", missing}, 2, missing},
      {{"--plugin", garbage}, 2, garbage + ": cannot load module"},
      {{"--script", failing}, 1, failing + ": line 2"},
      {{"--script", ok, "--save", noDir}, 3, noDir},
  };
  for (const auto &c : cases) {
    std::string joined;
    for (const auto &a : c.args) joined += a + " ";
    // Names the arguments of the current row in every failure message of the loop.
    SCOPED_TRACE(joined);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.errHas.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
    // rfind with position 0 tests for a prefix: each failure must begin with the program's name.
    if (c.status != 0) {
      EXPECT_EQ(r.err.rfind("korvane: ", 0), 0u) << r.err;
    }
  }
  // A save into a missing folder must fail without creating that folder.
  EXPECT_FALSE(fs::exists(noDir));
}

TEST(Korvane, AFailedScriptWritesNothing) {
  const fs::path dir = scratch("failed");
  // The circle succeeds, then the arc fails because its three points lie on one line. The good
  // first command must not lead to a saved file.
  write(dir / "fail.scr", "CIRCLE 0,0 5\nARC 0,0 1,1 2,2\n");
  const Outcome r = run({"--script", (dir / "fail.scr").string(), "--save", (dir / "out.dxf").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "out.dxf"));
  // The command's own complaint belongs to the command line, so it is looked for in out and not in
  // err.
  EXPECT_NE(r.out.find("no arc"), std::string::npos);
}

TEST(Korvane, ClosingTheLastDrawingLeavesNothingToSave) {
  const fs::path dir = scratch("closed");
  // CLOSE itself succeeds, so the status is 3 for the output and not 1 for a failed command.
  write(dir / "close.scr", "CLOSE\n");
  const Outcome r = run({"--script", (dir / "close.scr").string(), "--save", (dir / "out.dxf").string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("no drawing is open to save"), std::string::npos);
}

TEST(Korvane, TheProgramLoadsItsDefaultPluginAndRunsItsCommand) {
  const fs::path dir = scratch("program");
  // The quotes keep the name with its space as one answer. (minidocs) returns 1 because a single
  // drawing is loaded; the module's line about message 5 comes between the echoed call and that
  // result.
  write(dir / "hello.scr", "MINIHELLO \"Grace Hopper\"\n(minidocs)\nCIRCLE 0,0 5\n");
  const fs::path program = programDir() / "korvane";
  ASSERT_TRUE(fs::exists(program));
  const std::string command = program.string() + " --script " + (dir / "hello.scr").string() + " --save " +
                              (dir / "out.dxf").string() + " > " + (dir / "out.txt").string() + " 2> " +
                              (dir / "err.txt").string() + " < /dev/null";
  // system() returns a wait status, so the exit code has to be taken out with WIFEXITED and
  // WEXITSTATUS.
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  std::ifstream in(dir / "out.txt"), er(dir / "err.txt");
  const std::string out((std::istreambuf_iterator<char>(in)), {}), err((std::istreambuf_iterator<char>(er)), {});
  EXPECT_EQ(WEXITSTATUS(raw), 0) << err;
  EXPECT_NE(out.find("minimodule: message 1"), std::string::npos) << out;
  EXPECT_NE(out.find("Hello, Grace Hopper."), std::string::npos) << out;
  EXPECT_NE(out.find("(minidocs)\nminimodule: message 5\n1\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir / "out.dxf"));
}

TEST(Korvane, TheSampleSessionSavesAndRenders) {
  const fs::path dir = scratch("sample");
  const fs::path program = programDir() / "korvane";
  ASSERT_TRUE(fs::exists(program));
  // The script is named relative to the source folder, hence the cd. Input comes from /dev/null,
  // so the run cannot wait for typed answers.
  const std::string command = "cd " + std::string(KORVANE_SOURCE_DIR) + " && " + program.string() +
                              " --script data/samples/korvane-session.scr --save " + (dir / "s.dxf").string() +
                              " --render " + (dir / "s.png").string() + " --size 400x300 > " +
                              (dir / "out.txt").string() + " 2>&1 < /dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  host::PixelBuffer png;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile((dir / "s.png").string(), &png, &info, &error)) << error;
  // The picture must have the 400x300 asked for, not the default 1024x768.
  EXPECT_EQ(png.width(), 400);
  EXPECT_EQ(png.height(), 300);
  // The saved drawing opens again with its image, frame, circle and arc.
  const Outcome again = run({(dir / "s.dxf").string(), "--save", (dir / "again.dxf").string()});
  EXPECT_EQ(again.status, 0) << again.err;
}

namespace {

// Gives an empty string both when the command cannot start and when it exits with an error, so
// callers treat empty as failure. The pipe is read to its end before pclose, which then waits for
// the command and returns its status.
std::string commandOutput(const std::string &command) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  return pclose(pipe) == 0 ? out : std::string();
}

}  // namespace

// Modules loaded at run time find every call of the facade in the program or
// in the project's libraries it loads (a sanitizer build links the host as
// shared libraries), the calls the program itself never uses included.
TEST(Korvane, TheProgramExportsTheCallsModulesMake) {
  const std::string program = (programDir() / "korvane").string();
  std::vector<std::string> objects{program};
  std::istringstream loaded(commandOutput("ldd '" + program + "'"));
  for (std::string line; std::getline(loaded, line);) {
    // A line of ldd reads "name => /path/lib.so (address)". The text from the build folder up to
    // the next space is the library's path; system libraries do not contain that folder and are
    // skipped.
    const size_t at = line.find(buildDir().string());
    if (at != std::string::npos) objects.push_back(line.substr(at, line.find(' ', at) - at));
  }
  std::string symbols;
  for (const std::string &object : objects) {
    const std::string found = commandOutput("nm -D --defined-only '" + object + "'");
    ASSERT_FALSE(found.empty()) << object;
    symbols += found;
  }
  // nm prints an exported function as "address T name". The space before T and the newline after
  // the name make the match exact, so a longer name with the same beginning does not count.
  for (const char *name : {"acutPrintf", "acedGetPoint", "acutBuildList", "acutRelRb", "acedGetVar", "acedSetVar",
                           "acdbEntMake", "acdbEntGet", "acdbEntMod", "acdbEntDel", "acdbEntNext", "acdbEntLast",
                           "acdbEntUpd"})
    EXPECT_NE(symbols.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
}

TEST(Korvane, TheWindowOpensOnlyOnADisplayWithoutHeadlessOptions) {
  struct Case {
    std::vector<std::string> args;
    bool allow, display, window;
  };
  const Case cases[] = {
      {{}, true, true, true},
      {{"plan.dxf", "--plugin", "mod.so"}, true, true, true},
      {{"plan.dxf"}, true, false, false},  // no display: the headless command line
      {{"plan.dxf"}, false, true, false},  // in-process runs (tests) stay headless
      {{"--script", "s.scr"}, true, true, false},
      {{"--save", "out.dxf"}, true, true, false},
      {{"--render", "out.png", "--size", "10x10"}, true, true, false},
      {{"--help"}, true, true, false},
  };
  // windowWanted works only on the values it is given, so these rows need no real display. Parsing
  // has to succeed first, which is why --size appears together with --render.
  for (const Case &c : cases) {
    host::ProgramOptions o;
    std::string error;
    ASSERT_TRUE(host::parseProgramOptions(c.args, &o, &error)) << error;
    EXPECT_EQ(host::windowWanted(o, c.allow, c.display), c.window) << (c.args.empty() ? "" : c.args[0]);
  }
}
