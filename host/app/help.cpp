// Help through xdg-open, spawned without a shell.
#include "host/app/help.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "host/core/result.h"

extern char **environ;

namespace host {

int Help::open(const std::string &file, const std::string &topic) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return RTERROR;
  HelpRequest request{file, topic, false};
  if (!headless_) {
    // "--" is not understood by xdg-open; an absolute path keeps a name
    // starting with '-' from reading as an option.
    const std::string path = std::filesystem::absolute(file, ec).string();
    char arg0[] = "xdg-open";
    std::string arg1 = path;
    char *argv[] = {arg0, arg1.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
      // xdg-open hands the file on and returns at once; reap it.
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      request.spawned = true;
    }
  }
  requests_.push_back(request);
  return headless_ || request.spawned ? RTNORM : RTERROR;
}

} // namespace host
