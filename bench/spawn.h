// What the whole-program benchmarks share: finding the imgconvert built beside
// them and running a command as a child process, its output thrown away. With
// a stats file the command runs under GNU time, which reports its CPU time and
// largest resident size: a child spawned straight from a benchmark would
// inherit the benchmark's resident size (the pages it holds) as its own
// high-water mark.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace benchspawn {

// imgconvert in the build tree (bench/ and translator/ side by side), unless
// IMGCONVERT names it.
inline std::string imgconvertPath() {
  if (const char* given = std::getenv("IMGCONVERT")) return given;
  namespace fs = std::filesystem;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "translator" / "imgconvert")
      .string();
}

struct Child {
  bool ok = false;          // ran and exited with 0
  double cpuSeconds = 0;    // user and system, with stats only
  long maxRssKb = 0;        // with stats only
};

// Runs `command` (its first word a full path) and waits for it.
inline Child run(const std::vector<std::string>& command, const std::string& stats = {}) {
  std::vector<std::string> args;
  if (!stats.empty()) args = {"/usr/bin/time", "-f", "%U %S %M", "-o", stats};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Child c;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    c.ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (c.ok && !stats.empty()) {
      double user = 0, system = 0;
      std::ifstream in(stats);
      c.ok = bool(in >> user >> system >> c.maxRssKb);
      c.cpuSeconds = user + system;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return c;
}

// The calling process's largest resident size so far (kB), from the kernel:
// what a child reports of itself before the part it times.
inline long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:" && status >> value) return value;
    status.ignore(256, '\n');
  }
  return 0;
}

}  // namespace benchspawn
