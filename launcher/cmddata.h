// What one run of the launcher knows: who it is, where it lives, what its
// command line asks for, and what it learnt on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

enum LaunchMode : int32_t { ModeOpen = 1, ModeInstall = 2, ModeFormatsDialog = 3, ModeUninstall = 4, ModeHelp = 5 };

struct CCmdData {
  std::string exeFileName;   // the program's base name
  std::string programPath;   // how it was started, made absolute when it has a folder
  std::string programFolder; // empty when started by a bare name
  uint8_t openCommandRegistered = 0;
  uint8_t isAdmin = 0;
  std::string fileToOpen;    // the arguments joined with blanks
  std::string startFolder;   // the current folder before the program moved to its own
  uint8_t imperialTemplate = 1;
  uint8_t plusProfile = 0;
  int32_t mode = ModeFormatsDialog;
};

// Fills the names, the folder and the mode from argv (argv[0]: the program)
// and moves the process into the program's folder when it has one.
int ParseCommandLine(const std::vector<std::string> &argv, CCmdData *data);

// The arguments after the program name joined by single blanks.
int FormatLogText(const std::vector<std::string> &argv, CCmdData *data);

// The mode of an argument list (argv without the program).
int32_t ModeOfArguments(const std::vector<std::string> &args);

} // namespace launcher
