// Cropping the raster to a window, and cutting or copying a selection into
// the engine's paste buffer or to a raster file.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/rasteredit.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/filecommands.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

namespace {

// Crops the current raster to a window, or cuts a selection into the paste buffer or a file. GCUT
// opens a selection in the engine, widens the user's window to hold it, asks for the target and
// then runs the cut. Until the cut succeeds the engine keeps that selection open, so each way out
// after selecting must cancel it and take the pick image away. The choices used as the next
// defaults are saved in the raster's state only at the end.
constexpr const char *kPasteBuffer = "PasteBuffer";
constexpr int kStatusCannotOpen = 19;

// The comparison is exact: only a box with no width or no height at all counts.
bool degenerate(const G_EXTENTS &e) { return e.xmin == e.xmax || e.ymin == e.ymax; }

// Cancels the open selection and takes the pick image away.
void dropSelection() {
  RasterEdit(REDIT_CANCEL, nullptr);
  RemovePickImage();
}

} // namespace

// When the name cannot be converted into the field the user gets a message and 0 comes back; the
// caller must then not pass the field to the engine.
int NarrowRasterName(const char *name, char *field, std::size_t capacity) {
  if (WideToAnsiBuf(name, field, capacity) != nullptr) return 1;
  PrintText(PromptText(1125), name);
  return 0;
}

int GCROP() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  double box[4];
  if (!AskWindowBox(nullptr, nullptr, PromptText(107), PromptText(108), nullptr, box)) return 1;
  // The window is answered in drawing units, but the engine crops in pixels.
  UcsToPixelBox(box);
  reditCrop crop{{box[0], box[1], box[2], box[3]}};
  if (const int32_t status = RasterEdit(REDIT_CROP, &crop); status != 0) {
    ReportError(status);
    return 0;
  }
  return 1;
}

int GCUT() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  RastLayerState &state = *RastLayerTable.current;
  int mode = 0;
  if (!AskKeywordOr(CutKeywordTable, PromptText(144), PromptText(state.lastCutMode != 0 ? 127 : 128),
                    state.lastCutMode, &mode))
    return 0;
  double box[4];
  // Either prompt may fail with a selection already open, so both failures share one cleanup.
  if (!SelectRasterObjects(mode, &state.lastSelectMethod, PromptText(141), 0) ||
      !AskWindowBox(nullptr, nullptr, PromptText(92), PromptText(94), nullptr, box)) {
    RemovePickImage();
    ShowGraphicsScreen();
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  reditStatus size{};
  RasterEdit(REDIT_STATUS, &size);
  // The zeroed bounds make a call that fills in nothing end as an empty selection in the check
  // below.
  reditBounds bounds{};
  RasterEdit(REDIT_BOUNDS, &bounds);
  const G_EXTENTS selected = bounds.selection;
  UcsToPixelBox(box);
  G_EXTENTS window{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                   std::max(box[1], box[3])};
  // This must come before the merge below, which would stretch an empty window to the selection's
  // size and so hide it.
  if (degenerate(selected) || degenerate(window)) {
    ShowMessageBox(PromptText(1032), 0);
    dropSelection();
    return 0;
  }
  // The whole selection is cut even where it lies outside the window, but
  // nothing beyond the image.
  window.xmin = std::max(0.0, std::min(window.xmin, selected.xmin));
  window.ymin = std::max(0.0, std::min(window.ymin, selected.ymin));
  // With an image 1000 wide, a window ending at 400 and a selection ending at 1200, the maximum
  // gives 1200 and the image limit brings it back to 1000.
  window.xmax = std::min(size.width, std::max(window.xmax, selected.xmax));
  window.ymax = std::min(size.height, std::max(window.ymax, selected.ymax));

  int target = 0;
  if (!AskKeywordOr(CutPasteKeywordTable, PromptText(618), PromptText(619), 0, &target)) {
    dropSelection();
    return 0;
  }
  // The fixed buffer name stays unless the user chose a file, in which case the last file name
  // becomes the default.
  std::string name = kPasteBuffer, extension;
  if (target == 1) {
    name = state.pasteFileName;
    int type = 0;
    if (!AskSaveFileName(FormatExtensionTable, PromptText(79), &name, state.folder, state.saveExt, state.makeBackup,
                         &extension, 1, &type)) {
      dropSelection();
      return 0;
    }
  }
  RemovePickImage();
  reditCut cut{};
  if (!NarrowRasterName(name.c_str(), REDIT_CUT_FN(&cut), sizeof cut.fn)) {
    // The pick image is already gone here, so only the engine's selection is left to cancel.
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  *REDIT_CUT_WINDOW(&cut) = window;
  REDIT_CUT_FMT(&cut) = state.saveFormat;
  ShowGraphicsScreen();
  if (const int32_t status = RasterEdit(REDIT_CUT, &cut); status != 0) {
    ReportError(status);
    if (status == kStatusCannotOpen) {
      RemovePickImage();
      ShowGraphicsScreen();
    }
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  PromptLine(FormatText(PromptText(78), name).c_str());
  // The file name and extension are remembered only after a successful cut to a file; a cut to the
  // paste buffer leaves them alone.
  if (target == 1) {
    CopySetting(state.pasteFileName, name.c_str());
    CopySetting(state.saveExt, extension.c_str());
  }
  state.lastCutMode = mode;
  return 1;
}
