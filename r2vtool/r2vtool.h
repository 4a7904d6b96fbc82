// The doors into the vectorizer: CAD conversion of a picture or of objects a
// caller grabbed, MAP conversion of a picture, and the progress slot. A caller
// sees a status and a stream of callback calls, never a record it must free.
#pragma once

#include <cstdint>

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/geometry.h"
#include "korvane/tpicture.h"

using r2vProgressFunc = void (*)(int percent);
// kind, at least eight ints of 1/1024-pixel data, and the record it came from.
using convertCallBack = void (*)(int kind, int* data, vrRecord* record);
// kind 1: ints as for the CAD lines; kind 5: doubles {width, n, x0, y0, ...}.
using contourCallBack = void (*)(int kind, void* data);

enum : int {
  R2V_DONE = 0,
  R2V_NO_RESULT = 20,
  R2V_FAILED = 24,
  R2V_NO_MEMORY = 27,
};

void r2vSetProgressFunc(r2vProgressFunc func);

int r2vCadImage(const TPicture* image, double orthoTolerance, int orthoUseWidth,
                double gridTolerance, int gridUseWidth, int composedSegments,
                int promoteAlignments, convertCallBack callback, const G_PGON* rectifyInfo,
                int recognizeSymbols, int estimateGrid, int alignByOwner, int16_t spatialDistance);
int r2vCadObjects(VrObjectSet* objects, double orthoTolerance, int orthoUseWidth,
                  double gridTolerance, int gridUseWidth, int composedSegments,
                  int promoteAlignments, convertCallBack callback, const G_PGON* rectifyInfo,
                  int recognizeSymbols, int estimateGrid, int alignByOwner,
                  int16_t spatialDistance, int16_t dpi);
int r2vMapImage(const TPicture* image, double lineWidthMax, const double* lineWidths,
                double smoothing, int composeSegments, int layerFill, int textString,
                double textOption, char units, contourCallBack callback);

void r2vCadPostProcess(vrDatabase* db, double orthoTolerance, int orthoUseWidth,
                       double gridTolerance, int gridUseWidth, int composedSegments,
                       int promoteAlignments, int resolve, const G_PGON* rectifyInfo,
                       int estimateGrid, int alignByOwner);
void r2vTracePolyline(vrRecord* polyline, contourCallBack callback);
void r2vSortLineWidths(int widths[8]);
void r2vFreeMapDatabase(vrDatabase* db);
