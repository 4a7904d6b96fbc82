// Saving the raster (through the active image, or the engine's own layer
// under a name asked for), and burning every drawing entity into it.
#include <cstring>
#include <string>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/images/imagecommands.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/keywords.h"

namespace {

// The file-type list of a raster the engine writes: bitonal.
constexpr int kBitonalFileTypes = 2;

// The name GSAVE proposes: the settings' folder with the raster's name (or
// "unnamed"), its extension replaced. A name that already holds a folder
// keeps it, and only a dot of its last component starts an extension.
std::string proposedName(const RastLayerState &state) {
  const char *name = state.named != 0 ? state.fileName : "unnamed";
  std::string path = std::strchr(name, '/') != nullptr ? std::string(name) : std::string(state.folder) + name;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + (state.named != 0 ? state.defaultExt : state.saveExt);
}

} // namespace

int GSAVE() {
  if (ImageSaveFlag != 0) {
    if (SaveImageAs()) return 1;
    ImageSaveFlag = 0;
    return 0;
  }
  if (!AnyRastLayerEditable()) {
    ImageSaveFlag = 0;
    return 0;
  }
  const RastLayerState &state = *RastLayerTable.current;
  std::string name = proposedName(state), extension;
  int type = 0;
  int result = 0;
  if (AskSaveFileName(FormatExtensionTable, PromptText(79), &name, state.folder,
                      state.named != 0 ? state.defaultExt : state.saveExt, state.makeBackup, &extension,
                      kBitonalFileTypes, &type))
    result = SaveCurrentRastLayer(name.c_str());
  ImageSaveFlag = 0;
  return result;
}

int GBURN() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  RasterizeBurnFlag = 1;
  GRASTER();
  return 1;
}
