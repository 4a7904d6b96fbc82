// The command records of the edit engine: one plain struct per record type,
// fields in their declared order, each reached through an upper-case accessor
// that denotes the field itself (read, assign, or strcpy for a char[256]).
// Geometry records and their accessors are the picture core's.
#pragma once

#include <cstdint>

#include "korvane/geometry.h"

// Callback roles carried by records; a null pointer means none.
typedef void (*zoomFunc)(int32_t firstColumn, int32_t lastColumn, int32_t row);
// The four int32_t arguments go row first, canvasY before canvasX and rows before columns, whereas
// the zoom records list the x offset before the y offset. A swapped pair compiles without
// complaint.
typedef int32_t (*DispInitFunc)(void* context, int32_t canvasY, int32_t canvasX, int32_t rows,
                                int32_t columns);
typedef int32_t (*DispTermFunc)(void* context);
typedef int32_t* (*SlineFunc)(void* context);
typedef uint32_t* (*BitmapFunc)(void* context);
typedef void (*setColorFunc)(int32_t paintColour, int32_t foregroundColour);
typedef int32_t (*setLoadFunc)(int32_t totalRows, int32_t rowsDone);
// A save calls it with 0 before opening the target, to ask which file the caller holds open. The
// name pointer starts as null, so a callback that leaves it alone reports no held file.
typedef int32_t (*setSaveFunc)(int32_t zero, char** name);

// Counts the terminating zero, so a path has at most 255 characters. strcpy into a record checks
// nothing, and a longer path would run over the fields behind it.
constexpr int REDIT_PATH_CHARS = 256;

// File and image records.
struct reditLoad {
  char fn[REDIT_PATH_CHARS];
  double angle;
  int32_t fmt;
  double rowDpi;
  double columnDpi;
  setLoadFunc callback;
};
#define REDIT_LOAD_FN(p) ((p)->fn)
#define REDIT_LOAD_ANGLE(p) ((p)->angle)
#define REDIT_LOAD_FMT(p) ((p)->fmt)
#define REDIT_LOAD_ROW_DPI(p) ((p)->rowDpi)
#define REDIT_LOAD_COLUMN_DPI(p) ((p)->columnDpi)
#define REDIT_LOAD_CALLBACK(p) ((p)->callback)

struct reditSave {
  // The save can write into this buffer. If the callback reports the same name as held open, the
  // last character becomes '$' here in the record, so "plan.tif" is left as "plan.ti$". Fill it
  // again before reusing the record. An empty name gives REDIT_ST_FILE_NAME, but only after the
  // selection has been merged back and the registers cleared.
  char fn[REDIT_PATH_CHARS];
  // Compared with exactly 0, which writes the current image directly. Any other value writes a
  // turned copy, and if that copy cannot be made the save returns REDIT_ST_ROTATION_FAILED before
  // a file is opened.
  double angle;
  int32_t fmt;
  setSaveFunc callback;
};
#define REDIT_SAVE_FN(p) ((p)->fn)
#define REDIT_SAVE_ANGLE(p) ((p)->angle)
#define REDIT_SAVE_FMT(p) ((p)->fmt)
#define REDIT_SAVE_CALLBACK(p) ((p)->callback)

struct reditSaveSelection {
  char fn[REDIT_PATH_CHARS];
  int32_t fmt;
};
#define REDIT_SAVE_SELECTION_FN(p) ((p)->fn)
#define REDIT_SAVE_SELECTION_FMT(p) ((p)->fmt)

struct reditPaste {
  char fn[REDIT_PATH_CHARS];
  G_POINT insert;
  int32_t fmt;
  double rowDpi;
  double columnDpi;
};
#define REDIT_PASTE_FN(p) ((p)->fn)
// Geometry members are handed out by address, unlike the plain fields. The result is a pointer
// into the record: assign through it with *, and do not keep it longer than the record lives.
#define REDIT_PASTE_INSERT(p) (&(p)->insert)
#define REDIT_PASTE_FMT(p) ((p)->fmt)
#define REDIT_PASTE_ROW_DPI(p) ((p)->rowDpi)
#define REDIT_PASTE_COLUMN_DPI(p) ((p)->columnDpi)

