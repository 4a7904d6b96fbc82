// The general reset and the start of the editor: every open raster is
// closed, the display callbacks go, the active image state is released or
// reset, the DCL file is loaded once, and the images the launcher handed over
// (or, when set, the image named for the drawing) are attached.
#include "plugin/commands/rasterlayers.h"

#include <string>
#include <vector>

#include "plugin/commands/enginedisplay.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/dialogs.h"

int ImageSaveFlag = 0;

namespace {

int EditorStarted = 0;

} // namespace

int GINACTIVE() {
  CloseAllRastLayers();
  ReditClearDisplayFunction();
  return ZevReleaseState();
}

int InitRastLayers() {
  if (EditorStarted == 0) {
    LoadDclFile();
    EditorStarted = 1;
  }
  ReditClearDisplayFunction();
  ZevResetState();
  if (AttachLauncherImages() != 0) return 1;
  if (RastLayerTable.current->attachDrawingImage != 1) return 1;
  static const std::vector<std::string> NoExtensions;
  const std::vector<std::string> &extensions = RasterSettings.extensionList ? *RasterSettings.extensionList : NoExtensions;
  return AttachDrawingNamedImage(RasterSettings.fileName, sizeof RasterSettings.fileName, RasterSettings.defaultExt,
                                 sizeof RasterSettings.defaultExt, extensions) != 0
             ? 1
             : 0;
}
