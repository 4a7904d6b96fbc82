// The module-wide state of the life cycle: plain globals, one instance per
// process, read and written on the host's main thread only. The command
// state flags are declared with the command table (commandtable.h).
#pragma once

// 1 once a message catalogue could not be read; never cleared.
extern int PromptFileError;
// The host's major version, read at each first-document load; 0 until then.
extern int AcadMajorVersion;
// Set by the save tracker when QUIT, CLOSE or EXIT ended without dialogs.
extern int QuitWithoutDialogs;
// 0 no lock taken, 1 this module disabled document activation, 2 it was
// already disabled by someone else.
extern int DocActivationOwner;
// Lock calls not yet released.
extern int DocActivationNesting;
