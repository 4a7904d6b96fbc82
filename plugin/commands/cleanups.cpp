// The two automatic clean-ups of the active image: the whole clean-up in
// one engine call, and the speckle clean-up whose selection the user
// adjusts before it is erased.
#include <exception>

#include "engine/rasteredit.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/selection.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"

namespace {

constexpr int kTextCleaning = 501;
constexpr int kTextSelectKeywords = 141;

// The selection given back, and the pixels it held painted into the image
// again: the clean-ups take them out of the image itself, not a pick image.
void GiveBack() {
  AbortEdit();
  RasterEdit(REDIT_REDRAW, nullptr);
}

void Announce() {
  PromptLine(PromptText(kTextCleaning));
  PromptLine(nullptr);
  ZevTouchImage();
}

} // namespace

int GACLEAN() {
  if (!EditPrologue()) return 0;
  Announce();
  int32_t status = REDIT_ST_NO_MEMORY;
  try {
    reditClean record{1};
    status = RasterEdit(REDIT_AUTOCLEAN, &record);
  } catch (const std::exception &) {
    // The engine did not answer: out of memory or a failed picture step.
    status = REDIT_ST_NO_MEMORY;
  }
  if (status == 0) return 1;
  ReportError(status);
  return 0;
}

int GCLEANIOP() {
  RastLayerState *layer = EditPrologue();
  if (!layer) return 0;
  Announce();
  reditSpeckle speckle{1.0, 1.0, 1};
  if (const int32_t status = RasterEdit(REDIT_SPECKLE, &speckle); status != 0) {
    ReportError(status);
    GiveBack();
    return 0;
  }
  // The clean-up's own pass is not painted row by row; the image and its
  // selection are shown once it is done.
  ZevClearDrawCallbacks();
  RasterEdit(REDIT_PICK_CUT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  reditClean clean{1};
  if (const int32_t status = RasterEdit(REDIT_AUTOCLEANIOP, &clean); status != 0) {
    ReportError(status);
    // Puts the callbacks back as it gives the selection back.
    GiveBack();
    return 0;
  }
  ZevSetDrawCallbacks();
  ReditForegroundRedraw();
  ReditHighlightRedraw();
  if (EditRasterSelection(1, &layer->lastSelectMethod, PromptText(kTextSelectKeywords), 1)) {
    const int32_t status = RasterEdit(REDIT_ERASE, nullptr);
    if (status == 0) return 1;
    ReportError(status);
  }
  GiveBack();
  return 0;
}
