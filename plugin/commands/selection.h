// Interactive selection of raster pixels: the entries that lay the pick image
// over the raster and run the selection loop, the loop itself with its
// picking methods, and the engine call made in the raster's own frame.
//
// cutMode 1 selects for cutting, 0 for selecting. method points at the
// selection method to start with (normally the current raster's
// lastSelectMethod) and gets the method used last back. kw is the keyword
// list of the prompts (main text 141). The entries answer 1 when the user
// ended with Enter, 0 when cancelled or refused.
#pragma once

#include <cstdint>

#include "korvane/geometry.h"

struct RastLayerState;

// The selection method codes, the values of SelectKeywordTable. Codes 19
// (a keyword the table does not know), 20, 21 and 31 up select nothing.
enum SelectMethod : int {
  SELECT_WINDOW = 0,
  SELECT_POLYGON = 1,
  SELECT_LINE = 2,
  SELECT_ARC = 3,
  SELECT_CIRCLE = 4,
  SELECT_PREVIOUS = 5,
  SELECT_UNDO = 6,
  SELECT_REMOVE = 7,
  SELECT_ADD = 8,
  SELECT_ALL = 9,
  SELECT_VIEW = 10,
  SELECT_OBJECT = 11,
  SELECT_CROSSING = 12,
  SELECT_CROSSING_POLYGON = 13,
  SELECT_FENCE = 14,
  SELECT_INSIDE = 15,
  SELECT_INSIDE_POLYGON = 16,
  SELECT_VECTORS = 17,
  SELECT_POINT = 18,
  SELECT_UNKNOWN = 19,
  SELECT_TEXT_LINE = 22,
  SELECT_TEXT_WINDOW = 23,
  SELECT_PIXEL = 24,
  SELECT_CIRCLE_CENTRE = 25,
  SELECT_TEXT_PICK = 26,
  SELECT_OUTSIDE_WINDOW = 27,
  SELECT_ROTATED_INSIDE = 28,
  SELECT_ROTATED_CROSSING = 29,
  SELECT_ROTATED_POLYGON = 30,
};

// The vertex list of the loop's polygons and polylines and of the polygon
// selections; command bodies may use it between selections.
inline constexpr int kSharedVertexCount = 128;
extern G_POINT SharedVertexBuffer[kSharedVertexCount];
// The loop's header prompt; command bodies format their prompts here too.
inline constexpr int kSharedPromptSize = 1024;
extern char SharedPromptBuffer[kSharedPromptSize];

// The pick image in the highlight colour, then the loop from a fresh pick
// mode; dropPick 1 removes the pick image afterwards. 0 at once when the
// pick image cannot be made.
int SelectRasterObjects(int cutMode, int *method, const char *kw, int dropPick);
// As SelectRasterObjects on the selection the engine already holds: it is
// shown highlighted and the loop keeps the engine's pick mode.
int EditRasterSelection(int cutMode, int *method, const char *kw, int dropPick);
// Selects inside polygon (pixels) first, then lets the user adjust; the
// pick image is removed in every case.
int SelectRasterInPolygon(int cutMode, int *method, const char *kw, const G_PGON *polygon);
// Asks rotated rectangles until one selects something (corners gets its
// four corners in drawing coordinates), then lets the user adjust.
int SelectRasterByPolygon(int cutMode, int *method, const char *kw, G_POINT corners[4]);
// The selection keyword loop; resetPickMode 1 starts a fresh pick mode.
int RasterSelectionLoop(int cutMode, int *method, const char *kw, int resetPickMode);
// A character size of the record (inches, or millimetres when its units are
// not 1) in whole pixels of its raster, truncated; 0 for a size its settings
// cannot give.
uint32_t TextSizeInPixels(double size, const RastLayerState &record);
// Sets the coordinate frame from the current raster, converts data with
// convert, runs the engine call; a failing status is reported. 1 on status 0.
int ReditWithRasterFrame(void (*convert)(double *), double *data, int code, void *record);
