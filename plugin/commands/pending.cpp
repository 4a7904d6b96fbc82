// Command bodies whose issues have not filled them yet: each answers as a
// command disabled by the configuration does (text 853) and reports failure.
#include "plugin/commands/commandbodies.h"

#include "plugin/shell/commandtable.h"

int GPDFATTACH() { return CommandNotBuilt(); }
int GPDFSAVE() { return CommandNotBuilt(); }
