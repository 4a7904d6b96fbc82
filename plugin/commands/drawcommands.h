// The raster draw commands' shared pieces: the line width asked in pixels and
// remembered, in drawing units, from one draw command to the next.
#pragma once

// Drawing units; 0 until a draw command has stored a width (the prompt then
// offers the layer state's default line width).
extern double RememberedLineWidth;

// 1 and the width in pixels, or 0 when no raster is active or the prompt was
// cancelled.
int AskRasterLineWidth(double *pixels);
// Stores pixels as the remembered width in drawing units and answers it.
double RememberLineWidth(double pixels);
