// The page model the despeckle analysis works on: one record per page being
// cleaned, with the text rows, regions and columns the analysis steps find.
// Each step owns the fields it writes; the driver creates and frees the page.
#pragma once

#include <cstdint>

#include "cleantool/sclevel.h"
#include "rastapi/rastapi.h"

struct EdgeSet;

// DespeckleFlags bits.
enum : int32_t {
  kDespeckleStrictNoise = 1,
  kDespeckleKeepInside = 2,
  kDespeckleObjectPass = 4,
  kDespeckleTextSelect = 8,
  kDespeckleTextOnly = 16,
};

struct scRow {
  scRow* next;
  scRow* prev;
  int32_t xmin, ymin, xmax, ymax;  // inclusive
  int32_t width, height;
  uint8_t transposed;  // x and y exchanged (vertical rows)
  int32_t topLine, baseLine;
  int32_t charHeight;
  scObject* members;  // left to right
  int32_t memberCount;
  int32_t horizontal;
  int32_t fit;
  int32_t dotDensity;  // 0 not computed, else value + 1
  int32_t realCount;
};

struct scRegion {
  scRegion* next;
  scRegion* prev;
  int32_t xmin, ymin, xmax, ymax;  // inclusive
  int32_t width, height;           // one less than the pixel extents
  uint8_t transposed;
  scRow* rows;
  int32_t rowCount;
  int32_t area;
  int32_t horizontal;
};

struct scColumn {
  scColumn* next;
  scColumn* prev;
  int32_t xmin, ymin, xmax, ymax;
  int32_t width, height;
  uint8_t transposed;
  scRegion* regions;  // top to bottom
  int32_t regionCount;
};

struct scPage {
  int32_t xmin, ymin, xmax, ymax;  // active area, inclusive
  int32_t width, height;
  TPicture* image;  // not owned
  scObject* objects;
  scObject** objectArray;
  int32_t objectCount;
  scObject* pictureMembers;
  scObject* rowBlobs;
  scObject* areaBlobs;
  scLevel* levels;
  scLevel* rowLevels;
  scGrid grid;
  scRow* rows;
  scRow** rowArray;
  int32_t rowCount;
  scRegion* regions;
  int32_t regionCount;
  scColumn* columns;
  int32_t columnCount;
  int32_t* histogram;
  int32_t* histogramWork;
  int32_t histogramSize;
  int32_t minSize;
  int32_t smoothWidth;
  int32_t charSize, charMin, charMax;
  int32_t largeSize, largeMin, largeMax;
  int32_t thirdSize, thirdMin, thirdMax;
  int32_t halfSize, halfMin, halfMax;
  rastGC gc;
  int32_t graphicsPage;
  int32_t dpi;
  scObject** chainBuffer;
  int32_t chainCapacity;
  int32_t bigSize;
  int32_t sizeClass;
  scQuery* queries;
  int32_t mpRatioLimit;
  int32_t strictNoise;
  EdgeSet* edgeSet;
  double contentBox[4];  // xmin, ymin, xmax, ymax
  double minStripLenX, minStripLenY;
  int32_t edgeFailure;  // memory ran out while finding or cleaning the borders
  int32_t transposed;
  int32_t textOnly;
  int32_t textSelect;
};
