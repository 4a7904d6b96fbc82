// Text recognition as the module sees it before recognition is built: the
// commands answer as commands not built yet, no font list or dictionary is
// ever loaded (so the shutdown has nothing to save), and the training dialog
// is not opened.
#include "plugin/commands/textcommands.h"

#include "plugin/shell/commandtable.h"

int GTCONFIG(int) { return CommandNotBuilt(); }
int GTCONVRT(int) { return CommandNotBuilt(); }
int GTRAIN(int) { return CommandNotBuilt(); }

void textRecognitionShutdown(int) {}

int doTextTrainDialog(int, std::string *, int *) { return 0; }
