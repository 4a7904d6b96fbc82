// The selection entries: the pick image laid over the raster, a first pick
// made for the user when a command has one, the selection loop, and the
// pick image removed again.
#include "plugin/commands/selection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/rasteredit.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/display.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/pointinputs.h"

// Puts the pick image around the selection loop and, in the two polygon entries, sends a polygon
// to the engine before the loop starts. Those entries start the pick mode themselves and pass 0 to
// the loop, so that it goes on with the selection already made. The vertex buffer is shared with
// the loop, whose polygon prompts overwrite it. A current raster is needed throughout, since its
// record is read for the highlight colour and the coordinate frame.
G_POINT SharedVertexBuffer[kSharedVertexCount];
char SharedPromptBuffer[kSharedPromptSize];

namespace {

enum : int {
  kTextNothingSelected = 7,
  kTextRectangleFirst = 1182,
  kTextRectangleSecond = 1183,
  kTextRectangleWidth = 1184,
  kStatusNoMemory = 27,
};

// Memory running out while the pick image is made refuses the selection.
int makePickImage() {
  try {
    return CreatePickImage(RastLayerTable.current->highlightColor);
  } catch (const std::bad_alloc &) {
    // Reporting can run out of memory too; that second failure is swallowed so the caller still
    // gets 0.
    try {
      ReportError(kStatusNoMemory);
    } catch (const std::bad_alloc &) {
    }
    return 0;
  }
}

void startPicking(int cutMode) {
  RasterEdit(cutMode == 1 ? REDIT_PICK_CUT : REDIT_PICK_SELECT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
}

} // namespace

int SelectRasterObjects(int cutMode, int *method, const char *kw, int dropPick) {
  if (makePickImage() != 1) return 0;
  const int result = RasterSelectionLoop(cutMode, method, kw, 1);
  if (dropPick == 1) RemovePickImage();
  return result;
}

int EditRasterSelection(int cutMode, int *method, const char *kw, int dropPick) {
  if (makePickImage() != 1) return 0;
  // The engine already holds a selection, which is drawn before the user is asked to change it.
  ReditHighlightRedraw();
  const int result = RasterSelectionLoop(cutMode, method, kw, 0);
  if (dropPick == 1) RemovePickImage();
  return result;
}

int SelectRasterInPolygon(int cutMode, int *method, const char *kw, const G_PGON *polygon) {
  if (makePickImage() != 1) return 0;
  startPicking(cutMode);
  // The caller's list may be the shared buffer itself, and never holds more
  // than the buffer does.
  G_PGON record = *polygon;
  // A count of 200 becomes 128 and a negative one 0, which keeps the copy inside the buffer.
  record.vertcnt = std::clamp(polygon->vertcnt, 0, kSharedVertexCount);
  if (record.vertcnt > 0 && polygon->vertlst != nullptr)
    std::memmove(SharedVertexBuffer, polygon->vertlst, sizeof(G_POINT) * static_cast<size_t>(record.vertcnt));
  record.vertlst = SharedVertexBuffer;
  const int32_t status = RasterEdit(REDIT_POLYGON, &record);
  if (status != 0) {
    ReportError(status);
    // The pick was started above, so a refused polygon has to cancel it before the image goes.
    ZevCancelPick();
    RemovePickImage();
    return 0;
  }
  const int result = RasterSelectionLoop(cutMode, method, kw, 0);
  RemovePickImage();
  return result;
}

int SelectRasterByPolygon(int cutMode, int *method, const char *kw, G_POINT corners[4]) {
  if (makePickImage() != 1) return 0;
  startPicking(cutMode);
  int result = 0;
  // Only a polygon that selected nothing asks again; a failed prompt or engine call leaves result
  // at 0.
  for (;;) {
    G_PGON record{};
    record.vertlst = SharedVertexBuffer;
    if (!AskRotatedRectangleVertices(nullptr, nullptr, PromptText(kTextRectangleFirst),
                                     PromptText(kTextRectangleSecond), PromptText(kTextRectangleWidth), &record))
      break;
    // Copied before the conversion, which works on the buffer in place and would leave pixels in
    // corners.
    std::copy(SharedVertexBuffer, SharedVertexBuffer + 4, corners);
    UcsToPixelVertices(&record);
    const int32_t status = RasterEdit(REDIT_POLYGON, &record);
    if (status != 0) {
      ReportError(status);
      break;
    }
    if (ReditSelectionNotEmpty()) {
      result = 1;
      break;
    }
    AlertBox(PromptText(kTextNothingSelected));
  }
  // Here 1 only means that something was selected; the loop's own answer then replaces it.
  if (result == 1)
    result = RasterSelectionLoop(cutMode, method, kw, 0);
  else
    ZevCancelPick();
  RemovePickImage();
  return result;
}

int ReditWithRasterFrame(void (*convert)(double *), double *data, int code, void *record) {
  const RastLayerState &r = *RastLayerTable.current;
  const double origin[2] = {r.extents[0], r.extents[3]};
  // The frame comes before convert, which depends on it. data normally points into record, so the
  // engine sees the converted values. 300 dpi at 25.4 units per inch gives about 11.81 pixels per
  // unit.
  SetRasterFrame(r.dpi / r.unitsPerInch, origin);
  convert(data);
  const int32_t status = RasterEdit(code, record);
  if (status != 0) {
    ReportError(status);
    return 0;
  }
  return 1;
}
