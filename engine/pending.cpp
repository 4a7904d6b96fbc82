// Not-built handlers: each refuses with REDIT_ST_NOT_BUILT until its command's
// work replaces it.
#include "engine/pending.h"

int32_t edgeSelection(reditEdge*) { return REDIT_ST_NOT_BUILT; }
