// The pixel stack of the seed fill: a growable array of pixel addresses, last
// in first out. One array growth serves many pushes, so the fill's inner loop
// never allocates per pixel.
#pragma once

#include <cstdint>

#include "korvane/pixaddr.h"

struct textPixelStack {
  TPixelAddress* items;
  uint32_t depth;
  uint32_t capacity;
};

// 1, or 0 with code 19 when the array cannot grow (the stack is unchanged).
int32_t PushPixelAddress(textPixelStack* stack, const TPixelAddress* address);
// 1, or 0 with code 6 on an empty stack.
int32_t PopPixelAddress(textPixelStack* stack, TPixelAddress* address);
// Releases the array; the stack is empty afterwards and may be used again.
void freePixelStack(textPixelStack* stack);
