// Command bodies whose issues have not filled them yet: each answers as a
// command disabled by the configuration does (text 853) and reports failure.
#include "plugin/commands/commandbodies.h"

#include "plugin/shell/commandtable.h"

int GFILTER() { return CommandNotBuilt(); }
int GSEPARATE() { return CommandNotBuilt(); }
int GREDUCE() { return CommandNotBuilt(); }
int GBITONAL() { return CommandNotBuilt(); }
