// Small pieces every driver of fmt_*.cpp uses: which side of an RCB a drvOpen
// is called for, per-file state blocks kept in the RCB, and byte-wise reading.
#pragma once

#include <cstdint>
#include <type_traits>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

inline bool opensForReading(const RCB* rcb, rioFormatId id) {
  return rcb->reading && rcb->readFormat == id;
}
inline bool opensForWriting(const RCB* rcb, rioFormatId id) {
  return rcb->writing && rcb->writeFormat == id;
}

// The state block in `slot`, made zero-filled from rastHeap when absent; null
// with -3 recorded when the heap has no room.
template <class T>
T* rio_state(RCB* rcb, void*& slot) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (!slot) {
    slot = heap_alloc_zeroed(1, sizeof(T));
    if (!slot) rioRecordError(rcb, RIO_NO_MEMORY);
  }
  return static_cast<T*>(slot);
}

inline void rio_drop_state(void*& slot) {
  if (slot) heap_free(slot);
  slot = nullptr;
}

// The next input byte, or -1 at the end of the input.
inline int rio_next_byte(rioStream* s) {
  if (s->cur >= s->limit && rioStreamFill(s) <= 0) return -1;
  return *s->cur++;
}
