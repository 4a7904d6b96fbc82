// Erasing, copying and moving a selection, and the multiple copy through
// the engine's paste buffer. GERASE is the pattern the other edits follow:
// an editable raster, a selection, one engine call, and the selection given
// back whenever the command is abandoned or the call fails.
#include <cmath>
#include <cstring>

#include "engine/rasteredit.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int32_t kPasteBufferFormat = 10;

// Copy (cut mode 0) or move (cut mode 1) by two points the user gives.
int TranslateSelection(int cutMode) {
  if (!EditPrologue()) return 0;
  double base[2], second[2];
  if (!SelectForEdit(cutMode, 0) || !AskWindow(base, second)) {
    DropPickAndAbort();
    return 0;
  }
  RemovePickImage();
  int32_t status;
  if (cutMode == 0) {
    reditCopy record{PixelPoint(base), PixelPoint(second)};
    status = RasterEdit(REDIT_COPY, &record);
  } else {
    reditMove record{PixelPoint(base), PixelPoint(second), 0};
    status = RasterEdit(REDIT_MOVE, &record);
  }
  if (status == 0) return 1;
  ReportError(status);
  AbortEdit();
  return 0;
}

} // namespace

int GERASE() {
  if (!EditPrologue()) return 0;
  if (SelectForEdit(1, 1)) {
    const int32_t status = RasterEdit(REDIT_ERASE, nullptr);
    if (status == 0) return 1;
    ReportError(status);
  }
  AbortEdit();
  return 0;
}

int GCOPY() { return TranslateSelection(0); }

int GMOVE() { return TranslateSelection(1); }

int GMCOPY() {
  if (!EditPrologue()) return 0;
  RasterEdit(REDIT_PICK_SELECT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  if (!SelectForEdit(0, 0)) {
    DropPickAndAbort();
    return 0;
  }
  double base[2];
  const int gotBase = AskFirstCorner(base);
  RemovePickImage();
  if (!gotBase) {
    AbortEdit();
    return 0;
  }
  if (const int32_t status = CutToPasteBuffer(); status != 0) {
    ReportError(status);
    AbortEdit();
    return 0;
  }
  reditStatus size{};
  RasterEdit(REDIT_STATUS, &size);
  reditPaste paste{};
  std::strcpy(REDIT_PASTE_FN(&paste), "PasteBuffer");
  REDIT_PASTE_FMT(&paste) = kPasteBufferFormat;
  // The buffer was cut from this raster at its own resolution: no
  // resolutions, so the engine pastes it unscaled (its rescale by a factor
  // of one lands the copy a row too high).
  REDIT_PASTE_ROW_DPI(&paste) = 0;
  REDIT_PASTE_COLUMN_DPI(&paste) = 0;
  const G_POINT from = PixelPoint(base);
  int32_t last = 0;
  double second[2];
  while (AskSecondCorner(base, second)) {
    const G_POINT to = PixelPoint(second);
    // The insertion is the lower-left corner of the image-sized buffer. The
    // points count by the pixels they fall in, as a copy's do: a difference
    // of their converted coordinates may miss a whole pixel by a rounding.
    *REDIT_PASTE_INSERT(&paste) = {std::trunc(to.x) - std::trunc(from.x),
                                   REDIT_STATUS_HEIGHT(&size) - (std::trunc(from.y) - std::trunc(to.y))};
    last = RasterEdit(REDIT_PASTE, &paste);
    if (last != 0) {
      ReportError(last);
      break;
    }
  }
  AbortEdit();
  return last == 0 ? 1 : 0;
}
