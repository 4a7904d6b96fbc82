// The general reset and the start of the editor, in the form the module's
// life cycle needs before the raster layers are built: the active image
// state is released or reset, the DCL file loaded once, and the images the
// launcher handed over attached.
#include "plugin/commands/rasterlayers.h"

#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/dialogs.h"

int ImageSaveFlag = 0;

namespace {

int EditorStarted = 0;

} // namespace

int GINACTIVE() { return ZevReleaseState(); }

int InitRastLayers() {
  if (EditorStarted == 0) {
    LoadDclFile();
    EditorStarted = 1;
  }
  ZevResetState();
  AttachLauncherImages();
  return 1;
}
