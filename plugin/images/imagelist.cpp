// The image list of the colour dialog library: its rows filled from the
// drawing's attachable images, and the choice it hands back.
#include <string>
#include <utility>
#include <vector>

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "plugin/images/colorlibrary.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"

namespace {

// A filter value other than these two lets both kinds of image through.
constexpr int kFilterBitonal = 1;
constexpr int kFilterColour = 2;

} // namespace

// Returns 0 when there is no request, drawing, dictionary or entry. Once there are entries it
// returns 1, even if the filter leaves rowCount at 0.
int FillImageList(ImageSelectRequest *request, ColorLibList *list) {
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!request || !db || db->imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  std::vector<std::pair<std::string, host::ObjectId>> entries;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    if (!dict) return 0;
    for (const auto &entry : dict->entries()) entries.emplace_back(entry.first, entry.second);
  }
  if (entries.empty()) return 0;
  int rows = 0;
  for (const auto &[name, defId] : entries) {
    std::string path;
    bool bitonal = false;
    {
      auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
      // Unloaded definitions are skipped before their pixels are asked for the model.
      if (!def || !def->isLoaded()) continue;
      bitonal = def->pixels()->model() == host::PixelModel::Bitonal;
      path = def->activeFile;
    }
    if ((request->filter == kFilterBitonal && !bitonal) || (request->filter == kFilterColour && bitonal)) continue;
    if (path.empty()) continue;
    std::vector<host::ObjectId> entities = AttachableImageEntities(defId, false);
    // Unless all entities are wanted, a definition appears once, represented by its first
    // attachable entity.
    if (request->allEntities == 0 && entities.size() > 1) entities.resize(1);
    for (host::ObjectId entity : entities) {
      // The running count is also the insert position and grows only after a successful insert, so
      // a refused row leaves no gap.
      const int row = ColorLibListInsertRow(list, rows, name.c_str());
      if (row < 0) continue;
      ColorLibListSetText(list, row, 1, FileNamePart(path).c_str());
      ColorLibListSetText(list, row, 2, PromptText(bitonal ? 136 : 138));
      ColorLibListSetText(list, row, 3, path.c_str());
      // The row carries the entity's id, not the definition's, so rows with the same name remain
      // distinguishable.
      ColorLibListSetItemData(list, row, entity.value);
      ++rows;
    }
  }
  request->rowCount = rows;
  return 1;
}

int ChooseImage(host::ObjectId *id, int filter, int allEntities) {
  ImageSelectRequest request;
  request.fill = &FillImageList;
  request.filter = filter;
  request.allEntities = allEntities;
  if (!ColorLibSelectImage(nullptr, &request, &ModulePromptLookups)) return 0;
  // Success without a choice leaves *id untouched, so a caller must give it a known value
  // beforehand to tell this from a picked image.
  if (request.noChoice == 1) return 1;
  *id = host::ObjectId{request.chosenId};
  return 1;
}
