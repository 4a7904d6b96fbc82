// Whole-image transforms: invert, turn by quarter turns and mirror.
#include "engine/rasteredit.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/keywords.h"

namespace {

// Inverts, turns or mirrors the whole current raster. Each command returns 0 unless the raster is
// active, asks for its choice if it has one, and reports a failing engine status. GTURN leaves the
// engine call and the layer update to TurnRaster, while GREFLCT does both itself and then
// refreshes the image.
constexpr int kTextTurnKeywords = 460;
constexpr int kTextTurnPrompt = 461;
constexpr int kTextReflectKeywords = 154;
constexpr int kTextReflectPrompt = 111;

constexpr double kQuarterTurn = 1.5707963267948966;

} // namespace

int GINVERT() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  const int32_t status = RasterEdit(REDIT_INVERT, nullptr);
  if (status == 0) return 1;
  ReportError(status);
  return 0;
}

int GTURN() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  int quarters = 1;
  // The default answer is one quarter turn; a value outside 1 to 3 ends the command before the
  // engine is called.
  if (!AskKeywordOr(TurnKeywordTable, PromptText(kTextTurnKeywords),
                    PromptText(kTextTurnPrompt), 1, &quarters) ||
      quarters < 1 || quarters > 3)
    return 0;
  // Three quarters give 3 * 1.5708, about 4.712 radians.
  return TurnRaster(quarters * kQuarterTurn);
}

int GREFLCT() {
  RastLayerState *layer = RastLayerTable.current;
  if (!RasterIsActive(layer)) return 0;
  int type = 1;
  if (!AskKeywordOr(ReflectKeywordTable, PromptText(kTextReflectKeywords), PromptText(kTextReflectPrompt), 1, &type) ||
      type < 1)
    return 0;
  reditFlip flip{type};
  if (const int32_t status = RasterEdit(REDIT_FLIP, &flip); status != 0) {
    ReportError(status);
    return 0;
  }
  UpdateRastLayerGeometry(layer->insertPoint[0], layer->insertPoint[1]);
  // The sizes are read after the geometry update, and the refresh waits until the image state has
  // accepted them.
  if (!ZevImageChangedSize(static_cast<int>(layer->pixelHeight), static_cast<int>(layer->pixelWidth))) return 0;
  ZevRefreshImage();
  return 1;
}
