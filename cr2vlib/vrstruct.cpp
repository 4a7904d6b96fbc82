// Creating, linking, unlinking, retyping and releasing records.
#include "cr2vlib/vrstruct.h"

#include <initializer_list>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstate.h"

// Records live in doubly linked lists, one per type in each object, and the objects themselves
// hang from the root anchor. A new record is zeroed and carries its type in the top four flag
// bits; that type picks its list, and the current object picks whose list it joins, so both must
// be set before V_Link_record. Removal runs in a fixed order: the selection cursor steps off, the
// record is unlinked, then its memory and what it owns are released.
vrStoreState vrStore{};

namespace {

void outOfMemory(const char* message, long line) {
  vrLogError(VR_STORE_SOURCE, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, message, nullptr, 0);
}

// Puts a record at the head of a list whose head slot is given.
void pushHead(vrRecord*& head, vrRecord* record, vrRecord* holder) {
  // A null prev marks the head of a list, and V_Unlink_record relies on it. The first object has
  // it too: its prev is null, not the anchor.
  record->prev = nullptr;
  record->next = head;
  if (head != nullptr) head->prev = record;
  head = record;
  record->holder = holder;
}

vrRecord* rootAnchor() { return &vrStore.root; }

}  // namespace

void vrStoreError(const char* text) { Err_Rtn(text, 58); }

// Takes the first object, while V_Get_root gives the anchor before it. Handing that anchor back
// here would link it to itself.
void V_Set_root(vrRecord* firstObject) { vrStore.root.next = firstObject; }
vrRecord* V_Get_root() { return rootAnchor(); }
void V_Set_current_object(vrRecord* object) { vrStore.current = object; }
vrRecord* V_Get_current_object() { return vrStore.current; }
// The anchor until the selection has stepped to an object, and null once a walk over objects has
// run out.
vrRecord* V_Get_iter_object() { return vrStore.selection.cursorObject; }

// The block has the same size whatever the type, so a record can change type in place. It is in no
// list until linked.
vrRecord* V_Create_record(uint16_t type) {
  auto* record = static_cast<vrRecord*>(ogmmHeapCalloc(1, VR_RECORD_BYTES));
  if (record == nullptr) {
    outOfMemory("V_Create_record() - out of memory", type == VR_OBJECT ? 548 : 553);
    return nullptr;
  }
  record->flags = uint16_t((type & 0xF) << 12);
  return record;
}

vrRecord* V_Create_object() {
  vrRecord* object = V_Create_record(VR_OBJECT);
  if (object != nullptr) pushHead(vrStore.root.next, object, rootAnchor());
  return object;
}

vrListLink* V_Create_listlink() {
  auto* link = static_cast<vrListLink*>(ogmmHeapCalloc(1, sizeof(vrListLink)));
  if (link == nullptr) outOfMemory("V_Create_listlink() - out of memory", 585);
  return link;
}

vrRegres* V_Create_regres() {
  auto* regres = static_cast<vrRegres*>(ogmmHeapCalloc(1, sizeof(vrRegres)));
  if (regres == nullptr) outOfMemory("V_Create_regres() - out of memory", 605);
  return regres;
}

// The slot at tail must hold null, since whatever it pointed to would be dropped from the chain.
// On failure it is left as it was.
vrContinuation* vrAppendContinuation(vrJunction* blob, vrContinuation** tail) {
  auto* added = static_cast<vrContinuation*>(ogmmHeapCalloc(1, sizeof(vrContinuation)));
  if (added == nullptr) {
    outOfMemory("V_Expand_blob_record() - out of memory",
                blob->continuation != nullptr ? 1573 : 1583);
    return nullptr;
  }
  *tail = added;
  return added;
}

vrContinuation* V_Expand_blob_record(vrJunction* blob) {
  // Working on the slot rather than the record treats an empty chain like any other. A good cursor
  // spares walking the chain from its start.
  vrContinuation** slot = vrCursorGood(blob) ? &blob->cursor->next : &blob->continuation;
  while (*slot != nullptr) slot = &(*slot)->next;
  return vrAppendContinuation(blob, slot);
}

