// The chamfer distance transform of a frame: every black pixel gets its 10/14
// distance to the nearest white pixel in one forward and one backward pass
// over the rows, each reading only the row before it.
#include <algorithm>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrframe.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrdstran";
constexpr int kScratch = 64;

struct Neighbour {
  int32_t first, last;
  const int16_t* values;
};

// The runs of one row with a sentinel, in the order a pass walks them.
class NeighbourRow {
 public:
  ~NeighbourRow() { release(); }

  bool build(FrameRecd* row, bool descending) {
    release();
    int32_t n = 0;
    if (row != nullptr) vrForEachFrameRun(row, [&](FrameRun&) { ++n; });
    entries_ = scratch_;
    if (n + 1 > kScratch) {
      entries_ = static_cast<Neighbour*>(ogmmHeapMalloc(uint64_t(n + 1) * sizeof(Neighbour)));
      if (entries_ == nullptr) return false;
      owned_ = true;
    }
    int32_t i = 0;
    if (row != nullptr)
      vrForEachFrameRun(row, [&](FrameRun& r) {
        entries_[i++] = {r.x, int32_t(r.x) + r.length - 1, r.values};
      });
    if (descending) std::reverse(entries_, entries_ + n);
    entries_[n] = {65535, 65535, nullptr};
    cursor_ = 0;
    descending_ = descending;
    return true;
  }

  // d of column x in this row; queries of one pass move one way only, give
  // or take one column, so the cursor never goes back past a wanted run.
  int32_t at(int32_t x) {
    if (!descending_) {
      while (entries_[cursor_].values != nullptr && entries_[cursor_].last < x - 2) ++cursor_;
      for (int32_t c = cursor_; entries_[c].values != nullptr && entries_[c].first <= x; ++c)
        if (x <= entries_[c].last) return entries_[c].values[x - entries_[c].first];
    } else {
      while (entries_[cursor_].values != nullptr && entries_[cursor_].first > x + 2) ++cursor_;
      for (int32_t c = cursor_; entries_[c].values != nullptr && entries_[c].last >= x; ++c)
        if (x >= entries_[c].first) return entries_[c].values[x - entries_[c].first];
    }
    return 0;
  }

 private:
  void release() {
    if (owned_) ogmmHeapFree(entries_);
    owned_ = false;
  }
  Neighbour scratch_[kScratch];
  Neighbour* entries_ = scratch_;
  int32_t cursor_ = 0;
  bool descending_ = false;
  bool owned_ = false;
};

int16_t capped(int32_t v) { return int16_t(std::min<int32_t>(v, VR_DIST_MAX)); }

// The runs of a row, last first.
template <class Visit>
void forEachRunBackward(FrameRecd* row, Visit&& visit) {
  FrameBlock* lastBlock = row->nextBlock;
  while (lastBlock != nullptr && lastBlock->nextBlock != nullptr) lastBlock = lastBlock->nextBlock;
  for (FrameBlock* b = lastBlock; b != nullptr; b = b->prevBlock)
    for (int k = VR_FRAME_MORE_RUNS - 1; k >= 0; --k)
      if (b->runs[k].length != 0) visit(b->runs[k]);
  for (int k = VR_FRAME_FIRST_RUNS - 1; k >= 0; --k)
    if (row->runs[k].length != 0) visit(row->runs[k]);
}

VrFrame* outOfMemory(VrFrame* frame) {
  VrFreeFrame(frame);
  vrLogError(kSource, 140, VR_LEVEL_FATAL, VR_ERR_NOMEM, "VrDistTransform - Insufficient memory",
             nullptr, 0);
  return nullptr;
}

}  // namespace

VrFrame* VrDistTransform(VrFrame* frame) {
  if (frame == nullptr) return nullptr;
  NeighbourRow near;
  for (FrameRecd* row = frame->first; row != nullptr; row = row->next) {
    if (!near.build(row->prev, false)) return outOfMemory(frame);
    bool ok = true;
    vrForEachFrameRun(row, [&](FrameRun& r) {
      if (!ok) return;
      r.values = static_cast<int16_t*>(ogmmAlloc(uint64_t(r.length) * sizeof(int16_t)));
      if (r.values == nullptr) {
        ok = false;
        return;
      }
      int32_t left = 0;  // white before the run's first pixel
      for (int32_t i = 0; i < r.length; ++i) {
        const int32_t x = r.x + i;
        const int32_t d = std::min({near.at(x - 1) + 14, near.at(x) + 10, near.at(x + 1) + 14,
                                    left + 10});
        r.values[i] = capped(d);
        left = r.values[i];
      }
    });
    if (!ok) return outOfMemory(frame);
  }
  for (FrameRecd* row = frame->last; row != nullptr; row = row->prev) {
    if (!near.build(row->next, true)) return outOfMemory(frame);
    forEachRunBackward(row, [&](FrameRun& r) {
      int32_t right = 0;  // white after the run's last pixel
      for (int32_t i = r.length - 1; i >= 0; --i) {
        const int32_t x = r.x + i;
        const int32_t d = std::min({int32_t(r.values[i]), right + 10, near.at(x + 1) + 14,
                                    near.at(x) + 10, near.at(x - 1) + 14});
        r.values[i] = capped(d);
        right = r.values[i];
      }
    });
  }
  return frame;
}
