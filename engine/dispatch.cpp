// What RasterEdit does with each code: the direct codes, and for every counted
// code the steps around its handler (closing and settling the selection,
// counting picks, flags) followed by the handler itself.
#include "engine/dispatch.h"

#include <utility>

#include "engine/displaycmds.h"
#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "engine/handoffcmds.h"
#include "engine/layercmds.h"
#include "engine/texthooks.h"
#include "engine/selcmds.h"

namespace {

template <class Record>
Record* as(void* handle) {
  return static_cast<Record*>(handle);
}

void closeSelection() { engine.sel.selecting = 0; }

void countPick(int32_t code) {
  SelectionState& s = engine.sel;
  s.wholeImage = 0;
  ++s.pickCount;
  s.unpicked = 0;
  s.lastPickCode = code;
  s.lastPickMode = s.mode;
}

bool isDrawingCode(int32_t code) {
  switch (code) {
    case REDIT_POLYGON: case REDIT_LINE: case REDIT_ARC: case REDIT_CIRCLE:
    case REDIT_PLINE: case REDIT_POINT: case REDIT_FONT:
      return true;
    default:
      return false;
  }
}

int32_t draw(int32_t code, void* handle) {
  switch (code) {
    case REDIT_POLYGON: return drawPolygon(as<reditPolygon>(handle));
    case REDIT_LINE: return drawLine(as<reditLine>(handle));
    case REDIT_ARC: return drawArc(as<reditArc>(handle));
    case REDIT_CIRCLE: return drawCircle(as<reditCircle>(handle));
    case REDIT_PLINE: return drawPline(as<reditPLine>(handle));
    case REDIT_POINT: return drawPoint(as<reditPoint>(handle));
    default: return drawFont(as<reditPolygon>(handle));
  }
}

// A selection code picks while selecting and draws (or does nothing) otherwise.
int32_t pickOrDraw(int32_t code, void* handle) {
  if (engine.sel.selecting) {
    const int32_t status = dispatchPick(code, handle);
    if (status == REDIT_OK) countPick(code);
    return status;
  }
  rastUndoDisableImage(engine.selection);
  if (!isDrawingCode(code)) return REDIT_OK;
  const int32_t status = draw(code, handle);
  if (status != REDIT_OK && engine.rasterizeAfterErase) engine.rasterizeFailed = 1;
  return status;
}

int32_t undo() {
  if (!engine.current) return REDIT_OK;
  // A display that keeps its pixels (an image the drawing saves) is shown
  // what undo takes away as well as what it brings back.
  const bool shown = paintReachesCanvas();
  if (shown) paintImage(engine.current, engine.background);
  rastUndoToggleImage(engine.current);
  rastUndoToggleImage(engine.selection);
  if (shown) {
    paintImage(engine.current, engine.foreground);
    setPickColor();
  }
  // The registers follow the journals, except that a held pick waiting in the
  // first one stays there: it is pixels of the picture, not an overlap.
  if (!(engine.sel.pickHeld && selectionIsOpen())) std::swap(engine.register1, engine.register2);
  return REDIT_OK;
}

int32_t beginRasterize(const reditRasterize* record) {
  // The selection image is the drawing canvas: an open selection goes back first.
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  closeSelection();
  engine.scaled.factor = 1.0;
  // A hold left by a bracket that was never ended goes first.
  if (engine.rasterizeAfterErase) --engine.nesting;
  const int32_t colour = REDIT_RASTERIZE_COLOR(record);
  engine.rasterizeAfterErase = (colour & REDIT_RASTERIZE_ERASE_SELECTION) != 0;
  engine.rasterizeFailed = 0;
  if (engine.rasterizeAfterErase) ++engine.nesting;
  else rastUndoResetImage(engine.current);
  rastUndoDisableImage(engine.selection);
  rastClearImage(engine.selection);
  engine.drawTarget = engine.selection;
  engine.rasterizeErase = (colour & ~REDIT_RASTERIZE_ERASE_SELECTION) == 0;
  return REDIT_OK;
}

// The drawing merges into (or erases from) the current image inside a journal
// that holds nothing else but the bracket's own erase, so that undo takes back
// exactly the drawing (and that erase); when memory runs out the picture is
// put back as it was and the drawing dropped. After an erase, a drawing that
// ran out of memory is dropped the same way, erase included.
int32_t endRasterize() {
  rastImage c = engine.current, s = engine.selection;
  const bool afterErase = engine.rasterizeAfterErase != 0;
  // The held section ends with this call.
  if (afterErase) --engine.nesting;
  if (!afterErase) rastUndoResetImage(c);
  rastUndoEnableImage(c);
  int32_t status = REDIT_OK;
  if (afterErase && engine.rasterizeFailed) {
    status = REDIT_ST_NO_MEMORY;
  } else if (!engine.rasterizeErase) {
    // Shown only once merged: a merge that fails consumes the drawing, and
    // pixels shown before could no longer be taken off the display.
    // The bracket's erase lives in the current image's journal: the drawing
    // must join it there rather than take the current image's place.
    status = applySelection(engine.rasterizeAfterErase != 0);
    // A drawing the display cannot show is taken back like a failed merge.
    if (status == REDIT_OK && !paintImage(s, engine.foreground)) status = REDIT_ST_NO_MEMORY;
    if (status == REDIT_OK) {
      rastClearImage(engine.register2);
      rastImage kept = engine.sel.wholeImage ? engine.current : engine.selection;
      rastUndoEnableImage(kept);
      rastClearImage(kept);
      rastUndoToggleImage(kept);
    }
  } else if (rastAndNotImage(c, s, 0)) {
    setDisplayColors(engine.background, engine.foreground);
    displayImage(s);
  } else {
    status = REDIT_ST_NO_MEMORY;
  }
  if (status != REDIT_OK) {
    // A merge that failed half-way was put back into the current image
    // consuming the drawing: the journal takes it out again.
    rastUndoToggleImage(c);
    rastUndoResetImage(c);
    rastUndoDisableImage(s);
    rastClearImage(s);
    redrawAll();
  }
  engine.rasterizeErase = 0;
  engine.rasterizeAfterErase = 0;
  engine.rasterizeFailed = 0;
  engine.gc.colour = 1;
  return status;
}

// After a handler that ran on a selection which the dispatcher closed and, when
// exchanged, handed over with the two images exchanged: a handler that failed
// leaves the images in their roles again and the selection as open as it was
// (unless it set a mode of its own, arranging the images for it); one that
// succeeded left them in add-mode roles (the current image holding the rest),
// which the mode then says, so that the next operation does not exchange
// them again.
int32_t afterOperation(int32_t status, bool exchanged, const SelectionState& before) {
  SelectionState& s = engine.sel;
  if (status == REDIT_OK) {
    if (s.mode == REDIT_MODE_REMOVE) s.mode = REDIT_MODE_ADD;
    return status;
  }
  if (s.mode != before.mode) return status;
  if (exchanged) exchangeCurrentAndSelection();
  s.selecting = before.selecting;
  s.speckle = before.speckle;
  return status;
}

// Operations on a finished selection: close, settle, then the handler; with no
// pick counted there is nothing to work on.
template <class Handler>
int32_t onSelection(Handler handler) {
  const SelectionState before = engine.sel;
  closeSelection();
  if (engine.sel.pickCount == 0) return REDIT_OK;
  if (!settleAllSelection()) return afterOperation(REDIT_ST_NO_MEMORY, false, before);
  const bool exchanged = engine.sel.mode == REDIT_MODE_REMOVE;
  if (exchanged) exchangeCurrentAndSelection();
  return afterOperation(handler(), exchanged, before);
}

// A held pick that could not be erased still waits in its register.
int32_t eraseSettledSelection() {
  const int32_t status = onSelection(eraseSelection);
  if (status == REDIT_OK) engine.sel.pickHeld = 0;
  return status;
}

}  // namespace