struct reditCut {
  char fn[REDIT_PATH_CHARS];
  G_EXTENTS window;
  int32_t fmt;
};
#define REDIT_CUT_FN(p) ((p)->fn)
#define REDIT_CUT_WINDOW(p) (&(p)->window)
#define REDIT_CUT_FMT(p) ((p)->fmt)

struct reditCreate {
  double width, height, rowDpi, colDpi;
};
#define REDIT_CREATE_WIDTH(p) ((p)->width)
#define REDIT_CREATE_HEIGHT(p) ((p)->height)
#define REDIT_CREATE_ROW_DPI(p) ((p)->rowDpi)
#define REDIT_CREATE_COL_DPI(p) ((p)->colDpi)

struct reditStatus {
  double width, height, rowDpi, columnDpi;
  int32_t format;
};
#define REDIT_STATUS_WIDTH(p) ((p)->width)
#define REDIT_STATUS_HEIGHT(p) ((p)->height)
#define REDIT_STATUS_ROW_DPI(p) ((p)->rowDpi)
#define REDIT_STATUS_COLUMN_DPI(p) ((p)->columnDpi)
#define REDIT_STATUS_FORMAT(p) ((p)->format)

struct reditBounds {
  G_EXTENTS image;
  G_EXTENTS selection;
};
#define REDIT_BOUNDS_IMAGE(p) (&(p)->image)
#define REDIT_BOUNDS_SELECTION(p) (&(p)->selection)

// Selection and drawing records.
struct reditWindow {
  G_EXTENTS extents;
};
#define REDIT_WINDOW_EXTENTS(p) (&(p)->extents)
// Has the same layout as reditWindow and reditInside. RasterEdit takes a void*, so the command
// code alone says how the record is read, and the compiler cannot catch a record passed with the
// wrong code.
struct reditCrossing {
  G_EXTENTS extents;
};
#define REDIT_CROSSING_EXTENTS(p) (&(p)->extents)
struct reditInside {
  G_EXTENTS extents;
};
#define REDIT_INSIDE_EXTENTS(p) (&(p)->extents)

// The polygon record is the polygon itself.
typedef G_PGON reditPolygon;
// The record is the polygon, so there is no member to take the address of. All three polygon
// accessors still yield a G_PGON*, and code that uses them need not care which record it has.
#define REDIT_POLYGON_POLY(p) (p)
struct reditPCrossing {
  G_PGON poly;
};
#define REDIT_PCROSSING_POLY(p) (&(p)->poly)
struct reditPInside {
  G_PGON poly;
};
#define REDIT_PINSIDE_POLY(p) (&(p)->poly)

struct reditPoint {
  G_POINT source;
  int32_t width;
};
#define REDIT_POINT_SOURCE(p) (&(p)->source)
// A second name for the source point, not another field: a value stored through one accessor is
// seen through the other.
#define REDIT_CENTER_POINT(p) (&(p)->source)
#define REDIT_POINT_WIDTH(p) ((p)->width)

struct reditLine {
  G_LINE source;
  G_LINE fit;
  int32_t width;
};
#define REDIT_LINE_SOURCE(p) (&(p)->source)
#define REDIT_LINE_FIT(p) (&(p)->fit)
#define REDIT_LINE_WIDTH(p) ((p)->width)

struct reditCircle {
  G_CIRC source;
  G_CIRC fit;
  int32_t width;
};
#define REDIT_CIRCLE_SOURCE(p) (&(p)->source)
#define REDIT_CIRCLE_FIT(p) (&(p)->fit)
#define REDIT_CIRCLE_WIDTH(p) ((p)->width)

struct reditArc {
  G_ARC source;
  G_ARC fit;
  int32_t width;
};
#define REDIT_ARC_SOURCE(p) (&(p)->source)
#define REDIT_ARC_FIT(p) (&(p)->fit)
#define REDIT_ARC_WIDTH(p) ((p)->width)

