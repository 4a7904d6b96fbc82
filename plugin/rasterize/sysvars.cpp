// Two system-variable helpers: the object-snap bits, and the swap of the
// prompt-echo variable around commands issued through acedCommandS.
#include <cstdlib>

#include "host/app/facade.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"

namespace {

// The integer value of the variable (0 when it cannot be read).
int IntegerVariable(const char *name) {
  resbuf value{};
  if (acedGetVar(name, &value) != host::RTNORM) return 0;
  switch (value.restype) {
  case host::RTSHORT:
    return value.resval.rint;
  case host::RTLONG:
    return value.resval.rlong;
  case host::RTSTR:
    std::free(value.resval.rstring);
    return 0;
  default:
    return 0;
  }
}

} // namespace

int GetOsnapMode() { return IntegerVariable(PromptText(668)); }

int SwapPromptSysVar(int value) {
  const char *name = PromptText(262);
  const int old = IntegerVariable(name);
  resbuf set{};
  set.restype = host::RTSHORT;
  set.resval.rint = static_cast<short>(value);
  acedSetVar(name, &set);
  return old;
}
