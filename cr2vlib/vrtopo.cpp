// Topology references of junctions: a node's two, a blob's first eleven inline
// and the rest in continuation records of nineteen.
#include <algorithm>
#include <cstdint>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

void forgetCursor(vrJunction* blob) {
  blob->cursorHead = blob->cursor = nullptr;
  blob->cursorChunk = 0;
}

// The slot of reference i of a blob, or null when the chain is too short.
// The walk starts from the cursor when that lies at or before the chunk.
vrRecord** blobSlot(vrJunction* blob, int i) {
  if (i < VR_BLOB_INLINE_REFS) return &blob->refs[i];
  const int j = i - VR_BLOB_INLINE_REFS;
  const int chunk = j / VR_CONTINUATION_REFS;
  vrContinuation* c = blob->continuation;
  int at = 0;
  if (vrCursorGood(blob) && blob->cursorChunk <= chunk)
    c = blob->cursor, at = blob->cursorChunk;
  for (; c != nullptr && at < chunk; ++at) c = c->next;
  if (c == nullptr) return nullptr;
  blob->cursorHead = blob->continuation;
  blob->cursor = c;
  blob->cursorChunk = chunk;
  return &c->refs[j % VR_CONTINUATION_REFS];
}

// Every reference slot of a blob in order, one step each.
template <class Visit>
void eachBlobSlot(vrJunction* blob, int n, Visit visit) {
  vrContinuation* c = blob->continuation;
  for (int i = 0; i < n; ++i) {
    if (i < VR_BLOB_INLINE_REFS) {
      visit(blob->refs[i]);
      continue;
    }
    const int k = (i - VR_BLOB_INLINE_REFS) % VR_CONTINUATION_REFS;
    if (k == 0 && i > VR_BLOB_INLINE_REFS) c = c->next;
    if (c == nullptr) return;
    visit(c->refs[k]);
  }
}

int neededContinuations(int n) {
  return n <= VR_BLOB_INLINE_REFS
             ? 0
             : (n - VR_BLOB_INLINE_REFS + VR_CONTINUATION_REFS - 1) / VR_CONTINUATION_REFS;
}

}  // namespace

// Keeps the first `keep` continuation records of a blob and releases the rest.
void vrTrimContinuations(vrJunction* blob, int keep) {
  // A cursor on a record that stays stays good: the chain keeps its head.
  if (keep <= 0 || blob->cursorChunk >= keep) forgetCursor(blob);
  vrContinuation** slot = &blob->continuation;
  for (int k = 0; k < keep && *slot != nullptr; ++k) slot = &(*slot)->next;
  for (vrContinuation* c = *slot; c != nullptr;) {
    vrContinuation* next = c->next;
    V_Free_memory(c);
    c = next;
  }
  *slot = nullptr;
}

// Makes room for n references; 0 (nothing added) when memory runs out.
int vrReserveRefs(vrJunction* blob, int n) {
  int have = 0;
  vrContinuation** tail = &blob->continuation;
  if (vrCursorGood(blob)) tail = &blob->cursor->next, have = blob->cursorChunk + 1;
  for (; *tail != nullptr; tail = &(*tail)->next) ++have;
  for (int k = have; k < neededContinuations(n); ++k) {
    vrContinuation* added = vrAppendContinuation(blob, tail);
    if (added == nullptr) {
      vrTrimContinuations(blob, have);
      return 0;
    }
    tail = &added->next;
  }
  return 1;
}

namespace {

// The end of a blob's chain, found from its cursor when that is good, and
// how many records come before it; the cursor is left on the last record.
vrContinuation** chainEnd(vrJunction* blob, int& records) {
  records = 0;
  vrContinuation* last = nullptr;
  vrContinuation** tail = &blob->continuation;
  if (vrCursorGood(blob)) last = blob->cursor, tail = &last->next, records = blob->cursorChunk + 1;
  for (; *tail != nullptr; tail = &(*tail)->next) last = *tail, ++records;
  if (last != nullptr) {
    blob->cursorHead = blob->continuation;
    blob->cursor = last;
    blob->cursorChunk = records - 1;
  }
  return tail;
}

}  // namespace

