// Test support for sweeps of failing allocations through a script: the
// command ARM makes the armed allocation fail (0: none, only counting), the
// command COUNT stops the hook and keeps how many allocations ran between
// them and whether the armed one was reached.
#pragma once

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "platform/heap.h"

namespace allocsweep {

inline long failAt = 0;
inline long counted = 0;
inline bool seen = false;

inline int arm() {
  heapFailAt(failAt);
  return host::RTNORM;
}

inline int count() {
  counted = heapAllocationCount();
  seen = heapFailureSeen();
  heapFailAt(0);
  return host::RTNORM;
}

// Registers ARM and COUNT in the session being set up.
inline void registerCommands() {
  acedRegCmds()->addCommand("ALLOCSWEEP", "ARM", "ARM", host::ACRX_CMD_MODAL, arm);
  acedRegCmds()->addCommand("ALLOCSWEEP", "COUNT", "COUNT", host::ACRX_CMD_MODAL, count);
}

} // namespace allocsweep
