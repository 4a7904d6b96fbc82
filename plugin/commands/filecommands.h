// The file and layer commands: crop, cut, paste, save, create, resize and
// burn the raster, and the pieces they share (a raster name for the
// engine's fixed name field, the canvas resize GCREATE builds on).
#pragma once

#include <cstddef>

// Default angle of GPASTE's rotate step (radians); kept after a successful
// rotation, never reset.
extern double RememberedPasteRotation;
// The resolution typed in GCREATE; 200 after its high-resolution question
// was cancelled.
extern int RememberedCreateDpi;

// name into field (capacity bytes with its end); 0 after printing text
// 1125 with the name when it cannot be passed whole.
int NarrowRasterName(const char *name, char *field, std::size_t capacity);
// Grows or shrinks the canvas of the active raster to the window box
// (xmin, ymin, xmax, ymax in drawing units; a turned image is covered by
// the bounding box of its four corners); 1 when done, 0 refused or failed
// (reported, the raster as it was).
int ResizeRaster(const double box[4]);
