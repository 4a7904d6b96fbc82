// What the CAD and MAP front ends share: progress reporting with one last
// percentage per family, and the guard that turns a fatal report into a
// status after releasing everything the run held.
#pragma once

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrr2v.h"
#include "r2vtool/r2vtool.h"

void r2vCadProgress(double done, double total);
void r2vMapProgress(double done, double total);
// Passes a post-recognition code (91 to 100) to the progress slot.
void r2vReport(int value);

// Runs work(param) on a new recognition record of the given type; 27 when the
// record cannot be had, 24 or 27 after a fatal report (the markers' databases
// released), else work's own status. The record is released on every path.
int r2vGuardedRun(uint8_t type, int (*work)(vrRecogParam* param, void* context), void* context);

// The picture's row resolution truncated, by the vectorizer's policy for a
// missing one, held within 16 bits.
int16_t r2vPictureDpi(const TPicture* picture);

// Converts a record coordinate to 1/1024 pixel: compact records hold pixels.
inline int32_t r2vUnits(int32_t value, bool extended) {
  return extended ? value : int32_t(uint32_t(value) << 10);
}
