// The selection commands: pick modes, add and remove mode, the selection
// dispatcher with its prologue and epilogue, previous, all, unpick, apply,
// clear, merge and cancel, and the pick handlers they route to.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"

constexpr int32_t REDIT_ST_NO_PREVIOUS = 14;     // the previous selection is empty
constexpr int32_t REDIT_ST_CANNOT_UNPICK = 17;   // the last pick cannot be unpicked
constexpr int32_t REDIT_ST_NOTHING_PICKED = 18;  // remove mode before any pick

int32_t pickSelectMode();
int32_t pickCutMode();
int32_t pickEntityMode();
int32_t pickShowEntityMode();
int32_t addMode();
int32_t removeMode();
int32_t startSpeckle(const reditSpeckle* record);
int32_t dispatchPick(int32_t code, void* record);
int32_t selectPrevious();
int32_t selectAll();
int32_t unpickLast();
int32_t clearSelection();
int32_t cancelSelection();
int32_t applySelectionCommand();
int32_t mergeSelection();

// A held pick waits in the first register image; it goes back into the
// current image before anything clears that image. false when memory ran
// out: the pick still waits there, and the caller must not clear it.
bool putHeldPickBack();
// Whatever the selection image and a held pick hold goes back into the
// current image (the selection image keeps its copy); pick state unchanged.
// false when memory ran out: what did not go back is where it was.
bool putSelectionBack();

// Pick handlers: each moves what it finds from the current into the selection
// image, leaving the pick's pixels in the register images; 0, 7 or 27.
int32_t pickWindow(G_EXTENTS* window, bool outside);
int32_t pickPolygon(const G_PGON* polygon);
int32_t pickSpecklesInWindow(G_EXTENTS* window);
int32_t pickSpecklesInPolygon(const G_PGON* polygon);
int32_t pickObject(const G_POINT* point, G_EXTENTS viewport);
int32_t pickSegment(const G_POINT* point, G_EXTENTS viewport);
int32_t pickPolyline(const G_PLINE* polyline, G_EXTENTS viewport);
int32_t pickCrossingWindow(G_EXTENTS* window, G_EXTENTS viewport, bool crossing);
int32_t pickCrossingPolygon(const G_PGON* polygon, G_EXTENTS viewport, bool crossing);
int32_t pickLine(reditLine* record);
int32_t pickCircle(reditCircle* record);
int32_t pickArc(reditArc* record);
