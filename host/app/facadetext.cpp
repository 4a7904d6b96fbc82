// The in-place multiline text editor of the headless host: the contents are
// shown on the command line and the script's next answer replaces them.
#include "host/app/facadetext.h"

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/core/result.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/input/editor.h"

// Edits a multiline text through the current document's prompt and reports four display colours.
// The edit copies the contents under a read open, asks for a replacement, then opens again for
// write and stores it. Both functions go through the facade session and still give an answer when
// there is none.
int acedEditMTextInteractive(host::ObjectId id, bool, bool) {
  host::Session *s = host::facadeSession();
  host::Document *doc = s != nullptr ? s->documents().curDocument() : nullptr;
  if (doc == nullptr) return 0;
  host::Database &db = doc->database();
  std::string contents;
  {
    // The inner block ends this read open before the prompt; only the copied contents are needed
    // afterwards.
    auto entity = db.open<host::Entity>(id, host::OpenMode::ForRead);
    const auto *mtext = entity ? std::get_if<host::MTextData>(&entity->data()) : nullptr;
    if (mtext == nullptr) return 0;
    contents = mtext->contents;
  }
  std::string typed;
  if (doc->editor().getString(true, "\nText editor [" + contents + "]: ", &typed) != host::RTNORM) return 0;
  if (typed.empty()) return 1;
  // The entity is opened and its kind checked again because the prompt ran in between.
  auto entity = db.open<host::Entity>(id, host::OpenMode::ForWrite);
  host::EntityData *data = entity ? entity->editData() : nullptr;
  auto *mtext = data ? std::get_if<host::MTextData>(data) : nullptr;
  if (mtext == nullptr) return 0;
  mtext->contents = typed;
  return 1;
}

int acedGetCurrentColors(uint32_t colours[4]) {
  host::Session *s = host::facadeSession();
  const uint32_t background = s != nullptr ? s->options().modelBackground : 0;
  colours[0] = background;
  colours[1] = colours[2] = colours[3] = 0x00FFFFFF;
  return 1;
}
