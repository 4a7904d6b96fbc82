// Pasting the paste buffer or a raster file into the raster, then moving,
// turning or scaling what was pasted until the user is done.
#include <cstring>
#include <string>

#include "engine/rasteredit.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/filecommands.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

// Starting angle for the next paste rotation. It lasts across GPASTE calls and changes only after
// the engine has accepted a rotation.
double RememberedPasteRotation = 0.0;

namespace {

// The one nonzero status of REDIT_PASTE that GPASTE reports and then carries on from, into the
// adjustment loop.
constexpr int kStatusPastedWithWarning = 26;

// GPASTE compares the keyword's value with kMove and kScale as a range, so these values must stay
// contiguous and agree with PasteKeywordTable.
enum Adjustment { kMove = 0, kRotate = 1, kScale = 2 };

// One adjustment of the pasted raster, selected again first: 1 done, 0
// when a point was not given or the engine failed (the selection given
// back either way).
int adjust(int step) {
  RasterEdit(REDIT_PICK_CUT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  RasterEdit(REDIT_PREVIOUS, nullptr);
  int32_t status = 0;
  double angle = RememberedPasteRotation;
  if (step == kMove) {
    double first[2], second[2];
    // The comma expression cancels the selection first and then yields 0 as the return value.
    if (!AskWindow(first, second)) return RasterEdit(REDIT_CANCEL, nullptr), 0;
    reditMove move{PixelPoint(first), PixelPoint(second), 0};
    status = RasterEdit(REDIT_MOVE, &move);
  } else if (step == kRotate) {
    double base[2];
    if (!AskBaseAndRotation(&angle, base, 1)) return RasterEdit(REDIT_CANCEL, nullptr), 0;
    reditRotate rotate{angle, PixelPoint(base), 0};
    status = RasterEdit(REDIT_ROTATE, &rotate);
  } else {
    double base[2], sx = 1.0, sy = 1.0;
    if (!AskBaseAndScale(base, &sx, &sy)) return RasterEdit(REDIT_CANCEL, nullptr), 0;
    // The record takes sy before sx, the reverse of the order in which AskBaseAndScale fills them;
    // swapping them would stretch the wrong axis.
    reditScale scale{sy, sx, PixelPoint(base), 0};
    status = RasterEdit(REDIT_SCALE, &scale);
  }
  if (status != 0) {
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  if (step == kRotate) RememberedPasteRotation = angle;
  return 1;
}

} // namespace

// Returns 1 once the user ends the adjustment loop, and 0 on any earlier stop. A 0 does not mean
// that nothing was pasted: a failed adjustment comes after the paste and does not take it back.
int GPASTE() {
  {
    const RastLayerState &state = *RastLayerTable.current;
    if (AnyRastLayerFailed() || state.attached == 0 || state.hidden != 0) return 0;
  }
  int source = 0;
  if (!AskKeywordOr(CutPasteKeywordTable, PromptText(618), PromptText(620), 0, &source)) return 0;
  std::string name = "PasteBuffer", extension;
  if (source == 1) {
    const RastLayerState &state = *RastLayerTable.current;
    name = state.pasteFileName;
    std::string defaultExt = state.defaultExt;
    if (!AskOpenFileName(FormatExtensionTable, PromptText(79), &name, &defaultExt, state.extensionList.get(),
                         &extension, 1))
      return 0;
  }
  bool opened = false;
  if (RastLayerTable.count == 0) {
    RastLayerTable.current->loaded = 0;
    if (!NewRastLayer()) return 0;
    opened = true;
  }
  // A raster already loaded skips RasterIsActive, and with it the message and the activation.
  if (RastLayerTable.current->loaded == 0 && !RasterIsActive(RastLayerTable.current)) {
    // The record opened for the paste goes again when no raster came of it.
    if (opened && RastLayerTable.current->loaded == 0) CloseAllRastLayers();
    return 0;
  }
  // Bound only here, so that it names the record that is current after NewRastLayer or the
  // activation above.
  RastLayerState &state = *RastLayerTable.current;
  double insert[2] = {state.insertPoint[0], state.insertPoint[1]};
  if (!AskPointOrKeep(PromptText(131), insert)) return 0;
  // Converted in place: from here on insert holds pixels, as the paste record expects.
  UcsToPixel(insert);
  PromptLine(FormatText(PromptText(81), name).c_str());
  reditPaste paste{};
  if (!NarrowRasterName(name.c_str(), REDIT_PASTE_FN(&paste), sizeof paste.fn)) return 0;
  *REDIT_PASTE_INSERT(&paste) = {insert[0], insert[1]};
  // The format lookup gets the extension without its dot: ".tif" becomes "tif". For the paste
  // buffer it stays empty and the format is 0.
  const std::string bare = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
  REDIT_PASTE_FMT(&paste) = source == 1 ? PasteFormatOfExtension(FormatExtensionTable, bare.c_str()) : 0;
  REDIT_PASTE_ROW_DPI(&paste) = state.dpi;
  REDIT_PASTE_COLUMN_DPI(&paste) = state.dpi;
  ShowGraphicsScreen();
  if (const int32_t status = RasterEdit(REDIT_PASTE, &paste); status != 0) {
    ReportError(status);
    if (status != kStatusPastedWithWarning) return 0;
  }
  state.loaded = 1;
  for (;;) {
    int step = 0;
    if (!AskKeyword(PasteKeywordTable, PromptText(143), PromptText(126), &step) || step < kMove ||
        step > kScale) {
      // Only a file paste updates the remembered name and extension, and only when the loop ends
      // here rather than through a failed adjustment.
      if (source == 1) {
        CopySetting(state.pasteFileName, name.c_str());
        CopySetting(state.saveExt, extension.c_str());
      }
      return 1;
    }
    if (!adjust(step)) return 0;
  }
}
