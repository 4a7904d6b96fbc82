// The debug log lives in the user's XDG state folder so that it needs no
// fixed path and never lands where the user keeps documents.
#include "plugin/shell/debuglog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string stateFolder() {
  if (const char *env = std::getenv("XDG_STATE_HOME"); env != nullptr && env[0] == '/')
    return std::string(env) + "/korvane";
  if (const char *home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return std::string(home) + "/.local/state/korvane";
  return "/tmp/korvane-state";
}

} // namespace

std::string DebugLogPath() { return stateFolder() + "/debugVyrARX.txt"; }

void DebugLog(const char *text1, const char *text2) {
  std::error_code ec;
  std::filesystem::create_directories(stateFolder(), ec);
  std::FILE *f = std::fopen(DebugLogPath().c_str(), "a+");
  if (f == nullptr) return;
  std::fprintf(f, "%s : %s\n", text1 != nullptr ? text1 : "", text2 != nullptr ? text2 : "");
  std::fclose(f);
}
