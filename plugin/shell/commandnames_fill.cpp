// Local command names from the main catalogue: nothing to fill until the
// command table exists.
#include "plugin/shell/catalog.h"

void FillCommandNames() {}