int32_t dispatchDirect(int32_t code, void* handle) {
  switch (code) {
    case REDIT_SPECKLE: return startSpeckle(as<reditSpeckle>(handle));
    case REDIT_ADD: return addMode();
    case REDIT_STATUS: reportStatus(as<reditStatus>(handle)); return REDIT_OK;
    case REDIT_FUNCTION: installDisplayFunctions(as<reditFunction>(handle)); return REDIT_OK;
    case REDIT_REMOVE: return removeMode();
    case REDIT_COLOR: setColours(as<reditColor>(handle)); return REDIT_OK;
    case REDIT_PICK_SELECT: return pickSelectMode();
    case REDIT_PICK_CUT: return pickCutMode();
    case REDIT_PICK_ENT: return pickEntityMode();
    case REDIT_PICK_SHOW_ENT: return pickShowEntityMode();
    case REDIT_OUT_OF_MEMORY: return enterOutOfMemoryMode();
    case REDIT_GET_DEFAULTS: {
      auto* r = as<reditDefaultsPacket>(handle);
      REDIT_DEFAULT_ROW_DPI(r) = engine.defaultRowDPI;
      REDIT_DEFAULT_COLUMN_DPI(r) = engine.defaultColumnDPI;
      return REDIT_OK;
    }
    case REDIT_SET_DEFAULTS: {
      const auto* r = as<reditDefaults>(handle);
      engine.defaultRowDPI = REDIT_DEFAULT_ROW_DPI(r);
      engine.defaultColumnDPI = REDIT_DEFAULT_COLUMN_DPI(r);
      if (reditLayer* layer = engine.layers.current) {
        layer->rowDPI = engine.defaultRowDPI;
        layer->columnDPI = engine.defaultColumnDPI;
      }
      return REDIT_OK;
    }
    case REDIT_SET_CUR_RAST_LAYER: return setCurrentRasterLayer(as<reditCurRastLayer>(handle));
    case REDIT_SET_LAYER_VISIBLE: setLayerVisible(as<reditLayerVisible>(handle)); return REDIT_OK;
    case REDIT_SET_COLOR_BY_LAYER: setLayerColour(as<reditLayerColor>(handle)); return REDIT_OK;
    case REDIT_SET_INSERT_BY_LAYER: setLayerInsert(as<reditLayerInsert>(handle)); return REDIT_OK;
    case REDIT_LAYER_STATUS: return reportLayer(as<reditLayerStatus>(handle));
    case REDIT_GET_ROW: return getRow(as<reditRow>(handle));
    case REDIT_PUT_ROW: return putRow(as<reditRow>(handle));
    default: return REDIT_OK;
  }
}

