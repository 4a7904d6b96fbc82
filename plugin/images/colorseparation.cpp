// The colour separation's smallest form: it answers as a command not built.
#include "plugin/images/colorcommands.h"
#include "plugin/shell/commandtable.h"

int RunColorSeparation(host::ObjectId) { return CommandNotBuilt(); }