struct reditPLine {
  G_PLINE source;
  int32_t width;
};
#define REDIT_PLINE_SOURCE(p) (&(p)->source)
#define REDIT_PLINE_WIDTH(p) ((p)->width)

// The height limit comes before the width limit.
struct reditSpeckle {
  // Both limits are doubles, so an initialiser written width first, as suits reditCreate,
  // reditResize and reditCanvas, compiles here and swaps them.
  double height;
  double width;
  int32_t mode;
};
#define REDIT_SPECKLE_HEIGHT(p) ((p)->height)
#define REDIT_SPECKLE_WIDTH(p) ((p)->width)
#define REDIT_SPECKLE_MODE(p) ((p)->mode)

struct reditRasterize {
  // Shares its bits with REDIT_RASTERIZE_ERASE_SELECTION, so the colour itself must leave bit
  // 0x100 free. Colour 1 with the erase is 0x101, and the flag has to be masked off to get 1 back.
  int32_t color;
};
#define REDIT_RASTERIZE_COLOR(p) ((p)->color)
// Or'ed into the colour (the record keeps its size): the bracket begins by
// erasing the settled selection, and the erase and the drawing share one
// undo; the end puts back the picture as it was before the erase when it
// fails, and undo after it takes back both.
#define REDIT_RASTERIZE_ERASE_SELECTION 0x100

// The text picks' records are plain structures with named members.
struct reditTextLine {
  G_LINE SourceLine;
  uint32_t CharSizeMin;
  uint32_t CharSizeMax;
};
struct reditTextWindow {
  G_EXTENTS Window;
  uint32_t CharSizeMin;
  uint32_t CharSizeMax;
};

// Transform records.
struct reditMove {
  G_POINT point1, point2;
  int32_t preserve;
};
#define REDIT_MOVE_POINT1(p) (&(p)->point1)
#define REDIT_MOVE_POINT2(p) (&(p)->point2)
#define REDIT_MOVE_PRESERVE(p) ((p)->preserve)

// Matches the start of reditMove but ends before preserve. Passed with the move's code, it would
// be read past its end as soon as preserve is fetched.
struct reditCopy {
  G_POINT point1, point2;
};
#define REDIT_COPY_POINT1(p) (&(p)->point1)
#define REDIT_COPY_POINT2(p) (&(p)->point2)

struct reditRotate {
  double angle;
  G_POINT point;
  int32_t preserve;
};
#define REDIT_ROTATE_ANGLE(p) ((p)->angle)
#define REDIT_ROTATE_POINT(p) (&(p)->point)
#define REDIT_ROTATE_PRESERVE(p) ((p)->preserve)

struct reditMirror {
  double angle;
  G_POINT point;
  int32_t preserve;
};
#define REDIT_MIRROR_ANGLE(p) ((p)->angle)
#define REDIT_MIRROR_POINT(p) (&(p)->point)
#define REDIT_MIRROR_PRESERVE(p) ((p)->preserve)

struct reditScale {
  double scanline;
  double pixel;
  G_POINT point;
  int32_t preserve;
};
#define REDIT_SCALE_SCANLINE(p) ((p)->scanline)
#define REDIT_SCALE_PIXEL(p) ((p)->pixel)
#define REDIT_SCALE_POINT(p) (&(p)->point)
#define REDIT_SCALE_PRESERVE(p) ((p)->preserve)

struct reditDeskew {
  double angle;
  G_POINT point;
};
#define REDIT_DESKEW_ANGLE(p) ((p)->angle)
#define REDIT_DESKEW_POINT(p) (&(p)->point)

struct reditCrop {
  G_EXTENTS window;
};
#define REDIT_CROP_WINDOW(p) (&(p)->window)

struct reditFlip {
  int32_t type;
};
#define REDIT_FLIP_TYPE(p) ((p)->type)

struct reditTurn {
  double angle;
};
#define REDIT_TURN_ANGLE(p) ((p)->angle)

struct reditResize {
  double width;
  double height;
  G_POINT origin;
};
#define REDIT_RESIZE_WIDTH(p) ((p)->width)
#define REDIT_RESIZE_HEIGHT(p) ((p)->height)
#define REDIT_RESIZE_ORIGIN(p) (&(p)->origin)

