// Painting through the plug-in's display callbacks: colour pairs, one layer's
// picture through its own view, every visible layer under the current image,
// the redraws of the selection's two halves, and the display commands.
#include "engine/engineops.h"
#include "engine/displaycmds.h"

namespace {

// The picture holding the selection: S in add mode, C otherwise.
rastImage selectedImage() {
  return engine.sel.mode == REDIT_MODE_ADD ? engine.selection : engine.current;
}
// Makes the same mode test as selectedImage with the answers swapped, so for one mode the two
// between them name both halves of the picture.
rastImage restImage() {
  return engine.sel.mode == REDIT_MODE_ADD ? engine.current : engine.selection;
}
// True while the last counted pick was the one that takes everything and it has not been unpicked.
// The redraws then give both images one colour, chosen by lastPickMode, instead of telling the
// halves apart by the current mode.
bool allPickPending() {
  return engine.sel.lastPickCode == REDIT_ALL && !engine.sel.unpicked;
}
// Whether the display missed a paint it was given: the scaler or the
// display's own callbacks ran out of memory. A request the image API refused
// (no display installed, a view it does not take) was never a paint.
bool paintMissed(int32_t delivered) {
  // Reads the library's last error, so it means something only if that error was cleared just
  // before the paint, as displayLayerImage does.
  if (delivered) return false;
  const rastErrorCode code = rastGetLastError();
  return code == RAST_ERR_NOMEM || code == RAST_OK;
}

}  // namespace

// The pair is stored even while the display is off, because displayImage reads it back for the
// current layer; the callback hears it only while the display is on.
void setDisplayColors(int32_t colour, int32_t base) {
  engine.display.pairColour = colour;
  engine.display.pairBase = base;
  if (engine.display.colourFunc && engine.display.on) engine.display.colourFunc(colour, base);
}

// Copies the layer's view over the shared one in engine.display. With no such layer it returns 0
// and the view already there stays in force.
int32_t loadLayerView(int32_t index) {
  const reditLayer* layer = findLayer(index);
  if (!layer) return 0;
  DisplayState& d = engine.display;
  d.canvasColumns = layer->canvasColumns;
  d.canvasRows = layer->canvasRows;
  d.canvasOffsX = layer->canvasOffsX;
  d.canvasOffsY = layer->canvasOffsY;
  d.viewport = layer->viewport;
  return 1;
}

bool displayLayerImage(int32_t index, rastImage image, int32_t colour, int32_t second) {
  loadLayerView(index);
  const DisplayState& d = engine.display;
  // Nothing to paint counts as success: endRasterize takes a false as out of memory and would drop
  // the drawing.
  if (!image || !d.on || d.canvasColumns == 0 || d.canvasRows == 0) return true;
  // Calls the callback directly rather than through setDisplayColors, so painting other layers
  // does not overwrite the stored pair that the current layer still needs.
  if (d.colourFunc) d.colourFunc(colour, second);
  // The last error tells how a paint ended; one from before it is kept.
  const rastErrorCode before = rastGetLastError();
  rastClearLastError();
  const int32_t delivered =
      d.zoom ? rastDisplayImageAsLineDraw(image, d.zoom, d.canvasOffsX, d.canvasOffsY,
                                          d.canvasColumns, d.canvasRows, &d.viewport)
             : rastDisplayImage(image, d.context, d.init, d.term, d.slineBuffer, d.sline,
                                d.bitmapBuffer, d.bitmap, d.canvasOffsX, d.canvasOffsY,
                                d.canvasColumns, d.canvasRows, &d.viewport);
  const bool missed = paintMissed(delivered);
  // Only a paint that raised no error gets the earlier one back, and only after paintMissed has
  // looked.
  if (rastGetLastError() == RAST_OK) rastLastError = before;
  return !missed;
}

bool paintReachesCanvas() {
  const LayerTable& t = engine.layers;
  const DisplayState& d = engine.display;
  if ((t.current && !t.current->visible) || !d.on) return false;
  // The layer's own view is what displayLayerImage loads, when there is one.
  const reditLayer* layer = findLayer(t.currentIndex);
  const int32_t columns = layer ? layer->canvasColumns : d.canvasColumns;
  const int32_t rows = layer ? layer->canvasRows : d.canvasRows;
  return columns != 0 && rows != 0;
}

