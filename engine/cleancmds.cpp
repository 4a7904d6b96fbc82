// The clean-up commands and their driver: deskew or despeckle of the current
// image, the cleaned picture swapped in, and the pixels the clean-up removed
// offered as an open cut selection (or dropped, for the types that hide them).
// A failure never costs the page: a clean-up that fails leaves it as it was,
// and when a later step fails, whichever of the cleaned picture and the copy
// of the page in the selection image is whole becomes the current image.
#include "cleantool/deskew.h"
#include "cleantool/pageclean.h"
#include "engine/engineops.h"
#include "engine/handoffcmds.h"

namespace {

bool showsRemoved(reditCleanMode type) {
  return type == REDIT_CLEAN_SHOW_REMOVED || type == REDIT_CLEAN_TEXT_EXTRACT ||
         type == REDIT_CLEAN_TEXT_SELECT;
}

// Despeckle leaves the page as it was before cleaning in the selection image;
// deskew leaves that image alone.
bool selectionHoldsPage(reditCleanMode type) { return type != REDIT_CLEAN_DESKEW; }

// Text selection and text extraction clean with their own flags whatever the
// caller passed.
int32_t despeckleFlags(int32_t flags, reditCleanMode type) {
  if (type == REDIT_CLEAN_TEXT_SELECT) return 8;
  if (type == REDIT_CLEAN_TEXT_EXTRACT) return 16;
  return flags;
}

rastImage cleanPicture(int32_t flags, reditCleanMode type) {
  if (type == REDIT_CLEAN_DESKEW) {
    double angle = 0;
    return Deskew(engine.current, &angle);
  }
  return Despeckle(engine.current, engine.selection, despeckleFlags(flags, type));
}

bool sameSize(rastImage a, rastImage b) {
  return rastGetImageWidth(a) == rastGetImageWidth(b) &&
         rastGetImageHeight(a) == rastGetImageHeight(b);
}

// The picture given the model's size, content at the top left; false with the
// picture unchanged when the resize fails.
bool fitTo(rastImage& picture, rastImage model) {
  if (sameSize(picture, model)) return true;
  rastImage resized = rastResizeImage(picture, rastGetImageHeight(model), rastGetImageWidth(model));
  if (!resized) return false;
  picture = resized;
  return true;
}

// Protected for undo with journaling off, as the engine keeps its current and
// selection images between commands.
bool protect(rastImage picture) {
  return rastUndoProtectImage(picture) && rastUndoDisableImage(picture);
}

// The engine keeps the current image after a failure: with working images of
// its size it goes on (27); without them it can only save and close (1).
int32_t keepCurrent(bool workImagesFit) {
  if ((workImagesFit || allocWorkImages()) && protect(engine.current) && protect(engine.selection))
    return REDIT_ST_NO_MEMORY;
  return enterOutOfMemoryMode();
}

// The page copy in the selection image becomes the current image; the cleaned
// picture, given back first the pixels taken out of the copy (moving tiles,
// which needs no memory), then emptied, takes the copy's place.
int32_t restorePage() {
  rastUndoDisableImage(engine.current);
  rastOrImage(engine.selection, engine.current, 1);
  exchangeCurrentAndSelection();
  rastClearImage(engine.selection);
  return keepCurrent(true);
}

// Opens a cut selection on the removed pixels the selection image holds.
void openRemovedSelection(reditCleanMode type) {
  SelectionState& s = engine.sel;
  s.selecting = 1;
  s.mode = REDIT_MODE_ADD;
  s.pickKind = 1;
  s.pickHeld = 0;
  s.pickCount = 1;
  s.speckle = 0;
  s.unpicked = 0;
  s.wholeImage = 0;
  s.lastPickCode = 1;
  s.lastPickMode = REDIT_MODE_ADD;
  s.repaint = engine.selection;
  rastPackWhiteImage(engine.current);
  paintImage(engine.current, engine.foreground);
  if (showsRemoved(type)) paintImage(engine.selection, engine.highlight);
  else rastClearImage(engine.selection);
}

}  // namespace

int32_t runCleanupDriver(int32_t flags, reditCleanMode type) {
  if (!engine.current) return REDIT_OK;
  // Picked pixels go back first: the clean-up works on the whole page.
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  // Both clean-ups give back a picture for any picture, the given one or its
  // replacement; a failure leaves it as it was and says so in the last-error
  // word.
  rastClearLastError();
  engine.current = cleanPicture(flags, type);
  if (rastGetLastError() != RAST_OK) {
    rastClearImage(engine.selection);
    return keepCurrent(true);
  }
  if (!fitTo(engine.current, engine.selection) || !fitTo(engine.register1, engine.selection) ||
      !fitTo(engine.register2, engine.selection))
    return keepCurrent(false);
  if (showsRemoved(type) && !rastAndNotImage(engine.selection, engine.current, 0))
    return restorePage();
  if (!protect(engine.current))
    return selectionHoldsPage(type) ? restorePage() : enterOutOfMemoryMode();
  openRemovedSelection(type);
  return REDIT_OK;
}

namespace {

int32_t runBetweenCheckpoints(const char* before, const char* after, int32_t flags,
                              reditCleanMode type) {
  reditCheckpoint(before, 2);
  const int32_t status = runCleanupDriver(flags, type);
  reditCheckpoint(after, 2);
  return status;
}

}  // namespace

int32_t autoDeskew() {
  return runBetweenCheckpoints("Before AutoDeskew", "After AutoDeskew", 0, REDIT_CLEAN_DESKEW);
}

int32_t autoClean(int32_t code, reditClean* record) {
  if (code == REDIT_AUTOCLEANIOP)
    return runBetweenCheckpoints("Before AutoCleanIOP", "After AutoCleanIOP", REDIT_CLEAN_MODE(record),
                                 REDIT_CLEAN_SHOW_REMOVED);
  return runBetweenCheckpoints("Before AutoDespeckle", "After AutoDespeckle", REDIT_CLEAN_MODE(record),
                               REDIT_CLEAN_HIDE_REMOVED);
}

int32_t textExtract() {
  return runBetweenCheckpoints("Before TextExtract", "After TextExtract", 16, REDIT_CLEAN_TEXT_EXTRACT);
}