struct reditRectArray {
  int32_t ncols, nrows;
  double xtran, ytran;
};
#define REDIT_RECT_ARRAY_NCOLS(p) ((p)->ncols)
#define REDIT_RECT_ARRAY_NROWS(p) ((p)->nrows)
#define REDIT_RECT_ARRAY_XTRAN(p) ((p)->xtran)
#define REDIT_RECT_ARRAY_YTRAN(p) ((p)->ytran)

struct reditPolarArray {
  int32_t nitems;
  G_POINT basePoint;
  G_POINT dataPoint;
  double angle;
  int32_t rotate;
};
#define REDIT_POLAR_ARRAY_NITEMS(p) ((p)->nitems)
#define REDIT_POLAR_ARRAY_BASE_POINT(p) (&(p)->basePoint)
#define REDIT_POLAR_ARRAY_DATA_POINT(p) (&(p)->dataPoint)
#define REDIT_POLAR_ARRAY_ANGLE(p) ((p)->angle)
#define REDIT_POLAR_ARRAY_ROTATE(p) ((p)->rotate)

struct reditSSelection {
  // Read and also written. Without fit, a window that scales to more than ncols or nrows is
  // trimmed here, keeping xmin and ymax: 10 units wide at pixel 100 with ncols 800 needs 1000
  // columns, so the width becomes 800 / 100 = 8 and xmax becomes xmin + 8. The trimmed window
  // stays in the record even if memory then runs out.
  G_EXTENTS window;
  // Picture rows per window unit, as pixel is columns per unit; both are read only when fit is 0.
  // Each bounds its own direction, but the drawing uses the smaller for both: with pixel 100 and
  // scanline 50, a 10 by 10 window may take 1000 columns by 500 rows and is drawn 500 by 500. If
  // either is 0, the selection is merged back and dropped, and the status is REDIT_ST_BAD_SCALE.
  double scanline;
  double pixel;
  // The two resolutions are only stamped on the finished picture; they take no part in working out
  // the scale.
  double rowdpi;
  double coldpi;
  // Read as unsigned, so -1 would mean 4294967295 rows. At a quarter turn the two counts change
  // places: nrows 600 and ncols 800 give a picture of 800 rows by 600 columns.
  int32_t nrows;
  int32_t ncols;
  // Nonzero picks the largest single scale at which the whole window fits, and leaves the window
  // untouched. A 10 by 5 window in 800 columns by 600 rows gets min(80, 120) = 80 and covers 800
  // by 400; the picture keeps its 600 rows. A window of zero width or height is refused, since the
  // scale divides by both.
  int32_t fit;
  // In radians, and matched exactly against the doubles for a quarter and three quarter turns. A
  // value that is slightly off, or negative, does not exchange rows and columns. The picture is
  // not turned here; the angle is kept in the scaled-drawing state.
  double angle;
};
#define REDIT_SCALE_SELECTION_WINDOW(p) (&(p)->window)
#define REDIT_SCALE_SELECTION_SCANLINE(p) ((p)->scanline)
#define REDIT_SCALE_SELECTION_PIXEL(p) ((p)->pixel)
#define REDIT_SCALE_SELECTION_ROWDPI(p) ((p)->rowdpi)
#define REDIT_SCALE_SELECTION_COLDPI(p) ((p)->coldpi)
#define REDIT_SCALE_SELECTION_NROWS(p) ((p)->nrows)
#define REDIT_SCALE_SELECTION_NCOLS(p) ((p)->ncols)
#define REDIT_SCALE_SELECTION_FIT(p) ((p)->fit)
#define REDIT_SCALE_SELECTION_ANGLE(p) ((p)->angle)

struct reditWarp {
  int32_t type;
  int32_t numberOfPoints;
  // The record holds only pointers, so both arrays stay the caller's and must last through the
  // call. The accessors index them unchecked, and each needs numberOfPoints entries.
  G_POINT* sourcePoints;
  G_POINT* destPoints;
};
#define REDIT_WARP_TYPE(p) ((p)->type)
#define REDIT_WARP_NUMBER_OF_POINTS(p) ((p)->numberOfPoints)
#define REDIT_WARP_SOURCE_POINT(p, i) (&(p)->sourcePoints[i])
#define REDIT_WARP_DEST_POINT(p, i) (&(p)->destPoints[i])

