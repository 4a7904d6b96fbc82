// Module state of the record store, shared by its source files only.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

struct vrSelection {
  vrRecord* cursorObject;   // the root anchor before the first object
  vrRecord* currentRecord;
  int currentType;
  uint16_t mask;
  bool active;
  bool unownedOnly;
};

struct vrStoreState {
  vrObject root;  // anchor: root.next is the first object
  vrRecord* current;
  vrSelection selection;
};

extern vrStoreState vrStore;

constexpr const char* VR_STORE_SOURCE = "cr2vlib/source/vrstruct";

// Moves the selection cursor off a record about to leave its list.
void vrKeepSelectionValid(vrRecord* record);
// Reports an internal error 58 of the store.
[[noreturn]] void vrStoreError(const char* text);
// The list head of the record's type in an object.
inline vrRecord*& vrListHead(vrRecord* object, int type) {
  return static_cast<vrObject*>(object)->lists[type];
}

// Blob continuation records: room for n references (0 when memory ran out,
// nothing added), and release of every record after the first `keep`.
int vrReserveRefs(vrJunction* blob, int n);
// Links a new continuation record at tail, the slot that ends the blob's
// chain; null after the memory report.
vrContinuation* vrAppendContinuation(vrJunction* blob, vrContinuation** tail);
void vrTrimContinuations(vrJunction* blob, int keep);
// Puts b's references after a's, taking over b's continuation records; b is
// left with none. 0, nothing changed, when memory runs out.
int vrTakeRefs(vrJunction* a, vrJunction* b);
// V_Merge_blobs(a, b) renaming nothing and leaving b listed, every field
// naming b as it is, for the caller to rename (vrRenameJunctions) and delete
// after a run of merges that would otherwise rename a page-wide blob's
// references at each; 1 when merged, 0 when nothing changed. ends tells
// where a's and b's fill lists end (null: found by reading the list) and is
// left with a where the joined list ends, so that a run of merges reads
// each list once.
struct vrFillEnds {
  vrFillItem** a;
  vrFillItem** b;
};
int vrMergeBlobsKeepingNames(vrRecord* a, vrRecord* b, vrFillEnds* ends);
// Each junction field of the blob's references names rename(field, context).
void vrRenameJunctions(vrRecord* blob, vrRecord* (*rename)(vrRecord*, void*), void* context);
// Calls visit(r, context) for the references from..to-1 of a blob in order.
void vrVisitRefs(vrRecord* junction, int from, int to, void (*visit)(vrRecord*, void*),
                 void* context);
// Removes from a blob every reference to the records of `sorted` (ordered by
// address) in one pass, the others keeping their order.
void vrRemoveTopoRefsIn(vrRecord* junction, vrRecord* const* sorted, int count);
// Removes from a blob every reference to a record of the type in one pass, the
// others keeping their order.
void vrRemoveTopoRefsOfType(vrRecord* junction, int type);
// The address of each reference slot of a junction in order, good until the
// junction gains or loses a reference; answers how many, V_Ref_count unless
// the blob's chain is short.
int vrRefSlots(vrRecord* junction, vrRecord*** slots);
// The address of reference slot i of a junction, null past its count or
// chain. A blob's slots stay where they are while it only gains references:
// its continuation records are only ever appended.
vrRecord** vrRefSlot(vrRecord* junction, int i);

// A junction count held within its 15-bit range.
inline uint16_t vrAddPixels(uint32_t a, uint64_t b) {
  uint64_t sum = a + b;
  return uint16_t(sum > 0x7FFF ? 0x7FFF : sum);
}
