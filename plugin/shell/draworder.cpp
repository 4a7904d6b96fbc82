// Draw order and visibility of model-space entities: the pick image is kept
// on top of the image it covers, and the vector-to-raster conversion hides
// every other entity while it renders one.
#include <algorithm>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/app/session.h"
#include "host/db/entity.h"
#include "plugin/shell/dbhelpers.h"

SortentsHandle::~SortentsHandle() {
  table.close();
  // The lock is released before the host tells its reactors, and telling
  // them may run out of memory: that must not leave a destructor.
  try {
    if (locked != nullptr) locked->session().documents().unlockDocument(*locked);
  } catch (const std::exception &) {
  }
}

bool GetModelSpaceSortents(SortentsHandle *handle) {
  host::Database *db = WorkingDatabase();
  host::Session *session = host::facadeSession();
  if (db == nullptr || session == nullptr) return false;
  host::Document *doc = session->documents().curDocument();
  if (db->modelSpaceId().isNull()) {
    acutPrintf("\nCouldn't get the block table");
    return false;
  }
  session->documents().lockDocument(*doc, host::LockMode::Write);
  handle->locked = doc;
  host::ObjectId id;
  if (db->sortentsTable(db->modelSpaceId(), &id, true) != host::Es::Ok ||
      !(handle->table = db->open<host::SortentsTable>(id, host::OpenMode::ForWrite))) {
    acutPrintf("\nCouldn't get or create AcDbSortEntsTable of Model Space");
    return false;
  }
  return true;
}

void SetRelativeDrawOrder(host::ObjectId a, host::ObjectId b) {
  SortentsHandle h;
  if (!GetModelSpaceSortents(&h)) return;
  if (host::Es es = h.table->moveAbove({b}, a); es != host::Es::Ok)
    acutPrintf(" Cannot set relative draw order: %s\n", acadErrorStatusText(es));
}

void MoveToTop(host::ObjectId id) {
  SortentsHandle h;
  if (!GetModelSpaceSortents(&h)) return;
  if (host::Es es = h.table->moveToTop({id}); es != host::Es::Ok)
    acutPrintf(" Cannot move entity to top of draw order: %s\n", acadErrorStatusText(es));
}

int MoveToBottom(host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  int sortents = 0;
  if (GetSysvarInt("SORTENTS", &sortents) == host::RTNORM && (sortents & 127) != 127) {
    resbuf rb{};
    rb.restype = host::RTSHORT;
    rb.resval.rint = static_cast<short>(sortents | 127);
    acedSetVar("SORTENTS", &rb);
  }
  host::ObjectId owner;
  {
    auto ent = db->open<host::Entity>(id, host::OpenMode::ForWrite);
    if (!ent) return 0;
    owner = ent->ownerId();
  }
  host::ObjectId tableId;
  if (owner.isNull() || db->sortentsTable(owner, &tableId, true) != host::Es::Ok) return 0;
  auto table = db->open<host::SortentsTable>(tableId, host::OpenMode::ForWrite);
  if (!table) return 0;
  table->moveToBottom({id});
  return 1;
}

// Isolate (restore 0): every other visible entity is hidden and the hidden
// ones are listed; restore: every entity not listed is shown again, so what
// was hidden before stays hidden.
int IsolateEntities(host::ObjectId id, std::vector<host::ObjectId> *list, int restore) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr || list == nullptr) return 0;
  std::vector<host::ObjectId> entities;
  {
    auto ms = OpenModelSpace(1);
    if (!ms) return 0;
    entities = ms->entities();
  }
  if (!restore) list->clear();
  for (host::ObjectId e : entities) {
    auto ent = db->open<host::Entity>(e, host::OpenMode::ForWrite);
    if (!ent) continue; // erased
    if (!restore) {
      if (e == id) continue;
      if (ent->visible())
        ent->setVisible(false);
      else
        list->push_back(e);
    } else if (std::find(list->begin(), list->end(), e) == list->end()) {
      ent->setVisible(true);
    }
  }
  return 1;
}

int SetEntitiesVisible(const std::vector<host::ObjectId> &list, bool visible) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 1;
  for (host::ObjectId e : list)
    if (auto ent = db->open<host::Entity>(e, host::OpenMode::ForWrite)) ent->setVisible(visible);
  return 1;
}
