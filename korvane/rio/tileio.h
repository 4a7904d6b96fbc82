// Picture import and export: whole pictures between a TPicture and a raster
// file of any format of the file layer, row by row, over a C stream the caller
// opens and closes. Import can scale to a target resolution on the fly; export
// can write a window of the picture.
#pragma once

#include <cstdint>
#include <cstdio>

#include "korvane/rio/rioformat.h"
#include "korvane/tpicture.h"

// Called after every row as (total rows, rows done); 0 cancels (code 20).
typedef int32_t (*rastProgressFunc)(int32_t total, int32_t done);

// A new picture of the file's size and resolution, or null. A failure after
// rows were read leaves the partial picture (the rest white) with the code in
// rastLastError, unless memory ran out. *userData receives the reader's block
// (free it with free).
TPicture* ImportTPicture(FILE* file, rioFormatId format, rastProgressFunc progress,
                         rioFormatId* readFormat, void** userData, rioReadPageFunc pageFunc);
// As ImportTPicture, scaled to the target resolution (mustBeZero must be 0;
// the two int32 after the resolutions are not used).
TPicture* ImportScaleTPicture(FILE* file, rioFormatId format, rastProgressFunc progress,
                              rioFormatId* readFormat, void** userData, int32_t mustBeZero,
                              double rowDpi, double columnDpi, int32_t, int32_t,
                              rioReadPageFunc pageFunc);
// Not implemented: code 10, null.
TPicture* ImportRotateTPicture(FILE* file, int32_t);

// 1 written, 0 failed. userData goes to the writer (the caller keeps it).
int32_t ExportTPicture(FILE* file, const TPicture* picture, rioFormatId format, void* userData,
                       rastProgressFunc progress, rioWritePageFunc pageFunc);
// Inclusive window. With keepPosition the file runs from the picture's origin
// to the window's far corner, white outside the window.
int32_t ExportTPictureWindow(FILE* file, const TPicture* picture, rioFormatId format,
                             void* userData, rastProgressFunc progress, rioWritePageFunc pageFunc,
                             int32_t firstRow, int32_t firstColumn, int32_t lastRow,
                             int32_t lastColumn, int32_t keepPosition);

// Reports a file-layer status as the toolkit's code under the name; 0 and -1
// (end of page) report nothing.
void ReportRioStatus(rioStatus status, const char* name);
