// The raster edit commands: bodies that change what the active image
// already holds through a selection (erase, copy, move, rotate, scale,
// mirror, multiple copy, arrays), along picked segments (slice) or under
// vector entities (rub), the two automatic clean-ups, and the switch that
// makes the draw commands add drawing entities too. Each answers 1 when it
// finished and 0 when refused, cancelled or failed.
#pragma once

#include "korvane/geometry.h"

int GERASE();
int GCOPY();
int GMOVE();
int GROTATE();
int GSCALE();
int GMIRROR();
int GMCOPY();
int GARRAY();
int GSLICE();
int GRUB();
int GACLEAN();
int GCLEANIOP();
int GHYBRIDMODE();

// The rectangle 1.05 pixels wide centred on the segment from p1 to p2
// (pixels): p1 - n, p1 + n, p2 + n, p2 - n with n the half width across.
void SegmentToRectangle(const G_POINT &p1, const G_POINT &p2, G_POINT corners[4]);
