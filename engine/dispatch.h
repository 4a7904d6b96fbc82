// The dispatch of RasterEdit's codes: direct codes, counted codes with the
// steps the entry takes around their handlers, and the few counted codes that
// still run in the out-of-memory mode.
#pragma once

#include <cstdint>

int32_t dispatchDirect(int32_t code, void* handle);
int32_t dispatchCounted(int32_t code, void* handle);
int32_t dispatchAfterOutOfMemory(int32_t code, void* handle);
