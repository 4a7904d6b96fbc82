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
  // Set by vrConnectRidges: bit 0 of every centre value is its ridge mark.
  uint8_t ridgesMarked;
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

// A distance runs to the centre of the nearest white pixel, half a pixel
// beyond the stroke's edge. Where a stroke runs along an axis or a diagonal
// and its centre pixel is the middle one of an odd count across an axis
// (both neighbours on that axis lower by 10, both neighbours along the
// stroke equal), its distance is half a pixel more than the half width; a
// pixel with white on both sides of an axis is one pixel across at any
// angle. Where the count is even the centre pixel lies half a pixel beside
// the middle and the two make up for each other, and across a slanting
// stroke the nearest white pixel lies about at the edge. vrConnectRidges is
// vrConnect that keeps that difference: bit 0 of a centre pixel's value is
// set on such a narrow ridge (distances are sums of 10 and 14, so even) and
// the frame's ridgesMarked is set. Thinning keeps the bit; the tracer takes
// it off the value into marks of its own.
constexpr int16_t VR_NARROW_RIDGE = 1;
VrFrame* vrConnectRidges(VrFrame* frame);

// Thinning of the centre pixels to one-pixel-wide 8-connected lines. A pixel
// marked for deletion during a pass holds its value negated.
VrFrame* VrThinning(VrFrame* frame);
// The 8-connectivity number of a neighbourhood given in the order right,
// upper right, upper, upper left, left, lower left, lower, lower right
// (non-zero: part of the set).
int ThinConnectivity(const int16_t neighbours[8]);
// Makes a pass's deletions in the row final; 1 when there were any.
int ThinFinishRow(FrameRecd* row);
