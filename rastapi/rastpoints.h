// The image API's process-wide point buffer: int32 pairs, grown by
// getRastPointsBuffer (korvane/rastapi.h) and never shrunk, filled by the
// integer polygon fill and the seed-list selections.
#pragma once

#include <cstdint>

// The buffer's first pair; null until getRastPointsBuffer first succeeds.
int32_t* rast_points_buffer();
