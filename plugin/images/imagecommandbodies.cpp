// The image commands: attach a file (and activate it when the settings say
// so), make an attached image the raster being edited, detach an image.
#include <exception>
#include <string>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/imagedef.h"
#include "host/ui/boxes.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/colorcommands.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"

namespace {

// Runs the three image commands as chains of steps in which a failing step usually ends the
// command with 0. Attaching can lead on to activation, while detaching first offers to save and
// then takes the image out of the drawing. Settings come from currentState, which is the current
// raster layer or, when there is none, the general RasterSettings.
RastLayerState &currentState() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

} // namespace

int GACTIVE() {
  const int useDialogs = UseDialogBoxes();
  // The raster in use is given up before anything is checked, so it stays inactive even when the
  // command stops early.
  GINACTIVE();
  if (!DrawingReachable(useDialogs)) return 0;
  int count = 0;
  // A failed count is treated like an empty drawing: GCREATE takes over and its result becomes
  // this command's.
  if (!CountImages(&count) || count == 0) {
    PromptLine(PromptText(80));
    return GCREATE();
  }
  host::ObjectId chosen;
  if (!ChooseImageToActivate(useDialogs, &chosen)) return 0;
  if (chosen.isNull()) {
    PromptLine(PromptText(916));
    return 0;
  }
  if (!SetActiveImage(chosen)) {
    ResetZevState();
    return 0;
  }
  if (!LoadActiveImageRaster(useDialogs)) return 0;
  UpdateActiveImageEntity();
  return 1;
}

int GATTACH() {
  const int useDialogs = UseDialogBoxes();
  if (!DrawingReachable(useDialogs)) return 0;
  try {
    const RastLayerState &state = currentState();
    std::string path = std::string(state.folder) + state.defaultExt, defaultExt = state.defaultExt, extension;
    if (!AskOpenFileName(FormatExtensionTable, PromptText(79), &path, &defaultExt, state.extensionList.get(),
                         &extension, 0))
      return 0;
    const double origin[2] = {0, 0};
    host::ObjectId id;
    if (!AttachImage(path, useDialogs, &id, origin, state.imageLayer, state.color)) return 0;
    // The file is attached by now, so leaving without activation still counts as success.
    if (currentState().activateOnAttach == 0) return 1;
    int bitonal = 0;
    // An image that can't be read skips the offer and is left to the check inside
    // ActivateAttachedImage.
    if (IsImageBitonal(&bitonal, id) && !bitonal) {
      OfferColorConversion(id);
      if (!IsImageBitonal(&bitonal, id) || !bitonal) return 1;
    }
    // The 1 forbids a second conversion question, as the offer was already made above.
    if (!ActivateAttachedImage(useDialogs, id, 1)) {
      PromptLine(PromptText(916));
      return 0;
    }
    return 1;
  } catch (const std::exception &) {
    ReportLastOsError();
    PromptLine(PromptText(1073));
    return 0;
  }
}

int GDETACH() {
  const int useDialogs = UseDialogBoxes();
  if (!DrawingReachable(useDialogs)) return 0;
  CZevSelectObject select;
  select.selectionMode = 3;
  if (!select.SelectImage()) return 0;
  host::ObjectId defId;
  if (!GetImageDefId(select.selectedId, &defId) || defId.isNull()) return 0;
  // Must start at 0, because IsDefModified only ever writes 1; an unreadable definition therefore
  // counts as unmodified.
  int modified = 0;
  IsDefModified(defId, &modified);
  if (modified &&
      ShowMessageBox(PromptText(1004), host::MB_YESNO | host::MB_ICONINFORMATION) == host::IDYES) {
    GetZevState().SetSaveDefId(defId);
    // A save that fails stops the detach, so the changes are not lost; answering no goes straight
    // on.
    if (!SaveDefAs(GetDefFileName(defId), defId)) return 0;
  }
  // Deactivation comes after the save and before the entities are erased, so the active state does
  // not point at a removed definition.
  if (defId == GetZevState().GetImageDefId()) GINACTIVE();
  // The name is looked up while the dictionary entry still exists, as the removal at the end needs
  // it as key.
  const std::string name = GetImageDictName(defId);
  if (name.empty()) return 0;
  // The entities showing the definition go with it: a drawing keeps no
  // image whose definition is gone.
  if (!EraseImagesOfDef(defId)) return 0;
  return RemoveImageDictEntry(name);
}
