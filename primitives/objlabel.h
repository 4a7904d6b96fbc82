// Labelling of the 8-connected objects of one colour in a window: a single pass
// over the rows chains vertically touching runs into strips and merges the
// strips' objects where runs join them; a second pass writes the runs of the
// objects a filter selected. Speckle and window-object selection use it.
#pragma once

#include <cstdint>

#include "korvane/rastheap.h"
#include "korvane/tpicture.h"

struct LabelStrip;

struct LabelObject {
  uint16_t flags;  // LABEL_SIZE_OK, LABEL_POSITION_OK
  uint32_t stripCount;
  uint64_t area;   // pixels
  int32_t minColumn, maxColumn, minRow, maxRow;
  LabelStrip* firstStrip;
  LabelStrip* lastStrip;
  LabelObject* prev;
  LabelObject* next;
};

constexpr uint16_t LABEL_SIZE_OK = 2;
constexpr uint16_t LABEL_POSITION_OK = 4;

// A chain of vertically touching runs, one per row, of one object.
struct LabelStrip {
  int32_t start;     // first column of its first run
  int32_t firstRow;
  int32_t lastRow;   // row it was last continued in
  LabelObject* object;
  LabelStrip* nextInObject;
  LabelStrip* nextCreated;
};

struct LabelContext {
  TPicture* source;
  int32_t x0, y0, x1, y1;  // labelling window, inclusive
  int32_t colour;
  uint32_t objectCount;
  LabelObject* firstObject;
  LabelObject* lastObject;
  LabelStrip* firstStrip;  // in creation order
  LabelStrip* lastStrip;
  uint32_t selectedCount;
  rastPool* pool;          // object and strip records
};

// Labels the window (inside the picture, colour 1 black or 0 white). Null when
// the window holds no object, or on failure with rastLastError 1.
LabelContext* label_objects(TPicture* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t colour);
void free_label_context(LabelContext* context);

// Sets the selection's pixels of every object flagged both LABEL_SIZE_OK and
// LABEL_POSITION_OK. 1 written, 0 when none was flagged or a write failed (the
// selection is then cleared).
int write_selected_objects(LabelContext* context, TPicture* selection);
