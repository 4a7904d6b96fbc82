// The validating image API: flat functions over tiled pictures (rastImage) for
// the edit engine, clean-up, raster-to-vector conversion and text recognition.
// Each function tests its arguments in argument order (null image 7, null
// record or output 6, null graphics context 5, then values 8 and sizes 9),
// reports a refusal through rastReportError and rastLastError and changes
// nothing; otherwise it forwards to one back end and passes that back end's
// result and code on. Success never clears rastLastError.
//
// The picture, combining, transform, file and display functions live in the
// korvane library; drawing and selection forward to the edit engine's back
// ends and live in the engine library (engine/rastdraw.cpp, rastselect.cpp).
// The geometry records are the engine's plain structs, shared by both.
#pragma once

#include <cstdint>
#include <cstdio>

#include "korvane/geometry.h"
#include "korvane/rasterror.h"
#include "korvane/scale.h"
#include "korvane/rio/tileio.h"
#include "korvane/tpicture.h"

typedef TPicture* rastImage;

// The caller's drawing state: colour 1 sets pixels, 0 clears them; the line
// width is in pixels.
struct rastGCRecord {
  int32_t colour;
  int32_t lineWidth;
};
typedef rastGCRecord* rastGC;

// Handles, state and queries.
rastImage rastAllocImage(double rows, double columns);
rastImage rastAllocRegisterImage(rastImage image);
int32_t rastFreeImage(rastImage image);
int32_t rastSetGCLineWidth(rastGC gc, double width);
int32_t rastSetGCColor(rastGC gc, int32_t colour);
int32_t rastGetGCColor(rastGC gc);
int32_t rastClearImage(rastImage image);
rastImage rastCopyImage(rastImage image);
// On success the handle given is gone; on failure it stays the caller's.
rastImage rastResizeImage(rastImage image, double rows, double columns);
int32_t rastApplyPattern(rastImage image, rastGC gc);
int32_t rastApplyImage(rastImage image, rastImage second, rastGC gc);
int32_t rastUndoProtectImage(rastImage image);
int32_t rastUndoDisableImage(rastImage image);
int32_t rastUndoEnableImage(rastImage image);
int32_t rastUndoAbandonImage(rastImage image);
int32_t rastUndoResetImage(rastImage image);
int32_t rastUndoToggleImage(rastImage image);
// The target (same size as the image) receives the pixels changed since protection.
int32_t rastUndoInquireImage(rastImage image, rastImage target);
int32_t rastPackBlackImage(rastImage image);
int32_t rastPackWhiteImage(rastImage image);
int32_t rastImageIsAllBlack(rastImage image);
int32_t rastImageIsAllWhite(rastImage image);
double rastGetImageHeight(rastImage image);
double rastGetImageWidth(rastImage image);
double rastGetImageRowDPI(rastImage image);
double rastGetImageColumnDPI(rastImage image);
// The box of the non-white tiles, cut to the picture; all 0 for a white picture.
int32_t rastGetImageBounds(rastImage image, double* xmin, double* ymin, double* xmax,
                           double* ymax);
int32_t rastSetImageDPI(rastImage image, double rowDPI, double columnDPI);
rastErrorCode rastGetLastError();
int32_t rastIsLastError(int32_t code);
void rastClearLastError();
int32_t rastFindClosestBlackPixel(rastImage image, const G_POINT* point, G_POINT* found);
// A point outside the picture is white.
int32_t rastPixelIsBlack(rastImage image, const G_POINT* point);
int32_t rastPixelIsWhite(rastImage image, const G_POINT* point);

// Internal to the transforms: the sink that writes scaled rows into a picture,
// and the copy-flag rule (nonzero: a copy, 0: the picture itself).
struct rastScaleSinkContext {
  rastImage target;
  int32_t* sline;
  int32_t row;
};
int32_t* rastScaleSlineSink(void* context);
rastImage rastCopyOrSelf(int32_t copy, rastImage image);

