// Frames of single objects picked out of a picture window for the clean-up.
#pragma once

#include <cstdint>

#include "cr2vlib/vrframe.h"
#include "korvane/tpicture.h"

// The frame of the object holding (seedX, top) within the window (inclusive);
// the picture keeps the object. Null after a report.
VrFrame* scFrameCreator(TPicture* picture, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, int32_t area, int32_t seedX);
