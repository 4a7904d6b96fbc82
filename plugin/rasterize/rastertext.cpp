// Raster text commands, not built yet: they answer as such.
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/commandtable.h"

int GTEXT() { return CommandNotBuilt(); }
int GCTEXT() { return CommandNotBuilt(); }
int GHTEXT() { return CommandNotBuilt(); }
