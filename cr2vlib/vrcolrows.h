// Rows of a frame seen by column, for the stages that judge a pixel by its
// eight neighbours: every column of the object points at its pixel's value in
// the run's array (or at a white value), so a neighbour is one step away in
// any direction and every change a stage makes is seen at once. Columns just
// outside the object are white; the room is sized for the object at hand.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrframe.h"

class VrColumnRows {
 public:
  static constexpr int kRows = 3;

  explicit VrColumnRows(const VrFrame& frame)
      : origin_(int32_t(frame.left) - 1), span_(int32_t(frame.right) - frame.left + 3) {
    if (span_ < 3) span_ = 3;
    int16_t** room = local_;
    if (uint64_t(span_) * kRows > kLocal) {
      room = static_cast<int16_t**>(ogmmHeapMalloc(uint64_t(span_) * kRows * sizeof(int16_t*)));
      if (room == nullptr) return;
      owned_ = room;
    }
    for (int k = 0; k < kRows; ++k) slots_[k] = room + int64_t(k) * span_;
    std::fill(room, room + int64_t(span_) * kRows, &white_);
    ready_ = true;
  }
  ~VrColumnRows() {
    if (owned_ != nullptr) ogmmHeapFree(owned_);
  }
  VrColumnRows(const VrColumnRows&) = delete;
  VrColumnRows& operator=(const VrColumnRows&) = delete;

  bool ready() const { return ready_; }

  // Row k shows `row` (null: nothing but white); runs without values are white.
  void show(int k, FrameRecd* row) {
    int16_t** s = slots_[k];
    if (shown_[k] != nullptr)
      vrForEachFrameRun(shown_[k], [&](FrameRun& r) {
        std::fill_n(s + (r.x - origin_), r.length, &white_);
      });
    shown_[k] = row;
    if (row != nullptr)
      vrForEachFrameRun(row, [&](FrameRun& r) {
        if (r.values == nullptr) return;
        int16_t** at = s + (r.x - origin_);
        for (int32_t i = 0; i < r.length; ++i) at[i] = r.values + i;
      });
  }

  // A walk down: row 1 moves to row 0 and row 2 to row 1; row 2 keeps what
  // row 0 showed until it is shown anew.
  void rotate() {
    std::rotate(slots_, slots_ + 1, slots_ + kRows);
    std::rotate(shown_, shown_ + 1, shown_ + kRows);
  }
  // A walk up: row 1 moves to row 2 and row 0 to row 1; row 0 is to be shown.
  void rotateBack() {
    std::rotate(slots_, slots_ + kRows - 1, slots_ + kRows);
    std::rotate(shown_, shown_ + kRows - 1, shown_ + kRows);
  }

  // Slots of row k from column x - 1: [0] left, [1] x, [2] right.
  int16_t** around(int k, int32_t x) const { return slots_[k] + (x - 1 - origin_); }

 private:
  static constexpr int kLocal = 3 * 65;  // objects up to 63 columns wide
  int16_t* local_[kLocal];
  int16_t** owned_ = nullptr;
  int16_t** slots_[kRows] = {};
  FrameRecd* shown_[kRows] = {};
  int16_t white_ = 0;
  int32_t origin_;
  int32_t span_;
  bool ready_ = false;
};

// The neighbours of column x of row 1, in the order right, upper right,
// upper, upper left, left, lower left, lower, lower right.
inline void vrNeighbours(const VrColumnRows& rows, int32_t x, int16_t* n[8]) {
  int16_t** a = rows.around(0, x);
  int16_t** c = rows.around(1, x);
  int16_t** b = rows.around(2, x);
  n[0] = c[2];
  n[1] = a[2];
  n[2] = a[1];
  n[3] = a[0];
  n[4] = c[0];
  n[5] = b[0];
  n[6] = b[1];
  n[7] = b[2];
}

// Calls visit(run) for each non-empty run of the row, last first.
template <class Visit>
void vrForEachFrameRunBackward(FrameRecd* row, Visit&& visit) {
  FrameBlock* last = row->nextBlock;
  while (last != nullptr && last->nextBlock != nullptr) last = last->nextBlock;
  for (FrameBlock* b = last; b != nullptr; b = b->prevBlock)
    for (int k = VR_FRAME_MORE_RUNS - 1; k >= 0; --k)
      if (b->runs[k].length != 0) visit(b->runs[k]);
  for (int k = VR_FRAME_FIRST_RUNS - 1; k >= 0; --k)
    if (row->runs[k].length != 0) visit(row->runs[k]);
}
