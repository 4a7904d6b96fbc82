// The engine side of an image: loading the active image into a raster layer
// of its own, and writing a blank raster file for a new image. Sizes are
// checked before the engine is asked.
#include <cmath>
#include <cstring>
#include <string>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/facade.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/enginezoom.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/pointfilter.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/images/imagecommands.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

// Sides of 0x1fff0 pixels and more are refused before the engine is asked.
constexpr int kMaxRasterSide = 131056;

RastLayerState &currentState() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

// 1 when the engine may make a raster of that size; otherwise says so.
int sizeAccepted(int width, int height) {
  const double area = currentState().maxImageArea;
  if ((area != 0 && double(width) * double(height) > area) || width >= kMaxRasterSide || height >= kMaxRasterSide) {
    AlertBox(PromptText(756));
    return 0;
  }
  return 1;
}

void clippedImageNote() {
  ShowTextScreen();
  for (int text : {866, 867, 868}) acutPrintf("\n\n%s", PromptText(text));
  acutPrintf("\n\n");
  WaitForEnter(PromptText(77));
  ShowGraphicsScreen();
}

} // namespace

int LoadActiveImageRaster(int useDialogs) {
  double dpiX = 0, dpiY = 0;
  int width = 0, height = 0;
  if (!ZevInitializeImageState(useDialogs, &dpiX, &dpiY, &width, &height)) {
    ResetZevState();
    return 0;
  }
  if (dpiX == 0 || dpiY == 0 || width == 0 || height == 0) {
    PromptLine(PromptText(0));
    return 0;
  }
  if (!CreateImageRastLayer(dpiX, width, height, 0, currentState().insertPoint)) return 0;
  int clipped = 0;
  if (IsActiveImageClipped(&clipped) && clipped) clippedImageNote();
  if (!CopyImageToEngine()) {
    acutPrintf("\n");
    return 0;
  }
  ReditShowLayer(0);
  // Preparing the display installs the callbacks.
  if (!PrepareDisplay(width, height)) return 0;
  if (!AttachRasterPointFilter()) PromptLine(PromptText(1030));
  ImageSaveFlag = 1;
  return 1;
}

int CreateImageRastLayer(double dpi, int width, int height, double unitsPerInch, const double insertion[2]) {
  if (!sizeAccepted(width, height)) return 0;
  const double at[2] = {insertion[0], insertion[1]};
  if (RastLayerTable.count == 0 || RastLayerTable.current == nullptr || RastLayerTable.current->loaded == 1)
    if (!NewRastLayer()) return 0;
  RastLayerState &state = *RastLayerTable.current;
  const int32_t layer = RastLayerTable.currentIndex;
  // Unnamed: a later save proposes the save extension alone.
  CopySetting(state.fileName, state.saveExt);
  ReditSetCurLayer(layer);
  state.dpi = std::trunc(dpi);
  if (unitsPerInch != 0) state.unitsPerInch = unitsPerInch;
  reditCreate create{double(width), double(height), state.dpi, state.dpi};
  if (int32_t status = RasterEdit(REDIT_CREATE, &create); status != 0) {
    ReportError(status);
    return 0;
  }
  if (RastLayerTable.currentIndex >= RastLayerTable.count) RastLayerTable.count = RastLayerTable.currentIndex + 1;
  state.loaded = 1;
  state.named = 0;
  state.attached = 1;
  state.hidden = 0;
  ReditSetCurLayer(layer);
  ReditSetLayerVisible(layer, 1);
  // The layer's colours are the display's (foreground 0, highlight 1),
  // which the display callbacks map to pixels.
  ReditSetLayerColor(layer, 0, 1);
  UpdateRastLayerGeometry(at[0], at[1]);
  return 1;
}

int CreateRasterFile(const std::string &path, int format, double angle, double colDpi, double rowDpi, int width,
                     int height) {
  if (!sizeAccepted(width, height)) return 0;
  reditSave save{};
  // The engine takes the name in a fixed buffer: a longer one is refused,
  // never cut, and before anything is made.
  if (path.empty() || path.size() >= sizeof save.fn) {
    PrintText(PromptText(1125), path);
    return 0;
  }
  reditCreate create{double(width), double(height), std::trunc(rowDpi), std::trunc(colDpi)};
  if (int32_t status = RasterEdit(REDIT_CREATE, &create); status != 0) {
    ReportError(status);
    return 0;
  }
  std::memcpy(save.fn, path.c_str(), path.size() + 1);
  save.angle = angle;
  save.fmt = format;
  if (int32_t status = RasterEdit(REDIT_SAVE, &save); status != 0) {
    ReportError(status);
    return 0;
  }
  return 1;
}
