// The selection state machine: pick modes, add and remove mode, speckle
// picking, and the selection dispatcher with the prologue and epilogue every
// pick shares.
#include <algorithm>

#include "engine/engineops.h"
#include "engine/texthooks.h"
#include "engine/selcmds.h"

namespace {

// A pick mode starts a new count, and the next pick clears the selection
// image: whatever the selection image holds (an open, held or merged
// selection, or the copy an apply left) goes back into the current image
// first so that no pixel is dropped. The selection image keeps its copy for
// REDIT_PREVIOUS.
bool mergeHeldAndSelected() {
  SelectionState& s = engine.sel;
  rastImage a = engine.register1;
  if (!engine.current || s.pickCount == 0) return true;
  if (!settleForOperation()) return false;
  bool merged = !(s.pickHeld && a) || rastOrImage(engine.current, a, 1);
  // White speckles are copies of holes, not pixels taken from the picture.
  if (merged && s.speckle && s.speckleMode == 0) {
    rastClearImage(engine.selection);
    return true;
  }
  merged = merged && (rastOrImage(engine.current, engine.selection, 0) ||
                      rastOrImage(engine.current, engine.selection, 1));
  // The selection stays open as it was, its images in their roles.
  if (!merged && s.mode == REDIT_MODE_REMOVE) exchangeCurrentAndSelection();
  return merged;
}

bool armPickMode(int32_t kind) {
  if (!mergeHeldAndSelected()) return false;
  SelectionState& s = engine.sel;
  s.pickCount = 0;
  s.mode = REDIT_MODE_NONE;
  s.lastPickMode = REDIT_MODE_NONE;
  s.lastPickCode = 1;
  s.unpicked = 0;
  s.pickKind = kind;
  return true;
}

// The first pick starts from a blank selection image. What it holds then is
// the previous selection's copy, or what an uncounted pick that ran out of
// memory had already moved: it goes back to the current image, not away.
void startSelectionImage() {
  const SelectionState& s = engine.sel;
  rastImage c = engine.current, sel = engine.selection;
  // Pixels that cannot go back for lack of memory stay in the selection image
  // rather than being cleared away.
  if ((s.speckle && s.speckleMode == 0) || rastOrImage(c, sel, 1) || rastOrImage(c, sel, 1))
    rastClearImage(sel);
}

template <class Record>
Record* as(void* handle) {
  return static_cast<Record*>(handle);
}

int32_t route(int32_t code, void* record, G_EXTENTS viewport) {
  const SelectionState& s = engine.sel;
  const bool speckles = s.speckle && s.mode == REDIT_MODE_ADD;
  switch (code) {
    case REDIT_WINDOW: case REDIT_OUTSIDE_WINDOW: {
      G_EXTENTS* w = REDIT_WINDOW_EXTENTS(as<reditWindow>(record));
      return speckles ? pickSpecklesInWindow(w) : pickWindow(w, code == REDIT_OUTSIDE_WINDOW);
    }
    case REDIT_VIEW:
      return speckles ? pickSpecklesInWindow(&viewport) : pickWindow(&viewport, false);
    case REDIT_POLYGON: case REDIT_FONT: {
      const G_PGON* p = REDIT_POLYGON_POLY(as<reditPolygon>(record));
      return speckles ? pickSpecklesInPolygon(p) : pickPolygon(p);
    }
    case REDIT_LINE: return pickLine(as<reditLine>(record));
    case REDIT_ARC: return pickArc(as<reditArc>(record));
    case REDIT_CIRCLE: return pickCircle(as<reditCircle>(record));
    case REDIT_OBJECT: return pickObject(as<G_POINT>(record), viewport);
    case REDIT_PLINE: return pickPolyline(REDIT_PLINE_SOURCE(as<reditPLine>(record)), viewport);
    case REDIT_POINT: case REDIT_CONTOURIOP:
      return pickSegment(REDIT_POINT_SOURCE(as<reditPoint>(record)), viewport);
    case REDIT_CROSSING: case REDIT_INSIDE:
      return pickCrossingWindow(REDIT_CROSSING_EXTENTS(as<reditCrossing>(record)), viewport,
                                code == REDIT_CROSSING);
    case REDIT_PCROSSING: case REDIT_PINSIDE:
      return pickCrossingPolygon(REDIT_PCROSSING_POLY(as<reditPCrossing>(record)), viewport,
                                 code == REDIT_PCROSSING);
    case REDIT_TEXTLINE: case REDIT_TEXTWINDOW: case REDIT_TEXTIOP:
      return pickText(code, record);
    default:
      return REDIT_OK;
  }
}

}  // namespace

