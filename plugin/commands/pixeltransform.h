// The drawing-to-pixel transform of the open rasters, back to its start.
#pragma once

// Scale 1, origin (0, 0).
void ResetPixelTransform();
