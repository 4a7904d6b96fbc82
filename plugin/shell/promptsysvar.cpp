// The prompt-echo switch: read the variable, set it, hand back the old value.
#include "plugin/shell/promptsysvar.h"

#include "host/app/facade.h"
#include "plugin/shell/catalog.h"

int SwapPromptSysVar(int value) {
  const char *name = PromptText(262);
  resbuf rb{};
  int old = 0;
  if (acedGetVar(name, &rb) == host::RTNORM) {
    if (rb.restype == host::RTSHORT) old = rb.resval.rint;
    else if (rb.restype == host::RTLONG) old = rb.resval.rlong;
  }
  resbuf set{};
  set.restype = host::RTSHORT;
  set.resval.rint = static_cast<short>(value);
  acedSetVar(name, &set);
  return old;
}