vrFillItem* V_Create_fill_item(int16_t kind, int16_t count) {
  bool dot = kind == 768 || kind == 1280;
  bool polygon = kind == 512 || kind == 1024;
  if ((!dot && !polygon) || count < 0) {
    vrLogError(VR_STORE_SOURCE, 620, VR_LEVEL_FATAL, VR_ERR_INVALID,
               "V_Create_fill_item() - invalid kind or count", nullptr, 0);
    return nullptr;
  }
  // A polygon of 3 points needs 7 values: six coordinates and the end mark, which lands at index
  // 6.
  uint64_t dataBytes = dot ? 3 * sizeof(uint16_t) : (2 * uint64_t(count) + 1) * sizeof(int16_t);
  auto* item =
      static_cast<vrFillItem*>(ogmmHeapCalloc(1, sizeof(vrFillItem) + dataBytes));
  if (item == nullptr) {
    outOfMemory("V_Create_fill_item() - out of memory", 625);
    return nullptr;
  }
  item->kind = kind;
  item->count = dot ? 0 : count;
  if (polygon) vrFillPoints(item)[2 * count] = -1;
  return item;
}

int V_Add_lnpoints_pnt(vrCurve* curve, uint32_t point) {
  if (curve->pointCount == INT32_MAX) return 0;
  // Slot 0 means that there is no chunk yet or that the last one is full. This holds only while
  // pointCount agrees with the chunk chain.
  int32_t slot = curve->pointCount % VR_CHUNK_POINTS;
  vrPointChunk* chunk = curve->points;
  vrPointChunk* last = nullptr;
  while (chunk != nullptr) {
    last = chunk;
    chunk = chunk->forward;
  }
  if (slot == 0) {
    auto* added = static_cast<vrPointChunk*>(ogmmHeapCalloc(1, sizeof(vrPointChunk)));
    if (added == nullptr) {
      outOfMemory("V_Add_lnpoints_pnt() - out of memory", 640);
      return 0;
    }
    if (last == nullptr) {
      // The first chunk points back to the curve itself, so a backward walk ends there and not at
      // null.
      added->back = curve;
      curve->points = added;
    } else {
      added->back = last;
      last->forward = added;
    }
    last = added;
  }
  last->points[slot] = point;
  // Counted last, so a failed allocation leaves the curve unchanged.
  ++curve->pointCount;
  return 1;
}

void V_Link_record(vrRecord* record) {
  if (vrType(record) == VR_OBJECT)
    pushHead(vrStore.root.next, record, rootAnchor());
  else
    pushHead(vrListHead(vrStore.current, vrType(record)), record, vrStore.current);
}

// The chain must be linked both ways inside and hold a single type, because the list is chosen by
// the first record alone. It goes in front of the current object's list in its own order.
void V_Insert_chain(vrRecord* first, vrRecord* last) {
  vrRecord*& head = vrListHead(vrStore.current, vrType(first));
  last->next = head;
  if (head != nullptr) head->prev = last;
  first->prev = nullptr;
  head = first;
  // last->next is the old head by now, so the loop stops before records that already have their
  // holder.
  for (vrRecord* r = first; r != last->next; r = r->next) r->holder = vrStore.current;
}

// A record inside a list needs only its neighbours joined; a head also needs its list slot moved
// on, which is found through the holder. The record's own next and prev keep their old values
// until it is linked again.
void V_Unlink_record(vrRecord* record) {
  if (record->next != nullptr) record->next->prev = record->prev;
  if (record->prev != nullptr) {
    record->prev->next = record->next;
  } else {
    int type = vrType(record);
    vrRecord* holder = record->holder;
    if (type == VR_OBJECT) {
      if (vrStore.root.next == record) vrStore.root.next = record->next;
    } else if (holder != nullptr && vrListHead(holder, type) == record) {
      vrListHead(holder, type) = record->next;
    } else {
      // A head linked by hand, without its holder: search as the store always did.
      vrRecord* candidates[] = {vrStore.selection.cursorObject, vrStore.current};
      bool done = false;
      for (vrRecord* object : candidates) {
        if (object != nullptr && object != rootAnchor() && vrListHead(object, type) == record) {
          vrListHead(object, type) = record->next;
          done = true;
          break;
        }
      }
      // When no head matches, nothing is changed, as for a record that was never linked.
      for (vrRecord* object = vrStore.root.next; !done && object != nullptr;
           object = object->next) {
        if (vrListHead(object, type) == record) {
          vrListHead(object, type) = record->next;
          done = true;
        }
      }
    }
  }
  record->holder = nullptr;
}

