// What every imgclean command shares: reading the page, writing it in the
// format its name's extension gives, the progress bar (ProgramBar*), and the scratch heap
// the toolkit works in.
#pragma once

#include <string>

#include "korvane/rastheap.h"
#include "korvane/rio/programbar.h"
#include "korvane/rio/rioformat.h"
#include "korvane/tpicture.h"

// Exit statuses of imgclean.
constexpr int CLEAN_EXIT_DONE = 0;
constexpr int CLEAN_EXIT_FAILED = 1;
constexpr int CLEAN_EXIT_USAGE = 2;
constexpr int CLEAN_EXIT_NOT_WRITTEN = 3;

// The page of IN (null after a message naming the file, with the exit status
// in *failure when asked for: 1 when memory ran out, else 2); dpi > 0 stands
// in for a resolution the file does not give.
TPicture* cleanReadPage(const std::string& in, double dpi, int* failure = nullptr);
// The output format of OUT's extension, or 0 after a message.
rioFormatId cleanOutputFormat(const std::string& in, const std::string& out);
// Writes the page beside OUT and renames it over OUT; false after a message.
bool cleanWritePage(const TPicture* page, const std::string& out, rioFormatId format);

// The scratch heap, made as an edit call makes it.
class CleanScratch : public RastScratchHeap {
 public:
  CleanScratch() : RastScratchHeap("imgclean") {}
};

struct CleanCommand {
  const char* name;
  const char* usage;  // the command's lines of the help text
  // argv without the program's name; argv[0] is the command's name.
  int (*run)(int argc, char** argv);
};

int DeskewCommand(int argc, char** argv);
int DespeckleCommand(int argc, char** argv);
int UncurveCommand(int argc, char** argv);

// The options every command takes: --dpi N and the files IN OUT. Options the
// command handles itself are offered to `own` first (returns the number of
// arguments it took, 0 for none, -1 after a message).
struct CleanFiles {
  std::string in, out;
  double dpi = 0;
};
int cleanParse(int argc, char** argv, CleanFiles& files, int (*own)(int argc, char** argv, int i, void* state),
               void* state);