struct reditCanvas {
  double width;
  double height;
};
#define REDIT_CANVAS_WIDTH(p) ((p)->width)
#define REDIT_CANVAS_HEIGHT(p) ((p)->height)

struct reditRotateAll {
  double angle;
  G_POINT point;
};
#define REDIT_ROTATE_ALL_ANGLE(p) ((p)->angle)
#define REDIT_ROTATE_ALL_POINT(p) (&(p)->point)

// Display, layer and default records.
struct reditFunction {
  zoomFunc address;
  DispInitFunc initAddress;
  DispTermFunc termAddress;
  SlineFunc slineAddress;
  BitmapFunc bitmapAddress;
  int32_t* slineBuffer;
  uint32_t* bitmapBuffer;
  // The init, term, scan-line and bitmap roles take a context argument. zoomFunc has none, so a
  // function set as address must find its state some other way.
  void* context;
};
#define REDIT_FUNCTION_ADDRESS(p) ((p)->address)
#define REDIT_FUNCTION_INIT_ADDRESS(p) ((p)->initAddress)
#define REDIT_FUNCTION_TERM_ADDRESS(p) ((p)->termAddress)
#define REDIT_FUNCTION_SLINE_ADDRESS(p) ((p)->slineAddress)
#define REDIT_FUNCTION_BITMAP_ADDRESS(p) ((p)->bitmapAddress)
#define REDIT_FUNCTION_SLINE_BUFFER(p) ((p)->slineBuffer)
#define REDIT_FUNCTION_BITMAP_BUFFER(p) ((p)->bitmapBuffer)
#define REDIT_FUNCTION_CONTEXT(p) ((p)->context)

struct reditColor {
  int32_t fg, bg, hl;
  setColorFunc fn;
};
#define REDIT_COLOR_FG(p) ((p)->fg)
#define REDIT_COLOR_BG(p) ((p)->bg)
#define REDIT_COLOR_HL(p) ((p)->hl)
#define REDIT_COLOR_FN(p) ((p)->fn)

struct reditZoom {
  G_EXTENTS viewport;
  // Rows come before columns, but x comes before y. All four are int32_t, so naming the fields is
  // surer than a positional initialiser.
  int32_t canvasNrows, canvasNcols, canvasOffsx, canvasOffsy;
};
#define REDIT_ZOOM_VIEWPORT(p) (&(p)->viewport)
#define REDIT_ZOOM_CANVAS_NROWS(p) ((p)->canvasNrows)
#define REDIT_ZOOM_CANVAS_NCOLS(p) ((p)->canvasNcols)
#define REDIT_ZOOM_CANVAS_OFFSX(p) ((p)->canvasOffsx)
#define REDIT_ZOOM_CANVAS_OFFSY(p) ((p)->canvasOffsy)

struct reditLayerZoom {
  G_EXTENTS viewport;
  int32_t canvasNrows, canvasNcols, canvasOffsx, canvasOffsy, layernum;
};
#define REDIT_LAYER_ZOOM_VIEWPORT(p) (&(p)->viewport)
#define REDIT_LAYER_ZOOM_CANVAS_NROWS(p) ((p)->canvasNrows)
#define REDIT_LAYER_ZOOM_CANVAS_NCOLS(p) ((p)->canvasNcols)
#define REDIT_LAYER_ZOOM_CANVAS_OFFSX(p) ((p)->canvasOffsx)
#define REDIT_LAYER_ZOOM_CANVAS_OFFSY(p) ((p)->canvasOffsy)
#define REDIT_LAYER_ZOOM_LAYERNUM(p) ((p)->layernum)

