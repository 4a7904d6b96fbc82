// Database handles: creation, object list, selection for delivery, the
// database-wide passes and release.
#include "cr2vlib/vrdbase.h"

#include <initializer_list>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrobjalone.h"
#include "cr2vlib/vrobjgb.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Passed as the source name with each message this file logs.
constexpr const char* kSource = "cr2vlib/source/vrdbutil";
constexpr int kCadLists[] = {0, 1, 2, 3, 5, 6, 7, 8, 10, 12};
constexpr int kMapLists[] = {0, 1, 4, 5, 9, 12};

// Runs a pass with the database's objects as root and its first object as
// current object, then puts the previous current object back and takes up
// any change of the first object.
template <class Pass>
void onDatabase(vrDatabase* db, Pass pass) {
  // The previous current object is saved first because the pass runs with the database's first
  // object as current, and the caller's choice must survive it.
  vrRecord* previous = V_Get_current_object();
  V_Set_root(db->objects);
  V_Set_current_object(db->objects);
  pass();
  // A pass may free or replace the first object, so the head is read back from the root; otherwise
  // db->objects could point at a freed record.
  db->objects = V_Get_root()->next;
  V_Set_current_object(previous);
}

template <class Pass>
void onObjectAlone(vrRecord* object, Pass pass) {
  vrObjectAlone alone(object);
  pass();
}

// Frees the listed record lists while the root still leads to the objects, then the object
// records, the raster objects and the handle. A null database is skipped, so a pair with one half
// missing can be released.
void freeLists(vrDatabase* db, const int* lists, int count) {
  if (db == nullptr) return;
  V_Set_root(db->objects);
  V_End_selection();
  for (int i = 0; i < count; ++i) V_Free_list(lists[i]);
  for (vrRecord* object = db->objects; object != nullptr;) {
    // The link is read before the record is freed, and the current object is cleared if it is the
    // one going, so neither is used afterwards.
    vrRecord* next = object->next;
    if (V_Get_current_object() == object) V_Set_current_object(nullptr);
    V_Free_record(object);
    object = next;
  }
  // The root would otherwise keep pointing at the object records just freed.
  V_Set_root(nullptr);
  VrFreeObjects(db->rasterObjects);
  ogmmHeapFree(db);
}

}  // namespace

vrDatabase* vrCreateVrDatabaseHandle() {
  auto* db = static_cast<vrDatabase*>(ogmmHeapCalloc(1, sizeof(vrDatabase)));
  if (db == nullptr)
    vrLogError(kSource, 238, VR_LEVEL_FATAL, VR_ERR_NOMEM,
               "vrCreateVrDatabaseHandle() - out of memory", nullptr, 0);
  return db;
}

int vrSetDatabaseBounds(vrDatabase* db, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // All four values are tested before the first is stored, so a refusal leaves no half-written
  // bounds. For example, x1 = 40000 exceeds 32767 and returns 0 with x0 untouched.
  for (int32_t v : {x0, y0, x1, y1}) {
    if (v < INT16_MIN || v > INT16_MAX) {
      vrLogError(kSource, 250, VR_LEVEL_WARNING, VR_ERR_INVALID,
                 "vrSetDatabaseBounds() - bounds beyond 16 bits", nullptr, 0);
      return 0;
    }
  }
  db->x0 = int16_t(x0);
  db->y0 = int16_t(y0);
  db->x1 = int16_t(x1);
  db->y1 = int16_t(y1);
  return 1;
}

// Puts the object at the head of the list. The holder is whatever root is set at the time of the
// call; the root itself is not changed here.
void vrAddVrObject(vrRecord* object, vrDatabase* db) {
  object->prev = nullptr;
  object->next = db->objects;
  if (db->objects != nullptr) db->objects->prev = object;
  db->objects = object;
  object->holder = V_Get_root();
}

void vrRemoveFirstObject(vrDatabase* db) {
  vrRecord* first = db->objects;
  if (first == nullptr) return;
  db->objects = first->next;
  if (db->objects != nullptr) db->objects->prev = nullptr;
  // Root and current object are moved off the record before it is freed. The root follows only if
  // it led to this object, so a root set to another list stays as it is.
  if (V_Get_root()->next == first) V_Set_root(db->objects);
  if (V_Get_current_object() == first) V_Set_current_object(nullptr);
  V_Free_record(first);
}

// Leaves the root on this database, and the selection stays open until vrEndSelection().
void vrSelectRecords(vrDatabase* db, uint16_t mask) {
  V_Set_root(db->objects);
  V_Select_records(mask, 1);
}

vrRecord* vrNextRecord() { return V_Next_record(); }
void vrEndSelection() { V_End_selection(); }

void vrMergeShortLinks(vrDatabase* db) { onDatabase(db, V_Merge_short_links); }

void vrMergeShortLinksObject(vrRecord* object) { onObjectAlone(object, V_Merge_short_links); }

void vrFinishDeseg(vrDatabase* db) {
  V_Set_root(db->objects);
  // One record is enough to show that there is work, so the selection is ended after a single
  // step, before either way out.
  V_Select_records(1312, 0);
  bool owners = V_Next_record() != nullptr;
  V_End_selection();
  if (!owners) return;
  for (vrRecord* object = db->objects; object != nullptr; object = object->next)
    onObjectAlone(object, V_Finish_deseg_object);
  V_Set_root(db->objects);
}

int vrVrObjectEmpty(vrRecord* object) {
  if (object == nullptr) {
    vrLogError(kSource, 179, VR_LEVEL_WARNING, VR_ERR_INVALID, "vrVrObjectEmpty", nullptr, 0);
    return 1;
  }
  // Looks only at the list heads, so the first filled list settles the answer.
  for (vrRecord* head : vrAsObject(object)->lists)
    if (head != nullptr) return 0;
  return 1;
}

void vrFreeVrDatabase(vrDatabase* db) {
  freeLists(db, kCadLists, int(sizeof kCadLists / sizeof kCadLists[0]));
}

void vrFreeMapDatabase(vrDatabase* db) {
  freeLists(db, kMapLists, int(sizeof kMapLists / sizeof kMapLists[0]));
}

void vrFreeVrDatabasePair(vrDatabasePair* pair) {
  if (pair == nullptr) return;
  vrFreeVrDatabase(pair->large);
  vrFreeVrDatabase(pair->small);
  ogmmHeapFree(pair);
}

void vrFreeMapDatabasePair(vrDatabasePair* pair) {
  if (pair == nullptr) return;
  vrFreeMapDatabase(pair->large);
  vrFreeMapDatabase(pair->small);
  ogmmHeapFree(pair);
}
