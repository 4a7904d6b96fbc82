// Small engine calls that several commands share: each fills its record on
// the stack, calls the engine once or in a fixed order, and hands back the
// engine's status (0 done, else a main-catalogue message number the caller
// reports) or a truth value derived from it. They keep no state.
#pragma once

#include <cstdint>

struct KeywordEntry;

int32_t ReditSetCurLayer(int32_t layer);
int32_t ReditSetLayerColor(int32_t layer, int32_t colour, int32_t highlight);
// units: inches per drawing unit; origin in world coordinates.
int32_t ReditSetLayerInsert(int32_t layer, double units, const double origin[2]);
int32_t SetLayerVisible(int32_t layer, int32_t visible);
int32_t ReditSetLayerVisible(int32_t layer, int32_t visible);
// Cut-mode pick, add, clear, then the automatic deskew; the last status.
int32_t ReditAutoDeskew();
// Turns the current image by angle (radians, a quarter turn multiple) and brings
// the current raster's geometry and the image state in step: 0 after
// reporting a failing turn, else 1 when the image state took the new size.
int TurnRaster(double angle);
// Line from (x1, y1) to (x2, y2) in pixels, width in pixels.
int32_t ReditDrawLine(double x1, double y1, double x2, double y2, int32_t width);
// One run of a row; always 1 (a row callback that never stops the paste).
int32_t ReditDrawRun(int32_t row, int32_t x1, int32_t x2, int32_t width);
// The bracket of a drawing merged into the current image; with
// eraseSelection it first erases the settled selection, and the erase then
// stands or falls with the drawing (undone together, kept only when the end
// of the bracket succeeds).
int32_t ReditBeginRasterize(bool eraseSelection = false);
int32_t ReditEndRasterize();
// The whole image of the current raster cut into the paste buffer.
int32_t CutToPasteBuffer();
// 1 when the open selection's extents span more than one column.
int ReditSelectionNotEmpty();
// A blank image of that size and resolution in the layer, shown, with the
// display colours and no insertion; the first failing status ends it.
int32_t ReditCreateLayerImage(int32_t layer, double width, double height, double rowDpi, double columnDpi);
int32_t ReditForegroundRedraw();
int32_t ReditHighlightRedraw();
int32_t ReditOrLayerImage(int32_t target, int32_t source);
// name: 8-bit file name of at most 255 bytes (a longer one is refused with
// status 19). The engine's status.
int32_t ReditSaveImageAs(const char *name, int32_t format, double angle);
// Narrows width or height (whichever changes less) to the current image's
// aspect, rounded to whole units.
void FitToImageAspect(int unused, int *width, int *height);
// The format number of the extension when it is one the paste reads by
// number (7 or 32), else 0: the engine detects the format.
int PasteFormatOfExtension(const KeywordEntry *table, const char *extension);
