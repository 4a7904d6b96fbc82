// The width of a raster line measured at a picked point, for the width
// prompts of the conversions and of the draw commands.
#pragma once

// Pixels; the last width picked.
extern int PickedLineWidth;

// 0 when no point was given; else 1 with PickedLineWidth set: the measured
// width, or the layer state's default line width where no line was found
// (printed with text 739).
int PickLineWidth();