int32_t dispatchAfterOutOfMemory(int32_t code, void* handle) {
  switch (code) {
    case REDIT_SAVE: case REDIT_REDRAW: case REDIT_ZOOM: case REDIT_CLOSE:
    case REDIT_BOUNDS: case REDIT_LAYER_ZOOM:
      return dispatchCounted(code, handle);
    default:
      return REDIT_OK;
  }
}

int32_t dispatchCounted(int32_t code, void* handle) {
  SelectionState& sel = engine.sel;
  switch (code) {
    case REDIT_LOAD:
      engine.display.on = 1;
      return loadRasterFile(as<reditLoad>(handle));
    case REDIT_WINDOW: case REDIT_POLYGON: case REDIT_LINE: case REDIT_ARC:
    case REDIT_CIRCLE: case REDIT_OBJECT: case REDIT_PLINE: case REDIT_VIEW:
    case REDIT_POINT: case REDIT_CROSSING: case REDIT_PCROSSING: case REDIT_INSIDE:
    case REDIT_PINSIDE: case REDIT_TEXTLINE: case REDIT_TEXTWINDOW: case REDIT_CONTOURIOP:
    case REDIT_FONT: case REDIT_OUTSIDE_WINDOW: case REDIT_TEXTIOP:
      return pickOrDraw(code, handle);
    case REDIT_ERASE: return eraseSettledSelection();
    case REDIT_SAVE: return saveCurrentImage(as<reditSave>(handle));
    case REDIT_MOVE: case REDIT_ROTATE: case REDIT_SCALE: case REDIT_MIRROR:
      return onSelection([&] { return transformSelection(code, handle); });
    case REDIT_PASTE: {
      const int32_t status = pasteFromFileOrBuffer(as<reditPaste>(handle));
      sel.selecting = 0;
      sel.wholeImage = 0;
      return status;
    }
    case REDIT_COPY: return onSelection([&] { return copySelection(as<reditCopy>(handle)); });
    case REDIT_CUT: return onSelection([&] { return cutToFileOrBuffer(as<reditCut>(handle)); });
    case REDIT_PREVIOUS: {
      if (sel.pickCount > 0) return REDIT_ST_PREVIOUS_AFTER_PICK;
      const int32_t status = selectPrevious();
      if (status == REDIT_OK) countPick(code);
      return status;
    }
    case REDIT_ALL: {
      if (!sel.selecting) return REDIT_OK;
      const int32_t status = selectAll();
      if (status == REDIT_OK) countPick(code);
      return status;
    }
    case REDIT_CROP: return cropImage(as<reditCrop>(handle));
    case REDIT_FLIP: sel.wholeImage = 1; return flipImage(as<reditFlip>(handle));
    case REDIT_INVERT: sel.wholeImage = 1; return invertImage();
    case REDIT_RESIZE: sel.wholeImage = 1; return resizeImage(as<reditResize>(handle));
    case REDIT_TURN: sel.wholeImage = 1; return turnImage(as<reditTurn>(handle));
    case REDIT_CENTER: sel.wholeImage = 1; return centerImage(as<reditPoint>(handle));
    case REDIT_UNDO: return undo();
    case REDIT_REDRAW: redrawAll(); return REDIT_OK;
    case REDIT_UNPICK:
      return sel.selecting && sel.pickCount > 0 ? unpickLast() : REDIT_OK;
    case REDIT_CLEAR: return clearSelection();
    case REDIT_CANCEL: return cancelSelection();
    case REDIT_APPLY: return applySelectionCommand();
    case REDIT_MERGE: return mergeSelection();
    case REDIT_ZOOM: {
      const auto* r = as<reditZoom>(handle);
      setView(REDIT_ZOOM_VIEWPORT(r), REDIT_ZOOM_CANVAS_NROWS(r), REDIT_ZOOM_CANVAS_NCOLS(r),
              REDIT_ZOOM_CANVAS_OFFSX(r), REDIT_ZOOM_CANVAS_OFFSY(r));
      return REDIT_OK;
    }
    case REDIT_CREATE: {
      engine.display.on = 1;
      const auto* r = as<reditCreate>(handle);
      return createBlankImage(REDIT_CREATE_WIDTH(r), REDIT_CREATE_HEIGHT(r),
                              REDIT_CREATE_COL_DPI(r), REDIT_CREATE_ROW_DPI(r));
    }
    case REDIT_SPECK_END: {
      const SelectionState before = sel;
      closeSelection();
      sel.speckle = 0;
      if (sel.pickCount == 0) return REDIT_OK;
      const bool exchanged = sel.mode == REDIT_MODE_REMOVE;
      if (exchanged) exchangeCurrentAndSelection();
      return afterOperation(endSpeckle(), exchanged, before);
    }
    case REDIT_DESKEW: {
      const SelectionState before = sel;
      closeSelection();
      if (sel.pickCount == 0) return REDIT_OK;
      if (!settleAllSelection()) return afterOperation(REDIT_ST_NO_MEMORY, false, before);
      const bool exchanged = sel.mode == REDIT_MODE_ADD;
      if (exchanged) exchangeCurrentAndSelection();
      return afterOperation(deskewSelection(as<reditDeskew>(handle)), exchanged, before);
    }
    case REDIT_CLOSE: return closeLayerImage();
    case REDIT_SAVE_SELECTION: return saveScaledSelection(as<reditSaveSelection>(handle));
    case REDIT_BOUNDS: reportBounds(as<reditBounds>(handle)); return REDIT_OK;
    case REDIT_SCALE_SELECTION: {
      const SelectionState before = sel;
      closeSelection();
      const bool counted = sel.pickCount > 0;
      int32_t status = REDIT_ST_NO_MEMORY;
      bool exchanged = false;
      if (!counted || settleAllSelection()) {
        exchanged = counted && sel.mode == REDIT_MODE_REMOVE;
        if (exchanged) exchangeCurrentAndSelection();
        sel.wholeImage = 0;
        status = scaleSelectionPicture(as<reditSSelection>(handle), counted);
      }
      if (counted) status = afterOperation(status, exchanged, before);
      engine.drawTarget = engine.register1;
      return status;
    }
    case REDIT_ZOOM_SELECTION:
      return onSelection([&] { return zoomSelection(as<reditZoomSelection>(handle)); });
    case REDIT_BEGIN_RASTERIZE: {
      // An erase that fails opens no bracket.
      const auto* record = as<reditRasterize>(handle);
      if (REDIT_RASTERIZE_COLOR(record) & REDIT_RASTERIZE_ERASE_SELECTION) {
        if (const int32_t status = eraseSettledSelection(); status != REDIT_OK) return status;
      }
      return beginRasterize(record);
    }
    case REDIT_END_RASTERIZE: return endRasterize();
    case REDIT_CONVERT:
      return onSelection([&] { return convertSelection(as<reditConvert>(handle)); });
    case REDIT_CONVERT_TEXT:
      return onSelection([&] { return convertTextSelection(as<reditTextConvert>(handle)); });
    case REDIT_CONTOUR:
      return onSelection([&] { return contourSelection(as<reditContour>(handle)); });
    case REDIT_EDGE: return onSelection([&] { return edgeSelection(as<reditEdge>(handle)); });
    case REDIT_SNAP: return snapPoint(as<reditSnap>(handle));
    case REDIT_WIDTH: return measureWidth(as<reditPoint>(handle));
    case REDIT_SPECKLE_SIZE: return measureSpeckleSize(as<reditPoint>(handle));
    case REDIT_RECT_ARRAY: case REDIT_POLAR_ARRAY:
      return onSelection([&] { return arraySelection(code, handle); });
    case REDIT_LAYER: toggleLayerDisplay(); return REDIT_OK;
    case REDIT_LAYER_ZOOM: setLayerView(as<reditLayerZoom>(handle)); return REDIT_OK;
    case REDIT_TRAIN_TEXT: case REDIT_TEXT_ICR_INIT: case REDIT_TEXT_ICR_OPEN:
    case REDIT_TEXT_ICR_TRAIN: case REDIT_TEXT_ICR_SAVE: case REDIT_TEXT_ICR_CLOSE:
    case REDIT_TEXT_WORD_INIT: case REDIT_TEXT_WORD_SAVE: case REDIT_TEXT_TOUCH_INIT:
      return runTextCode(code, handle);
    case REDIT_WARP: return warpImage(as<reditWarp>(handle));
    case REDIT_HIGHLIGHT_REDRAW: redrawHighlight(); return REDIT_OK;
    case REDIT_FOREGROUND_REDRAW: redrawForeground(); return REDIT_OK;
    case REDIT_AUTODESKEW: return autoDeskew();
    case REDIT_AUTOCLEAN: case REDIT_AUTOCLEANIOP:
      return autoClean(code, as<reditClean>(handle));
    case REDIT_TEXT_EXTRACT: return textExtract();
    default: return REDIT_OK;
  }
}
