// The settings read at start-up: defaults and the configuration file come
// with the configuration reader; until then there is nothing to read.
#include "plugin/shell/catalog.h"

int ReadStartupConfig() { return 1; }
