// REDIT_EDGE: the settled selection is replaced by its outline, which stays in
// the picture (mode 1) or goes to the CAD (mode 2) or MAP (mode 3) front end
// as REDIT_CONVERT and REDIT_CONTOUR hand a selection over. The current
// image's journal holds the picture as it was, so REDIT_UNDO gives the
// selection back whole.
#include "engine/engineops.h"
#include "engine/handoffcmds.h"
#include "korvane/tpicture.h"
#include "rastapi/tileedge.h"

namespace {

enum EdgeMode : int32_t { kOutlineOnly = 1, kOutlineConverted = 2, kOutlineContoured = 3 };

// Each tile position the selection covers costs the current image at most two
// tiles: one for the merge under a fresh journal, one for the outline or the
// selection ORed over the rest afterwards (the journal then holds that word).
uint64_t tilesForMerges(const TPicture* selection) {
  const uint64_t* word = tpictureDirectory(selection);
  uint64_t covered = 0;
  for (uint32_t i = 0; i < selection->tileCount; ++i) covered += tileWordIsWhite(word[i]) ? 0 : 1;
  return 2 * covered;
}

// The selection image back to the selection (its journal holds it) and ORed
// over the rest: the picture as it was, the selection kept as applied.
void putSelectionBack() {
  rastImage s = engine.selection;
  rastUndoToggleImage(s);
  rastUndoResetImage(s);
  rastOrImage(engine.current, s, 0);
  paintImage(s, engine.foreground);
}

// Modes 2 and 3: the outline alone goes to the front end. On success with
// erasing asked the current image stays the rest, its journal holding the
// picture with the selection; otherwise the selection goes back.
int32_t convertOutline(int32_t mode, void* handle) {
  rastImage s = engine.selection;
  rastClearImage(s);
  if (!rastOrImage(s, engine.register2, 0)) {
    putSelectionBack();
    return REDIT_ST_NO_MEMORY;
  }
  paintImage(s, engine.foreground);
  int32_t status;
  bool erase;
  if (mode == kOutlineConverted) {
    auto* record = static_cast<reditConvert*>(handle);
    status = runCadFrontEnd(record, true);
    erase = REDIT_CONVERT_ERASE(record) != 0;
  } else {
    auto* record = static_cast<reditContour*>(handle);
    status = runMapFrontEnd(record);
    erase = REDIT_CONTOUR_ERASE(record) != 0;
  }
  if (status == R2V_DONE && erase) {
    paintImage(s, engine.background);
    rastClearImage(s);
  } else {
    putSelectionBack();
  }
  return status;
}

}  // namespace

int32_t edgeSelection(reditEdge* record) {
  rastImage c = engine.current, s = engine.selection, b = engine.register2;
  // Every merge into the current image takes its tiles now: a picture that
  // lost its selection to the outline must be able to have it back. Without
  // them nothing has changed, and the status is the one that says the
  // selection could not be merged back.
  if (!ReserveTiles(c, tilesForMerges(s), "edgeSelection")) return REDIT_ST_OUT_OF_MEMORY_MODE;
  // A marking that fails has put the selection back into the current image.
  if (!EdgeTPicture(c, s, b)) return REDIT_ST_FAILED;
  paintImage(s, engine.background);
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  rastOrImage(c, s, 0);
  // The current image is the rest again, its journal the picture as it was.
  rastUndoToggleImage(c);
  rastUndoResetImage(s);
  rastUndoEnableImage(s);
  int32_t status = REDIT_OK;
  switch (REDIT_EDGE_MODE(record)) {
    case kOutlineOnly:
      rastOrImage(c, b, 0);
      rastClearImage(s);
      break;
    case kOutlineConverted:
    case kOutlineContoured:
      status = convertOutline(REDIT_EDGE_MODE(record), REDIT_EDGE_HANDLE(record));
      break;
    default:
      // No outline asked for: the selection must not stay out of the picture.
      putSelectionBack();
      break;
  }
  rastClearImage(engine.register1);
  rastClearImage(b);
  paintImage(c, engine.foreground);
  return status;
}
