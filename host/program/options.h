// The command line of korvane, parsed.
#pragma once

#include <string>
#include <vector>

#include "host/render/render.h"

namespace host {

struct ProgramOptions {
  std::string drawing; // empty: a new drawing
  std::string script;
  std::string save;
  std::string render;
  RenderOptions renderOptions;
  std::string plugin; // empty: the default one beside the program
  bool help = false;
};

// False with *error ("korvane: ...") for arguments that cannot be used.
bool parseProgramOptions(const std::vector<std::string> &args, ProgramOptions *out, std::string *error);

// True when a and b name the same file (the same file on disk, or the same
// path when neither exists yet).
bool sameFile(const std::string &a, const std::string &b);

// Whether the session runs in the window: the program allows it, a display
// is there, and no option asks for a headless run (--script, --save,
// --render, --size, --help).
bool windowWanted(const ProgramOptions &options, bool allowWindow, bool display);

extern const char *const kProgramUsage;

} // namespace host