// b's continuation records join a's chain as they are, behind one new record
// when a's last one has no room for b's references to move forward over
// them; each reference then moves once, front to back, never onto one not
// yet read. The records past the last reference go.
int vrTakeRefs(vrJunction* a, vrJunction* b) {
  const int na = a->refCount, nb = b->refCount, n = na + nb;
  if (nb == 0) return 1;
  int aChunks = 0, bChunks = 0;
  vrContinuation** aTail = chainEnd(a, aChunks);
  vrContinuation** bTail = chainEnd(b, bChunks);
  // b's reference i past its inline ones sits at i + 19 * (records before
  // b's first) in the joined chain and goes to na + i.
  const bool spacer = bChunks > 0 && na > VR_CONTINUATION_REFS * aChunks;
  const int before = aChunks + (spacer ? 1 : 0);
  const int added = std::max(neededContinuations(n) - before - bChunks, 0) + (spacer ? 1 : 0);
  vrContinuation* fresh = nullptr;
  vrContinuation** freshTail = &fresh;
  for (int k = 0; k < added; ++k) {
    vrContinuation* c = vrAppendContinuation(a, freshTail);
    if (c == nullptr) {
      ogmmFreeChain(fresh, ogmmHeapFree);
      return 0;
    }
    freshTail = &c->next;
  }
  vrContinuation* bFirst = b->continuation;
  if (bChunks > 0) {
    *bTail = spacer ? fresh->next : fresh;
    if (spacer) fresh->next = bFirst;
    *aTail = spacer ? fresh : bFirst;
  } else {
    *aTail = fresh;
  }
  b->continuation = nullptr;
  forgetCursor(b);

  vrContinuation* read = bFirst;
  int readAt = 0;
  int w = na;
  vrContinuation* write = nullptr;
  vrContinuation* first = nullptr;
  int writeAt = 0;
  if (na >= VR_BLOB_INLINE_REFS) {
    blobSlot(a, na);
    write = a->cursor;
    first = write;
    writeAt = (na - VR_BLOB_INLINE_REFS) % VR_CONTINUATION_REFS;
  }
  vrContinuation* last = nullptr;
  for (int i = 0; i < nb; ++i, ++w) {
    vrRecord* r;
    if (i < VR_BLOB_INLINE_REFS) {
      r = b->refs[i];
    } else {
      r = read->refs[readAt];
      if (++readAt == VR_CONTINUATION_REFS) read = read->next, readAt = 0;
    }
    if (w < VR_BLOB_INLINE_REFS) {
      a->refs[w] = r;
      if (w + 1 == VR_BLOB_INLINE_REFS) write = a->continuation, writeAt = 0;
      continue;
    }
    write->refs[writeAt] = r;
    last = write;
    if (++writeAt == VR_CONTINUATION_REFS) write = write->next, writeAt = 0;
  }
  // The slots past the last reference may still hold b's, moved on.
  if (last == nullptr) {
    for (int i = n; i < VR_BLOB_INLINE_REFS; ++i) a->refs[i] = nullptr;
  } else if (writeAt > 0) {
    for (int k = writeAt; k < VR_CONTINUATION_REFS; ++k) last->refs[k] = nullptr;
  }
  vrContinuation** rest = last != nullptr ? &last->next : &a->continuation;
  ogmmFreeChain(*rest, ogmmHeapFree);
  *rest = nullptr;
  a->refCount = n;
  b->refCount = 0;
  // The cursor goes to the record of a's place na, where b's references are
  // read from next.
  forgetCursor(a);
  if (n > VR_BLOB_INLINE_REFS) {
    a->cursorHead = a->continuation;
    a->cursor = na >= VR_BLOB_INLINE_REFS ? first : a->continuation;
    a->cursorChunk =
        na >= VR_BLOB_INLINE_REFS ? (na - VR_BLOB_INLINE_REFS) / VR_CONTINUATION_REFS : 0;
  }
  return 1;
}

namespace {

// A forward walk over a blob's reference slots: the inline ones, then each
// continuation record's.
struct SlotWalk {
  SlotWalk(vrJunction* b, int i) : blob(b) {
    if (i < VR_BLOB_INLINE_REFS) {
      slot = &b->refs[i];
      end = b->refs + VR_BLOB_INLINE_REFS;
      return;
    }
    slot = blobSlot(b, i);
    chunk = b->cursor;
    end = chunk->refs + VR_CONTINUATION_REFS;
  }
  void step() {
    if (++slot != end) return;
    chunk = chunk == nullptr ? blob->continuation : chunk->next;
    if (chunk == nullptr) return;
    slot = chunk->refs;
    end = chunk->refs + VR_CONTINUATION_REFS;
  }
  vrJunction* blob;
  vrContinuation* chunk = nullptr;
  vrRecord** slot;
  vrRecord** end;
};

}  // namespace

