// Text recognition as the module sees it before recognition is built: the
// commands answer as commands not built yet, no font list or dictionary is
// ever loaded (so the shutdown has nothing to save), and the training dialog
// is not opened.
#include "plugin/commands/textcommands.h"

#include "plugin/shell/commandtable.h"

namespace {

int NotBuilt() {
  DisabledCommandStub();
  return 0;
}

} // namespace

int GTCONFIG(int) { return NotBuilt(); }
int GTCONVRT(int) { return NotBuilt(); }
int GTRAIN(int) { return NotBuilt(); }

void textRecognitionShutdown(int) {}

int doTextTrainDialog(int, std::string *, int *) { return 0; }
