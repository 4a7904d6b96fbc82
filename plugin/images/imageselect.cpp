// Counting the attachable images of the drawing, the selection object that
// chooses one, and picking one from the pick-first set or in the drawing.
#include <string>
#include <variant>
#include <vector>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/core/result.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/groups.h"
#include "host/db/imagedef.h"
#include "host/db/selection.h"
#include "host/db/symtab.h"
#include "host/input/editor.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

namespace {

// A layer whose record is not found, or is not a layer record, counts as locked, so an entity on
// it is left out of the attachable images.
bool layerUnlocked(const host::Database &db, const std::string &layer) {
  host::ObjectId id;
  if (db.getRecord(host::TableKind::Layer, layer, &id) != host::Es::Ok) return false;
  const auto *record = dynamic_cast<const host::LayerRecord *>(db.peek(id));
  return record && !record->locked;
}

// 1 bitonal, 0 colour, -1 when the definition does not open or is not loaded.
int definitionKind(host::Database &db, host::ObjectId defId) {
  auto def = db.open<host::ImageDef>(defId, host::OpenMode::ForRead);
  // The pixels are tested before the model is read from them; the -1 matches neither kind, so
  // callers comparing with 0 or 1 drop such a definition without a test of its own.
  if (!def || !def->pixels()) return -1;
  return def->pixels()->model() == host::PixelModel::Bitonal ? 1 : 0;
}

// Null when there is no session or no current document; the caller has to test it before asking
// for a pick.
host::Editor *currentEditor() {
  host::Session *session = host::facadeSession();
  host::Document *doc = session ? session->documents().curDocument() : nullptr;
  return doc ? &doc->editor() : nullptr;
}

// The pick loop shared by both pickers: accept decides on an entity that
// opened; a refused pick says so and asks again. Every answer other than a
// pick or a miss ends the loop, so the end of a script ends it.
// With pickFirst, the pick-first set is taken when it holds exactly one
// image that passes the same test as a pick.
template <class Accept>
int pickLoop(host::ObjectId *id, const char *prompt, bool pickFirst, bool newlineAfter, Accept accept) {
  host::Editor *editor = currentEditor();
  host::Database *db = WorkingDatabase();
  if (!editor || !db) return 0;
  // Group 0 is the entity type, so the length tested below counts images alone: one image picked
  // together with three lines still gives 1.
  const host::GroupList onlyImages = {host::Group(0, "IMAGE")};
  host::SelectionSet implied;
  if (pickFirst && editor->ssGet("_I", nullptr, nullptr, &onlyImages, &implied) == host::RTNORM &&
      implied.length() == 1) {
    const host::ObjectId first = implied.name(0);
    auto entity = db->open<host::Entity>(first, host::OpenMode::ForRead);
    // A pick-first image that fails the test is passed over without a message, and the loop below
    // asks for a pick instead.
    if (entity && accept(*db, *entity)) {
      *id = first;
      return 1;
    }
  }
  for (;;) {
    host::ObjectId picked;
    host::Point3d at;
    const int r = editor->entSel(prompt ? prompt : "", &picked, &at);
    // A miss comes back as RTERROR and asks again in silence; this test must stand before the next
    // one, which would otherwise end the loop on a miss.
    if (r == host::RTERROR) continue;
    if (r != host::RTNORM) return 0;
    auto entity = db->open<host::Entity>(picked, host::OpenMode::ForRead);
    // An entity that does not open is treated like a miss, without the refusal text.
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

// Works backwards from the definition: the owner of each persistent reactor is taken as a
// candidate entity, then checked for image data, definition and layer. An empty result covers both
// a definition that is not loaded and one without a usable entity.
std::vector<host::ObjectId> AttachableImageEntities(host::ObjectId defId, bool reportOthers) {
  std::vector<host::ObjectId> found;
  host::Database *db = WorkingDatabase();
  if (!db) return found;
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
  if (!def || !def->isLoaded()) return found;
  for (host::ObjectId reactor : def->persistentReactors()) {
    const host::DbObject *r = db->peek(reactor);
    if (!r || r->isErased()) continue;
    const auto *entity = dynamic_cast<const host::Entity *>(db->peek(r->ownerId()));
    if (!entity || entity->isErased()) continue;
    const auto *image = std::get_if<host::ImageData>(&entity->data());
    // The entity must refer back to this very definition; being the owner of one of its reactors
    // is not enough.
    if (!image || image->definition != defId || !layerUnlocked(*db, entity->layer())) continue;
    // Tested last, so the note about other spaces is given just for images that meet all the other
    // conditions.
    if (entity->blockId() != db->modelSpaceId()) {
      if (reportOthers) {
        PromptLine(PromptText(1169));
        acutPrintf("\n");
      }
      continue;
    }
    found.push_back(entity->id());
  }
  return found;
}

// *last is left untouched when nothing is found, so callers pass in a null id and can read a null
// afterwards as "no entity". Counting also prints the note for images outside model space.
int CountAttachableImages(host::ObjectId defId, host::ObjectId *last) {
  const std::vector<host::ObjectId> found = AttachableImageEntities(defId, true);
  if (last && !found.empty()) *last = found.back();
  return static_cast<int>(found.size());
}

int CountImagesByKind(host::ObjectId *bitonalId, host::ObjectId *colorId, int *bitonalCount, int *colorCount) {
  *bitonalCount = *colorCount = 0;
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!db || db->imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  std::vector<host::ObjectId> defs;
  // The dictionary is open for this statement alone and is closed again before the definitions are
  // opened. If it does not open, the list stays empty and the result is 0.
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

// The result tells that images were counted, not that *id was set. With preferBitonal, 2 bitonal
// and 1 colour image leave *id alone, while 0 bitonal and 1 colour give the colour one; without
// it, 2 and 1 also give the colour one.
int FindSingleImage(host::ObjectId *id, int preferBitonal, int *bitonalCount, int *colorCount) {
  host::ObjectId bitonal, colour;
  const int result = CountImagesByKind(&bitonal, &colour, bitonalCount, colorCount);
  if (preferBitonal && *bitonalCount == 1) *id = bitonal;
  else if (preferBitonal && *bitonalCount > 0) return result;
  else if (*colorCount == 1) *id = colour;
  return result;
}

int PickEntityOfClass(host::ObjectId *id, const char *prompt, const char *kind) {
  return pickLoop(id, prompt, true, false, [kind](host::Database &, const host::Entity &e) {
    return kind == nullptr || std::string(e.kindName()) == kind;
  });
}

// Any nonzero bitonal asks for kind 1. An image whose definition is not loaded has kind -1 and is
// refused either way.
int PickImageOfKind(host::ObjectId *id, const char *prompt, int bitonal) {
  return pickLoop(id, prompt, true, true, [bitonal](host::Database &db, const host::Entity &e) {
    const auto *image = std::get_if<host::ImageData>(&e.data());
    return image && definitionKind(db, image->definition) == (bitonal ? 1 : 0);
  });
}

// Skips the pick-first set, which pickLoop filters to images and which could therefore not supply
// a text.
int PickTextEntity(host::ObjectId *id, const char *prompt) {
  return pickLoop(id, prompt, false, true, [](host::Database &, const host::Entity &e) {
    const std::string kind = e.kindName();
    return kind == "TEXT" || kind == "MTEXT";
  });
}

int CountImages(int *count) {
  *count = 0;
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  host::ObjectId dictId;
  // No image dictionary is a valid answer of zero images, unlike a dictionary that is there but
  // does not open, which returns 0 below.
  if (db->imageDictionary(&dictId, false) != host::Es::Ok) return 1;
  std::vector<host::ObjectId> defs;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    if (!dict) return 0;
    for (const auto &entry : dict->entries()) defs.push_back(entry.second);
  }
  for (host::ObjectId defId : defs)
    if (definitionKind(*db, defId) >= 0) *count += CountAttachableImages(defId, nullptr);
  return 1;
}

CZevSelectObject::CZevSelectObject() { Reset(); }

CZevSelectObject::~CZevSelectObject() = default;

// The constructor relies on this for the first values of the plain int fields, which have no
// initialisers. A caller wanting colour images or both sets selectionMode after it and before
// SelectImage.
void CZevSelectObject::Reset() {
  selectionMode = 1;
  loadedOnly = 1;
  walkFilter = 3;
  useList = 1;
  bitonalCount = colorCount = 0;
  selectedId = host::ObjectId();
  bitonalIds.clear();
  colorIds.clear();
}

// Starts from empty counts and lists, so it can be run again on the same object. The lists hold
// one entry per loaded definition, not per image: bitonal definitions with 2, 0 and 1 entities
// give bitonalCount 3 and three ids, the second of them null.
int CZevSelectObject::Fill() {
  bitonalCount = colorCount = 0;
  bitonalIds.clear();
  colorIds.clear();
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!db || db->imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  std::vector<host::ObjectId> defs;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    if (!dict) return 0;
    for (const auto &entry : dict->entries()) defs.push_back(entry.second);
  }
  for (host::ObjectId defId : defs) {
    const int kind = definitionKind(*db, defId);
    // An unloaded definition has no pixels to tell its kind, and no
    // attachable entity either.
    if (kind < 0) continue;
    host::ObjectId last;
    const int n = CountAttachableImages(defId, &last);
    if (kind == 1) bitonalCount += n, bitonalIds.push_back(last);
    else colorCount += n, colorIds.push_back(last);
  }
  return bitonalCount + colorCount != 0 ? 1 : 0;
}

// Fills afresh, then tries three ways in turn: the sole image of the wanted kind, the image list,
// a pick in the drawing. selectedId changes only on success, so after a 0 it still holds its
// earlier value.
int CZevSelectObject::SelectImage() {
  if (!Fill()) {
    PromptLine(PromptText(783));
    return 0;
  }
  // A definition without an attachable entity leaves a null id in its list.
  auto firstOf = [](const std::vector<host::ObjectId> &ids) {
    // Used when the count is 1, where exactly one id in the list is not null, so the first one
    // found is the image itself.
    for (host::ObjectId id : ids)
      if (!id.isNull()) return id;
    return host::ObjectId();
  };
  int prompt = 1159;
  host::ObjectId only;
  if (selectionMode == 1) {
    // Fill may have succeeded on images of the other kind alone; this ends the selection without a
    // message.
    if (bitonalCount < 1) return 0;
    if (bitonalCount == 1) only = firstOf(bitonalIds);
    prompt = 846;
  } else if (selectionMode == 2) {
    if (colorCount < 1) return 0;
    if (colorCount == 1) only = firstOf(colorIds);
    prompt = 1093;
  } else if (bitonalCount + colorCount == 1) {
    only = bitonalCount == 1 ? firstOf(bitonalIds) : firstOf(colorIds);
  }
  if (!only.isNull()) {
    selectedId = only;
    return 1;
  }
  host::ObjectId chosen;
  if (useList == 1) {
    // A 0 is a cancel and ends the selection; a 1 with a null id means no row was chosen, and
    // control goes on to the pick.
    if (!ChooseImage(&chosen, selectionMode, 1)) return 0;
    if (!chosen.isNull()) {
      selectedId = chosen;
      return 1;
    }
  }
  acutPrintf("\n");
  // The kind the mode asks for is accepted: colour images too in modes 2
  // and 3.
  const int mode = selectionMode;
  const int picked = pickLoop(&chosen, PromptText(prompt), true, false, [mode](host::Database &db, const host::Entity &e) {
    const auto *image = std::get_if<host::ImageData>(&e.data());
    const int kind = image ? definitionKind(db, image->definition) : -1;
    // Kind 1 passes in modes 1 and 3, kind 0 in modes 2 and 3. Kind -1, given for an entity that
    // is no image or whose definition is not loaded, fails both halves.
    return kind == 1 ? mode != 2 : kind == 0 && mode != 1;
  });
  if (!picked) return 0;
  selectedId = chosen;
  return 1;
}
