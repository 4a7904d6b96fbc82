// Counting the attachable images of the drawing and picking one.
#include <string>
#include <variant>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/core/result.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"
#include "host/input/editor.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

namespace {

bool layerUnlocked(const host::Database &db, const std::string &layer) {
  host::ObjectId id;
  if (db.getRecord(host::TableKind::Layer, layer, &id) != host::Es::Ok) return false;
  const auto *record = dynamic_cast<const host::LayerRecord *>(db.peek(id));
  return record && !record->locked;
}

// 1 bitonal, 0 colour, -1 when the definition does not open or is not loaded.
int definitionKind(host::Database &db, host::ObjectId defId) {
  auto def = db.open<host::ImageDef>(defId, host::OpenMode::ForRead);
  if (!def || !def->pixels()) return -1;
  return def->pixels()->model() == host::PixelModel::Bitonal ? 1 : 0;
}

host::Editor *currentEditor() {
  host::Session *session = host::facadeSession();
  host::Document *doc = session ? session->documents().curDocument() : nullptr;
  return doc ? &doc->editor() : nullptr;
}

// The pick loop shared by both pickers: accept decides on an entity that
// opened; a refused pick says so and asks again. Every answer other than a
// pick or a miss ends the loop, so the end of a script ends it.
template <class Accept> int pickLoop(host::ObjectId *id, const char *prompt, bool newlineAfter, Accept accept) {
  host::Editor *editor = currentEditor();
  host::Database *db = WorkingDatabase();
  if (!editor || !db) return 0;
  for (;;) {
    host::ObjectId picked;
    host::Point3d at;
    const int r = editor->entSel(prompt ? prompt : "", &picked, &at);
    if (r == host::RTERROR) continue;
    if (r != host::RTNORM) return 0;
    auto entity = db->open<host::Entity>(picked, host::OpenMode::ForRead);
    if (!entity) continue;
    const host::Entity &e = *entity;
    if (accept(*db, e)) {
      *id = picked;
      return 1;
    }
    entity.close();
    acutPrintf("\n");
    PromptLine(PromptText(886));
    if (newlineAfter) acutPrintf("\n");
  }
}

} // namespace

int CountAttachableImages(host::ObjectId defId, host::ObjectId *last) {
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  int count = 0;
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
  if (!def || !def->isLoaded()) return 0;
  for (host::ObjectId reactor : def->persistentReactors()) {
    const host::DbObject *r = db->peek(reactor);
    if (!r || r->isErased()) continue;
    const auto *entity = dynamic_cast<const host::Entity *>(db->peek(r->ownerId()));
    if (!entity || entity->isErased() || entity->blockId() != db->modelSpaceId()) continue;
    const auto *image = std::get_if<host::ImageData>(&entity->data());
    if (!image || image->definition != defId || !layerUnlocked(*db, entity->layer())) continue;
    ++count;
    if (last) *last = entity->id();
  }
  return count;
}

int CountImagesByKind(host::ObjectId *bitonalId, host::ObjectId *colorId, int *bitonalCount, int *colorCount) {
  *bitonalCount = *colorCount = 0;
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!db || db->imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  std::vector<host::ObjectId> defs;
  if (auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead))
    for (const auto &entry : dict->entries()) defs.push_back(entry.second);
  for (host::ObjectId defId : defs) {
    const int kind = definitionKind(*db, defId);
    if (kind < 0) continue;
    host::ObjectId last;
    const int n = CountAttachableImages(defId, &last);
    if (kind == 1) *bitonalCount += n, *bitonalId = last;
    else *colorCount += n, *colorId = last;
  }
  return *bitonalCount + *colorCount > 0 ? 1 : 0;
}

int FindSingleImage(host::ObjectId *id, int preferBitonal, int *bitonalCount, int *colorCount) {
  host::ObjectId bitonal, colour;
  const int result = CountImagesByKind(&bitonal, &colour, bitonalCount, colorCount);
  if (preferBitonal && *bitonalCount == 1) *id = bitonal;
  else if (preferBitonal && *bitonalCount > 0) return result;
  else if (*colorCount == 1) *id = colour;
  return result;
}

int ChooseImage(host::ObjectId *, int, int) { return 1; }

int PickEntityOfClass(host::ObjectId *id, const char *prompt, const char *kind) {
  return pickLoop(id, prompt, false, [kind](host::Database &, const host::Entity &e) {
    return kind == nullptr || std::string(e.kindName()) == kind;
  });
}

int PickImageOfKind(host::ObjectId *id, const char *prompt, int bitonal) {
  return pickLoop(id, prompt, true, [bitonal](host::Database &db, const host::Entity &e) {
    const auto *image = std::get_if<host::ImageData>(&e.data());
    return image && definitionKind(db, image->definition) == (bitonal ? 1 : 0);
  });
}
