// The clean-up's object layer: connected black objects of a page with their
// boxes and shape measures, grabbed in one pass over the rows, and the flood
// fill that takes one object out of a picture.
#pragma once

#include <cstdint>

#include "cr2vlib/vrraster.h"
#include "korvane/rastheap.h"
#include "korvane/tpicture.h"

struct scObject {
  scObject* next;
  scObject* prev;  // previous record, or the head holding the object
  int32_t xmin, ymin, xmax, ymax;  // inclusive
  int32_t width, height;
  uint8_t transposed;
  uint8_t objClass;  // classification of the clean-up steps, 0 after grabbing
  int16_t mpRatio;   // 100 x mass / perimeter, held at 32767
  int32_t mass;
  int32_t perimeter;  // pixel edges between the object and white
  int16_t numcols;    // vertical run chains over more than one row, at least 1
  int16_t pctShort;   // 100 x runs shorter than 3 / runs
  int32_t seedX;      // (seedX, ymin) is black
};

struct scObjectSet {
  int32_t firstColumn, lastColumn, firstRow, lastRow;
  int32_t count;
  double dpi;
  scObject* objects;
  rastPool* pool;  // owns the object records
};

struct scSeeds {
  int32_t xmin, ymin, xmax, ymax;
  int32_t count;
  const int32_t* seeds;  // (x, y) pairs
};

// The objects of the window (inclusive), or null when there is none or memory
// runs out.
scObjectSet* scObjectGrabber(const TPicture* picture, int32_t firstColumn, int32_t firstRow,
                             int32_t lastColumn, int32_t lastRow, double dpi);
scObjectSet* grabImageObjects(const TPicture* picture);
void scFreeObjectSet(scObjectSet* set);
void transposeObject(scObject* object);

// Takes every black run 8-connected to a seed within the clip box out of the
// source; destination and raster (rows less rowOffset) receive them; restore 1
// paints the raster back into the source. 1, or 0 when memory runs out or a
// run cannot be written.
int PickAndMoveObject(TPicture* source, TPicture* destination, const int32_t* clip,
                      const void* unused, const scSeeds* seeds, VrRaster* raster,
                      int32_t rowOffset, int restore);
void freePickPool();
int eraseObject(TPicture* destination, TPicture* picture, const scObject* object);
