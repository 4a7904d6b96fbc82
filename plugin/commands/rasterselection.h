// Interactive selection of raster objects, in its smallest form until the
// selection commands come: picking by window, by text window and along a
// text line, switched by the selection keywords.
#pragma once

struct RastLayerState;

// The pick image shown in the highlight colour, the selection loop, the
// pick image removed at the end when dropPick is 1. 1 when the selection
// ended with Enter, 0 when it was cancelled (method gets the last method
// used either way).
int SelectRasterObjects(int cutMode, int *method, const char *keywords, int dropPick);
// Starts the engine's pick when resetPickMode is 1, then picks until Enter
// (1) or cancel (0).
int RasterSelectionLoop(int cutMode, int *method, const char *keywords, int resetPickMode);
// A character size of the record (inches, or millimetres when its units are
// 2) in whole pixels of its raster, truncated.
int TextSizeInPixels(double size, const RastLayerState *record);
