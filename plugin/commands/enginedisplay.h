// Engine calls of the display path: installing and removing the display
// callbacks, and handing a row of pixels to the engine.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"

// Installs the start, scan-line and end callbacks with the scan-line buffer
// and context, the colours 0 (foreground), 2 (background), 1 (highlight)
// with the colour callback, and the layer's colour 0 and highlight 1.
void ReditSetDisplayFunction(int32_t layer, int32_t *slineBuffer, void *context, setColorFunc colour,
                             DispInitFunc start, SlineFunc sline, DispTermFunc end);
// Every display callback and buffer null.
void ReditClearDisplayFunction();
// One row of packed bits (most significant bit first) into the current
// raster; bits holds whole 32-bit words. The engine's status.
int32_t ReditPutRow(int32_t row, uint32_t *bits);
