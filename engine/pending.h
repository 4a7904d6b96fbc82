// The status of a command whose work is missing: the text codes answer it
// while no recognition back end is installed.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"

// "An operation failed for another reason": the command cannot run.
constexpr int32_t REDIT_ST_NOT_BUILT = REDIT_ST_FAILED;
