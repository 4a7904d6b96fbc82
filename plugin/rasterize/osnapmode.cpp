// The object-snap bits, read from the variable named by main text 668.
#include <cstdlib>

#include "host/app/facade.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"

int GetOsnapMode() {
  resbuf value{};
  if (acedGetVar(PromptText(668), &value) != host::RTNORM) return 0;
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