bool putSelectionBack() { return mergeHeldAndSelected(); }

bool putHeldPickBack() {
  const SelectionState& s = engine.sel;
  if (!s.pickHeld || s.pickCount == 0 || !engine.current || !engine.register1) return true;
  rastUndoDisableImage(engine.current);
  return rastOrImage(engine.current, engine.register1, 1) != 0;
}

int32_t pickSelectMode() {
  if (!armPickMode(0)) return REDIT_ST_NO_MEMORY;
  engine.sel.pickHeld = 0;
  return REDIT_OK;
}

int32_t pickCutMode() {
  if (!armPickMode(1)) return REDIT_ST_NO_MEMORY;
  engine.sel.pickHeld = 0;
  return REDIT_OK;
}

int32_t pickEntityMode() {
  if (!armPickMode(1)) return REDIT_ST_NO_MEMORY;
  engine.sel.pickHeld = 1;
  engine.sel.showPicked = 0;
  return REDIT_OK;
}

int32_t pickShowEntityMode() {
  if (!armPickMode(1)) return REDIT_ST_NO_MEMORY;
  engine.sel.pickHeld = 1;
  engine.sel.showPicked = 1;
  return REDIT_OK;
}

int32_t addMode() {
  SelectionState& s = engine.sel;
  if (s.selecting && s.mode == REDIT_MODE_REMOVE) exchangeCurrentAndSelection();
  s.mode = REDIT_MODE_ADD;
  s.selecting = 1;
  setPickColor();
  return REDIT_OK;
}

int32_t removeMode() {
  SelectionState& s = engine.sel;
  if (s.pickCount == 0) return REDIT_ST_NOTHING_PICKED;
  if (s.mode == REDIT_MODE_ADD) exchangeCurrentAndSelection();
  s.mode = REDIT_MODE_REMOVE;
  setPickColor();
  return REDIT_OK;
}

int32_t startSpeckle(const reditSpeckle* record) {
  SelectionState& s = engine.sel;
  double height = REDIT_SPECKLE_HEIGHT(record), width = REDIT_SPECKLE_WIDTH(record);
  if (engine.current) {
    height = std::min(height, rastGetImageHeight(engine.current));
    width = std::min(width, rastGetImageWidth(engine.current));
  }
  s.speckle = 1;
  s.speckleHeight = height;
  s.speckleWidth = width;
  s.speckleMode = REDIT_SPECKLE_MODE(record);
  const int32_t status = RasterEdit(REDIT_PICK_CUT, nullptr);
  if (status != REDIT_OK) return status;
  return RasterEdit(REDIT_ADD, nullptr);
}

int32_t dispatchPick(int32_t code, void* record) {
  if (!engine.current) return REDIT_ST_NOTHING;
  SelectionState& s = engine.sel;
  const G_EXTENTS viewport = engine.display.viewport;
  rastImage c = engine.current, a = engine.register1;
  rastUndoDisableImage(engine.selection);
  rastUndoDisableImage(c);
  if (!putHeldPickBack()) return REDIT_ST_NO_MEMORY;
  rastClearImage(a);
  rastClearImage(engine.register2);
  if (s.pickCount == 0) startSelectionImage();
  if (!settleAllSelection()) return REDIT_ST_NO_MEMORY;

  const int32_t status = route(code, record, viewport);
  // A first pick that ran out of memory is not counted: what it had moved
  // goes back rather than waiting uncounted in the selection image.
  if (status == REDIT_ST_NO_MEMORY && s.pickCount == 0) startSelectionImage();

  if (s.pickHeld) return status;
  const bool takesAll = (s.pickKind == 1 && s.mode == REDIT_MODE_ADD) ||
                        (s.pickKind == 0 && s.mode == REDIT_MODE_REMOVE);
  s.repaint = takesAll || s.speckle ? engine.register1 : engine.register2;
  if (status == REDIT_ST_NO_MEMORY) redrawAll();
  else displayImage(s.repaint);
  return status;
}
