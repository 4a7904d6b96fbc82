// Growing or shrinking the raster canvas to a window, and creating a new
// blank raster: a small file is written and attached, its canvas grown to
// the window the user gives, and the result saved under a new name.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rasteredit.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/filecommands.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imagecommands.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/paths.h"
#include "plugin/shell/pointinputs.h"

int RememberedCreateDpi = 0;

namespace {

constexpr int kStatusEngineException = 27;
constexpr double kMinimumSide = 20;
constexpr double kLargestSide = 131056;
constexpr int kHighestPlainDpi = 1200;
constexpr int kFallbackDpi = 200;
constexpr int kBlankFormat = 6;
constexpr int kBlankSide = 32;
constexpr int kNoZeroNoNegative = 2 | 4;

// The pixel window covering the four corners of a drawing box (a turned
// image maps the box to a turned rectangle).
G_EXTENTS pixelWindow(const double box[4]) {
  double b[4] = {box[0], box[1], box[2], box[3]};
  UcsToPixelBox(b);
  double c1[2] = {std::min(box[0], box[2]), std::max(box[1], box[3])};
  double c2[2] = {std::max(box[0], box[2]), std::min(box[1], box[3])};
  UcsToPixel(c1);
  UcsToPixel(c2);
  return {std::min({b[0], b[2], c1[0], c2[0]}), std::min({b[1], b[3], c1[1], c2[1]}),
          std::max({b[0], b[2], c1[0], c2[0]}), std::max({b[1], b[3], c1[1], c2[1]})};
}

// The resolution of the new raster, asked until it is plain or confirmed;
// 0 when cancelled.
int askCreateDpi(RastLayerState &state) {
  state.dpi = state.createDpi > 0 ? state.createDpi : kFallbackDpi;
  for (;;) {
    RememberedCreateDpi = static_cast<int>(state.dpi);
    int dpi = RememberedCreateDpi;
    const std::string prompt = FormatText(PromptText(98), static_cast<unsigned>(dpi));
    if (!AskInteger(kNoZeroNoNegative, prompt.c_str(), &dpi)) return 0;
    RememberedCreateDpi = dpi;
    if (dpi <= kHighestPlainDpi) return 1;
    PromptLine(PromptText(60));
    PromptLine(PromptText(61));
    // Only an answer of this question may count as Enter.
    SetInputStatus(INPUT_CANCEL);
    int yes = 0;
    if (AskKeyword(YesNoKeywordTable, PromptText(134), PromptText(64), &yes)) {
      if (yes == 1) return 1;
    } else if (LastInputStatus(nullptr) != INPUT_NONE) {
      RememberedCreateDpi = kFallbackDpi;
      return 0;
    }
  }
}

// The box a new or resized canvas covers: a lower-left corner (kept on
// Enter) and the opposite corner; 0 when a point was not given.
int askCanvas(double corner[2], double box[4]) {
  const std::string prompt = FormatText(PromptText(93), corner[0], corner[1]);
  if (!AskPointOrKeep(prompt.c_str(), corner)) return 0;
  return AskWindowBox(nullptr, nullptr, nullptr, PromptText(94), corner, box);
}

// The folder of the settings with its separator, then name.
std::string inFolder(const char *folder, const std::string &name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

void removeFile(const std::string &path) {
  if (!path.empty()) std::remove(path.c_str());
}

} // namespace

int ResizeRaster(const double box[4]) {
  const G_EXTENTS w = pixelWindow(box);
  const double width = w.xmax - w.xmin, height = w.ymax - w.ymin;
  if (width < kMinimumSide || height < kMinimumSide) {
    AlertBox(PromptText(1029));
    return 0;
  }
  const RastLayerState &state = *RastLayerTable.current;
  if ((state.maxImageArea != 0 && width * height > state.maxImageArea) || width >= kLargestSide ||
      height >= kLargestSide) {
    AlertBox(PromptText(756));
    return 0;
  }
  // Where the new canvas's lower-left corner lies, in the old placement.
  double corner[2] = {w.xmin, w.ymax};
  PixelToUcs(corner);
  reditResize resize{width, height, {-w.xmin, -w.ymin}};
  int32_t status = 0;
  try {
    status = RasterEdit(REDIT_RESIZE, &resize);
  } catch (...) {
    status = kStatusEngineException;
  }
  if (status != 0) {
    ReportError(status);
    return 0;
  }
  RastLayerState &current = *RastLayerTable.current;
  UpdateRastLayerGeometry(current.insertPoint[0], current.insertPoint[1]);
  if (!ZevImageChangedSize(static_cast<int>(current.pixelHeight), static_cast<int>(current.pixelWidth))) return 0;
  const double scale[2] = {1, 1};
  return ZevModifyImageEntity(corner, scale, 0) ? 1 : 0;
}

int GRESIZE() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  const RastLayerState &state = *RastLayerTable.current;
  double corner[2] = {state.insertPoint[0], state.insertPoint[1]};
  double box[4];
  if (!askCanvas(corner, box)) return 0;
  return ResizeRaster(box);
}

