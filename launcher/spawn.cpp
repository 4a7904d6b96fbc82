// posix_spawn with argument vectors; the output of a waited-for program is
// read through a pipe.
#include "launcher/spawn.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs programs either waited for, with their output gathered on request, or left on their own,
// and searches PATH for executables. Both ways of starting build a null-ended pointer array over
// the caller's strings and describe the child's descriptors or folder in a FileActions, which must
// be filled before the spawn call. When capturing, RunAndWait then closes its write end, reads to
// the end and only after that waits. A failed start comes back as an error number in SpawnResult.
extern char **environ;

namespace launcher {
namespace {

// The pointers borrow the characters of argv, so the strings must outlive the spawn call and stay
// unchanged.
std::vector<char *> pointers(const std::vector<std::string> &argv) {
  std::vector<char *> p;
  for (const std::string &a : argv) p.push_back(const_cast<char *>(a.c_str()));
  p.push_back(nullptr);
  return p;
}

class FileActions {
public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions &) = delete;
  FileActions &operator=(const FileActions &) = delete;
  posix_spawn_file_actions_t *get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_;
};

} // namespace

SpawnResult RunAndWait(const std::vector<std::string> &argv, bool captureOutput) {
  SpawnResult r;
  if (argv.empty()) return r;
  int pipeFds[2] = {-1, -1};
  FileActions actions;
  if (captureOutput) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      r.error = errno;
      return r;
    }
    posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
  }
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char *> args = pointers(argv);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  // While this process holds the write end open, read never reports the end of the output and the
  // loop below hangs.
  if (captureOutput) close(pipeFds[1]);
  if (failed != 0) {
    r.error = failed;
    if (captureOutput) close(pipeFds[0]);
    return r;
  }
  r.started = true;
  // Reading comes before waitpid because a child that fills the pipe blocks until someone reads,
  // and would never exit.
  if (captureOutput) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      r.output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return r;
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

SpawnResult StartDetached(const std::string &program, const std::vector<std::string> &argv,
                          const std::string &folder) {
  SpawnResult r;
  FileActions actions;
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
  std::vector<char *> args = pointers(argv);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, args.data(), environ);
  r.started = failed == 0;
  r.error = failed;
  return r;
}

std::string FindOnPath(const std::string &name) {
  const char *path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return {};
  std::string list = path;
  size_t start = 0;
  // With PATH "/a:/b" start goes 0, 3, 6, and 6 is past the size of 5, which ends the loop.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = list.substr(start, end - start);
    // Empty and relative entries are skipped, so the result does not depend on the current folder.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

} // namespace launcher
