// Frames: one grabbed object as its rows of black runs, each row a record of
// run entries in fixed-size blocks. The later stages of the per-object chain
// hang per-pixel values on the runs and rewrite them in place.
#pragma once

#include <cstdint>

#include "cr2vlib/vrobjgb.h"
#include "cr2vlib/vrraster.h"

constexpr int VR_FRAME_FIRST_RUNS = 7;
constexpr int VR_FRAME_MORE_RUNS = 9;
// Distance values stay below bit 15, which later stages use as a flag; a
// thicker region than this cap is given the cap.
constexpr int16_t VR_DIST_MAX = 0x7FFF;

struct FrameRun {
  uint16_t x;
  uint16_t length;  // 0: an empty entry
  int16_t* values;  // one per pixel, or null
};

struct FrameBlock {
  FrameRun runs[VR_FRAME_MORE_RUNS];
  FrameBlock* prevBlock;
  FrameBlock* nextBlock;
};

struct FrameRecd {
  FrameRecd* prev;
  FrameRecd* next;
  int32_t count;
  FrameRun runs[VR_FRAME_FIRST_RUNS];
  void* prevBlock;  // always null: the first block has none before it
  FrameBlock* nextBlock;
};

struct VrFrame {
  VrFrame* prev;
  VrFrame* next;
  FrameRecd* first;
  FrameRecd* last;
  int32_t area;
  int16_t left, right, top, bottom;
};

VrFrame* VrFrameCreator(const VrObject* object);
// The record of one raster row (from 0), unlinked; null after a report.
FrameRecd* CreateFrameRecd(const VrRaster* raster, uint16_t row);
void VrFreeFrame(VrFrame* frame);
// Fills frame's rows from the raster (one record per raster row) and
// releases the raster; the frame is released on failure. 1 or 0.
int vrFrameRowsFromRaster(VrFrame* frame, VrRaster* raster);

VrFrame* VrDistTransform(VrFrame* frame);

// Calls visit(run) for each non-empty run of the row in x order.
template <class Visit>
void vrForEachFrameRun(FrameRecd* row, Visit&& visit) {
  for (FrameRun& r : row->runs)
    if (r.length != 0) visit(r);
  for (FrameBlock* b = row->nextBlock; b != nullptr; b = b->nextBlock)
    for (FrameRun& r : b->runs)
      if (r.length != 0) visit(r);
}

// Centre lines. Between location and the end of connection bit 15 of a value
// flags a centre pixel; afterwards a centre pixel holds its distance, every
// other pixel 0, and a run without centre pixels has no values.
constexpr int VR_CENTER_PATTERNS = 6561;
constexpr int VR_CENTER_TABLE_BYTES = (VR_CENTER_PATTERNS + 7) / 8;
extern const uint8_t CenterPatternTable[VR_CENTER_TABLE_BYTES];
VrFrame* VrCenterLocate(VrFrame* frame);
VrFrame* vrConnect(VrFrame* frame);
// The two connection passes: down from the first row (returns the last) and
// up from the last (returns the first); null after a report.
FrameRecd* vrConnectForward(const VrFrame* frame, FrameRecd* first);
FrameRecd* vrConnectBackward(const VrFrame* frame, FrameRecd* last);

// Thinning of the centre pixels to one-pixel-wide 8-connected lines. A pixel
// marked for deletion during a pass holds its value negated.
VrFrame* VrThinning(VrFrame* frame);
// The 8-connectivity number of a neighbourhood given in the order right,
// upper right, upper, upper left, left, lower left, lower, lower right
// (non-zero: part of the set).
int ThinConnectivity(const int16_t neighbours[8]);
// Makes a pass's deletions in the row final; 1 when there were any.
int ThinFinishRow(FrameRecd* row);
