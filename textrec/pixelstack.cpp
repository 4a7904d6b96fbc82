// The seed fill's pixel stack: a growable array doubled when full.
#include "textrec/pixelstack.h"

#include <cstring>
#include <new>

#include "korvane/rasterror.h"

// The array starts empty and grows on demand, so a zeroed stack is ready to use. Pushing
// reallocates only when full, popping keeps the storage.
int32_t PushPixelAddress(textPixelStack* stack, const TPixelAddress* address) {
  if (stack->depth == stack->capacity) {
    // Capacities run 256, 512, 1024; doubling 2^31 wraps to 0, which then takes the allocation
    // failure path.
    const uint32_t grown = stack->capacity ? stack->capacity * 2 : 256;
    TPixelAddress* items =
        grown > stack->capacity ? new (std::nothrow) TPixelAddress[grown] : nullptr;
    if (!items) {
      rastFail(RAST_ERR_FAILED, "ERROR: Can't allocate stack space");
      return 0;
    }
    // A first push has no old array to copy from.
    if (stack->depth) std::memcpy(items, stack->items, stack->depth * sizeof(TPixelAddress));
    delete[] stack->items;
    stack->items = items;
    stack->capacity = grown;
  }
  stack->items[stack->depth++] = *address;
  return 1;
}

int32_t PopPixelAddress(textPixelStack* stack, TPixelAddress* address) {
  if (stack->depth == 0) {
    rastFail(RAST_ERR_NULL_ARG, "ERROR: Stack underflow");
    return 0;
  }
  *address = stack->items[--stack->depth];
  return 1;
}

void freePixelStack(textPixelStack* stack) {
  delete[] stack->items;
  *stack = textPixelStack{};
}
