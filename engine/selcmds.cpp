// The commands on the selection as a whole: the previous selection, selecting
// everything, unpicking the last pick, applying, clearing, merging and
// cancelling.
#include <utility>

#include "engine/engineops.h"
#include "engine/selcmds.h"
#include "korvane/boolean.h"

namespace {

void clearRegisters() {
  if (engine.register1) rastClearImage(engine.register1);
  if (engine.register2) rastClearImage(engine.register2);
}

bool isPixelPick(int32_t code) {
  switch (code) {
    case REDIT_WINDOW: case REDIT_POLYGON: case REDIT_LINE: case REDIT_ARC: case REDIT_CIRCLE:
    case REDIT_OBJECT: case REDIT_PLINE: case REDIT_VIEW: case REDIT_POINT: case REDIT_CROSSING:
    case REDIT_PCROSSING: case REDIT_INSIDE: case REDIT_PINSIDE: case REDIT_TEXTLINE:
    case REDIT_TEXTWINDOW: case REDIT_FONT:
      return true;
    default:
      return false;
  }
}

// One step of an unpick: the target gains or loses the source.
struct Step {
  rastImage target, source;
  bool gains;
  bool run() const {
    return gains ? rastOrImage(target, source, 0) != 0 : rastAndNotImage(target, source, 0) != 0;
  }
  bool reserve() const {
    return TPictureReserveCombine(target, source, gains ? TPICTURE_OR : TPICTURE_AND_NOT) != 0;
  }
};

// The repaint image chosen by the last pick, while it is still a register.
rastImage repaintImage() {
  rastImage r = engine.sel.repaint;
  return r == engine.register1 || r == engine.register2 ? r : engine.register2;
}

// A held pick's pixels wait in A alone. Unpicked, they go back where they
// came from and A is left empty, so that no erase, bounds or redraw counts
// them as picked; B, which a held pick leaves empty, keeps their copy for
// picking them again.
int32_t unpickHeld() {
  const SelectionState& s = engine.sel;
  rastImage from = s.mode == s.lastPickMode ? engine.current : engine.selection;
  rastImage held = s.unpicked ? engine.register2 : engine.register1;
  if (!(s.unpicked ? rastAndNotImage(from, held, 0) : rastOrImage(from, held, 0))) {
    redrawAll();
    return REDIT_ST_NO_MEMORY;
  }
  std::swap(engine.register1, engine.register2);
  if (s.showPicked) paintImage(held, s.unpicked ? engine.highlight : engine.foreground);
  return REDIT_OK;
}

int32_t unpickPixels() {
  const SelectionState& s = engine.sel;
  if (s.pickHeld) return unpickHeld();
  rastImage c = engine.current, sel = engine.selection, a = engine.register1,
            b = engine.register2;
  const bool unpicked = s.unpicked != 0;
  const bool paintsBack = (s.lastPickMode == REDIT_MODE_REMOVE && unpicked) ||
                          (s.lastPickMode == REDIT_MODE_ADD && !unpicked);
  Step steps[2];
  int32_t count = 2;
  int32_t k;
  if (s.speckle && s.speckleMode == 0) {
    // White speckles were copied: only one picture holds the copies.
    count = 1;
    if (s.mode == REDIT_MODE_ADD) steps[0] = {sel, a, unpicked};
    else steps[0] = {c, a, !unpicked};
    k = paintsBack ? engine.background : engine.highlight;
  } else {
    const bool same = s.mode == s.lastPickMode;
    if (same && !unpicked) steps[0] = {sel, b, false}, steps[1] = {c, a, true};
    else if (same) steps[0] = {c, a, false}, steps[1] = {sel, b, true};
    else if (!unpicked) steps[0] = {c, b, false}, steps[1] = {sel, a, true};
    else steps[0] = {sel, a, false}, steps[1] = {c, b, true};
    k = paintsBack ? engine.foreground : engine.highlight;
  }
  // The two steps touch different pictures, and a combine that fails changes
  // nothing: with the second step's tiles taken first, only the first step
  // can fail, and then the unpick has not begun.
  if (count == 2 && !steps[1].reserve()) return REDIT_ST_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i)
    if (!steps[i].run()) {
      redrawAll();
      return REDIT_ST_NO_MEMORY;
    }
  paintImage(repaintImage(), k);
  return REDIT_OK;
}

