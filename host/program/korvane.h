// The program korvane as a function, so that tests run it in the process:
// arguments in, exit status out, with its streams given.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

inline constexpr int kExitDone = 0;        // the script ran to its end
inline constexpr int kExitCommandFailed = 1;
inline constexpr int kExitBadInput = 2;    // bad arguments, unreadable drawing, script or plug-in
inline constexpr int kExitOutputFailed = 3;

struct ProgramStreams {
  std::istream &in;
  std::ostream &out; // the command line
  std::ostream &err; // messages naming files
  bool terminal = false; // in is a terminal: interactive without a script
  // The program itself (not a test): without a headless option and with a
  // display, the session runs in the window.
  bool allowWindow = false;
};

// args excludes the program name. programDir: where the default plug-in
// and the support files beside the program are.
int runKorvane(const std::vector<std::string> &args, ProgramStreams streams, const std::string &programDir);

// The default plug-in's file name, looked for in the program's folder.
inline constexpr const char *kDefaultPlugin = "korvane-minimodule.so";

} // namespace host
