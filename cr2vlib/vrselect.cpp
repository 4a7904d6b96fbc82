// Selections over the records of the root's objects by type mask: type by type
// in rising order, object by object, each list in order, objects last.
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

// One shared selection drives the walk, so a second V_Select_records replaces the first. The
// cursor stays on the record last returned, and vrKeepSelectionValid moves it back before that
// record leaves its list, which lets a caller delete or retype records while walking.
constexpr int kDone = 16;

int nextType(uint16_t mask, int after) {
  for (int t = after + 1; t < 16; ++t)
    if ((mask >> t) & 1u) return t;
  return kDone;
}

}  // namespace

void V_Select_records(uint16_t mask, int unownedOnly) {
  vrSelection& s = vrStore.selection;
  s.active = mask != 0;
  if (!s.active) return;
  s.mask = mask;
  s.unownedOnly = unownedOnly != 0;
  s.cursorObject = V_Get_root();
  s.currentRecord = nullptr;
  // Bit 15 means objects and is left out here, so a non-zero mask without lower bits goes straight
  // to them. Mask 0x800C visits types 2, 3 and then 15.
  int first = nextType(mask & 0x7FFF, -1);
  s.currentType = first == kDone ? VR_OBJECT : first;
}

vrRecord* V_Next_record() {
  vrSelection& s = vrStore.selection;
  if (!s.active) return nullptr;
  for (;;) {
    if (s.currentType == kDone) return nullptr;
    if (s.currentType == VR_OBJECT) {
      if (s.cursorObject == nullptr) return nullptr;
      s.cursorObject = s.cursorObject->next;
      return s.cursorObject;
    }
    if (s.currentRecord != nullptr) {
      s.currentRecord = s.currentRecord->next;
    } else {
      // A list that ran out left currentRecord null, so this steps to the following object, or
      // from the anchor to the first.
      s.cursorObject = s.cursorObject->next;
      if (s.cursorObject != nullptr) s.currentRecord = vrListHead(s.cursorObject, s.currentType);
    }
    if (s.cursorObject == nullptr) {
      s.currentType = nextType(s.mask, s.currentType);
      if (s.currentType == kDone) return nullptr;
      s.cursorObject = V_Get_root();
      s.currentRecord = nullptr;
      if (s.currentType == VR_OBJECT) {
        s.cursorObject = s.cursorObject->next;
        return s.cursorObject;
      }
      continue;
    }
    if (s.currentRecord == nullptr) continue;
    if (s.unownedOnly && (s.currentRecord->flags & VR_FLAG_MERGE_MARKS)) continue;
    return s.currentRecord;
  }
}

void V_End_selection() { vrStore.selection.active = false; }

void vrKeepSelectionValid(vrRecord* record) {
  vrSelection& s = vrStore.selection;
  if (!s.active) return;
  if (s.currentType == VR_OBJECT && record == s.cursorObject) {
    s.cursorObject = record->prev != nullptr ? record->prev : V_Get_root();
    return;
  }
  if (record != s.currentRecord) return;
  s.currentRecord = record->prev;
  // Going back one object makes the next step enter this object again and read its new head.
  if (s.currentRecord == nullptr)
    s.cursorObject = s.cursorObject->prev != nullptr ? s.cursorObject->prev : V_Get_root();
}

void V_Reset_flags(uint16_t mask) {
  // V_Select_records would switch the selection off for 0; skipping it resets what remains of the
  // running one.
  if (mask != 0) V_Select_records(mask, 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record())
    r->flags = uint16_t(r->flags & ~VR_FLAG_RESETTABLE);
  V_End_selection();
}
