// The splitter's entry and switch. No reference patterns are built yet, so
// no split positions are ever found.
#include "textrec/touching.h"

int32_t findSplitPositions(const touchBitmap*, int32_t*, int32_t) { return 0; }
int32_t touchSplittingEnabled() { return 0; }
