// Clean-ups of a selection: deskew by a reference line about the
// selection's centre, the automatic deskew of the whole image, speckle
// removal up to a size with the speckles adjusted by the user, and the
// selection replaced by its edges.
#include <algorithm>
#include <cmath>

#include "engine/rasteredit.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int kTextSelectKeywords = 141;
constexpr int kTextSpeckleSelect = 142;
constexpr int kTextWorking = 501;
constexpr int kTextSkewAngle = 114;
constexpr int kTextSpeckleSize = 115;
constexpr int kTextSpeckleKeywords = 732;
constexpr int kTextSpecklePick = 733;
constexpr int kTextModeDelete = 129;
constexpr int kTextModeSelect = 130;
constexpr int kTextModeKeywords = 149;

constexpr double kDegreesPerRadian = 57.29577951308232;
// The input status on which GSPECKL measures a speckle under a picked point instead of using a
// typed size.
constexpr int kPickKeyword = 4;

// Kept while the module is loaded: GSPECKL's size (drawing units), mode and
// the selection method its adjustment starts with.
double speckleSize = 0.0;
// 0 offers the select prompt in GSPECKL, any other value the delete prompt.
int speckleMode = 1;
int speckleMethod = SELECT_WINDOW;

void dropSelection() {
  RemovePickImage();
  ZevCancelPick();
}

// The size of the speckle under a picked point, in drawing units; 0 when no
// point was given or the engine found none.
int measureSpeckle(double *size) {
  // The point goes to the engine in pixels and the width comes back in pixels, so both are
  // converted here. *size is written only on success, which lets the caller keep its own value
  // otherwise.
  double point[2] = {0, 0};
  if (!AskPointWithKeywords(nullptr, nullptr, PromptText(kTextSpecklePick), point)) return 0;
  UcsToPixel(point);
  reditPoint r{};
  *REDIT_POINT_SOURCE(&r) = G_POINT{point[0], point[1]};
  if (const int32_t status = RasterEdit(REDIT_SPECKLE_SIZE, &r); status != 0) {
    ReportError(status);
    return 0;
  }
  *size = PixelLengthToUcs(REDIT_POINT_WIDTH(&r));
  return 1;
}

} // namespace

