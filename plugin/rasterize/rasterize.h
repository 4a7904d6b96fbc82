// What the module uses of vector-to-raster conversion: the command bodies,
// the driver that burns drawing entities into the raster, single lines, arcs
// and circles drawn into the raster, the pen-width editor and two small
// system-variable helpers.
#pragma once

#include "plugin/shell/coords.h"

// 1: the next RasterizeSelection takes every entity of the drawing.
extern int RasterizeBurnFlag;

int GRASTER();
int GTEXT();
int GCTEXT();
int GHTEXT();
int TESTPLOT();

// Mode 0: entities the user selects; mode 2: the raster under entities.
int RasterizeSelection(int mode);
// 0 when drawn or skipped, 2 when not drawn (reported).
int RasterizeLine(const double p1[2], const double p2[2], double width, const TransformLink *chain,
                  int pointsInPixels);
int RasterizeArc(const ArcShape *arc, double width);
int RasterizeCircle(const ArcShape *circle, double width);
// 1 when the new widths were accepted, 0 when cancelled.
int EditPenWidths();

// The object-snap bits (the variable named by main text 668).
int GetOsnapMode();
// Sets the variable named by main text 262 to value; answers its old value.
int SwapPromptSysVar(int value);