void vrVisitRefs(vrRecord* junction, int from, int to, void (*visit)(vrRecord*, void*),
                 void* context) {
  vrJunction* blob = vrAsJunction(junction);
  if (from >= to) return;
  // Records named by neighbouring references lie far apart: asking for them
  // a few references ahead lets their loads overlap.
  constexpr int kAhead = 8;
  SlotWalk at(blob, from);
  SlotWalk ahead = at;
  for (int i = from; i < to && i < from + kAhead; ++i) {
    __builtin_prefetch(*ahead.slot);
    ahead.step();
  }
  vrContinuation* last = nullptr;
  for (int i = from; i < to; ++i) {
    if (i + kAhead < to) {
      __builtin_prefetch(*ahead.slot);
      ahead.step();
    }
    last = at.chunk;
    visit(*at.slot, context);
    at.step();
  }
  // Left on the record read last, so that a blob read to its end finds its
  // end from there.
  if (last == nullptr) return;
  blob->cursorHead = blob->continuation;
  blob->cursor = last;
  blob->cursorChunk = (to - 1 - VR_BLOB_INLINE_REFS) / VR_CONTINUATION_REFS;
}

int V_Ref_count(vrRecord* junction) {
  return vrType(junction) == VR_NODE ? 2 : vrAsJunction(junction)->refCount;
}

vrRecord* V_Get_topo_ref(vrRecord* junction, int32_t index) {
  switch (vrType(junction)) {
    case VR_NODE:
      return index >= 0 && index < 2 ? vrAsJunction(junction)->refs[index] : nullptr;
    case VR_BLOB: {
      vrJunction* blob = vrAsJunction(junction);
      if (index < 0 || index >= blob->refCount) return nullptr;
      vrRecord** slot = blobSlot(blob, index);
      return slot != nullptr ? *slot : nullptr;
    }
    default:
      vrStoreError("Error: V_Get_topo_ref(): default case");
  }
}

void V_Set_topo_ref(vrRecord* junction, int32_t index, vrRecord* record) {
  switch (vrType(junction)) {
    case VR_NODE:
      if (index < 0 || index > 1) vrStoreError("Error: V_Set_topo_ref(): position too high in node");
      vrAsJunction(junction)->refs[index] = record;
      return;
    case VR_BLOB: {
      vrRecord** slot = index >= 0 ? blobSlot(vrAsJunction(junction), index) : nullptr;
      if (slot == nullptr) vrStoreError("Error: V_Set_topo_ref(): position too high in blob");
      *slot = record;
      return;
    }
    default:
      vrStoreError("Error: V_Set_topo_ref(): default case");
  }
}

void V_Add_topo_ref(vrRecord* junction, vrRecord* record) {
  if (vrType(junction) != VR_BLOB) vrStoreError("Error: V_Add_topo_ref(): not a blob record");
  vrJunction* blob = vrAsJunction(junction);
  int n = blob->refCount;
  if (n >= VR_MAX_BLOB_REFS) vrStoreError("Error: V_Add_topo_ref(): too many references");
  if (!vrReserveRefs(blob, n + 1)) return;
  *blobSlot(blob, n) = record;
  blob->refCount = n + 1;
}

namespace {

// One pass: each kept reference moves down over the removed ones.
template <class Gone>
void removeRefsIf(vrRecord* junction, Gone gone) {
  if (vrType(junction) != VR_BLOB) vrStoreError("Error: V_Remove_topo_references(): not a blob");
  vrJunction* blob = vrAsJunction(junction);
  const int n = blob->refCount;
  int kept = 0;
  vrContinuation* to = blob->continuation;
  int toAt = 0;
  eachBlobSlot(blob, n, [&](vrRecord*& slot) {
    if (gone(slot)) return;
    vrRecord* r = slot;
    if (kept < VR_BLOB_INLINE_REFS) {
      blob->refs[kept] = r;
    } else {
      const int k = (kept - VR_BLOB_INLINE_REFS) % VR_CONTINUATION_REFS;
      if (k == 0 && toAt++ > 0) to = to->next;
      to->refs[k] = r;
    }
    ++kept;
  });
  if (kept == n) return;
  // The slots let go are cleared and the records past the last kept one
  // freed from where the pass ended, not found again from the chain's head.
  const int keep = neededContinuations(kept);
  if (keep == 0) {
    for (int i = kept; i < std::min(n, VR_BLOB_INLINE_REFS); ++i) blob->refs[i] = nullptr;
  } else {
    // Past the last kept reference in its record; none when that filled it.
    const int first = (kept - VR_BLOB_INLINE_REFS) % VR_CONTINUATION_REFS;
    const int end = first == 0 ? 0 : std::min(VR_CONTINUATION_REFS, first + n - kept);
    for (int k = first; k < end; ++k) to->refs[k] = nullptr;
  }
  // The cursor is left on the last record kept, where the next reference goes.
  forgetCursor(blob);
  if (keep > 0) {
    blob->cursorHead = blob->continuation;
    blob->cursor = to;
    blob->cursorChunk = keep - 1;
  }
  vrContinuation** rest = keep > 0 ? &to->next : &blob->continuation;
  ogmmFreeChain(*rest, ogmmHeapFree);
  *rest = nullptr;
  blob->refCount = kept;
}

}  // namespace