// Releases the record and the blocks it owns, without unlinking it. An object's lists are not
// released with it, which V_Merge_objects depends on.
void V_Free_record(vrRecord* record) {
  switch (vrType(record)) {
    case VR_BLOB: {
      auto* blob = vrAsJunction(record);
      ogmmFreeChain(blob->fills, ogmmHeapFree);
      ogmmFreeChain(blob->continuation, ogmmHeapFree);
      break;
    }
    case VR_CURVE: {
      auto* curve = vrAsCurve(record);
      for (vrLine* end : {curve->line1, curve->line2}) {
        if (end == nullptr) continue;
        ogmmHeapFree(end->regres);
        ogmmHeapFree(end);
      }
      for (vrPointChunk* c = curve->points; c != nullptr;) {
        vrPointChunk* next = c->forward;
        ogmmHeapFree(c);
        c = next;
      }
      break;
    }
    case VR_LINE:
    case VR_FLATARC:
    case VR_ARC:
    case VR_JOINED_LINE:
    case VR_CIRCLE:
    case VR_JOINED_FLATARC:
    case VR_JOINED_ARC:
    case VR_JOINED_CIRCLE:
      ogmmHeapFree(vrAsLine(record)->regres);
      break;
    default:
      break;
  }
  ogmmHeapFree(record);
}

void V_Delete_record(vrRecord* record) {
  vrKeepSelectionValid(record);
  V_Unlink_record(record);
  V_Free_record(record);
}

// Lists are emptied without moving the selection cursor, so no running selection may stand on a
// record of this type.
void V_Free_list(int type) {
  if (type < 0 || type >= VR_OBJECT) return;
  for (vrRecord* object = vrStore.root.next; object != nullptr; object = object->next) {
    vrRecord*& head = vrListHead(object, type);
    for (vrRecord* r = head; r != nullptr;) {
      vrRecord* next = r->next;
      V_Free_record(r);
      r = next;
    }
    head = nullptr;
  }
}

void V_Free_memory(void* block) { ogmmHeapFree(block); }

// The record goes to the head of the list in the current object, whichever object held it before.
// A running selection that also covers a higher new type will meet it again.
void V_Set_record_type(vrRecord* record, int type) {
  vrKeepSelectionValid(record);
  V_Unlink_record(record);
  // Changed only after unlinking, which finds the old list by the old type. The lower twelve bits
  // stay: 0x2041 set to type 3 becomes 0x3041.
  record->flags = uint16_t((record->flags & 0x0FFF) | ((type & 0xF) << 12));
  V_Link_record(record);
}

void V_Retype_list(int from, int to) {
  if (from < 0 || from >= VR_OBJECT || to < 0 || to >= VR_OBJECT) return;
  for (vrRecord* object = vrStore.root.next; object != nullptr; object = object->next) {
    vrRecord*& source = vrListHead(object, from);
    // With equal types source and target are the same slot, and the splice would close the list
    // into a ring and then lose it.
    if (source == nullptr || from == to) continue;
    vrRecord* last = source;
    for (vrRecord* r = source; r != nullptr; r = r->next) {
      r->flags = uint16_t((r->flags & 0x0FFF) | (to << 12));
      last = r;
    }
    vrRecord*& target = vrListHead(object, to);
    // The retyped records go before those already there, in their order; their holder stays right
    // because they do not leave the object.
    last->next = target;
    if (target != nullptr) target->prev = last;
    target = source;
    source = nullptr;
  }
}

// Later objects end up in front: lists a, b and c of three objects become c, b, a in the first.
// The current object is not updated here.
void V_Merge_objects() {
  vrRecord* first = vrStore.root.next;
  if (first == nullptr) return;
  for (vrRecord* object = first->next; object != nullptr;) {
    vrRecord* nextObject = object->next;
    for (int t = 0; t < 15; ++t) {
      vrRecord* head = vrListHead(object, t);
      if (head == nullptr) continue;
      vrRecord* last = head;
      for (vrRecord* r = head; r != nullptr; r = r->next) {
        r->holder = first;
        last = r;
      }
      // The target list follows the type of the head record, not the slot it was found in.
      vrRecord*& target = vrListHead(first, vrType(head));
      last->next = target;
      if (target != nullptr) target->prev = last;
      target = head;
    }
    V_Free_record(object);
    object = nextObject;
  }
  first->next = nullptr;
}

int V_Set_compact_ends(vrLinkRecord* record, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  // All four values are checked before any is stored; 65535 passes, while -1 and 65536 are
  // refused.
  for (int32_t v : {sx, sy, ex, ey}) {
    if (v < 0 || v > 0xFFFF) {
      vrLogError(VR_STORE_SOURCE, 660, VR_LEVEL_WARNING, VR_ERR_INVALID,
                 "V_Set_compact_ends() - coordinate out of range", nullptr, 0);
      return 0;
    }
  }
  record->ends.c = {uint16_t(sx), uint16_t(sy), uint16_t(ex), uint16_t(ey)};
  return 1;
}