void unpickPrevious() {
  const SelectionState& s = engine.sel;
  const bool cut = s.pickKind == 1;
  if (s.wholeImage) {
    exchangeCurrentAndSelection();
    if (s.unpicked) paintImage(engine.selection, engine.highlight);
    else paintImage(engine.current, engine.foreground);
    return;
  }
  // In remove mode the two pictures have exchanged roles.
  const bool add = s.mode == REDIT_MODE_ADD;
  rastImage rest = add ? engine.current : engine.selection;
  rastImage picked = add ? engine.selection : engine.current;
  rastUndoToggleImage(rest);
  if (s.unpicked) {
    rastUndoToggleImage(picked);
    paintImage(cut ? engine.register1 : picked, engine.highlight);
  } else {
    paintImage(picked, engine.foreground);
    rastUndoToggleImage(picked);
  }
}

}  // namespace

int32_t selectPrevious() {
  if (!engine.current) return REDIT_ST_NO_PREVIOUS;
  SelectionState& s = engine.sel;
  if (s.wholeImage) {
    exchangeCurrentAndSelection();
    paintImage(engine.selection, engine.highlight);
    return REDIT_OK;
  }
  rastImage c = engine.current, sel = engine.selection, a = engine.register1;
  rastClearImage(engine.register2);
  rastUndoResetImage(sel);
  rastUndoResetImage(c);
  rastUndoEnableImage(sel);
  rastUndoEnableImage(c);
  if (rastImageIsAllWhite(sel)) return REDIT_ST_NO_PREVIOUS;
  // The first register image holds the pixels that were black both in the
  // selection and in the rest when it was last merged: they come back.
  bool ok = rastAndNotImage(c, sel, 0) && rastOrImage(c, a, 1);
  if (ok) {
    rastPackWhiteImage(c);
    if (s.pickKind == 0) paintImage(sel, engine.highlight);
    else if ((ok = rastUndoInquireImage(c, a) != 0)) paintImage(a, engine.highlight);
  }
  if (!ok) {
    rastUndoToggleImage(c);
    rastUndoResetImage(c);
    rastClearImage(sel);
    rastUndoResetImage(sel);
    clearRegisters();
    return REDIT_ST_NO_MEMORY;
  }
  // Unpicking toggles both journals between the picture before and after.
  rastClearImage(sel);
  rastUndoToggleImage(sel);
  return REDIT_OK;
}

int32_t selectAll() {
  if (!engine.current) return REDIT_OK;
  rastUndoDisableImage(engine.selection);
  rastUndoDisableImage(engine.current);
  if (!putHeldPickBack()) return REDIT_ST_NO_MEMORY;
  clearRegisters();
  if (engine.sel.pickCount == 0) rastClearImage(engine.selection);
  else if (!settleAllSelection()) return REDIT_ST_NO_MEMORY;
  displayImage(engine.current);
  return REDIT_OK;
}

int32_t unpickLast() {
  SelectionState& s = engine.sel;
  if (!engine.current) return REDIT_OK;
  if (s.lastPickCode == REDIT_ALL) {
    s.unpicked = !s.unpicked;
    redrawAll();
    return REDIT_OK;
  }
  if (s.lastPickCode == REDIT_PREVIOUS) {
    unpickPrevious();
  } else if (isPixelPick(s.lastPickCode)) {
    const int32_t status = unpickPixels();
    if (status != REDIT_OK) return status;
  } else {
    return REDIT_ST_CANNOT_UNPICK;
  }
  setPickColor();
  s.unpicked = !s.unpicked;
  return REDIT_OK;
}

