// Object grabber: splits a bilevel page into its 8-connected black objects in
// one pass over rows of black runs, each object kept as vertical segments of
// one run per row. Fed by a raster file or a tiled picture.
#pragma once

#include <cstdint>
#include <cstdio>

#include "korvane/tpicture.h"

constexpr int VR_CHUNK_RUNS = 18;

struct VrRunChunk {
  int32_t run[VR_CHUNK_RUNS][2];  // {first column, length}
  VrRunChunk* prev;
  VrRunChunk* next;
};

struct VrSegment {
  VrSegment* prev;
  VrSegment* next;
  int32_t firstRow;
  int32_t lastRow;
  VrRunChunk* firstChunk;
  VrRunChunk* chunk;  // the one receiving runs
};

struct VrObject {
  VrObject* prev;
  VrObject* next;
  VrSegment* firstSegment;
  VrSegment* lastSegment;
  int64_t pixels;  // sum of the run lengths
  int32_t minColumn;
  int32_t maxColumn;
  int32_t firstRow;
  int32_t lastRow;
};

struct VrFrame;

struct VrObjectSet {
  int32_t firstColumn;
  int32_t lastColumn;
  int32_t firstRow;
  int32_t lastRow;
  int32_t count;
  double dpi;
  VrObject* objects;
  VrObject* keep;   // objects to keep unvectorised
  VrFrame* frame;   // prepared frame
};

// The next row as {first, end} pairs ended by {-1, -1}; null after the last row.
using VrRowRoutine = const int32_t* (*)(void* context);

// The objects found, or null when there is none or after an error report.
VrObjectSet* VrObjectGrabber(VrRowRoutine rows, void* context, int32_t firstColumn,
                             int32_t firstRow, int32_t lastColumn, int32_t lastRow, double dpi);
// format: a raster format number, 0 detects; the file stays open.
VrObjectSet* VrObjectGrabberFile(FILE* file, int32_t format);
VrObjectSet* VrObjectGrabberImage(const TPicture* picture);
void VrFreeObjectSet(VrObjectSet* set);
// Releases a list of objects with their runs, following the next links.
void VrFreeObjects(VrObject* first);

// Resolution used for a page: one that is missing, zero, negative or not a
// number counts as 200 dots per inch.
constexpr double VR_DEFAULT_DPI = 200.0;
double vrPageDpi(double dpi);
