// What the raster edit commands share: the values they remember between
// runs, the opening (an editable raster, then a selection), the ways back
// when a command is abandoned or its engine call fails, the keep-or-delete
// question and points handed to the engine in pixels.
#pragma once

#include "korvane/geometry.h"

struct RastLayerState;
struct KeywordEntry;

// Kept while the module is loaded, never reset; each changes only after the
// engine call that used it succeeded.
struct RememberedEditValues {
  double rotationAngle = 0.0; // radians
  double mirrorAngle = 0.0;   // radians
  double scaleX = 1.0, scaleY = 1.0;
  int arrayType = 0; // 0 rectangular, 1 polar
};
extern RememberedEditValues EditRemembered;

// The current raster's record when it is active and editable (after the
// activation the prologue may offer), else null.
RastLayerState *EditPrologue();
// The selection step on the current raster: its last method, the keyword
// list of the selection prompts; 1 when the user ended with Enter.
int SelectForEdit(int cutMode, int dropPick);
// The open selection given back to the picture, the display callbacks kept
// off the image meanwhile.
void AbortEdit();
// The pick image removed, then AbortEdit.
void DropPickAndAbort();
// The pick image removed, then the selection cancelled with the callbacks on.
void DropPickAndCancel();
// Whether the source pixels of a rotate or mirror stay: a Yes/No/Cancel box
// when dialog boxes are in use, else a Yes/No question (default No). 1 with
// *preserve set (1 for No, keep the source), 0 when cancelled.
int AskKeepSource(int *preserve);
// A keyword question whose Enter takes fallback: 1 with *value (the
// keyword's value in table, or fallback), 0 when cancelled.
int AskKeywordOr(const KeywordEntry *table, const char *keywords, const char *prompt, int fallback, int *value);
// A point of the current UCS in pixels of the active image.
G_POINT PixelPoint(const double ucs[2]);
