// Small pieces every driver of fmt_*.cpp uses: which side of an RCB a drvOpen
// is called for, per-file state blocks kept in the RCB, reading bytes one at
// a time or at absolute offsets, and checking a header's picture size.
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

// Makes the input seekable (-8 recorded when it cannot be) and reads `count`
// bytes from `offset`: -8 recorded when the stream cannot be positioned, -10
// recorded when the file ends first.
rioStatus rio_read_at(RCB* rcb, int32_t offset, void* bytes, int32_t count);

// Makes the stream seekable and positions it; -8 recorded on failure.
rioStatus rio_seek_to(RCB* rcb, rioStream* stream, int32_t offset);

// Rewrites `count` bytes of the output at `offset`, in the buffer while they
// are still there (so a pipe whose page fits the buffer needs no seek), else
// by seeking there and back; -15 recorded when the output cannot be
// positioned, -8 when the writes fail.
rioStatus rio_patch_output(RCB* rcb, int32_t offset, const void* bytes, int32_t count);

// A header's picture size: at least one column and one row (a page of no
// pixels has nothing to read), else -11 recorded.
rioStatus rio_check_page_size(RCB* rcb, int64_t columns, int64_t rows);
