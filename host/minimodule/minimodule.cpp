// The smallest plug-in module: it answers every life-cycle message by
// printing its code, registers the command group "MINI" with MINIHELLO (asks
// for a name and greets it), and defines two LISP functions in each drawing:
// (minihello), called directly through its registered function, and
// (minidocs), reached through the invoke-function message, which answers the
// number of drawings loaded so far.
#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/lisp.h"
#include "host/app/modules.h"

namespace {

int drawingsLoaded = 0;

int hello() {
  char name[128];
  const int r = acedGetString(1, "Your name: ", name, sizeof name);
  if (r != host::RTNORM) return r;
  acutPrintf("Hello, %s.\n", name);
  return host::RTNORM;
}

int helloFunction() {
  acedRetStr("hello from the minimodule");
  return host::RSRSLT;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void *packet) {
  acutPrintf("minimodule: message %d\n", message);
  switch (message) {
  case host::kInitAppMsg:
    acrxUnlockApplication(packet);
    acrxRegisterAppMDIAware(packet);
    acedRegCmds()->addCommand("MINI", "MINIHELLO", "MINIHELLO", host::ACRX_CMD_MODAL, hello);
    break;
  case host::kLoadDwgMsg:
    ++drawingsLoaded;
    acedDefun("minihello", 0);
    acedRegFunc(helloFunction, 0);
    acedDefun("minidocs", 1);
    break;
  case host::kInvkSubrMsg:
    if (acedGetFunCode() == 1) acedRetInt(drawingsLoaded);
    break;
  case host::kUnloadAppMsg:
    acedRegCmds()->removeGroup("MINI");
    break;
  default:
    break;
  }
  return 0;
}
