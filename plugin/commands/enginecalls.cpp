// The shared engine calls: records on the stack, one fixed call order each.
#include "plugin/commands/enginecalls.h"

#include <cstring>

#include "engine/handoffs.h"
#include "engine/rasteredit.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/keywords.h"

namespace {

// Wraps engine requests: each function fills a record on its stack, hands its address to
// RasterEdit and returns or reports the status. Calls that set up a layer carry its number in the
// record, while drawing, cutting, saving and turning work on the current raster. Where the image
// size matters, CurrentStatus asks the engine for it at that moment, so no size is kept between
// calls. Sequences such as ReditCreateLayerImage depend on the order of their steps.
reditStatus CurrentStatus() {
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  return status;
}

} // namespace

int32_t ReditSetCurLayer(int32_t layer) {
  reditCurRastLayer r{layer};
  return RasterEdit(REDIT_SET_CUR_RAST_LAYER, &r);
}

int32_t ReditSetLayerColor(int32_t layer, int32_t colour, int32_t highlight) {
  reditLayerColor r{colour, highlight, layer};
  return RasterEdit(REDIT_SET_COLOR_BY_LAYER, &r);
}

int32_t ReditSetLayerInsert(int32_t layer, double units, const double origin[2]) {
  reditLayerInsert r{layer, units, {origin[0], origin[1]}};
  return RasterEdit(REDIT_SET_INSERT_BY_LAYER, &r);
}

int32_t SetLayerVisible(int32_t layer, int32_t visible) {
  reditLayerVisible r{visible, layer};
  return RasterEdit(REDIT_SET_LAYER_VISIBLE, &r);
}

int32_t ReditSetLayerVisible(int32_t layer, int32_t visible) { return SetLayerVisible(layer, visible); }