// Drawing, in the context's colour and line width.
int32_t rastPoint(rastImage image, const G_POINT* point, rastGC gc);
int32_t rastLine(rastImage image, const G_LINE* line, rastGC gc);
int32_t rastDrawPline(rastImage image, const G_PLINE* pline, rastGC gc);
// Marks the record closed, then draws it as a polyline.
int32_t rastDrawPolygon(rastImage image, G_PLINE* pline, rastGC gc);
// Separate lines from consecutive vertex pairs.
int32_t rastDrawMline(rastImage image, const G_PLINE* pline, rastGC gc);
int32_t rastDrawRectangle(rastImage image, const G_EXTENTS* rectangle, rastGC gc);
int32_t rastDrawFilledRectangle(rastImage image, const G_EXTENTS* rectangle, rastGC gc);
int32_t rastDrawArc(rastImage image, const G_ARC* arc, rastGC gc);
int32_t rastDrawCircle(rastImage image, const G_CIRC* circle, rastGC gc);
int32_t rastDrawFilledCircle(rastImage image, const G_CIRC* circle, rastGC gc);
int32_t rastDrawFilledPolygon(rastImage image, const G_PGON* polygon, rastGC gc);
// Leaves the vertex list as (row, column) pairs without consecutive duplicates.
int32_t rastDrawFilledPolygonDbl(rastImage image, G_PGON* polygon, rastGC gc);
int32_t rastDrawEllipse(rastImage image, const void* record, rastGC gc);
int32_t rastDrawFilledEllipse(rastImage image, const void* record, rastGC gc);
int32_t rastDrawEllipticalArc(rastImage image, const void* record, rastGC gc);
// The round cap of a fat line at (x, y), sized from the context's width as set.
int32_t DrawRoundEnds(rastImage image, int32_t x, int32_t y, rastGC gc);
// Makes the process-wide point buffer hold count + 1 pairs.
int32_t getRastPointsBuffer(int32_t count);

// Combining. consume 1 empties the source as it is combined, 0 keeps it.
int32_t rastAndImage(rastImage destination, rastImage source, int32_t consume);
int32_t rastOrImage(rastImage destination, rastImage source, int32_t consume);
int32_t rastXorImage(rastImage destination, rastImage source, int32_t consume);
int32_t rastAndNotImage(rastImage destination, rastImage source, int32_t consume);
int32_t rastNotImage(rastImage image);
// destination := first AND second.
int32_t rastImageAndImage(rastImage destination, rastImage first, rastImage second);

// Selection into a selection picture of the image's size; windows are
// inclusive pixel indices.
int32_t rastSelectObject(rastImage image, rastImage selection, const G_POINT* seed,
                         const G_EXTENTS* window, rastGC gc);
int32_t rastSelectObjectPoints(rastImage image, rastImage selection, const G_PLINE* seeds,
                               const G_EXTENTS* window, rastGC gc);
int32_t rastSelectObjectPolyLines(rastImage image, rastImage selection, const G_PLINE* pline,
                                  const G_EXTENTS* window, rastGC gc);
int32_t rastSelectSegment(rastImage image, rastImage selection, const G_POINT* pick,
                          const G_EXTENTS* window);
int32_t rastSelectWindowObjects(rastImage image, rastImage selection, const G_EXTENTS* window,
                                int32_t colour, double lowerSize, double upperSize,
                                int32_t outside);
int32_t rastSelectSpeckles(rastImage image, rastImage selection, const G_EXTENTS* window,
                           rastGC gc, double size);
int32_t rastSelectLine(rastImage image, rastImage selection, const G_LINE* line, int32_t kind,
                       int32_t flag, int32_t width, G_LINE* fitted, double* fittedWidth);
int32_t rastSelectCircle(rastImage image, rastImage selection, const G_CIRC* circle,
                         int32_t flag, int32_t width, G_CIRC* fitted, double* fittedWidth);
int32_t rastSelectArc(rastImage image, rastImage selection, const G_ARC* arc, int32_t kind,
                      int32_t flag, int32_t width, G_ARC* fitted, double* fittedWidth);

