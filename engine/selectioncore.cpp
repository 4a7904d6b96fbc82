// The selection operations the dispatcher and the file commands rely on:
// settling a pending whole-image pick, exchanging the two halves, merging the
// selection back into the current image, and the merge that comes before the
// working images are freed or cleared.
#include <utility>

#include "engine/engineops.h"
#include "engine/rasteredit.h"

void exchangeCurrentAndSelection() { std::swap(engine.current, engine.selection); }

bool settleAllSelection() {
  rastUndoDisableImage(engine.current);
  rastUndoDisableImage(engine.selection);
  const SelectionState& s = engine.sel;
  if (s.lastPickCode != REDIT_ALL || s.unpicked) return true;
  const bool lastAdd = s.lastPickMode == REDIT_MODE_ADD, nowAdd = s.mode == REDIT_MODE_ADD;
  // While white speckles are picked the selection holds copies, which
  // cancelling drops: the whole picture is copied there, not moved.
  const int32_t consume = s.speckle && s.speckleMode == 0 ? 0 : 1;
  if (lastAdd == nowAdd) return rastOrImage(engine.selection, engine.current, consume) != 0;
  return rastOrImage(engine.current, engine.selection, consume) != 0;
}

bool settleForOperation() {
  if (!settleAllSelection()) return false;
  if (engine.sel.mode == REDIT_MODE_REMOVE) exchangeCurrentAndSelection();
  return true;
}

int32_t applySelection(bool journaled) {
  rastImage c = engine.current, s = engine.selection, a = engine.register1, b = engine.register2;
  rastClearImage(a);
  rastClearImage(b);
  if (!journaled && rastImageIsAllWhite(c)) {
    engine.sel.wholeImage = 1;
    exchangeCurrentAndSelection();
    return REDIT_OK;
  }
  engine.sel.wholeImage = 0;
  if (rastImageAndImage(b, s, c) && rastOrImage(c, s, 0) && rastOrImage(a, b, 0))
    return REDIT_OK;
  rastUndoDisableImage(s);
  rastOrImage(c, s, 1);
  rastClearImage(a);
  rastClearImage(b);
  return REDIT_ST_NO_MEMORY;
}

bool selectionIsOpen() {
  const SelectionState& s = engine.sel;
  return engine.current && s.pickCount > 0 && (s.selecting || s.pickHeld);
}

bool mergeSelectionBack() {
  if (!selectionIsOpen()) return true;
  SelectionState& s = engine.sel;
  rastImage c = engine.current;
  rastUndoDisableImage(c);
  rastUndoDisableImage(engine.selection);
  rastUndoDisableImage(engine.register1);
  bool merged = true;
  // Held picks wait in the first register image.
  if (s.pickHeld && engine.register1) merged = rastOrImage(c, engine.register1, 1) != 0;
  // White speckles are copies of holes, not pixels taken from the picture;
  // in remove mode the current image holds them and the selection image the
  // picture.
  if (merged && s.speckle && s.speckleMode == 0) {
    if (s.mode == REDIT_MODE_REMOVE) exchangeCurrentAndSelection();
    rastClearImage(engine.selection);
  } else if (merged && engine.selection) merged = rastOrImage(c, engine.selection, 1) != 0;
  // What did not fit stays where it was, so the two halves still hold every pixel.
  if (!merged) return false;
  forgetSelection();
  return true;
}

void forgetSelection() {
  SelectionState& s = engine.sel;
  s.selecting = 0;
  s.pickHeld = 0;
  s.speckle = 0;
  s.wholeImage = 0;
  s.pickCount = 0;
  s.mode = REDIT_MODE_NONE;
}
