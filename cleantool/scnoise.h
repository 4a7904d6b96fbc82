// Speckle found where it gathers: patches of grid cells dense with small
// objects, and within them the thin or compact low-ink objects that are
// scanner noise rather than marks (class 64, erased by the driver).
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

// Object classes of the speck step.
constexpr uint8_t SC_CLASS_SPECK = 64;

// Small objects per cell that start a patch, and that let a neighbour join it.
constexpr int32_t SC_NOISE_SEED = 30;
constexpr int32_t SC_NOISE_SPREAD = 15;

// Sets the small size from the page's resolution (5 pixels below 360 dpi,
// else dpi / 60) and counts in every grid cell the objects smaller than it
// on both sides.
void countNoise(scPage* page);
int32_t scSmallSize();

// Flags the noisy cells of the page's grid from their `noise` counts; the
// number flagged, 0 when none or when memory runs out (then none is flagged).
int32_t flagNoisyGrids(scPage* page);
// Gives class 64 to the specks of the noisy cells; mode 2 also gives class 4
// to every other level-0 object.
void classifyNoise(scPage* page, int32_t mode);