void V_Remove_topo_references(vrRecord* junction, vrRecord* record) {
  removeRefsIf(junction, [record](const vrRecord* r) { return r == record; });
}

void vrRemoveTopoRefsIn(vrRecord* junction, vrRecord* const* sorted, int count) {
  removeRefsIf(junction,
               [=](vrRecord* r) { return std::binary_search(sorted, sorted + count, r); });
}

void vrRemoveTopoRefsOfType(vrRecord* junction, int type) {
  removeRefsIf(junction, [type](const vrRecord* r) { return r != nullptr && vrType(r) == type; });
}

namespace {

int replaceRefs(vrRecord* junction, vrRecord* oldRecord, vrRecord* newRecord, bool all,
                const char* defaultText) {
  int type = vrType(junction);
  if (type != VR_NODE && type != VR_BLOB) vrStoreError(defaultText);
  int replaced = 0;
  auto replace = [&](vrRecord*& slot) {
    if (slot != oldRecord || (replaced > 0 && !all)) return;
    slot = newRecord;
    ++replaced;
  };
  if (type == VR_NODE) {
    replace(vrAsJunction(junction)->refs[0]);
    replace(vrAsJunction(junction)->refs[1]);
  } else {
    eachBlobSlot(vrAsJunction(junction), V_Ref_count(junction), replace);
  }
  return replaced;
}

}  // namespace

int V_Replace_topo_references(vrRecord* junction, vrRecord* oldRecord, vrRecord* newRecord) {
  return replaceRefs(junction, oldRecord, newRecord, false,
              "Error: V_Replace_topo_references(): default case");
}

void V_Replace_all_topo_references(vrRecord* junction, vrRecord* oldRecord,
                                   vrRecord* newRecord) {
  replaceRefs(junction, oldRecord, newRecord, true,
              "Error: V_Replace_topo_references(): default case");
}

int vrRefSlots(vrRecord* junction, vrRecord*** slots) {
  if (vrType(junction) == VR_NODE) {
    slots[0] = &vrAsJunction(junction)->refs[0];
    slots[1] = &vrAsJunction(junction)->refs[1];
    return 2;
  }
  int n = 0;
  eachBlobSlot(vrAsJunction(junction), V_Ref_count(junction),
               [&](vrRecord*& slot) { slots[n++] = &slot; });
  return n;
}

vrRecord** vrRefSlot(vrRecord* junction, int i) {
  if (i < 0 || i >= V_Ref_count(junction)) return nullptr;
  if (vrType(junction) == VR_NODE) return &vrAsJunction(junction)->refs[i];
  return blobSlot(vrAsJunction(junction), i);
}

int V_Junction_references_record(vrRecord* junction, vrRecord* record) {
  int type = vrType(junction);
  if (type != VR_NODE && type != VR_BLOB)
    vrStoreError("Error: V_Junction_references_record(): default case");
  int n = V_Ref_count(junction);
  for (int i = 0; i < n; ++i)
    if (V_Get_topo_ref(junction, i) == record) return 1;
  return 0;
}

void V_Node_to_blob(vrRecord* node) {
  vrJunction* j = vrAsJunction(node);
  vrRecord* r0 = j->refs[0];
  vrRecord* r1 = j->refs[1];
  vrKeepSelectionValid(node);
  V_Unlink_record(node);
  node->flags &= 0x0FFF;
  V_Link_record(node);
  j->spareCount = 0;
  j->fills = nullptr;
  j->refs[0] = r0;
  j->refs[1] = r1;
  for (int i = 2; i < VR_BLOB_INLINE_REFS; ++i) j->refs[i] = nullptr;
  j->continuation = nullptr;
  forgetCursor(j);
  j->refCount = 2;
}
