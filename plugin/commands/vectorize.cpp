// The raster-to-vector commands: the selection is converted by the engine,
// which hands every result to the vector output (entities) or to the
// smoothing collection (drawn back into the raster afterwards). A run that
// could not make all its entities takes back what it made and gives the
// raster back.
#include <cmath>
#include <exception>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/display.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"
#include "plugin/shell/settingsdialogs.h"

namespace {

constexpr int kTextSelectKeywords = 141;
constexpr int kTextWorking = 501;
constexpr int kTextConverting = 1027;
constexpr int kStatusEngineFailed = 22;
constexpr int kStatusNoMemory = 27;

constexpr double kHalfPi = 1.5707963267948966;

void cleanup() {
  RemovePickImage();
  ShowGraphicsScreen();
  ZevCancelPick();
}

void convertResult(int kind, int *data, vrRecord *) { OutputVectorEntity(kind, data); }
void contourResult(int kind, void *data) { OutputVectorEntity(kind, data); }
void collectConverted(int kind, int *data, vrRecord *) { CollectSmoothedGeometry(kind, data); }
void collectContour(int kind, void *data) { CollectSmoothedGeometry(kind, data); }

// The settings through the dialogs (and the picks they ask for) or the
// command line; 1 when accepted.
int askSettings(int type, double *width) {
  if (!UseDialogBoxes()) return AskConvertSettings(type, width);
  int pass = kSettingsFirstPass;
  for (;;) {
    const int status = ConvertSettingsDialog(type, width, pass);
    if (status == kSettingsCancel) return 0;
    if (status == kSettingsOk) return 1;
    const int next = ConvertDialogAction(status, width);
    if (next < 0) return 0;
    if (next == 0) return 1;
    pass = next;
  }
}

// The rectify list: alignment entries, then the reference angles of the
// rectify mode (line and smoothing conversions only).
int buildRectifyList(int type) {
  int n = 0;
  auto add = [&n](G_POINT p) {
    if (n < kSharedVertexCount) SharedVertexBuffer[n++] = p;
  };
  const ConvertSettingsRecord &c = ConvertSettings;
  if (c.alignment)
    for (int i = 0; i < c.alignmentCount; ++i) add(c.alignmentEntries[i]);
  if (type != 2) {
    if (c.rectifyMode == 0) {
      add({0, 0});
      add({0, 0});
      add({0, 0});
      add({kHalfPi, 0});
    } else if (c.rectifyMode == 2) {
      for (int i = 0; i < c.referenceCount; ++i) add(c.referenceAngles[i]);
    }
  }
  return n;
}

int32_t runContour(int type, int erase, contourCallBack callback, const RastLayerState &layer) {
  double pens[kPenCount];
  for (int i = 0; i < kPenCount; ++i) pens[i] = layer.penTable[i].width;
  reditContour r{};
  REDIT_CONTOUR_LINE_WIDTH_MAX(&r) = 0.16;
  REDIT_CONTOUR_LINE_WIDTHS(&r) = pens;
  REDIT_CONTOUR_SMOOTHING(&r) = ConvertSettings.smoothing;
  REDIT_CONTOUR_TEXT_OPTION(&r) = 0.0;
  REDIT_CONTOUR_COMPOSE_SEGMENTS(&r) = 1;
  REDIT_CONTOUR_LAYER_FILL(&r) = 1;
  REDIT_CONTOUR_TEXT_STRING(&r) = 1;
  REDIT_CONTOUR_FUNCTION(&r) = callback;
  REDIT_CONTOUR_ERASE(&r) = erase;
  REDIT_CONTOUR_UNITS(&r) = 'I';
  RemovePickImage();
  acedSetStatusBarProgressMeter(PromptText(kTextConverting), 0, 100);
  if (type == 2) {
    reditEdge edge{3, &r};
    return RasterEdit(REDIT_EDGE, &edge);
  }
  return RasterEdit(REDIT_CONTOUR, &r);
}

int32_t runLines(int type, int erase, convertCallBack callback) {
  const ConvertSettingsRecord &c = ConvertSettings;
  reditConvert r{};
  const double tolerance = type == 2 ? 0.0 : 10.0;
  REDIT_CONVERT_ORTHO_TOLERANCE(&r) = tolerance;
  REDIT_CONVERT_GRID_TOLERANCE(&r) = tolerance;
  REDIT_CONVERT_ORTHO_USE_WIDTH(&r) = 0;
  REDIT_CONVERT_GRID_USE_WIDTH(&r) = 0;
  REDIT_CONVERT_COMPOSED_SEGMENTS(&r) = 1;
  REDIT_CONVERT_FUNCTION(&r) = callback;
  REDIT_CONVERT_ERASE(&r) = erase;
  G_PGON *rectify = REDIT_CONVERT_RECTIFY_INFO(&r);
  rectify->vertcnt = buildRectifyList(type);
  rectify->closed = 0;
  rectify->vertlst = SharedVertexBuffer;
  if (type == 0) {
    REDIT_CONVERT_PROMOTE_ALIGNMENTS(&r) = c.linear;
    REDIT_CONVERT_ARROWHEADS(&r) = c.arrowheads;
    REDIT_CONVERT_LINESTYLE(&r) = c.linestyle;
    REDIT_CONVERT_USE_REFERENCES(&r) = c.alignment;
    REDIT_CONVERT_GAP_JUMP(&r) = c.linear ? static_cast<int32_t>((ConvertOptionValue + 3.0) * 1.25) : 0;
  } else {
    REDIT_CONVERT_PROMOTE_ALIGNMENTS(&r) = 0;
    REDIT_CONVERT_ARROWHEADS(&r) = 1;
    REDIT_CONVERT_LINESTYLE(&r) = 0;
    REDIT_CONVERT_USE_REFERENCES(&r) = 0;
    REDIT_CONVERT_GAP_JUMP(&r) = 0;
  }
  RemovePickImage();
  acedSetStatusBarProgressMeter(PromptText(kTextConverting), 0, 100);
  if (type == 2) {
    reditEdge edge{2, &r};
    return RasterEdit(REDIT_EDGE, &edge);
  }
  return RasterEdit(REDIT_CONVERT, &r);
}

// Erases the entities after last (the drawing's last entity before the run;
// had 0 when the drawing held none).
void eraseEntitiesAfter(bool had, const ads_name last) {
  ads_name at{}, next{};
  if (had) {
    at[0] = last[0];
    at[1] = last[1];
    if (acdbEntNext(at, next) != host::RTNORM) return;
  } else if (acdbEntNext(nullptr, next) != host::RTNORM) {
    return;
  }
  for (;;) {
    at[0] = next[0];
    at[1] = next[1];
    const bool more = acdbEntNext(at, next) == host::RTNORM;
    acdbEntDel(at);
    if (!more) return;
  }
}

} // namespace

