// The module-wide flags, all 0 at load.
#include "plugin/shell/commandtable.h"
#include "plugin/shell/modulestate.h"

// Static zero values are in place before code of this module runs, so early readers find every
// flag unset.
int PromptFileError = 0;
int AcadMajorVersion = 0;
int QuitWithoutDialogs = 0;
int DocActivationOwner = 0;
int DocActivationNesting = 0;
int CommandRunning = 0;
int GuardedCommandActive = 0;
int GuardedCommandRefused = 0;
int CommandsRegistered = 0;