// The current image brings the other visible layers with it, painted first so that it lands on
// top; any other picture, such as the selection or a register, is painted alone.
bool displayImage(rastImage image) {
  const LayerTable& t = engine.layers;
  bool shown = true;
  if (image && image == engine.current) {
    for (int32_t i = 0; i < t.count; ++i) {
      if (i == t.currentIndex) continue;
      const reditLayer* layer = findLayer(i);
      // The paint stands before "&& shown" so that a miss on one layer does not keep the remaining
      // ones from being painted.
      if (layer && layer->visible)
        shown = displayLayerImage(i, layer->image, layer->colour, layer->highlight) && shown;
    }
  }
  if (t.current && !t.current->visible) return shown;
  return displayLayerImage(t.currentIndex, image, engine.display.pairColour, engine.display.pairBase) && shown;
}

// Leaves its colour pair set, which is why the redraws finish with setPickColor.
bool paintImage(rastImage image, int32_t colour) {
  setDisplayColors(colour, engine.foreground);
  return displayImage(image);
}

void setPickColor() {
  int32_t k = engine.foreground;
  if (engine.sel.mode == REDIT_MODE_ADD) k = engine.highlight;
  else if (engine.sel.mode == REDIT_MODE_REMOVE && engine.sel.speckle && !engine.sel.speckleMode)
    k = engine.background;
  setDisplayColors(k, engine.foreground);
}

void redrawAll() {
  const SelectionState& s = engine.sel;
  if (!s.selecting || s.pickCount == 0) {
    paintImage(engine.current, engine.foreground);
  } else if (s.pickHeld) {
    paintImage(engine.current, engine.foreground);
    if (s.showPicked) paintImage(engine.register1, engine.highlight);
  } else if (!allPickPending()) {
    // Whichever half is painted second wins where the two overlap: the rest for pickKind 1, the
    // selection otherwise.
    if (s.pickKind == 1) {
      paintImage(selectedImage(), engine.highlight);
      paintImage(restImage(), engine.foreground);
    } else {
      paintImage(restImage(), engine.foreground);
      paintImage(selectedImage(), engine.highlight);
    }
  } else {
    const int32_t k = s.lastPickMode == REDIT_MODE_ADD ? engine.highlight : engine.foreground;
    paintImage(engine.current, k);
    paintImage(engine.selection, k);
  }
  setPickColor();
}

// Repaints just what redrawAll would show in the highlight colour. A pending pick of everything
// made outside add mode has no such part, so nothing is painted for it.
void redrawHighlight() {
  const SelectionState& s = engine.sel;
  if (s.selecting && s.pickCount > 0) {
    if (s.pickHeld) {
      if (s.showPicked) paintImage(engine.register1, engine.highlight);
    } else if (!allPickPending()) {
      paintImage(selectedImage(), engine.highlight);
    } else if (s.lastPickMode == REDIT_MODE_ADD) {
      paintImage(engine.current, engine.highlight);
      paintImage(engine.selection, engine.highlight);
    }
  }
  setPickColor();
}

// The counterpart of redrawHighlight: a pending pick of everything made in add mode leaves nothing
// in the foreground colour.
void redrawForeground() {
  const SelectionState& s = engine.sel;
  if (!s.selecting || s.pickCount == 0 || s.pickHeld) {
    paintImage(engine.current, engine.foreground);
  } else if (!allPickPending()) {
    paintImage(restImage(), engine.foreground);
  } else if (s.lastPickMode != REDIT_MODE_ADD) {
    paintImage(engine.current, engine.foreground);
    paintImage(engine.selection, engine.foreground);
  }
  setPickColor();
}

int32_t zoomSelection(const reditZoomSelection* record) {
  rastImage s = engine.selection;
  if (!s) return 0;
  const double width = rastGetImageWidth(s), height = rastGetImageHeight(s);
  // Rescales pixels by the ratio of resolutions, dropping the fraction: 1001 columns at 200 DPI,
  // asked for at 100, give 500.
  const auto columns =
      int32_t(width * REDIT_ZOOM_SELECT_COLUMN_DPI(record) / rastGetImageColumnDPI(s));
  const auto rows = int32_t(height * REDIT_ZOOM_SELECT_ROW_DPI(record) / rastGetImageRowDPI(s));
  paintImage(s, engine.foreground);
  const G_EXTENTS all{0, 0, width, height};
  rastDisplayImageAsLineDraw(s, REDIT_ZOOM_SELECT_FUNCTION(record), 0, 0, columns, rows, &all);
  return applySelection();
}

