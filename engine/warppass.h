// The two passes of the image warp over tiles: every black pixel of the
// source mapped forward into the output, then the holes that stretching
// leaves filled by mapping white neighbours of the result back.
#pragma once

#include "engine/warpmesh.h"
#include "korvane/tpicture.h"

// Pixels are mapped at their centres and land in the pixel that holds the
// mapped centre, so a map that moves nothing moves no pixel. Needs the
// triangles' affine maps; false when the output could not get a tile.
bool WarpForwardPass(const WarpMesh& mesh, const TPicture* source, TPicture* output);
// Takes no memory: only tiles the forward pass stored gain pixels.
void WarpFillPass(const WarpMesh& mesh, const TPicture* source, TPicture* output);
