// Handlers of commands whose work is not built yet: edge vectorizing. Each
// answers REDIT_ST_NOT_BUILT and changes nothing; the dispatcher already does
// its own steps around them.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"

// "An operation failed for another reason": the command cannot run.
constexpr int32_t REDIT_ST_NOT_BUILT = REDIT_ST_FAILED;

int32_t edgeSelection(reditEdge* record);