int32_t ReditAutoDeskew() {
  RasterEdit(REDIT_PICK_CUT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  RasterEdit(REDIT_CLEAR, nullptr);
  return RasterEdit(REDIT_AUTODESKEW, nullptr);
}

int TurnRaster(double angle) {
  reditTurn r{angle};
  if (int32_t status = RasterEdit(REDIT_TURN, &r); status != 0) {
    // A refused turn leaves before the layer's geometry is touched, so its record still describes
    // the unturned image.
    ReportError(status);
    return 0;
  }
  RastLayerState &state = *RastLayerTable.current;
  UpdateRastLayerGeometry(state.insertPoint[0], state.insertPoint[1]);
  // Height goes before width. Both are read after the geometry update, so the image state receives
  // the sizes the layer holds by then.
  return ZevImageChangedSize(static_cast<int>(state.pixelHeight), static_cast<int>(state.pixelWidth)) ? 1 : 0;
}

int32_t ReditDrawLine(double x1, double y1, double x2, double y2, int32_t width) {
  reditLine r{};
  *REDIT_LINE_SOURCE(&r) = G_LINE{x1, y1, x2, y2};
  REDIT_LINE_WIDTH(&r) = width;
  return RasterEdit(REDIT_LINE, &r);
}

int32_t ReditDrawRun(int32_t row, int32_t x1, int32_t x2, int32_t width) {
  // The row serves as y at both ends: row 7 from 3 to 9 becomes the line (3, 7) to (9, 7).
  ReditDrawLine(x1, row, x2, row, width);
  return 1;
}

int32_t ReditBeginRasterize(bool eraseSelection) {
  reditRasterize r{eraseSelection ? 1 | REDIT_RASTERIZE_ERASE_SELECTION : 1};
  return RasterEdit(REDIT_BEGIN_RASTERIZE, &r);
}

int32_t ReditEndRasterize() { return RasterEdit(REDIT_END_RASTERIZE, nullptr); }

int32_t CutToPasteBuffer() {
  const reditStatus status = CurrentStatus();
  reditCut r{};
  // GMCOPY puts this same name and format number 10 in its paste record; the two must stay equal
  // for the paste to find what was cut here.
  std::strcpy(REDIT_CUT_FN(&r), "PasteBuffer");
  *REDIT_CUT_WINDOW(&r) = {0, 0, status.width, status.height};
  REDIT_CUT_FMT(&r) = 10;
  return RasterEdit(REDIT_CUT, &r);
}

int ReditSelectionNotEmpty() {
  reditBounds r{};
  RasterEdit(REDIT_BOUNDS, &r);
  // Only the x extents are compared. The record starts zeroed, so if the engine fills in nothing,
  // both are 0 and the answer is 0.
  return REDIT_BOUNDS_SELECTION(&r)->xmin != REDIT_BOUNDS_SELECTION(&r)->xmax ? 1 : 0;
}

int32_t ReditCreateLayerImage(int32_t layer, double width, double height, double rowDpi, double columnDpi) {
  reditColor colour{0, 2, 1, nullptr};
  // A failing step returns at once, and the steps already done are not undone.
  if (int32_t s = RasterEdit(REDIT_COLOR, &colour); s != 0) return s;
  reditDefaults defaults{200, 200};
  if (int32_t s = RasterEdit(REDIT_SET_DEFAULTS, &defaults); s != 0) return s;
  // The create record names no layer, so the target must be made current before REDIT_CREATE; the
  // later steps pass the layer number themselves.
  if (int32_t s = ReditSetCurLayer(layer); s != 0) return s;
  reditCreate create{width, height, rowDpi, columnDpi};
  if (int32_t s = RasterEdit(REDIT_CREATE, &create); s != 0) return s;
  if (int32_t s = SetLayerVisible(layer, 1); s != 0) return s;
  if (int32_t s = ReditSetLayerColor(layer, 0, 1); s != 0) return s;
  const double origin[2] = {0, 0};
  if (int32_t s = ReditSetLayerInsert(layer, 0, origin); s != 0) return s;
  reditLayerZoom zoom{};
  // Viewport and canvas get the same size, which shows the image one to one. The casts drop
  // fractions, so a width of 1200.7 gives 1200 columns.
  zoom.viewport = {0, 0, width, height};
  zoom.canvasNrows = static_cast<int32_t>(height);
  zoom.canvasNcols = static_cast<int32_t>(width);
  zoom.layernum = layer;
  return RasterEdit(REDIT_LAYER_ZOOM, &zoom);
}

int32_t ReditForegroundRedraw() { return RasterEdit(REDIT_FOREGROUND_REDRAW, nullptr); }

int32_t ReditHighlightRedraw() { return RasterEdit(REDIT_HIGHLIGHT_REDRAW, nullptr); }

int32_t ReditOrLayerImage(int32_t target, int32_t source) { return orLayerImages(target, source); }

int32_t ReditSaveImageAs(const char *name, int32_t format, double angle) {
  reditSave r{};
  // The record holds at most 255 bytes and its end: a longer name would
  // name another file once cut.
  if (name == nullptr || std::strlen(name) >= static_cast<size_t>(REDIT_PATH_CHARS)) return REDIT_ST_FILE_NAME;
  // At the longest accepted length strncpy copies no ending null; the zeroed record supplies it.
  std::strncpy(REDIT_SAVE_FN(&r), name, REDIT_PATH_CHARS - 1);
  REDIT_SAVE_ANGLE(&r) = angle;
  REDIT_SAVE_FMT(&r) = format;
  return RasterEdit(REDIT_SAVE, &r);
}

void FitToImageAspect(int, int *width, int *height) {
  const reditStatus status = CurrentStatus();
  // Sizes of zero or less leave the box as it is and keep the divisions below from dividing by
  // zero.
  if (status.width <= 0 || status.height <= 0 || *width <= 0 || *height <= 0) return;
  const double r = status.width / status.height;
  const double box = double(*width) / double(*height);
  if (r == box) return;
  // The side that is too long for the image shrinks. A 2000 by 1000 image (r = 2) in a 300 by 200
  // box (1.5) keeps width 300 and gets height 150; a 1000 by 2000 image (0.5) keeps height 200 and
  // gets width 100.
  if (r > box)
    *height = static_cast<int>(*width / r + 0.5);
  else
    *width = static_cast<int>(r * *height + 0.5);
}

int PasteFormatOfExtension(const KeywordEntry *table, const char *extension) {
  const int format = KeywordValue(table, extension);
  return format == 7 || format == 32 ? format : 0;
}
