// The traced statements of every command code: which fields each writes, in
// which order, under which accessor expression and in which number format.
#include "engine/tracetable.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "engine/rasteredit.h"

namespace {

using K = TraceKind;

// Narrows offsetof to the 32-bit offset an item carries. The reader adds it to the record's first
// byte, so T has to be the very type whose size the command's row gives.
#define OFF(T, f) uint32_t(offsetof(T, f))
// Shorthand for the plain numeric fields. The kind fixes how many bytes the replay stores: Real
// and Angle a double, Int an int32_t, so it has to match the member's type.
#define REAL(T, f, lhs) {K::Real, lhs, OFF(T, f)}
#define ANGLE(T, f, lhs) {K::Angle, lhs, OFF(T, f)}
#define INT(T, f, lhs) {K::Int, lhs, OFF(T, f)}
// Gives two items, x before y, under accessors wrapped round expr by string literal concatenation:
// REDIT_PASTE_INSERT(&aHandlePaste) becomes G_XPOINT(&REDIT_PASTE_INSERT(&aHandlePaste)). The
// coordinate's offset within G_POINT is added to that of f, so f has to mark where the G_POINT
// starts.
#define POINT(T, f, expr)                                            \
  {K::Real, "G_XPOINT(&" expr ")", OFF(T, f) + OFF(G_POINT, x)},     \
  {K::Real, "G_YPOINT(&" expr ")", OFF(T, f) + OFF(G_POINT, y)}
// Four items, the minimum corner before the maximum, with offsets summed as in POINT. expr has to
// be a string literal here too, or the pieces would not join.
#define EXTENTS(T, f, expr)                                                  \
  {K::Real, "G_EXTENTS_XMIN(&" expr ")", OFF(T, f) + OFF(G_EXTENTS, xmin)},  \
  {K::Real, "G_EXTENTS_YMIN(&" expr ")", OFF(T, f) + OFF(G_EXTENTS, ymin)},  \
  {K::Real, "G_EXTENTS_XMAX(&" expr ")", OFF(T, f) + OFF(G_EXTENTS, xmax)},  \
  {K::Real, "G_EXTENTS_YMAX(&" expr ")", OFF(T, f) + OFF(G_EXTENTS, ymax)}

// The name is set by a strcpy line in a script and the other fields by assignments. A callback is
// listed with the function name the trace gives it; the replay takes that name, 0 or NULL and
// stores null for each of them. The closing 2 is the item's gap, which traceAssignment() uses
// instead of aligning the '='.
constexpr TraceItem kLoad[] = {
    {K::FileName, "REDIT_LOAD_FN(&aHandleLoad)", OFF(reditLoad, fn)},
    ANGLE(reditLoad, angle, "REDIT_LOAD_ANGLE(&aHandleLoad)"),
    INT(reditLoad, fmt, "REDIT_LOAD_FMT(&aHandleLoad)"),
    REAL(reditLoad, columnDpi, "REDIT_LOAD_COLUMN_DPI(&aHandleLoad)"),
    REAL(reditLoad, rowDpi, "REDIT_LOAD_ROW_DPI(&aHandleLoad)"),
    {K::Role, "REDIT_LOAD_CALLBACK(&aHandleLoad)", OFF(reditLoad, callback), "setLoadFunc", "0",
     2},
};
constexpr TraceItem kSave[] = {
    {K::FileName, "REDIT_SAVE_FN(&aHandleSave)", OFF(reditSave, fn)},
    ANGLE(reditSave, angle, "REDIT_SAVE_ANGLE(&aHandleSave)"),
    INT(reditSave, fmt, "REDIT_SAVE_FMT(&aHandleSave)"),
    {K::Role, "REDIT_SAVE_CALLBACK(&aHandleSave)", OFF(reditSave, callback), "setSaveFunc", "0",
     2},
};
constexpr TraceItem kPaste[] = {
    {K::FileName, "REDIT_PASTE_FN(&aHandlePaste)", OFF(reditPaste, fn)},
    POINT(reditPaste, insert, "REDIT_PASTE_INSERT(&aHandlePaste)"),
    INT(reditPaste, fmt, "REDIT_PASTE_FMT(&aHandlePaste)"),
    REAL(reditPaste, columnDpi, "REDIT_PASTE_COLUMN_DPI(&aHandlePaste)"),
    REAL(reditPaste, rowDpi, "REDIT_PASTE_ROW_DPI(&aHandlePaste)"),
};
constexpr TraceItem kCut[] = {
    {K::FileName, "REDIT_CUT_FN(&aHandleCut)", OFF(reditCut, fn)},
    EXTENTS(reditCut, window, "REDIT_CUT_WINDOW(&aHandleCut)"),
    INT(reditCut, fmt, "REDIT_CUT_FMT(&aHandleCut)"),
};
constexpr TraceItem kSaveSelection[] = {
    {K::FileName, "REDIT_SAVE_SELECTION_FN(&aHandleSaveSelection)", OFF(reditSaveSelection, fn)},
    INT(reditSaveSelection, fmt, "REDIT_SAVE_SELECTION_FMT(&aHandleSaveSelection)"),
};
// Here the row resolution comes before the column one, the other way round from load and paste.
// The order of a list is the order of its statements in the trace, so sorting these alike would
// change the text.
constexpr TraceItem kCreate[] = {
    REAL(reditCreate, width, "REDIT_CREATE_WIDTH(&aHandleCreate)"),
    REAL(reditCreate, height, "REDIT_CREATE_HEIGHT(&aHandleCreate)"),
    REAL(reditCreate, rowDpi, "REDIT_CREATE_ROW_DPI(&aHandleCreate)"),
    REAL(reditCreate, colDpi, "REDIT_CREATE_COL_DPI(&aHandleCreate)"),
};
// Serves REDIT_WINDOW and REDIT_OUTSIDE_WINDOW, which also share the aHandleWindow variable: in a
// replay, a window set for one is still there when the other is called.
constexpr TraceItem kWindow[] = {EXTENTS(reditWindow, extents, "REDIT_WINDOW_EXTENTS(&aHandleWindow)")};
constexpr TraceItem kCrop[] = {EXTENTS(reditCrop, window, "REDIT_CROP_WINDOW(&aHandleCrop)")};
constexpr TraceItem kCrossing[] = {
    EXTENTS(reditCrossing, extents, "REDIT_CROSSING_EXTENTS(&aHandleCrossing)")};
constexpr TraceItem kInside[] = {EXTENTS(reditInside, extents, "REDIT_INSIDE_EXTENTS(&aHandleInside)")};
// Offset 0 says that the record is read as a G_PGON from its first byte. One Vertices item yields
// two targets in the reader, the count and the list, and the call is refused when the count
// exceeds the points given. REDIT_FONT uses the same list and variable.
constexpr TraceItem kPolygon[] = {
    {K::Vertices, "REDIT_POLYGON_POLY(&aHandlePolygon)", 0, "G_PGON"}};
// Differs from the polygon in taking the offset from the poly member; the reader casts the bytes
// at that offset to a G_PGON, so the member has to have that layout.
constexpr TraceItem kPCrossing[] = {
    {K::Vertices, "REDIT_PCROSSING_POLY(&aHandlePCrossing)", OFF(reditPCrossing, poly), "G_PGON"}};
constexpr TraceItem kPInside[] = {
    {K::Vertices, "REDIT_PINSIDE_POLY(&aHandlePInside)", OFF(reditPInside, poly), "G_PGON"}};
// The G_PLINE prefix changes the accessors in the text only: the reader fills count and list
// through the G_PGON layout, so the two types have to agree on both members. The flag is a Short
// and is stored as two bytes; Int would run into what follows it.
constexpr TraceItem kPLine[] = {
    {K::Vertices, "REDIT_PLINE_SOURCE(&aHandlePLine)", OFF(reditPLine, source), "G_PLINE"},
    // The closing flag decides whether the last segment is drawn.
    {K::Short, "G_PLINE_CLOSED(&REDIT_PLINE_SOURCE(&aHandlePLine))",
     OFF(reditPLine, source) + OFF(G_PLINE, closed)},
    INT(reditPLine, width, "REDIT_PLINE_WIDTH(&aHandlePLine)"),
};
constexpr TraceItem kLine[] = {
    REAL(reditLine, source.x1, "G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine))"),
    REAL(reditLine, source.y1, "G_LINE_Y1(&REDIT_LINE_SOURCE(&aHandleLine))"),
    REAL(reditLine, source.x2, "G_LINE_X2(&REDIT_LINE_SOURCE(&aHandleLine))"),
    REAL(reditLine, source.y2, "G_LINE_Y2(&REDIT_LINE_SOURCE(&aHandleLine))"),
    INT(reditLine, width, "REDIT_LINE_WIDTH(&aHandleLine)"),
};
constexpr TraceItem kArc[] = {
    REAL(reditArc, source.xcenter, "G_ARC_XCENTER(&REDIT_ARC_SOURCE(&aHandleArc))"),
    REAL(reditArc, source.ycenter, "G_ARC_YCENTER(&REDIT_ARC_SOURCE(&aHandleArc))"),
    ANGLE(reditArc, source.stangle, "G_ARC_STANGLE(&REDIT_ARC_SOURCE(&aHandleArc))"),
    ANGLE(reditArc, source.endangle, "G_ARC_ENDANGLE(&REDIT_ARC_SOURCE(&aHandleArc))"),
    REAL(reditArc, source.radius, "G_ARC_RADIUS(&REDIT_ARC_SOURCE(&aHandleArc))"),
    INT(reditArc, width, "REDIT_ARC_WIDTH(&aHandleArc)"),
};
constexpr TraceItem kCircle[] = {
    REAL(reditCircle, source.xcenter, "G_CIRC_XCENTER(&REDIT_CIRCLE_SOURCE(&aHandleCircle))"),
    REAL(reditCircle, source.ycenter, "G_CIRC_YCENTER(&REDIT_CIRCLE_SOURCE(&aHandleCircle))"),
    REAL(reditCircle, source.radius, "G_CIRC_RADIUS(&REDIT_CIRCLE_SOURCE(&aHandleCircle))"),
    INT(reditCircle, width, "REDIT_CIRCLE_WIDTH(&aHandleCircle)"),
};
// Shared by REDIT_POINT, REDIT_CONTOURIOP, REDIT_WIDTH and REDIT_SPECKLE_SIZE, which all name
// aHandlePoint. In a replay their statements fill one record, so a width set before one of them is
// still set for the next.
constexpr TraceItem kPoint[] = {
    POINT(reditPoint, source, "REDIT_POINT_SOURCE(&aHandlePoint)"),
    INT(reditPoint, width, "REDIT_POINT_WIDTH(&aHandlePoint)"),
};
// Same field as the point's source but under another accessor, so both spellings are targets for
// the one aHandlePoint record. Width is not listed; the record passed on keeps whatever an earlier
// statement gave it.
constexpr TraceItem kCenter[] = {POINT(reditPoint, source, "REDIT_CENTER_POINT(&aHandlePoint)")};
// The record is itself a G_POINT. The macro adds the offset of x to that of each coordinate, which
// comes out right as long as x stands at offset 0; the accessor then reads
// G_XPOINT(&aHandleObject).
constexpr TraceItem kObject[] = {POINT(G_POINT, x, "aHandleObject")};
// Its command is Hidden: the call line shows NULL, so the replay insists that this colour has been
// set before and passes the record all the same.
constexpr TraceItem kRasterize[] = {
    INT(reditRasterize, color, "REDIT_RASTERIZE_COLOR(&aHandleRasterize)")};
constexpr TraceItem kMove[] = {
    POINT(reditMove, point1, "REDIT_MOVE_POINT1(&aHandleMove)"),
    POINT(reditMove, point2, "REDIT_MOVE_POINT2(&aHandleMove)"),
    INT(reditMove, preserve, "REDIT_MOVE_PRESERVE(&aHandleMove)"),
};
constexpr TraceItem kCopy[] = {
    POINT(reditCopy, point1, "REDIT_COPY_POINT1(&aHandleCopy)"),
    POINT(reditCopy, point2, "REDIT_COPY_POINT2(&aHandleCopy)"),
};
constexpr TraceItem kRotate[] = {
    ANGLE(reditRotate, angle, "REDIT_ROTATE_ANGLE(&aHandleRotate)"),
    POINT(reditRotate, point, "REDIT_ROTATE_POINT(&aHandleRotate)"),
    INT(reditRotate, preserve, "REDIT_ROTATE_PRESERVE(&aHandleRotate)"),
};
constexpr TraceItem kMirror[] = {
    ANGLE(reditMirror, angle, "REDIT_MIRROR_ANGLE(&aHandleMirror)"),
    POINT(reditMirror, point, "REDIT_MIRROR_POINT(&aHandleMirror)"),
    INT(reditMirror, preserve, "REDIT_MIRROR_PRESERVE(&aHandleMirror)"),
};
constexpr TraceItem kDeskew[] = {
    ANGLE(reditDeskew, angle, "REDIT_DESKEW_ANGLE(&aHandleDeskew)"),
    POINT(reditDeskew, point, "REDIT_DESKEW_POINT(&aHandleDeskew)"),
};
constexpr TraceItem kRotateAll[] = {
    ANGLE(reditRotateAll, angle, "REDIT_ROTATE_ALL_ANGLE(&aHandleRotateAll)"),
    POINT(reditRotateAll, point, "REDIT_ROTATE_ALL_POINT(&aHandleRotateAll)"),
};
constexpr TraceItem kSpeckle[] = {
    REAL(reditSpeckle, width, "REDIT_SPECKLE_WIDTH(&aHandleSpeckle)"),
    REAL(reditSpeckle, height, "REDIT_SPECKLE_HEIGHT(&aHandleSpeckle)"),
    INT(reditSpeckle, mode, "REDIT_SPECKLE_MODE(&aHandleSpeckle)"),
};
constexpr TraceItem kScale[] = {
    REAL(reditScale, scanline, "REDIT_SCALE_SCANLINE(&aHandleScale)"),
    REAL(reditScale, pixel, "REDIT_SCALE_PIXEL(&aHandleScale)"),
    POINT(reditScale, point, "REDIT_SCALE_POINT(&aHandleScale)"),
    INT(reditScale, preserve, "REDIT_SCALE_PRESERVE(&aHandleScale)"),
};
constexpr TraceItem kFlip[] = {INT(reditFlip, type, "REDIT_FLIP_TYPE(&aHandleFlip)")};
constexpr TraceItem kCanvas[] = {
    REAL(reditCanvas, width, "REDIT_CANVAS_WIDTH(&aHandleCanvas)"),
    REAL(reditCanvas, height, "REDIT_CANVAS_HEIGHT(&aHandleCanvas)"),
};
constexpr TraceItem kTurn[] = {ANGLE(reditTurn, angle, "REDIT_TURN_ANGLE(&aHandleTurn)")};
// The origin follows the size. Leaving it out of a script gives 0, 0 the first time, because a new
// record starts as zero bytes.
constexpr TraceItem kResize[] = {
    REAL(reditResize, width, "REDIT_RESIZE_WIDTH(&aHandleResize)"),
    REAL(reditResize, height, "REDIT_RESIZE_HEIGHT(&aHandleResize)"),
    POINT(reditResize, origin, "REDIT_RESIZE_ORIGIN(&aHandleResize)"),
};
// The accessors say SCALE_SELECTION while type and variable say SSelection. Each spelling has its
// use: the reader looks up the accessor and checks the call line against the variable, and the
// row's size comes from the type.
constexpr TraceItem kSSelection[] = {
    EXTENTS(reditSSelection, window, "REDIT_SCALE_SELECTION_WINDOW(&aHandleSSelection)"),
    REAL(reditSSelection, coldpi, "REDIT_SCALE_SELECTION_COLDPI(&aHandleSSelection)"),
    REAL(reditSSelection, rowdpi, "REDIT_SCALE_SELECTION_ROWDPI(&aHandleSSelection)"),
    REAL(reditSSelection, scanline, "REDIT_SCALE_SELECTION_SCANLINE(&aHandleSSelection)"),
    REAL(reditSSelection, pixel, "REDIT_SCALE_SELECTION_PIXEL(&aHandleSSelection)"),
    INT(reditSSelection, nrows, "REDIT_SCALE_SELECTION_NROWS(&aHandleSSelection)"),
    INT(reditSSelection, ncols, "REDIT_SCALE_SELECTION_NCOLS(&aHandleSSelection)"),
    ANGLE(reditSSelection, angle, "REDIT_SCALE_SELECTION_ANGLE(&aHandleSSelection)"),
    INT(reditSSelection, fit, "REDIT_SCALE_SELECTION_FIT(&aHandleSSelection)"),
};
// These accessors take the variable without '&', though the call line has &aHandleRectArray. The
// reader compares the text exactly, blanks aside, so adding the '&' here would make scripts with
// the present spelling fail.
constexpr TraceItem kRectArray[] = {
    INT(reditRectArray, ncols, "REDIT_RECT_ARRAY_NCOLS(aHandleRectArray)"),
    INT(reditRectArray, nrows, "REDIT_RECT_ARRAY_NROWS(aHandleRectArray)"),
    REAL(reditRectArray, xtran, "REDIT_RECT_ARRAY_XTRAN(aHandleRectArray)"),
    REAL(reditRectArray, ytran, "REDIT_RECT_ARRAY_YTRAN(aHandleRectArray)"),
};
// Mixes both spellings: the points go through &aHandlePolarArray, the plain fields do not. Its
// angle is listed as Real and not as Angle, which the replay parses alike; the difference lies in
// the number format of the written trace.
constexpr TraceItem kPolarArray[] = {
    INT(reditPolarArray, nitems, "REDIT_POLAR_ARRAY_NITEMS(aHandlePolarArray)"),
    POINT(reditPolarArray, basePoint, "REDIT_POLAR_ARRAY_BASE_POINT(&aHandlePolarArray)"),
    POINT(reditPolarArray, dataPoint, "REDIT_POLAR_ARRAY_DATA_POINT(&aHandlePolarArray)"),
    REAL(reditPolarArray, angle, "REDIT_POLAR_ARRAY_ANGLE(aHandlePolarArray)"),
    INT(reditPolarArray, rotate, "REDIT_POLAR_ARRAY_ROTATE(aHandlePolarArray)"),
};
// Pointers have no value that a script could carry, so each is listed with a fixed text. A script
// may repeat that text or give 0 or NULL, and the field becomes null either way: a replayed
// REDIT_FUNCTION passes on a record without callbacks, buffers or context.
constexpr TraceItem kFunction[] = {
    {K::Fixed, "REDIT_FUNCTION_ADDRESS(&aHandleFunction)", OFF(reditFunction, address), "zoomFunc"},
    {K::Fixed, "REDIT_FUNCTION_INIT_ADDRESS(&aHandleFunction)", OFF(reditFunction, initAddress),
     "DispInitFunc"},
    {K::Fixed, "REDIT_FUNCTION_TERM_ADDRESS(&aHandleFunction)", OFF(reditFunction, termAddress),
     "DispTermFunc"},
    {K::Fixed, "REDIT_FUNCTION_SLINE_ADDRESS(&aHandleFunction)", OFF(reditFunction, slineAddress),
     "SlineFunc"},
    {K::Fixed, "REDIT_FUNCTION_BITMAP_ADDRESS(&aHandleFunction)",
     OFF(reditFunction, bitmapAddress), "BitmapFunc"},
    {K::Fixed, "REDIT_FUNCTION_SLINE_BUFFER(&aHandleFunction)", OFF(reditFunction, slineBuffer),
     "SlineBuff"},
    {K::Fixed, "REDIT_FUNCTION_BITMAP_BUFFER(&aHandleFunction)", OFF(reditFunction, bitmapBuffer),
     "BitmapBuff"},
    {K::Fixed, "REDIT_FUNCTION_CONTEXT(&aHandleFunction)", OFF(reditFunction, context),
     "&userContext"},
};
constexpr TraceItem kColor[] = {
    INT(reditColor, fg, "REDIT_COLOR_FG(&aHandleColor)"),
    INT(reditColor, bg, "REDIT_COLOR_BG(&aHandleColor)"),
    INT(reditColor, hl, "REDIT_COLOR_HL(&aHandleColor)"),
    {K::Role, "REDIT_COLOR_FN(&aHandleColor)", OFF(reditColor, fn), "setColorFunc", "0"},
};
// Rows come before columns here and after them in the layer zoom below. Both orders are part of
// the trace text; the replay does not depend on them.
constexpr TraceItem kZoom[] = {
    EXTENTS(reditZoom, viewport, "REDIT_ZOOM_VIEWPORT(&aHandleZoom)"),
    INT(reditZoom, canvasNrows, "REDIT_ZOOM_CANVAS_NROWS(&aHandleZoom)"),
    INT(reditZoom, canvasNcols, "REDIT_ZOOM_CANVAS_NCOLS(&aHandleZoom)"),
    INT(reditZoom, canvasOffsx, "REDIT_ZOOM_CANVAS_OFFSX(&aHandleZoom)"),
    INT(reditZoom, canvasOffsy, "REDIT_ZOOM_CANVAS_OFFSY(&aHandleZoom)"),
};
constexpr TraceItem kLayerZoom[] = {
    EXTENTS(reditLayerZoom, viewport, "REDIT_LAYER_ZOOM_VIEWPORT(&aHandleLayerZoom)"),
    INT(reditLayerZoom, canvasNcols, "REDIT_LAYER_ZOOM_CANVAS_NCOLS(&aHandleLayerZoom)"),
    INT(reditLayerZoom, canvasNrows, "REDIT_LAYER_ZOOM_CANVAS_NROWS(&aHandleLayerZoom)"),
    INT(reditLayerZoom, canvasOffsx, "REDIT_LAYER_ZOOM_CANVAS_OFFSX(&aHandleLayerZoom)"),
    INT(reditLayerZoom, canvasOffsy, "REDIT_LAYER_ZOOM_CANVAS_OFFSY(&aHandleLayerZoom)"),
    INT(reditLayerZoom, layernum, "REDIT_LAYER_ZOOM_LAYERNUM(&aHandleLayerZoom)"),
};
constexpr TraceItem kZoomSelection[] = {
    REAL(reditZoomSelection, rowDpi, "REDIT_ZOOM_SELECT_ROW_DPI(&aHandleZoomSelection)"),
    REAL(reditZoomSelection, columnDpi, "REDIT_ZOOM_SELECT_COLUMN_DPI(&aHandleZoomSelection)"),
    {K::Fixed, "REDIT_ZOOM_SELECT_FUNCTION(&aHandleZoomSelection)",
     OFF(reditZoomSelection, function), "zoomFunc"},
};
// Filled through aHandlereditDefaults, whereas REDIT_GET_DEFAULTS hands over
// aHandleDefaultsPacket. Values that a get call writes into its packet therefore do not reach this
// record; a script has to set them itself.
constexpr TraceItem kSetDefaults[] = {
    REAL(reditDefaults, rowDpi, "REDIT_DEFAULT_ROW_DPI(&aHandlereditDefaults)"),
    REAL(reditDefaults, columnDpi, "REDIT_DEFAULT_COLUMN_DPI(&aHandlereditDefaults)"),
};
constexpr TraceItem kCurRastLayer[] = {
    INT(reditCurRastLayer, layer, "REDIT_CUR_RASTER_LAYER(&aHandleCurRastLayer)")};
constexpr TraceItem kLayerVisible[] = {
    INT(reditLayerVisible, value, "REDIT_LAYER_VISIBLE_VALUE(&aHandleLayerVisible)"),
    INT(reditLayerVisible, layer, "REDIT_LAYER_VISIBLE_LAYER(&aHandleLayerVisible)"),
};
constexpr TraceItem kLayerColor[] = {
    INT(reditLayerColor, color, "REDIT_LAYER_COLOR_VALUE(&aHandleLayerColor)"),
    INT(reditLayerColor, hilite, "REDIT_LAYER_HILITE_VALUE(&aHandleLayerColor)"),
    INT(reditLayerColor, layer, "REDIT_LAYER_COLOR_LAYER(&aHandleLayerColor)"),
};
// The layer is an Int and units a double. Swapping the two macros would still compile but store 4
// bytes into an 8-byte field, or 8 into 4.
constexpr TraceItem kLayerInsert[] = {
    INT(reditLayerInsert, layer, "REDIT_LAYER_INSERT_LAYER(&aHandleLayerInsert)"),
    REAL(reditLayerInsert, units, "REDIT_LAYER_INSERT_UNITS(&aHandleLayerInsert)"),
    POINT(reditLayerInsert, origin, "REDIT_LAYER_INSERT_ORIGIN(&aHandleLayerInsert)"),
};
constexpr TraceItem kLayerStatus[] = {
    REAL(reditLayerStatus, imageWidth, "REDIT_LAYER_STATUS_IMAGE_WIDTH(&aHandleLayerStatus)"),
    REAL(reditLayerStatus, imageHeight, "REDIT_LAYER_STATUS_IMAGE_HEIGHT(&aHandleLayerStatus)"),
    REAL(reditLayerStatus, imageRowDpi, "REDIT_LAYER_STATUS_IMAGE_ROW_DPI(&aHandleLayerStatus)"),
    REAL(reditLayerStatus, imageColumnDpi,
         "REDIT_LAYER_STATUS_IMAGE_COLUMN_DPI(&aHandleLayerStatus)"),
    REAL(reditLayerStatus, worldInsertX, "REDIT_LAYER_STATUS_WORLDINSERTX(&aHandleLayerStatus)"),
    REAL(reditLayerStatus, worldInsertY, "REDIT_LAYER_STATUS_WORLDINSERTY(&aHandleLayerStatus)"),
    REAL(reditLayerStatus, inchesPerUserUnit,
         "REDIT_LAYER_STATUS_INCHESPERUSERUNIT(&aHandleLayerStatus)"),
    INT(reditLayerStatus, layernum, "REDIT_LAYER_STATUS_LAYERNUM(&aHandleLayerStatus)"),
};
// type is the one Uint here: values up to 4294967295 pass and negative ones are refused, while
// mode, an Int, ends at 2147483647 and may be negative.
constexpr TraceItem kSnap[] = {
    POINT(reditSnap, source, "REDIT_SNAP_SOURCE(&aHandleSnap)"),
    INT(reditSnap, mode, "REDIT_SNAP_MODE(&aHandleSnap)"),
    REAL(reditSnap, aperture, "REDIT_SNAP_APERTURE(&aHandleSnap)"),
    REAL(reditSnap, tolerance, "REDIT_SNAP_TOLERANCE(&aHandleSnap)"),
    {K::Uint, "REDIT_SNAP_TYPE(&aHandleSnap)", OFF(reditSnap, type)},
};
// Has a Vertices item among plain fields, so the call fails when the rectify polygon's count
// exceeds the points given. A count of 0, which a fresh record has, needs no list. The four fields
// after it belong to the record like the rest and keep their last values.
constexpr TraceItem kConvert[] = {
    REAL(reditConvert, orthoTolerance, "REDIT_CONVERT_ORTHO_TOLERANCE(&aHandleConvert)"),
    INT(reditConvert, orthoUseWidth, "REDIT_CONVERT_ORTHO_USE_WIDTH(&aHandleConvert)"),
    REAL(reditConvert, gridTolerance, "REDIT_CONVERT_GRID_TOLERANCE(&aHandleConvert)"),
    INT(reditConvert, gridUseWidth, "REDIT_CONVERT_GRID_USE_WIDTH(&aHandleConvert)"),
    INT(reditConvert, composedSegments, "REDIT_CONVERT_COMPOSED_SEGMENTS(&aHandleConvert)"),
    INT(reditConvert, promoteAlignments, "REDIT_CONVERT_PROMOTE_ALIGNMENTS(&aHandleConvert)"),
    INT(reditConvert, erase, "REDIT_CONVERT_ERASE(&aHandleConvert)"),
    {K::Fixed, "REDIT_CONVERT_FUNCTION(&aHandleConvert)", OFF(reditConvert, function),
     "convertCallBack"},
    {K::Vertices, "REDIT_CONVERT_RECTIFY_INFO(&aHandleConvert)", OFF(reditConvert, rectifyInfo),
     "G_PGON"},
    // What else reaches the front end, which the replay needs to convert alike.
    INT(reditConvert, arrowheads, "REDIT_CONVERT_ARROWHEADS(&aHandleConvert)"),
    INT(reditConvert, linestyle, "REDIT_CONVERT_LINESTYLE(&aHandleConvert)"),
    INT(reditConvert, useReferences, "REDIT_CONVERT_USE_REFERENCES(&aHandleConvert)"),
    INT(reditConvert, gapJump, "REDIT_CONVERT_GAP_JUMP(&aHandleConvert)"),
};
// The width list is either &aLineWidths[0] or NULL in a script; the reader remembers which and
// points the field at its own array at the call. Its entries are set by aLineWidths lines, not
// through this table. Units is one byte, given as a quoted character or a code from 0 to 255.
constexpr TraceItem kContour[] = {
    REAL(reditContour, lineWidthMax, "REDIT_CONTOUR_LINE_WIDTH_MAX(&aHandleContour)"),
    REAL(reditContour, smoothing, "REDIT_CONTOUR_SMOOTHING(&aHandleContour)"),
    INT(reditContour, composeSegments, "REDIT_CONTOUR_COMPOSE_SEGMENTS(&aHandleContour)"),
    INT(reditContour, layerFill, "REDIT_CONTOUR_LAYER_FILL(&aHandleContour)"),
    INT(reditContour, textString, "REDIT_CONTOUR_TEXT_STRING(&aHandleContour)"),
    REAL(reditContour, textOption, "REDIT_CONTOUR_TEXT_OPTION(&aHandleContour)"),
    INT(reditContour, erase, "REDIT_CONTOUR_ERASE(&aHandleContour)"),
    {K::Fixed, "REDIT_CONTOUR_FUNCTION(&aHandleContour)", OFF(reditContour, function),
     "contourCallBack"},
    // What else reaches the front end, which the replay needs to convert alike.
    {K::Widths, "REDIT_CONTOUR_LINE_WIDTHS(&aHandleContour)", OFF(reditContour, lineWidths)},
    {K::Char, "REDIT_CONTOUR_UNITS(&aHandleContour)", OFF(reditContour, units)},
};
// Serves REDIT_AUTOCLEAN and REDIT_AUTOCLEANIOP through one variable. The blank in the cast
// belongs to the trace text; the reader squeezes it out of both the key and the script line before
// comparing. Written out because the INT macro has no place for a gap.
constexpr TraceItem kClean[] = {
    {K::Int, "REDIT_CLEAN_MODE((reditClean *)&aHandleClean)", OFF(reditClean, mode), nullptr,
     nullptr, 2}};
// These accessors use '->' and a blank after the parenthesis, yet the call line is checked for
// &aHandleTextLine. The gap of 1 puts a single blank before '=' whatever the length:
// aHandleTextLine->CharSizeMin has 28 characters and would get 15 if aligned.
constexpr TraceItem kTextLine[] = {
    {K::Real, "G_LINE_X1( &(aHandleTextLine->SourceLine))", OFF(reditTextLine, SourceLine.x1),
     nullptr, nullptr, 1},
    {K::Real, "G_LINE_Y1( &(aHandleTextLine->SourceLine))", OFF(reditTextLine, SourceLine.y1),
     nullptr, nullptr, 1},
    {K::Real, "G_LINE_X2( &(aHandleTextLine->SourceLine))", OFF(reditTextLine, SourceLine.x2),
     nullptr, nullptr, 1},
    {K::Real, "G_LINE_Y2( &(aHandleTextLine->SourceLine))", OFF(reditTextLine, SourceLine.y2),
     nullptr, nullptr, 1},
    {K::Uint, "aHandleTextLine->CharSizeMin", OFF(reditTextLine, CharSizeMin), nullptr, nullptr, 1},
    {K::Uint, "aHandleTextLine->CharSizeMax", OFF(reditTextLine, CharSizeMax), nullptr, nullptr, 1},
};
constexpr TraceItem kTextWindow[] = {
    {K::Real, "G_EXTENTS_XMIN( &(aHandleTextWindow->Window))", OFF(reditTextWindow, Window.xmin),
     nullptr, nullptr, 1},
    {K::Real, "G_EXTENTS_YMIN( &(aHandleTextWindow->Window))", OFF(reditTextWindow, Window.ymin),
     nullptr, nullptr, 1},
    {K::Real, "G_EXTENTS_XMAX( &(aHandleTextWindow->Window))", OFF(reditTextWindow, Window.xmax),
     nullptr, nullptr, 1},
    {K::Real, "G_EXTENTS_YMAX( &(aHandleTextWindow->Window))", OFF(reditTextWindow, Window.ymax),
     nullptr, nullptr, 1},
    {K::Uint, "aHandleTextWindow->CharSizeMin", OFF(reditTextWindow, CharSizeMin), nullptr, nullptr,
     1},
    {K::Uint, "aHandleTextWindow->CharSizeMax", OFF(reditTextWindow, CharSizeMax), nullptr, nullptr,
     1},
};
// The count has to stay first: setting it empties the reader's point lists, so points written
// before it would be lost. The offset 0 of the WarpPoints entry is not used by the reader, which
// builds its accessors itself and sets both list pointers by member name at the call. The count is
// recognised by its offset; the type below is an ordinary Int.
constexpr TraceItem kWarp[] = {
    {K::Int, "REDIT_WARP_NUMBER_OF_POINTS((reditWarp *) &aHandleWarp)",
     OFF(reditWarp, numberOfPoints), nullptr, nullptr, 2},
    {K::WarpPoints, "aHandleWarp", 0},
    // The warp's kind, which the replay needs to choose the same warp.
    {K::Int, "REDIT_WARP_TYPE((reditWarp *) &aHandleWarp)", OFF(reditWarp, type), nullptr, nullptr,
     2},
};

#undef OFF
#undef REAL
#undef ANGLE
#undef INT
#undef POINT
#undef EXTENTS

using C = TraceCall;

// A command with a record. size has to be that of the type its items take offsets from, since the
// reader allocates that much and stores at those offsets. The defaults mean a call line naming
// &variable and a command the replay can run.
constexpr TraceCommand cmd(int32_t code, const char* name, const char* variable, uint32_t size,
                           std::span<const TraceItem> items, TraceCall call = C::Variable,
                           bool replayable = true) {
  return {code, name, variable, size, items, call, replayable};
}
// No variable, size or items, so the callee gets a null record. replayable is true even for the
// Silent rows; callStatement() turns those away by their call kind.
constexpr TraceCommand bare(int32_t code, const char* name, TraceCall call = C::Null) {
  return {code, name, nullptr, 0, {}, call, true};
}
// Not replayable and with no items, so its accessors do not become targets. The variable is still
// given, because unknown() searches a refused line for it to name the command in the message.
constexpr TraceCommand custom(int32_t code, const char* name, const char* variable) {
  return {code, name, variable, 0, {}, C::Custom, false};
}

// Has to stay sorted by ascending code without repeats, or the binary search in traceCommand()
// misses rows. Rows that share a variable, such as the five on aHandlePoint, have to give the same
// record type, because a replay keeps one record per name. An empty item list, as for
// REDIT_STATUS, means that a script has nothing to assign: the first call passes zeros.
constexpr TraceCommand kCommands[] = {
    cmd(REDIT_LOAD, "REDIT_LOAD", "aHandleLoad", sizeof(reditLoad), kLoad),
    cmd(REDIT_WINDOW, "REDIT_WINDOW", "aHandleWindow", sizeof(reditWindow), kWindow),
    bare(REDIT_ERASE, "REDIT_ERASE"),
    cmd(REDIT_SAVE, "REDIT_SAVE", "aHandleSave", sizeof(reditSave), kSave),
    cmd(REDIT_POLYGON, "REDIT_POLYGON", "aHandlePolygon", sizeof(reditPolygon), kPolygon),
    cmd(REDIT_MOVE, "REDIT_MOVE", "aHandleMove", sizeof(reditMove), kMove),
    cmd(REDIT_PASTE, "REDIT_PASTE", "aHandlePaste", sizeof(reditPaste), kPaste),
    cmd(REDIT_LINE, "REDIT_LINE", "aHandleLine", sizeof(reditLine), kLine),
    cmd(REDIT_COPY, "REDIT_COPY", "aHandleCopy", sizeof(reditCopy), kCopy),
    cmd(REDIT_CUT, "REDIT_CUT", "aHandleCut", sizeof(reditCut), kCut),
    cmd(REDIT_ARC, "REDIT_ARC", "aHandleArc", sizeof(reditArc), kArc),
    cmd(REDIT_ROTATE, "REDIT_ROTATE", "aHandleRotate", sizeof(reditRotate), kRotate),
    cmd(REDIT_CIRCLE, "REDIT_CIRCLE", "aHandleCircle", sizeof(reditCircle), kCircle),
    cmd(REDIT_SPECKLE, "REDIT_SPECKLE", "aHandleSpeckle", sizeof(reditSpeckle), kSpeckle),
    bare(REDIT_PREVIOUS, "REDIT_PREVIOUS"),
    bare(REDIT_ALL, "REDIT_ALL"),
    cmd(REDIT_OBJECT, "REDIT_OBJECT", "aHandleObject", sizeof(G_POINT), kObject, C::Hidden),
    cmd(REDIT_SCALE, "REDIT_SCALE", "aHandleScale", sizeof(reditScale), kScale),
    cmd(REDIT_CROP, "REDIT_CROP", "aHandleCrop", sizeof(reditCrop), kCrop),
    cmd(REDIT_FLIP, "REDIT_FLIP", "aHandleFlip", sizeof(reditFlip), kFlip),
    cmd(REDIT_CANVAS, "REDIT_CANVAS", "aHandleCanvas", sizeof(reditCanvas), kCanvas),
    bare(REDIT_ADD, "REDIT_ADD"),
    bare(REDIT_UNDO, "REDIT_UNDO"),
    bare(REDIT_REDRAW, "REDIT_REDRAW"),
    bare(REDIT_UNPICK, "REDIT_UNPICK"),
    cmd(REDIT_STATUS, "REDIT_STATUS", "aHandleStatus", sizeof(reditStatus), {}),
    cmd(REDIT_FUNCTION, "REDIT_FUNCTION", "aHandleFunction", sizeof(reditFunction), kFunction),
    bare(REDIT_REMOVE, "REDIT_REMOVE"),
    bare(REDIT_CLEAR, "REDIT_CLEAR"),
    cmd(REDIT_COLOR, "REDIT_COLOR", "aHandleColor", sizeof(reditColor), kColor),
    bare(REDIT_CANCEL, "REDIT_CANCEL"),
    cmd(REDIT_ZOOM, "REDIT_ZOOM", "aHandleZoom", sizeof(reditZoom), kZoom),
    bare(REDIT_PICK_SELECT, "REDIT_PICK_SELECT"),
    bare(REDIT_PICK_CUT, "REDIT_PICK_CUT"),
    cmd(REDIT_PLINE, "REDIT_PLINE", "aHandlePLine", sizeof(reditPLine), kPLine),
    bare(REDIT_APPLY, "REDIT_APPLY"),
    cmd(REDIT_CREATE, "REDIT_CREATE", "aHandleCreate", sizeof(reditCreate), kCreate),
    bare(REDIT_MERGE, "REDIT_MERGE"),
    bare(REDIT_REPLACE, "REDIT_REPLACE"),
    bare(REDIT_SPECK_END, "REDIT_SPECK_END"),
    cmd(REDIT_DESKEW, "REDIT_DESKEW", "aHandleDeskew", sizeof(reditDeskew), kDeskew),
    bare(REDIT_CLOSE, "REDIT_CLOSE"),
    cmd(REDIT_SAVE_SELECTION, "REDIT_SAVE_SELECTION", "aHandleSaveSelection",
        sizeof(reditSaveSelection), kSaveSelection),
    cmd(REDIT_SCALE_SELECTION, "REDIT_SCALE_SELECTION", "aHandleSSelection",
        sizeof(reditSSelection), kSSelection),
    cmd(REDIT_ZOOM_SELECTION, "REDIT_ZOOM_SELECTION", "aHandleZoomSelection",
        sizeof(reditZoomSelection), kZoomSelection),
    cmd(REDIT_BEGIN_RASTERIZE, "REDIT_BEGIN_RASTERIZE", "aHandleRasterize", sizeof(reditRasterize),
        kRasterize, C::Hidden),
    bare(REDIT_END_RASTERIZE, "REDIT_END_RASTERIZE"),
    cmd(REDIT_GET_DEFAULTS, "REDIT_GET_DEFAULTS", "aHandleDefaultsPacket",
        sizeof(reditDefaultsPacket), {}),
    cmd(REDIT_SET_DEFAULTS, "REDIT_SET_DEFAULTS", "aHandlereditDefaults", sizeof(reditDefaults),
        kSetDefaults),
    cmd(REDIT_SET_CUR_RAST_LAYER, "REDIT_SET_CUR_RAST_LAYER", "aHandleCurRastLayer",
        sizeof(reditCurRastLayer), kCurRastLayer),
    cmd(REDIT_SET_LAYER_VISIBLE, "REDIT_SET_LAYER_VISIBLE", "aHandleLayerVisible",
        sizeof(reditLayerVisible), kLayerVisible),
    cmd(REDIT_SET_COLOR_BY_LAYER, "REDIT_SET_COLOR_BY_LAYER", "aHandleLayerColor",
        sizeof(reditLayerColor), kLayerColor),
    cmd(REDIT_SET_INSERT_BY_LAYER, "REDIT_SET_INSERT_BY_LAYER", "aHandleLayerInsert",
        sizeof(reditLayerInsert), kLayerInsert),
    cmd(REDIT_ROTATE_ALL, "REDIT_ROTATE_ALL", "aHandleRotateAll", sizeof(reditRotateAll),
        kRotateAll),
    cmd(REDIT_CONVERT, "REDIT_CONVERT", "aHandleConvert", sizeof(reditConvert), kConvert),
    bare(REDIT_INVERT, "REDIT_INVERT"),
    cmd(REDIT_RESIZE, "REDIT_RESIZE", "aHandleResize", sizeof(reditResize), kResize),
    cmd(REDIT_TURN, "REDIT_TURN", "aHandleTurn", sizeof(reditTurn), kTurn),
    cmd(REDIT_MIRROR, "REDIT_MIRROR", "aHandleMirror", sizeof(reditMirror), kMirror),
    bare(REDIT_PICK_ENT, "REDIT_PICK_ENT"),
    bare(REDIT_PICK_SHOW_ENT, "REDIT_PICK_SHOW_ENT"),
    bare(REDIT_VIEW, "REDIT_VIEW"),
    cmd(REDIT_POINT, "REDIT_POINT", "aHandlePoint", sizeof(reditPoint), kPoint),
    cmd(REDIT_SNAP, "REDIT_SNAP", "aHandleSnap", sizeof(reditSnap), kSnap),
    cmd(REDIT_BOUNDS, "REDIT_BOUNDS", "aHandleBounds", sizeof(reditBounds), {}),
    cmd(REDIT_RECT_ARRAY, "REDIT_RECT_ARRAY", "aHandleRectArray", sizeof(reditRectArray),
        kRectArray),
    cmd(REDIT_POLAR_ARRAY, "REDIT_POLAR_ARRAY", "aHandlePolarArray", sizeof(reditPolarArray),
        kPolarArray),
    cmd(REDIT_CROSSING, "REDIT_CROSSING", "aHandleCrossing", sizeof(reditCrossing), kCrossing),
    cmd(REDIT_PCROSSING, "REDIT_PCROSSING", "aHandlePCrossing", sizeof(reditPCrossing),
        kPCrossing),
    cmd(REDIT_INSIDE, "REDIT_INSIDE", "aHandleInside", sizeof(reditInside), kInside),
    cmd(REDIT_PINSIDE, "REDIT_PINSIDE", "aHandlePInside", sizeof(reditPInside), kPInside),
    bare(REDIT_LAYER, "REDIT_LAYER"),
    cmd(REDIT_TEXTLINE, "REDIT_TEXTLINE", "aHandleTextLine", sizeof(reditTextLine), kTextLine),
    cmd(REDIT_TEXTWINDOW, "REDIT_TEXTWINDOW", "aHandleTextWindow", sizeof(reditTextWindow),
        kTextWindow),
    custom(REDIT_CONVERT_TEXT, "REDIT_CONVERT_TEXT", "aHandleTextConvert"),
    cmd(REDIT_CONTOUR, "REDIT_CONTOUR", "aHandleContour", sizeof(reditContour), kContour),
    cmd(REDIT_CONTOURIOP, "REDIT_CONTOURIOP", "aHandlePoint", sizeof(reditPoint), kPoint),
    custom(REDIT_EDGE, "REDIT_EDGE", "aHandleEdge"),
    cmd(REDIT_LAYER_STATUS, "REDIT_LAYER_STATUS", "aHandleLayerStatus", sizeof(reditLayerStatus),
        kLayerStatus),
    cmd(REDIT_LAYER_ZOOM, "REDIT_LAYER_ZOOM", "aHandleLayerZoom", sizeof(reditLayerZoom),
        kLayerZoom),
    custom(REDIT_TRAIN_TEXT, "REDIT_TRAIN_TEXT", "aHandleTextTrain"),
    custom(REDIT_TEXT_ICR_INIT, "REDIT_TEXT_ICR_INIT", "aHandleICRInit"),
    custom(REDIT_TEXT_ICR_OPEN, "REDIT_TEXT_ICR_OPEN", "aHandleICROpen"),
    custom(REDIT_TEXT_ICR_TRAIN, "REDIT_TEXT_ICR_TRAIN", "aHandleICRTrain"),
    custom(REDIT_TEXT_ICR_SAVE, "REDIT_TEXT_ICR_SAVE", "aHandleICRSave"),
    custom(REDIT_TEXT_ICR_CLOSE, "REDIT_TEXT_ICR_CLOSE", "aHandleICRClose"),
    cmd(REDIT_WIDTH, "REDIT_WIDTH", "aHandlePoint", sizeof(reditPoint), kPoint),
    cmd(REDIT_SPECKLE_SIZE, "REDIT_SPECKLE_SIZE", "aHandlePoint", sizeof(reditPoint), kPoint),
    cmd(REDIT_FONT, "REDIT_FONT", "aHandlePolygon", sizeof(reditPolygon), kPolygon),
    custom(REDIT_TEXT_WORD_INIT, "REDIT_TEXT_WORD_INIT", "aHandleTextWordInit"),
    custom(REDIT_TEXT_WORD_SAVE, "REDIT_TEXT_WORD_SAVE", "aHandleTextWordSave"),
    custom(REDIT_TEXT_TOUCH_INIT, "REDIT_TEXT_TOUCH_INIT", "aHandleTextTouchInit"),
    bare(REDIT_GET_ROW, "REDIT_GET_ROW", C::Silent),
    bare(REDIT_PUT_ROW, "REDIT_PUT_ROW", C::Silent),
    cmd(REDIT_WARP, "REDIT_WARP", "aHandleWarp", sizeof(reditWarp), kWarp),
    bare(REDIT_HIGHLIGHT_REDRAW, "REDIT_HIGHLIGHT_REDRAW"),
    bare(REDIT_FOREGROUND_REDRAW, "REDIT_FOREGROUND_REDRAW"),
    bare(REDIT_AUTODESKEW, "REDIT_AUTODESKEW", C::OneArg),
    cmd(REDIT_AUTOCLEAN, "REDIT_AUTOCLEAN", "aHandleClean", sizeof(reditClean), kClean),
    cmd(REDIT_AUTOCLEANIOP, "REDIT_AUTOCLEANIOP", "aHandleClean", sizeof(reditClean), kClean),
    cmd(REDIT_CENTER, "REDIT_CENTER", "aHandlePoint", sizeof(reditPoint), kCenter),
    cmd(REDIT_OUTSIDE_WINDOW, "REDIT_OUTSIDE_WINDOW", "aHandleWindow", sizeof(reditWindow),
        kWindow),
    bare(REDIT_TEXTIOP, "REDIT_TEXTIOP"),
    bare(REDIT_TEXT_EXTRACT, "REDIT_TEXT_EXTRACT"),
};

// Column at which "=" stands on the lines aligned with the load lines.
constexpr size_t kEqualsColumn = 43;

}  // namespace

