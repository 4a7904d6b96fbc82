// Helpers of the launcher's tests: a scratch folder per test with the
// user's registry and the XDG folders in it, message boxes caught, and the
// built programs found beside the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/messagebox.h"

namespace launchertest {

inline std::filesystem::path scratch(const std::string &name) {
  const std::filesystem::path dir = std::filesystem::path(KORVANE_TEST_TMP) / "launcher" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return std::filesystem::canonical(dir);
}

// The folder of the running test program (the launcher's build folder).
inline std::filesystem::path buildFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path();
}

inline std::string readText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void writeText(const std::filesystem::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A test's own registry and XDG folders, the current folder kept, and every
// message box recorded instead of shown.
class Environment {
public:
  explicit Environment(const std::string &name) : dir(scratch(name)), cwd_(std::filesystem::current_path()) {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "X-Generic", 1);
    previous_ = SetMessageBoxHandler(&Environment::record, this, &previousArg_);
  }
  ~Environment() {
    SetMessageBoxHandler(previous_, previousArg_, nullptr);
    std::filesystem::current_path(cwd_);
  }
  Environment(const Environment &) = delete;
  Environment &operator=(const Environment &) = delete;

  std::filesystem::path dir;
  std::vector<std::string> messages;

private:
  static int32_t record(const char *text, const char *, uint32_t, void *arg) {
    static_cast<Environment *>(arg)->messages.push_back(text);
    return IDOK;
  }
  std::filesystem::path cwd_;
  MessageBoxHandler previous_ = nullptr;
  void *previousArg_ = nullptr;
};

} // namespace launchertest