int32_t applySelectionCommand() {
  if (!engine.current) return REDIT_OK;
  rastImage c = engine.current, sel = engine.selection, a = engine.register1;
  // Shown first: a display that cannot take it leaves everything unapplied.
  if (!paintImage(sel, engine.foreground)) {
    setPickColor();
    return REDIT_ST_NO_MEMORY;
  }
  if (!putHeldPickBack()) return REDIT_ST_NO_MEMORY;
  clearRegisters();
  engine.sel.wholeImage = 0;
  if (rastImageAndImage(a, sel, c) && rastOrImage(c, sel, 0)) {
    rastUndoEnableImage(sel);
    rastClearImage(sel);
    rastUndoToggleImage(sel);
    return REDIT_OK;
  }
  rastUndoDisableImage(sel);
  rastOrImage(c, sel, 1);
  rastClearImage(a);
  return REDIT_ST_NO_MEMORY;
}

int32_t clearSelection() {
  if (!engine.current) return REDIT_OK;
  // Clearing drops only a kept copy: pixels still picked go back first, and
  // with them the picks.
  SelectionState& s = engine.sel;
  if (s.pickCount > 0) {
    if (!putSelectionBack()) return REDIT_ST_NO_MEMORY;
    s.pickCount = 0;
    s.lastPickCode = 1;
    s.pickHeld = 0;
    s.mode = s.selecting ? REDIT_MODE_ADD : REDIT_MODE_NONE;
  }
  clearRegisters();
  rastClearImage(engine.selection);
  rastUndoResetImage(engine.selection);
  return REDIT_OK;
}

int32_t mergeSelection() {
  engine.sel.selecting = 0;
  return REDIT_OK;
}

int32_t cancelSelection() {
  SelectionState& s = engine.sel;
  setDisplayColors(engine.foreground, engine.foreground);
  int32_t status = REDIT_OK;
  if (s.selecting && s.pickCount > 0 && engine.current) {
    if (!settleForOperation()) return REDIT_ST_NO_MEMORY;
    rastUndoDisableImage(engine.current);
    rastUndoDisableImage(engine.selection);
    if (s.pickHeld) {
      if (s.showPicked) paintImage(engine.register1, engine.foreground);
      // A held pick that cannot go back keeps the selection open as it was.
      if (!rastOrImage(engine.current, engine.register1, 1)) {
        if (s.mode == REDIT_MODE_REMOVE) exchangeCurrentAndSelection();
        return REDIT_ST_NO_MEMORY;
      }
      // A settled whole-image pick also left pixels in the selection image.
      if (!(s.speckle && s.speckleMode == 0) && !rastOrImage(engine.current, engine.selection, 0))
        rastOrImage(engine.current, engine.selection, 1);
    } else if (!s.speckle) {
      paintImage(engine.selection, engine.foreground);
      if (!rastImageIsAllWhite(engine.current)) {
        status = applySelection();
      } else {
        s.wholeImage = 1;
        exchangeCurrentAndSelection();
        rastUndoDisableImage(engine.selection);
      }
    } else if (s.speckleMode != 0) {
      clearRegisters();
      paintImage(engine.selection, engine.foreground);
      if (!rastOrImage(engine.current, engine.selection, 1)) status = REDIT_ST_NO_MEMORY;
    } else {
      clearRegisters();
      paintImage(engine.selection, engine.background);
      rastClearImage(engine.selection);
    }
  } else if (engine.scaled.pending && engine.current) {
    paintImage(engine.selection, engine.foreground);
    rastFreeImage(engine.register1);
    engine.register1 = rastAllocRegisterImage(engine.current);
    if (!engine.register1) status = RasterEdit(REDIT_OUT_OF_MEMORY, nullptr);
  }
  // A held pick of a selection already closed still waits in the register,
  // and goes on waiting there when memory runs out.
  const bool heldBack = putHeldPickBack();
  if (!heldBack) status = REDIT_ST_NO_MEMORY;
  engine.scaled.pending = 0;
  s.selecting = 0;
  s.speckle = 0;
  if (heldBack) s.pickHeld = 0;
  s.mode = REDIT_MODE_NONE;
  return status;
}
