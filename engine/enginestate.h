// The edit engine's module-level state: the pictures being edited, selection
// flags, colours, display callbacks and view, defaults, the raster layer table
// and the entry's own counters. One set per process; handlers read and write it
// directly.
#pragma once

#include <cstdint>

#include "engine/reditrecords.h"
#include "rastapi/rastapi.h"

// Selection modes.
constexpr int32_t REDIT_MODE_NONE = 1;
constexpr int32_t REDIT_MODE_ADD = 25;
constexpr int32_t REDIT_MODE_REMOVE = 31;

struct reditLayer {
  rastImage image;
  rastGCRecord gc;  // the engine context as it was when the layer was last left
  double rowDPI, columnDPI;  // 0: the engine defaults stay
  int32_t colour;
  int32_t highlight;
  int32_t visible;
  double insertX, insertY;
  double inchesPerUnit;
  int32_t canvasOffsX, canvasOffsY, canvasRows, canvasColumns;
  G_EXTENTS viewport;
  void* userData;
};

struct SelectionState {
  int32_t selecting;
  int32_t mode;  // 0 at start, then REDIT_MODE_*
  int32_t pickCount;
  int32_t pickKind;  // 0 select, 1 cut
  int32_t pickHeld;
  int32_t showPicked;
  int32_t speckle;
  int32_t speckleMode;
  double speckleHeight, speckleWidth;
  int32_t lastPickCode;
  int32_t lastPickMode;
  int32_t unpicked;
  int32_t wholeImage;
  rastImage repaint;
};

struct ScaledDrawing {
  int32_t pending;
  double factor;
  double angle;
  G_EXTENTS window;
  int32_t rows, columns;
  int32_t quarterTurn;
};

struct DisplayState {
  zoomFunc zoom;
  DispInitFunc init;
  DispTermFunc term;
  SlineFunc sline;
  BitmapFunc bitmap;
  int32_t* slineBuffer;
  uint32_t* bitmapBuffer;
  void* context;
  setColorFunc colourFunc;
  int32_t on;
  int32_t pairColour, pairBase;  // the pair last passed to setDisplayColors
  G_EXTENTS viewport;
  int32_t canvasRows, canvasColumns, canvasOffsX, canvasOffsY;
};

struct LayerTable {
  int32_t count;
  int32_t currentIndex;
  reditLayer** slots;
  reditLayer* current;
};

struct EngineState {
  rastImage current;    // C
  rastImage selection;  // S
  rastImage register1;  // A
  rastImage register2;  // B
  rastImage pasteBuffer;
  double pasteUnits;
  void* userData;
  int32_t loadedFormat;
  rastGCRecord gc;
  double defaultRowDPI, defaultColumnDPI;
  int32_t foreground, background, highlight;
  DisplayState display;
  rastImage drawTarget;
  int32_t rasterizeErase;  // 0 merge the rasterised pixels, 1 erase them
  // 1 while a bracket that began with an erase is open: the current image's
  // journal holds the erase, and the counted section is held open (nesting
  // raised) so that no call of the bracket is refused at the engine's entry.
  int32_t rasterizeAfterErase;
  int32_t rasterizeFailed;  // a drawing of such a bracket ran out of memory
  ScaledDrawing scaled;
  SelectionState sel;
  LayerTable layers;
  int32_t nesting;
  int32_t outOfMemory;
};

extern EngineState engine;

// Puts every item back to its value at module start; the pictures, records
// and paste buffer are freed.
void resetEngineState();
