// GSEPARATE: choose the colour image, ask the layers and format, split the
// colours into engine layers, let the user plan the images, write and
// attach them. Whatever fails or is thrown, the colour layers are closed and
// the session goes on.
#include "plugin/images/colorcommands.h"

#include <cstdlib>
#include <new>
#include <string>

#include "host/app/facade.h"
#include "host/core/result.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorsepdata.h"
#include "plugin/images/colorsepdialog.h"
#include "plugin/images/colorseplayers.h"
#include "plugin/images/colorsepoutput.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"

namespace {

// Sides from this many pixels on are refused.
constexpr int kMaxSide = 131056;
constexpr int kMaxColors = 256;

// The colour image to separate, initialised and counted; 0 when the
// command ends.
int chooseImage(host::ObjectId imageId, CZevColorImage &image) {
  host::ObjectId id = imageId;
  for (bool first = true;; first = false) {
    int single = 0;
    if (!first || id.isNull()) {
      int count = 0;
      if (!ChooseColorImage(FileDialogsEnabled(), &id, &count)) return 0;
      single = count == 1;
    }
    if (!image.Init(id)) {
      if (single) return 0;
      continue;
    }
    if (image.widthPx >= kMaxSide || image.heightPx >= kMaxSide) {
      AlertBox(PromptText(756));
      if (single) return 0;
      continue;
    }
    const int colors = image.CountImageColors();
    if (colors > kMaxColors) {
      AlertBox(PromptText(1099));
      if (single) return 0;
      continue;
    }
    if (colors <= 0) {
      if (single) return 0;
      continue;
    }
    return 1;
  }
}

// The dialogs and the output, once the image is chosen; *layersMade tells
// the caller to close the colour layers.
int separate(CZevColorImage &image, bool *layersMade) {
  CClrSepAssignLayers layersDialog(nullptr, image.colorCount, std::string(image.fileName));
  if (layersDialog.DoModal() != 1) return 0;
  const int layerMode = layersDialog.layerMode;
  const int imageCount = layersDialog.imageCount;
  int formatType = layersDialog.formatType;
  ChooseSeparationFormat(image, &formatType);

  acutPrintf("\n");
  PromptLine(PromptText(1101));
  *layersMade = true;
  if (!CreateColorLayers(image)) {
    acutPrintf("\n");
    return 0;
  }
  acutPrintf("\n");
  CColorSepData data;
  if (!data.Init(image.colorCount, imageCount, image.counts)) {
    ReportError(27);
    return 0;
  }
  FillSeparationColors(image, data);
  if (layerMode == SepLayerExisting) {
    ListUnlockedLayers(data.layerNames);
    data.SetupLayerChoice();
  } else if (layerMode == SepLayerCurrent) {
    char *current = nullptr;
    if (GetSysvarString(PromptText(169), &current) == host::RTNORM && current != nullptr) {
      data.layerNames.emplace_back(current);
      std::free(current);
    }
    data.SetupLayerChoice();
  }
  CClrSepColorDlg colorDialog(nullptr, &data, &image);
  if (colorDialog.DoModal() != 1) return 0;
  return WriteSeparationFiles(image, data, formatType, layerMode);
}

} // namespace

int RunColorSeparation(host::ObjectId imageId) {
  GINACTIVE();
  CZevColorImage image;
  bool layersMade = false;
  int result = 0;
  try {
    if (chooseImage(imageId, image)) result = separate(image, &layersMade);
  } catch (const std::bad_alloc &) {
    ReportError(27);
    result = 0;
  } catch (...) {
    ReportError(24);
    result = 0;
  }
  if (layersMade) CloseColorLayers(image);
  return result;
}

int GSEPARATE() { return RunColorSeparation(host::ObjectId()); }
