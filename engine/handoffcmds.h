// The engine's hand-offs to the other toolkit libraries: the selection given
// to the conversion front ends, and the clean-up driver that runs deskew or
// despeckle on the current image and offers what they removed as a selection.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"

// The clean-up driver's types: what runs and what the selection image holds
// afterwards (the removed pixels for the three that show them).
enum reditCleanMode : int32_t {
  REDIT_CLEAN_DESKEW = 0,        // Deskew; selection cleared
  REDIT_CLEAN_SHOW_REMOVED = 1,  // Despeckle with the caller's flags; removed pixels shown
  REDIT_CLEAN_HIDE_REMOVED = 2,  // Despeckle with the caller's flags; selection cleared
  REDIT_CLEAN_TEXT_EXTRACT = 4,  // Despeckle keeping only text; removed pixels shown
  REDIT_CLEAN_TEXT_SELECT = 8,   // Despeckle taking out the text; removed pixels shown
};

// Vectorizing of the settled selection; the dispatcher has closed and settled
// it, and returns 0 without calling these when nothing is picked.
int32_t convertSelection(reditConvert* record);
int32_t contourSelection(reditContour* record);
// The CAD and MAP front ends on the selection image as those two commands
// call them, with nothing done around them: the front end's status. An
// outline conversion passes no arrowheads, line styles, references or gap.
int32_t runCadFrontEnd(reditConvert* record, bool outline);
int32_t runMapFrontEnd(reditContour* record);
// REDIT_EDGE on the settled selection: its outline replaces it, and in modes
// 2 and 3 goes on to the CAD or MAP front end.
int32_t edgeSelection(reditEdge* record);

// The clean-up commands and the driver behind them (the text selection runs
// the driver with type 8). Statuses 0, 27, 1 (the engine went into its
// out-of-memory mode with a picture kept) or 21 (no picture could be kept).
int32_t autoDeskew();
int32_t autoClean(int32_t code, reditClean* record);
int32_t textExtract();
int32_t runCleanupDriver(int32_t flags, reditCleanMode type);
