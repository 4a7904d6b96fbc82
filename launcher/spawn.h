// Starting other programs without a shell: an argument vector handed to
// posix_spawn, so that no text from outside (a file name, a registry value)
// can change what runs.
#pragma once

#include <string>
#include <vector>

namespace launcher {

struct SpawnResult {
  bool started = false;
  int error = 0;       // errno of a failed start
  int exitStatus = -1; // when waited for: the exit code, -1 after a signal
  std::string output;  // when captured: standard output
};

// Runs argv (argv[0] looked up on PATH when it has no slash), waits for it
// and returns its exit status and, when captureOutput, its standard output.
SpawnResult RunAndWait(const std::vector<std::string> &argv, bool captureOutput);

// Starts program (a path) with argv in folder (empty: this process's) and
// does not wait for it.
SpawnResult StartDetached(const std::string &program, const std::vector<std::string> &argv,
                          const std::string &folder);

// The full path of a program found on PATH (empty when none).
std::string FindOnPath(const std::string &name);

} // namespace launcher
