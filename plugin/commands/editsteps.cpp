// The steps the raster edit commands share and the values they remember.
#include "plugin/commands/editsteps.h"

#include "engine/rasteredit.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/display.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/modulestate.h"

RememberedEditValues EditRemembered;

namespace {

constexpr int kTextSelectKeywords = 141;
constexpr int kTextYesNoKeywords = 134;
constexpr int kTextDeleteSource = 459;
constexpr int kDlgTextDeleteSource = 20;

} // namespace

RastLayerState *EditPrologue() {
  // The activation the prologue may run replaces the current record.
  if (!RasterIsActive(RastLayerTable.current)) return nullptr;
  return RastLayerTable.current;
}

// Reads the current record without a null test, so EditPrologue must have succeeded first. The
// method is passed by address from that record, which is how each raster has its own.
int SelectForEdit(int cutMode, int dropPick) {
  return SelectRasterObjects(cutMode, &RastLayerTable.current->lastSelectMethod, PromptText(kTextSelectKeywords),
                             dropPick);
}

void AbortEdit() { ZevCancelPick(); }

void DropPickAndAbort() {
  RemovePickImage();
  ZevCancelPick();
}

void DropPickAndCancel() {
  RemovePickImage();
  RasterEdit(REDIT_CANCEL, nullptr);
}

// The question is whether to delete the source, so the answer is turned round: yes gives *preserve
// 0, no gives 1. The dialog flags are read anew on each call, and *preserve is not touched on a
// cancel.
int AskKeepSource(int *preserve) {
  CachedDialogFlags = DialogUsageFlags();
  if (AcadMajorVersion > 11 && (CachedDialogFlags & 1) != 0) {
    int yes = 0;
    if (!YesNoCancelBox(DlgPromptText(kDlgTextDeleteSource), &yes)) return 0;
    *preserve = yes ? 0 : 1;
    return 1;
  }
  int yes = 0;
  if (!AskKeywordOr(YesNoKeywordTable, PromptText(kTextYesNoKeywords), PromptText(kTextDeleteSource), 0, &yes))
    return 0;
  *preserve = yes == 1 ? 0 : 1;
  return 1;
}

// AskKeyword fails on Enter as well as on a cancel; the input status tells them apart. INPUT_NONE
// means Enter and puts fallback back in got, whatever the call left there; with any other status
// *value stays unwritten.
int AskKeywordOr(const KeywordEntry *table, const char *keywords, const char *prompt, int fallback, int *value) {
  // Only an answer of this question may count as Enter.
  SetInputStatus(INPUT_CANCEL);
  int got = fallback;
  if (!AskKeyword(table, keywords, prompt, &got)) {
    if (LastInputStatus(nullptr) != INPUT_NONE) return 0;
    got = fallback;
  }
  *value = got;
  return 1;
}

// UcsToPixel converts in place, so it is given a copy and the caller's point stays in UCS units.
G_POINT PixelPoint(const double ucs[2]) {
  double p[2] = {ucs[0], ucs[1]};
  UcsToPixel(p);
  return {p[0], p[1]};
}