// Turns the selection about its centre by the angle of a line the user gives, then puts it down
// with a move of no length. The selection stays open from the first prompt on, so each failing
// exit after it has to give it back.
int GDESKEW() {
  RastLayerState *layer = RastLayerTable.current;
  if (!RasterIsActive(layer)) return 0;
  double move1[2] = {0, 0}, move2[2] = {0, 0};
  if (!SelectRasterObjects(1, &layer->lastSelectMethod, PromptText(kTextSelectKeywords), 0)) {
    dropSelection();
    return 0;
  }
  reditBounds bounds{};
  RasterEdit(REDIT_BOUNDS, &bounds);
  const G_EXTENTS &e = *REDIT_BOUNDS_SELECTION(&bounds);
  double box[4] = {e.xmin, e.ymin, e.xmax, e.ymax};
  // The box is converted first and its centre taken in drawing units; a box of 2, 1, 6, 5 gives
  // the centre (4, 3), which goes back to pixels for the engine.
  PixelToUcsBox(box);
  double angle = 0.0;
  if (!AskTwoPointAngle(&angle)) {
    dropSelection();
    return 0;
  }
  // Only the message shows the angle without its sign: -0.05 radians reads as about 2.86 degrees,
  // while the engine still gets -0.05.
  PromptLine(FormatText(PromptText(kTextSkewAngle), std::fabs(angle) * kDegreesPerRadian).c_str());
  double centre[2] = {(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
  RemovePickImage();
  UcsToPixel(centre);
  reditDeskew deskew{angle, G_POINT{centre[0], centre[1]}};
  if (const int32_t status = RasterEdit(REDIT_DESKEW, &deskew); status != 0) {
    ReportError(status);
    // The pick image was already removed before the engine call, so cancelling the pick is enough
    // here, unlike the exits that use dropSelection.
    ZevCancelPick();
    return 0;
  }
  CreatePickImage(layer->highlightColor);
  RasterEdit(REDIT_ADD, nullptr);
  RasterEdit(REDIT_PREVIOUS, nullptr);
  RemovePickImage();
  // Both points are still (0, 0) and go through the same conversion, so they come out equal and
  // the move that follows shifts nothing.
  UcsToPixel(move1);
  UcsToPixel(move2);
  reditMove move{G_POINT{move1[0], move1[1]}, G_POINT{move2[0], move2[1]}, 0};
  const int32_t status = RasterEdit(REDIT_MOVE, &move);
  if (status == 0) {
    UpdateGeometryAndExtendDrawing(layer->insertPoint[0], layer->insertPoint[1]);
    return 1;
  }
  ReportError(status);
  dropSelection();
  return 0;
}

// Works without a selection, so a failure is only reported and there is no pick to give back.
int GADESKEW() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  PromptLine(PromptText(kTextWorking));
  PromptLine(nullptr);
  ZevTouchImage();
  const int32_t status = ReditAutoDeskew();
  if (status == 0) return 1;
  ReportError(status);
  return 0;
}

// Works in two stages: the engine first marks speckles by size and mode, then the user adjusts
// them by selection before REDIT_SPECK_END finishes the job. Up to the success of the first stage
// an early return needs no cancel; after it, every way out but success passes through
// REDIT_CANCEL.
int GSPECKL() {
  RastLayerState *layer = RastLayerTable.current;
  if (!RasterIsActive(layer)) return 0;
  // Local copies, so that a cancelled prompt or a failed engine call leaves the remembered size
  // and mode as they were.
  double size = speckleSize;
  int mode = speckleMode;
  const std::string prompt = FormatText(PromptText(kTextSpeckleSize), size);
  const double largest = std::max(layer->pixelWidth, layer->pixelHeight);
  if (!AskRealOrMeasure(LineWidthKeywordTable, PromptText(kTextSpeckleKeywords), prompt.c_str(), 1, largest, &size)) {
    const int status = LastInputStatus(nullptr);
    // The pick keyword replaces the size by a measured one, and plain Enter goes on with the size
    // held here; any other status ends the command.
    if (status == kPickKeyword) {
      if (!measureSpeckle(&size)) return 0;
    } else if (status != INPUT_NONE) {
      return 0;
    }
  }
  const double pixels = UcsLengthToPixel(size);
  int answer = mode;
  // The prompt names the remembered mode, which Enter takes. A negative answer is refused as well
  // as a cancel.
  if (!AskKeywordOr(SpeckleKeywordTable, PromptText(kTextModeKeywords),
                    PromptText(mode == 0 ? kTextModeSelect : kTextModeDelete), mode, &answer) ||
      answer < 0)
    return 0;
  mode = answer;
  reditSpeckle speckle{pixels, pixels, mode};
  if (const int32_t status = RasterEdit(REDIT_SPECKLE, &speckle); status != 0) {
    ReportError(status);
    return 0;
  }
  // Remembered once the engine has accepted them, so they are kept even if the user cancels the
  // adjustment that follows.
  speckleMode = mode;
  speckleSize = size;
  PromptLine(PromptText(kTextSpeckleSelect));
  // In speckle mode the picks take only speckles up to the size.
  if (SelectRasterObjects(1, &speckleMethod, PromptText(kTextSelectKeywords), 1)) {
    const int32_t status = RasterEdit(REDIT_SPECK_END, nullptr);
    if (status == 0) return 1;
    ReportError(status);
  }
  // Reached both when the selection is abandoned and when REDIT_SPECK_END fails.
  RasterEdit(REDIT_CANCEL, nullptr);
  return 0;
}

int GEDGE() {
  RastLayerState *layer = RastLayerTable.current;
  if (!RasterIsActive(layer)) return 0;
  // An abandoned selection and a failed edge call share the exit below, which cancels the pick.
  if (SelectRasterObjects(1, &layer->lastSelectMethod, PromptText(kTextSelectKeywords), 1)) {
    PromptLine(PromptText(kTextWorking));
    PromptLine(nullptr);
    reditEdge edge{1, nullptr};
    const int32_t status = RasterEdit(REDIT_EDGE, &edge);
    if (status == 0) return 1;
    ReportError(status);
  }
  ZevCancelPick();
  return 0;
}
