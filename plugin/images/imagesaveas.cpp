// Saving an image definition under a name asked through the file-name
// questions, in the format the answer names; an existing file is replaced
// only by a whole new one.
#include <string>

#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imagesave.h"
#include "plugin/images/savedefinition.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"
#include "plugin/shell/keywords.h"

namespace {

const RastLayerState &currentState() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

// Asks the target for the save definition (name proposed) and writes it;
// 1 when written.
int saveAsked(const std::string &name) {
  const RastLayerState &state = currentState();
  std::string path = name, extension;
  int type = 0;
  if (!AskSaveFileName(FormatExtensionTable, PromptText(79), &path, state.folder, state.saveExt, state.makeBackup,
                       &extension, 0, &type))
    return 0;
  if (!SaveImageToFile(path.c_str(), type)) {
    PrintText(PromptText(887), path);
    return 0;
  }
  return 1;
}

} // namespace

int SaveDefAs(const std::string &fileName, host::ObjectId defId) {
  if (fileName.empty()) return 0;
  // The formats offered follow the organisation of the definition saved.
  GetZevState().SetSaveDefId(defId);
  return saveAsked(fileName);
}

int SaveImageAs() {
  const int useDialogs = UseDialogBoxes();
  CZevState &zev = GetZevState();
  std::string name;
  if (NewRasterFlag != 0 && !zev.GetImageDefId().isNull()) {
    zev.SetSaveDefId(zev.GetImageDefId());
    name = currentState().fileName;
  } else if (!ChooseSaveDefinition(useDialogs, &name)) {
    return 0;
  }
  return saveAsked(name);
}
