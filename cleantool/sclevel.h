// Reduction levels of a page (half, quarter, ... resolution) with their
// objects in full-resolution coordinates, bucket grids filing objects by the
// cell of their top-left corner, grid queries and the histogram peak helpers
// the clean-up's size estimates share.
#pragma once

#include <cstdint>

#include "cleantool/scobject.h"

struct scLevel {
  scLevel* next;
  scLevel* prev;
  TPicture* image;  // level 0: the caller's; above: owned
  int32_t level;    // the image is level 0 reduced by 2^level
  int32_t type;     // 0 both directions reduced, 1 columns only, 2 rows only
  scObjectSet* set;
  int32_t count;
  scObject* objects;
  scObject** array;  // every object, in list order
  scObject* bigObjects;
  int32_t kind;
  int32_t tallText;
  int32_t graphics;
};

struct scGridCell {
  scObject* head;
  int16_t noise;
  int16_t noisy;
};

struct scGrid {
  int32_t cellWidth, cellHeight;
  int32_t columns, rows;
  int32_t count;
  scGridCell* cells;
};

struct scQuery {
  scQuery* next;
  int32_t inUse;
  int32_t capacity;
  int32_t count;
  int32_t step;
  scObject** items;
};

scLevel* newLevelChain(TPicture* picture, int32_t level, int32_t type);
scLevel* addLevel(scLevel* any, int32_t level, int32_t type);
int grabLevel(scLevel* level, int32_t type);
scLevel* findLevel(scLevel* any, int32_t level);
void freeLevelChain(scLevel* any);
// Frees the levels after the given one, which ends the chain.
void freeLevelsAbove(scLevel* level);
int levelStatistics(scLevel* any, int32_t level);

int buildGrid(scLevel* level, int transposed, int32_t minHeight, int32_t maxSize, scGrid* grid);
void freeGrid(scGrid* grid);
int queryGrid(const scGrid* grid, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
              int32_t margin, scQuery* query, int inside, int32_t classMask);
// A free query of the list, or a new one pushed on it; null without memory.
scQuery* newQuery(scQuery** queries);
void releaseQuery(scQuery* query);

void smoothPeaks(int32_t* histogram, int32_t* work, int32_t n, int32_t k);
int32_t takePeak(int32_t* histogram, int32_t n, int32_t k, int32_t* value);

// The page resolution the clean-up's thresholds start from, as an integer.
int32_t scPageDpi(const TPicture* picture);
