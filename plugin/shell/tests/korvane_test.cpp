// The program korvane loads the built module rasedit.so and a script runs
// commands of its group; the module unloads cleanly at the end.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

fs::path programDir() { return fs::path(KORVANE_TEST_TMP).parent_path() / "host" / "program"; }

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome korvane(const fs::path &dir, const std::string &script) {
  std::ofstream(dir / "run.scr") << script;
  // The toolkit is in the program and in the module alike (one definition
  // each, loaded twice); the sanitizer is told so.
  const std::string command = "cd '" + dir.string() + "' && ASAN_OPTIONS=detect_odr_violation=0:detect_leaks=1 '" +
                              (programDir() / "korvane").string() + "' --plugin '" +
                              (programDir() / "rasedit.so").string() + "' --script run.scr > out.txt 2>&1";
  Outcome r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(dir / "out.txt");
  std::stringstream text;
  text << in.rdbuf();
  r.out = text.str();
  return r;
}

} // namespace

TEST(Korvane, LoadsTheModuleAndRunsItsCommands) {
  ASSERT_TRUE(fs::exists(programDir() / "korvane")) << "build korvane_cad first";
  ASSERT_TRUE(fs::exists(programDir() / "rasedit.so")) << "build rasedit_module first";
  const fs::path dir = fs::path(KORVANE_TEST_TMP) / ("pluginkorvane-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Outcome r = korvane(dir, "TESTPLOT\n_GTRACE\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const size_t loaded = r.out.find("Rasedit Loaded - MDE aware.\n");
  const size_t plot = r.out.find("TESTPLOT");
  const size_t unloaded = r.out.find("Rasedit Unloaded.\n");
  EXPECT_NE(loaded, std::string::npos) << r.out;
  EXPECT_NE(plot, std::string::npos) << r.out;
  EXPECT_NE(unloaded, std::string::npos) << r.out;
  EXPECT_LT(loaded, plot);
  EXPECT_LT(plot, unloaded);
  EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
  fs::remove_all(dir);
}
