// Filling the keyword tables from the main catalogue: nothing to fill until
// the keyword tables exist.
#include "plugin/shell/catalog.h"

void FillKeywordTables() {}