int GCREATE() {
  GINACTIVE();
  RastLayerState &state = *RastLayerTable.current;
  if (!askCreateDpi(state)) return 0;
  double corner[2] = {0, 0};
  double box[4];
  if (!askCanvas(corner, box)) return 0;

  const char *blankExt = KeywordName(AttachExtensionTable, kBlankFormat);
  const std::string ext = blankExt != nullptr ? blankExt : "cg4";
  // A file of the user's that happens to have the temporary name is never
  // written over.
  char temporary[PathBufferSize];
  const std::string wanted =
      inFolder(state.folder, FormatText("%s%d.%s", PromptText(870), RememberedCreateDpi, ext.c_str()));
  if (!CopySetting(temporary, wanted.c_str()) || !MakeUniqueFileName(temporary, ext.c_str())) {
    PrintText(PromptText(1125), wanted);
    return 0;
  }
  const int written =
      CreateRasterFile(temporary, kBlankFormat, 0, RememberedCreateDpi, RememberedCreateDpi, kBlankSide, kBlankSide);
  // The engine's blank picture was only there to be written; the raster is
  // loaded from the file as any other.
  RasterEdit(REDIT_CLOSE, nullptr);
  if (!written) {
    removeFile(temporary);
    return 0;
  }
  // Only an entry this command added may be taken out of the drawing.
  const std::string attachedBefore = LastAttachedImageName();
  auto removeAttached = [&] {
    if (LastAttachedImageName() != attachedBefore) RemoveLastAttachedImage();
  };
  if (!AttachAndActivateImage(temporary, corner)) {
    removeAttached();
    removeFile(temporary);
    return 0;
  }
  if (!ResizeRaster(box)) {
    GINACTIVE();
    removeAttached();
    removeFile(temporary);
    return 0;
  }
  RastLayerState &created = *RastLayerTable.current;
  // The name is made free in the folder the save proposes.
  char final[PathBufferSize];
  const std::string name = inFolder(created.folder, std::string(PromptText(861)) + created.saveExt);
  const char *saveExt = created.saveExt[0] == '.' ? created.saveExt + 1 : created.saveExt;
  int result = 1;
  if (CopySetting(final, name.c_str()) && MakeUniqueFileName(final, saveExt)) {
    CopySetting(created.fileName, final);
    NewRasterFlag = 1;
    if (!GSAVE()) {
      CopySetting(created.fileName, (std::string(PromptText(870)) + "." + ext).c_str());
      GINACTIVE();
      removeAttached();
      // The proposed name was free before the save: nothing of the user's.
      removeFile(final);
      result = 0;
    }
  }
  NewRasterFlag = 0;
  removeFile(temporary);
  return result;
}