// Transforms. copy nonzero leaves the picture given unchanged; copy 0 hands it
// over, and the caller continues with the result. Angles are radians,
// counter-clockwise as displayed.
rastImage rastTranslateImageData(rastImage image, double dx, double dy, int32_t copy);
// The destination, of the source's size and not journaling, takes what
// rastTranslateImageData would make of a copy of the source; 0 and unchanged
// on failure.
int32_t rastTranslateImageInto(rastImage destination, rastImage source, double dx, double dy);
// The picture's content moved as rastTranslateImageData moves it, under the
// picture's journal, which must be on and empty: one toggle gives the old
// content back. 0 and unchanged on failure.
int32_t rastTranslateImageJournaled(rastImage image, double dx, double dy);
rastImage rastTranslateImage(rastImage image, double dx, double dy, int32_t copy);
rastImage rastScaleImage(rastImage image, double rowFactor, double columnFactor, int32_t keep);
rastImage rastScaleImageWindow(rastImage image, double columns, double rows,
                               const G_EXTENTS* window);
// The content scaled about the base point, in a picture of the same size.
rastImage rastScaleImageData(rastImage image, const G_POINT* base, double rowFactor,
                             double columnFactor, int32_t copy);
// A picture just large enough for the turned content; *origin (when given)
// tells where the old origin landed.
rastImage rastRotateImage(rastImage image, double angle, G_POINT* origin, int32_t copy);
// The content turned about the pivot, in a picture of the same size.
rastImage rastRotateImageData(rastImage image, const G_POINT* pivot, double angle,
                              int32_t copy);
rastImage rastMirrorImage(rastImage image, const G_POINT* point, double angle, int32_t copy);
// The content mirrored about the line through the point at the angle.
rastImage rastMirrorImageData(rastImage image, const G_POINT* point, double angle,
                              int32_t copy);
rastImage rastDiagonalMirrorImage(rastImage image, const void* second, int32_t copy);
rastImage rastHorizontalMirrorImage(rastImage image, const void* unused, int32_t copy);
rastImage rastVerticalMirrorImage(rastImage image, const void* unused, int32_t copy);
rastImage rastShearImage(rastImage image, double rowShear, double columnShear, int32_t copy);

// Files, over a C stream that stays the caller's.
rastImage rastImportImage(FILE* stream, rioFormatId format, rastProgressFunc progress,
                          rioFormatId* readFormat, void** userData, rioReadPageFunc pageFunc);
rastImage rastImportScaleImage(FILE* stream, rioFormatId format, rastProgressFunc progress,
                               rioFormatId* readFormat, void** userData, double rowDPI,
                               double columnDPI, rioReadPageFunc pageFunc);
int32_t rastExportImage(FILE* stream, rastImage image, rioFormatId format, void* userData,
                        rastProgressFunc progress, rioWritePageFunc pageFunc);
// origin nonzero: the file runs from the picture's origin to the window's far
// corner, white outside the window.
int32_t rastExportImageWindow(FILE* stream, rastImage image, rioFormatId format,
                              void* userData, rastProgressFunc progress, const void* unused,
                              const G_EXTENTS* window, int32_t origin);
// The file's size and resolution without decoding a row; *status 11 when no
// format could open it.
int32_t rastReadHeaderFromImageFile(FILE* stream, rioFormatId format, rioFormatId* readFormat,
                                    double* rows, double* columns, double* columnDPI,
                                    double* rowDPI, int32_t* status);

// Display: a continuous window of the picture scaled to rows x columns output
// pixels and handed to the caller's callbacks.
typedef int32_t (*rastDisplayStartFunc)(void* context, int32_t firstRow, int32_t columnOffset,
                                        int32_t rows, int32_t columns);
typedef int32_t (*rastDisplayEndFunc)(void* context);
int32_t rastDisplayImageAsBitmap(rastImage image, void*, void*, void*, void* record);
int32_t rastDisplayImageAsLineDraw(rastImage image, rastSpanFunc span, int32_t columnOffset,
                                   int32_t firstRow, int32_t columns, int32_t rows,
                                   const G_EXTENTS* window);
int32_t rastDisplayImage(rastImage image, void* context, rastDisplayStartFunc start,
                         rastDisplayEndFunc end, int32_t* sline, rastSlineSink slineSink,
                         uint32_t* words, rastWordsSink wordsSink, int32_t columnOffset,
                         int32_t firstRow, int32_t columns, int32_t rows,
                         const G_EXTENTS* window);
