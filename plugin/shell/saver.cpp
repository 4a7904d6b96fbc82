// The "SAVER" entry of the working database's named-objects dictionary.
#include "plugin/shell/saver.h"

#include <memory>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "plugin/shell/dbhelpers.h"

namespace {

constexpr const char *SaverKey = "SAVER";

} // namespace

bool Saver::sameState(const host::DbObject &other) const {
  return dynamic_cast<const Saver *>(&other) != nullptr && DbObject::sameState(other);
}

void RemoveSaverEntry() {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return;
  auto dict = db->open<host::Dictionary>(db->namedObjectsDictionaryId(), host::OpenMode::ForWrite);
  if (!dict) return;
  const host::ObjectId id = dict->find(SaverKey);
  if (id.isNull()) return;
  // Out of the dictionary first, so that saves do not pile erased entries
  // under the key; an entry that does not open stays as it is.
  if (dict->remove(SaverKey) != host::Es::Ok) return;
  db->erase(id);
}

void AddSaverEntry() {
  if (acrxServiceIsRegistered(SaverKey)) RemoveSaverEntry();
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return;
  auto dict = db->open<host::Dictionary>(db->namedObjectsDictionaryId(), host::OpenMode::ForWrite);
  if (!dict) return;
  host::ObjectId id;
  if (db->addObject(std::make_unique<Saver>(), dict->id(), &id) != host::Es::Ok) return;
  if (dict->setAt(SaverKey, id) != host::Es::Ok) db->erase(id);
}

int HasSaverEntry() {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  const auto *dict = dynamic_cast<const host::Dictionary *>(db->peek(db->namedObjectsDictionaryId()));
  return dict != nullptr && dict->has(SaverKey) ? 1 : 0;
}