struct reditZoomSelection {
  double rowDpi;
  double columnDpi;
  zoomFunc function;
};
#define REDIT_ZOOM_SELECT_ROW_DPI(p) ((p)->rowDpi)
#define REDIT_ZOOM_SELECT_COLUMN_DPI(p) ((p)->columnDpi)
#define REDIT_ZOOM_SELECT_FUNCTION(p) ((p)->function)

struct reditDefaults {
  double rowDpi;
  double columnDpi;
};
typedef reditDefaults reditDefaultsPacket;
#define REDIT_DEFAULT_ROW_DPI(p) ((p)->rowDpi)
#define REDIT_DEFAULT_COLUMN_DPI(p) ((p)->columnDpi)

struct reditCurRastLayer {
  int32_t layer;
};
#define REDIT_CUR_RASTER_LAYER(p) ((p)->layer)

struct reditLayerVisible {
  // The value comes before the layer: {1, 3} gives value 1 to layer 3. reditLayerInsert starts
  // with its layer instead.
  int32_t value;
  int32_t layer;
};
#define REDIT_LAYER_VISIBLE_VALUE(p) ((p)->value)
#define REDIT_LAYER_VISIBLE_LAYER(p) ((p)->layer)

struct reditLayerColor {
  int32_t color;
  int32_t hilite;
  int32_t layer;
};
#define REDIT_LAYER_COLOR_VALUE(p) ((p)->color)
#define REDIT_LAYER_HILITE_VALUE(p) ((p)->hilite)
#define REDIT_LAYER_COLOR_LAYER(p) ((p)->layer)

struct reditLayerInsert {
  int32_t layer;
  double units;
  G_POINT origin;
};
#define REDIT_LAYER_INSERT_LAYER(p) ((p)->layer)
#define REDIT_LAYER_INSERT_UNITS(p) ((p)->units)
#define REDIT_LAYER_INSERT_ORIGIN(p) (&(p)->origin)

struct reditLayerStatus {
  double imageWidth, imageHeight, imageRowDpi, imageColumnDpi;
  double worldInsertX, worldInsertY, inchesPerUserUnit;
  int32_t layernum;
};
#define REDIT_LAYER_STATUS_IMAGE_WIDTH(p) ((p)->imageWidth)
#define REDIT_LAYER_STATUS_IMAGE_HEIGHT(p) ((p)->imageHeight)
#define REDIT_LAYER_STATUS_IMAGE_ROW_DPI(p) ((p)->imageRowDpi)
#define REDIT_LAYER_STATUS_IMAGE_COLUMN_DPI(p) ((p)->imageColumnDpi)
#define REDIT_LAYER_STATUS_WORLDINSERTX(p) ((p)->worldInsertX)
#define REDIT_LAYER_STATUS_WORLDINSERTY(p) ((p)->worldInsertY)
#define REDIT_LAYER_STATUS_INCHESPERUSERUNIT(p) ((p)->inchesPerUserUnit)
#define REDIT_LAYER_STATUS_LAYERNUM(p) ((p)->layernum)

// Measurement and row records.
struct reditSnap {
  G_POINT source;
  int32_t mode;
  double aperture;
  double tolerance;
  G_POINT result;
  uint32_t type;
};
#define REDIT_SNAP_SOURCE(p) (&(p)->source)
#define REDIT_SNAP_MODE(p) ((p)->mode)
#define REDIT_SNAP_APERTURE(p) ((p)->aperture)
#define REDIT_SNAP_TOLERANCE(p) ((p)->tolerance)
#define REDIT_SNAP_RESULT(p) (&(p)->result)
#define REDIT_SNAP_TYPE(p) ((p)->type)

struct reditRow {
  // Counted from 0 and checked against the current image: a negative number, or one equal to the
  // row count, gives REDIT_ST_FAILED.
  int32_t number;
  // The caller's buffer of (columns + 31) / 32 words, so 100 columns need 4. A read clears them
  // all before filling them. A write masks the last word, keeping 4 pixels of it for 100 columns,
  // so stray bits there do no harm. Null gives REDIT_ST_FAILED.
  uint32_t* bits;
};
#define REDIT_ROW_NUMBER(p) ((p)->number)
#define REDIT_ROW_BITS(p) ((p)->bits)
