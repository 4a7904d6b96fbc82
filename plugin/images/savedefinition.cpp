// Choosing the image a save-as writes and reading its organisation.
#include "plugin/images/savedefinition.h"

#include <variant>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imagecommands.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

// Picks the image definition for a save-as and later answers questions about it; the two calls
// share the save definition id held in the plugin state. Choosing clears that id first and sets it
// only after the definition has been opened, so a failed choice leaves none behind. The
// organisation query reopens the definition from the id, so it has to follow a successful choice.
int ChooseSaveDefinition(int useDialog, std::string *name) {
  CZevState &state = GetZevState();
  state.SetSaveDefId(host::ObjectId());
  host::ObjectId imageId;
  if (!ChooseImageToSave(useDialog, &imageId) || imageId.isNull()) return 0;
  host::ObjectId defId;
  if (!GetImageDefId(imageId, &defId)) {
    PromptLine(PromptText(884));
    return 0;
  }
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
  if (!def) return 0;
  std::string chosen = def->activeFile.empty() ? GetImageDictName(defId) : def->activeFile;
  def.close();
  state.SetSaveDefId(defId);
  if (name != nullptr) *name = chosen;
  return 1;
}

int GetSaveDefOrganization(int *bitonal, int *palette) {
  *bitonal = 0;
  *palette = 0;
  const host::ObjectId defId = GetZevState().GetSaveDefId();
  if (defId.isNull()) return 0;
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
  // The load check comes before pixels() is dereferenced below; an unloaded image ends here with
  // both flags still 0.
  if (!def || !def->isLoaded()) {
    PromptLine(PromptText(884));
    acutPrintf(" Can't open image def\n");
    return 0;
  }
  *bitonal = def->pixels()->model() == host::PixelModel::Bitonal ? 1 : 0;
  *palette = def->pixels()->model() == host::PixelModel::Palette8 ? 1 : 0;
  return 1;
}