const TraceCommand* traceCommand(int32_t code) {
  // Stops at the first row whose code is not below the one sought. That row may hold a larger
  // code, or be the end when code exceeds them all, so both are tested before it is returned.
  const auto* it = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                                    [](const TraceCommand& c, int32_t v) { return c.code < v; });
  return it != std::end(kCommands) && it->code == code ? it : nullptr;
}

// Views the static array, so the span and pointers into it stay valid for the whole run; the
// reader's targets rely on that.
std::span<const TraceCommand> traceCommands() { return kCommands; }

// Doubles backslashes as a C string literal needs them: C:\a.tif becomes C:\\a.tif, and fileName()
// halves them again. Quotes are copied as they are. source has to be a NUL-terminated string,
// since the loop reads its first character at once.
std::string escapeBackslashes(const char* source) {
  std::string text;
  for (const char* p = source; *p; ++p) {
    text += *p;
    if (*p == '\\') text += '\\';
  }
  return text;
}

// Builds a line up to and including "= ", so the caller only appends the value. A gap of 0 means
// aligned; another value is the exact number of blanks.
std::string traceAssignment(const char* lhs, uint8_t gap) {
  std::string line = "    ";
  line += lhs;
  const size_t width = line.size() - 4;
  // Comparing first keeps the unsigned subtraction from wrapping.
  // REDIT_LOAD_CALLBACK(&aHandleLoad) has 33 characters: without a gap it would get 43 - 33 = 10
  // blanks, its gap of 2 gives 2. A 47-character accessor without a gap gets 1, so text and '=' do
  // not touch.
  const size_t blanks = gap ? gap : (width < kEqualsColumn ? kEqualsColumn - width : 1);
  line.append(blanks, ' ');
  line += "= ";
  return line;
}

std::string traceAssignment(const TraceItem& item) { return traceAssignment(item.lhs, item.gap); }