// Replaces the whole set, nulls included. A non-null zoom takes precedence over the other
// callbacks in displayLayerImage.
void installDisplayFunctions(const reditFunction* r) {
  DisplayState& d = engine.display;
  d.zoom = REDIT_FUNCTION_ADDRESS(r);
  d.init = REDIT_FUNCTION_INIT_ADDRESS(r);
  d.term = REDIT_FUNCTION_TERM_ADDRESS(r);
  d.sline = REDIT_FUNCTION_SLINE_ADDRESS(r);
  d.bitmap = REDIT_FUNCTION_BITMAP_ADDRESS(r);
  d.slineBuffer = REDIT_FUNCTION_SLINE_BUFFER(r);
  d.bitmapBuffer = REDIT_FUNCTION_BITMAP_BUFFER(r);
  d.context = REDIT_FUNCTION_CONTEXT(r);
}

void setColours(const reditColor* r) {
  reditLayer* layer = engine.layers.current;
  // A value of -1 keeps the colour in force, and a null callback further down keeps the installed
  // one.
  if (REDIT_COLOR_FG(r) != -1) {
    engine.foreground = REDIT_COLOR_FG(r);
    if (layer) layer->colour = engine.foreground;
  }
  if (REDIT_COLOR_BG(r) != -1) engine.background = REDIT_COLOR_BG(r);
  if (REDIT_COLOR_HL(r) != -1) engine.highlight = REDIT_COLOR_HL(r);
  if (layer) layer->highlight = engine.highlight;
  if (REDIT_COLOR_FN(r)) engine.display.colourFunc = REDIT_COLOR_FN(r);
  // Comes after the callback is stored, so a new one is told the pair at once.
  setDisplayColors(engine.foreground, engine.foreground);
}

// Sets the shared view only; displayLayerImage replaces it with the layer's own view whenever the
// layer exists. The viewport is copied and must not be null.
void setView(const G_EXTENTS* viewport, int32_t rows, int32_t columns, int32_t offsX,
             int32_t offsY) {
  DisplayState& d = engine.display;
  d.viewport = *viewport;
  d.canvasRows = rows;
  d.canvasColumns = columns;
  d.canvasOffsX = offsX;
  d.canvasOffsY = offsY;
}

void setLayerView(const reditLayerZoom* r) {
  setView(REDIT_LAYER_ZOOM_VIEWPORT(r), REDIT_LAYER_ZOOM_CANVAS_NROWS(r),
          REDIT_LAYER_ZOOM_CANVAS_NCOLS(r), REDIT_LAYER_ZOOM_CANVAS_OFFSX(r),
          REDIT_LAYER_ZOOM_CANVAS_OFFSY(r));
  reditLayer* layer = findLayer(REDIT_LAYER_ZOOM_LAYERNUM(r));
  // An unknown layer number still changes the shared view set above.
  if (!layer) return;
  layer->viewport = *REDIT_LAYER_ZOOM_VIEWPORT(r);
  layer->canvasRows = REDIT_LAYER_ZOOM_CANVAS_NROWS(r);
  layer->canvasColumns = REDIT_LAYER_ZOOM_CANVAS_NCOLS(r);
  layer->canvasOffsX = REDIT_LAYER_ZOOM_CANVAS_OFFSX(r);
  layer->canvasOffsY = REDIT_LAYER_ZOOM_CANVAS_OFFSY(r);
}

void toggleLayerDisplay() {
  if (engine.display.on) {
    // Painting over in the background colour has to happen while the display is on, since
    // displayLayerImage paints nothing once it is off; the other branch switches it on first for
    // the same reason.
    setDisplayColors(engine.background, engine.foreground);
    displayImage(engine.current);
    engine.display.on = 0;
  } else {
    engine.display.on = 1;
    setDisplayColors(engine.foreground, engine.foreground);
    displayImage(engine.current);
  }
}
