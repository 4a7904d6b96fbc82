// Services of the engine that other subsystems call directly, outside
// RasterEdit: writing a picture as a CALS G4 file, and merging one raster
// layer's picture into another's.
#pragma once

#include <cstdint>

#include "rastapi/rastapi.h"

// Writes the picture to the file the caller names as CALS Type I (CCITT G4).
// 1 written; 0 for a null picture, an empty or unusable path or a failed
// write, with any file of that name left as it was.
int32_t saveImageAsCG4(rastImage picture, const char* path);

// ORs the picture of layer b into the picture of layer a (b unchanged).
// 0 done, or nothing to do because the layers' canvases or resolutions
// differ; 20 a layer or its picture is missing; 9 the pictures differ in
// size; 27 out of memory.
int32_t orLayerImages(int32_t a, int32_t b);