int VectorizeSelection(int type) {
  RastLayerState *layer = RastLayerTable.current;
  if (!RasterIsActive(layer)) return 0;
  if (SmoothingRuns == 10) SmoothingRuns = 1;
  SmoothingMode = type == 1 ? 1 : 0;
  EdgeMode = type == 2 ? 1 : 0;
  VectorOutputFailed = 0;
  double width = layer->lineWidth;
  if (type == 1 && layer->unitsPerInch != 1.0 && SmoothingRuns <= 0) width = layer->lineWidth * 25.4;
  if (!SelectRasterObjects(1, &layer->lastSelectMethod, PromptText(kTextSelectKeywords), 0)) {
    cleanup();
    return 0;
  }
  if (!askSettings(type, &width)) {
    cleanup();
    return 0;
  }
  layer->lineWidth = width;
  if (type == 1) ++SmoothingRuns;
  PromptLine(PromptText(kTextWorking));
  PromptLine(nullptr);

  const int erase = type == 1 ? 1 : (ConvertSettings.keepRaster == 0 ? 1 : 0);
  ads_name last{};
  const bool hadEntity = acdbEntLast(last) == host::RTNORM;
  int32_t status = kStatusEngineFailed;
  try {
    if (ConvertSettings.method == 1)
      status = runContour(type, erase, type == 1 ? collectContour : contourResult, *layer);
    else
      status = runLines(type, erase, type == 1 ? collectConverted : convertResult);
  } catch (const std::exception &) {
    status = kStatusEngineFailed;
  }
  acedRestoreStatusBar();
  // Results that could not be kept: the run is taken back whole.
  const bool incomplete = type == 1 ? SmoothedGeometryComplete() == 0 : VectorCounts.failed > 0;
  if (status == 0 && incomplete) {
    if (type != 1) eraseEntitiesAfter(hadEntity, last);
    if (erase == 1) RasterEdit(REDIT_UNDO, nullptr);
    status = kStatusNoMemory;
  } else if (status != 0 && type != 1) {
    // A run the engine failed after it had delivered entities (its erase
    // could not be shown) keeps none of them.
    eraseEntitiesAfter(hadEntity, last);
  }
  RefreshByCommand();
  if (status == 0) return 1;
  ReportError(status);
  cleanup();
  return 0;
}

int GCONVRT() {
  ResetVectorCounts();
  return VectorizeSelection(0);
}

int GECONVRT() {
  ResetVectorCounts();
  return VectorizeSelection(2);
}

int GSMOOTH() {
  ResetVectorCounts();
  if (!VectorizeSelection(1)) {
    RedrawSmoothedGeometry(0);
    return 0;
  }
  RedrawSmoothedGeometry(1);
  const int32_t status = VectorOutputFailed ? kStatusEngineFailed : RasterEdit(REDIT_APPLY, nullptr);
  if (status == 0) return 1;
  // The conversion's erase and what was drawn back are taken back.
  if (!VectorOutputFailed) ReportError(status);
  RasterEdit(REDIT_UNDO, nullptr);
  return 0;
}
