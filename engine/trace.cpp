// The call trace's hook: every traced RasterEdit call passes through here.
// The trace file itself is not written yet.
#include "engine/engineops.h"

void traceRasterEditCall(int32_t, const void*) {}
