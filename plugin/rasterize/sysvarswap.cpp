// Two system-variable helpers: the object-snap bits, and the swap of the
// prompt-echo variable around commands issued through acedCommandS.
#include <cstdlib>

#include "host/app/facade.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"

namespace {

// Reads integer system variables through acedGetVar and writes one back. A variable that cannot be
// read, or is not an integer, counts as 0.
int IntegerOf(const resbuf &value) {
  switch (value.restype) {
  case host::RTSHORT:
    return value.resval.rint;
  case host::RTLONG:
    return value.resval.rlong;
  default:
    return 0;
  }
}

} // namespace

int GetOsnapMode() {
  resbuf value{};
  if (acedGetVar(PromptText(668), &value) != host::RTNORM) return 0;
  // The string is released first; IntegerOf then looks only at restype and answers 0 for it.
  if (value.restype == host::RTSTR) std::free(value.resval.rstring);
  return IntegerOf(value);
}

// The old value is returned so that a caller can put it back with a second call.
int SwapPromptSysVar(int value) {
  const char *name = PromptText(262);
  resbuf old{};
  int previous = 0;
  if (acedGetVar(name, &old) == host::RTNORM) {
    if (old.restype == host::RTSTR) std::free(old.resval.rstring);
    previous = IntegerOf(old);
  }
  resbuf set{};
  set.restype = host::RTSHORT;
  set.resval.rint = static_cast<short>(value);
  acedSetVar(name, &set);
  return previous;
}
