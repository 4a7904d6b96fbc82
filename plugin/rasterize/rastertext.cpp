// Raster text commands, not built yet: they answer as such.
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/commandtable.h"

namespace {

int NotBuilt() {
  DisabledCommandStub();
  return 0;
}

} // namespace

int GTEXT() { return NotBuilt(); }
int GCTEXT() { return NotBuilt(); }
int GHTEXT() { return NotBuilt(); }
