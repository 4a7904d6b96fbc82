// The command prologues and the end-of-command handler: which module command
// runs, whether a guarded one is active (guarded commands may be started
// transparently inside one another; the inner one is refused), and the
// document activation lock around them.
#include "host/app/facade.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/doclock.h"
#include "plugin/shell/format.h"

int BeginCommand() {
  CommandRunning = 1;
  GuardedCommandActive = 0;
  GuardedCommandRefused = 0;
  ResetDocActivation();
  LockDocActivation();
  return 1;
}

int BeginGuardedCommand() {
  if (GuardedCommandActive == 1) {
    PrintText("  %s\n>>", PromptText(1031));
    GuardedCommandRefused = 1;
    return 0;
  }
  GuardedCommandActive = 1;
  GuardedCommandRefused = 0;
  LockDocActivation();
  return 1;
}

void EndCommand() {
  if (GuardedCommandActive == 1) {
    if (GuardedCommandRefused == 1) {
      // The refused inner command ends; the outer one keeps running.
      GuardedCommandRefused = 0;
    } else {
      GuardedCommandActive = 0;
      UnlockDocActivation();
    }
  } else if (CommandRunning == 1) {
    GuardedCommandRefused = 0;
    CommandRunning = 0;
    UnlockDocActivation();
  }
}

int IsCommandActive() { return CommandRunning; }

void DisabledCommandStub() { PrintText(PromptText(853)); }
