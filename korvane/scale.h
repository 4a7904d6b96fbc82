// Scaling of tiled pictures for bi-level data: a reduction ORs the source
// pixels that fall on an output pixel, an enlargement repeats rows and
// stretches runs. Whole pictures become new pictures; windows of pictures are
// delivered row by row to the caller's sinks, as run lists or as row words.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Called after each output row has been placed in the current sline buffer;
// returns the buffer for the next row, or null to stop the scaling.
typedef int32_t* (*rastSlineSink)(void* context);
// Called after each output row has been ORed into the current word buffer;
// returns the buffer for the next row, or null to stop the scaling.
typedef uint32_t* (*rastWordsSink)(void* context);
// One black run of an output row: first and last column (inclusive), row.
typedef void (*rastSpanFunc)(int32_t first, int32_t last, int32_t row);

// A new picture of trunc(R * rowFactor + 1) rows and trunc(C * columnFactor + 1)
// columns with the source's DPI; null on failure. keep 0 consumes the source
// on success; on failure the source always survives.
TPicture* ScaleTPicture(TPicture* source, double rowFactor, double columnFactor, int32_t keep);

// Scales the window (ymin, xmin)-(ymax, xmax) of the source (inside the
// picture) to rows x columns output pixels and delivers every output row: as
// runs shifted by offset columns into the current sline buffer, or as row
// words ORed into the current word buffer at bit offset (0 to 31). 1 when the
// scaling ran to its end; 0 on failure or when a sink stopped it (no code).
int32_t ScaleTPictureWindow(TPicture* source, void* context, int32_t* sline,
                            rastSlineSink slineSink, uint32_t* words, rastWordsSink wordsSink,
                            int32_t reserved, int32_t offset, int32_t rows, int32_t columns,
                            double ymin, double xmin, double ymax, double xmax);

// The window scaler with each black run of each output row handed to span,
// rows numbered from firstRow; 0 without a report when its run buffer cannot
// be had.
int32_t ScaleTPictureWindowToSpans(TPicture* source, rastSpanFunc span, int32_t firstRow,
                                   int32_t offset, int32_t rows, int32_t columns, double ymin,
                                   double xmin, double ymax, double xmax);
