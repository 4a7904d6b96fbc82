// Erasing a settled selection from the current image, undoably: the current
// image's journal ends up holding the picture with the selection in it. The
// merge that builds that journal needs tiles; when it cannot have them the
// erase says so and the selection (or the held pick) stays where it was.
// A paint the display cannot take fails the erase the same way, so that the
// image never disagrees with the picture.
#include "engine/engineops.h"
#include "engine/rasteredit.h"

int32_t eraseSelection() {
  rastImage& c = engine.current;
  // White speckles are copies of holes, not pixels of the picture: nothing is
  // taken out, and the journal must not hold the holes filled.
  if (engine.sel.speckle && engine.sel.speckleMode == 0) rastClearImage(engine.selection);
  if (engine.sel.pickHeld) {
    // A settled whole-image pick fills the selection image even while a pick
    // is held: its pixels go into the journal with the held ones, merged in a
    // copy so that a failure leaves both where they were.
    rastImage erased = rastCopyImage(engine.register1);
    if (!erased || !rastOrImage(erased, engine.selection, 0)) {
      if (erased) rastFreeImage(erased);
      return REDIT_ST_NO_MEMORY;
    }
    if (!paintImage(erased, engine.background)) {
      rastFreeImage(erased);
      setDisplayColors(engine.foreground, engine.foreground);
      return REDIT_ST_NO_MEMORY;
    }
    rastUndoEnableImage(c);
    const bool merged = rastOrImage(c, erased, 1) != 0;
    rastFreeImage(erased);
    if (!merged) {
      redrawAll();
      return REDIT_ST_NO_MEMORY;
    }
    rastUndoToggleImage(c);
    rastUndoDisableImage(engine.selection);
    rastClearImage(engine.selection);
    rastClearImage(engine.register1);
    rastClearImage(engine.register2);
    return REDIT_OK;
  }
  rastClearImage(engine.register2);
  rastPackWhiteImage(c);
  rastUndoEnableImage(c);
  rastUndoDisableImage(engine.selection);
  rastClearImage(engine.register1);
  if (rastImageIsAllWhite(c)) {
    if (!paintImage(engine.selection, engine.background)) {
      setDisplayColors(engine.foreground, engine.foreground);
      return REDIT_ST_NO_MEMORY;
    }
    exchangeCurrentAndSelection();
    rastUndoEnableImage(c);
    rastClearImage(c);
  } else {
    if (!rastOrImage(c, engine.selection, 1)) {
      setDisplayColors(engine.foreground, engine.foreground);
      return REDIT_ST_NO_MEMORY;
    }
    const bool inquired = rastUndoInquireImage(c, engine.register2) != 0;
    rastUndoToggleImage(c);
    const bool shown = !inquired || paintImage(engine.register2, engine.background);
    rastClearImage(engine.register2);
    if (!shown) {
      // The merge consumed the selection: toggled back, the current image
      // holds the whole picture again, and the journal forgets the erase.
      rastUndoToggleImage(c);
      rastUndoResetImage(c);
      setDisplayColors(engine.foreground, engine.foreground);
      return REDIT_ST_NO_MEMORY;
    }
    if (!inquired) redrawAll();
  }
  setDisplayColors(engine.foreground, engine.foreground);
  return REDIT_OK;
}
