// A window of three frame rows held as plain value rows, for the stages that
// judge a pixel by its eight neighbours: a row's values are copied in when it
// enters the window and back into its runs when it leaves, so inside the
// window every neighbour is one indexed read away and every change a stage
// makes is seen at once. Columns outside the runs, and one column either side
// of the object, are 0 (white). The room is sized for the object at hand.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrframe.h"

class VrRowWindow {
 public:
  static constexpr int kRows = 3;

  explicit VrRowWindow(const VrFrame& frame)
      : origin_(int32_t(frame.left) - 1),
        span_(std::max(int32_t(frame.right) - frame.left + 3, 3)) {
    int16_t* room = local_;
    if (int64_t(span_) * kRows > kLocal) {
      room = static_cast<int16_t*>(ogmmHeapMalloc(uint64_t(span_) * kRows * sizeof(int16_t)));
      if (room == nullptr) return;
      owned_ = room;
    }
    std::fill(room, room + int64_t(span_) * kRows, int16_t(0));
    for (int k = 0; k < kRows; ++k) slots_[k] = room + int64_t(k) * span_;
    ready_ = true;
  }
  ~VrRowWindow() {
    if (owned_ != nullptr) ogmmHeapFree(owned_);
  }
  VrRowWindow(const VrRowWindow&) = delete;
  VrRowWindow& operator=(const VrRowWindow&) = delete;

  bool ready() const { return ready_; }

  // Slot k takes `row` (null: all white; runs without values are white) and
  // lets go of the row it held, which is returned. That row's values go back
  // into its runs unless giveBack is false: a stage that changed nothing in
  // the row, or wrote its changes into the runs themselves, spares the copy.
  FrameRecd* load(int k, FrameRecd* row, bool giveBack = true) {
    FrameRecd* left = held_[k];
    if (left != nullptr && giveBack) {
      int16_t* s = slots_[k];
      vrForEachFrameRun(left, [&](FrameRun& r) {
        if (r.values == nullptr) return;
        int16_t* at = s + (r.x - origin_);
        std::copy_n(at, r.length, r.values);
        std::fill_n(at, r.length, int16_t(0));
      });
    } else {
      clear(k, left);
    }
    held_[k] = row;
    if (row != nullptr) {
      int16_t* s = slots_[k];
      vrForEachFrameRun(row, [&](FrameRun& r) {
        if (r.values != nullptr) std::copy_n(r.values, r.length, s + (r.x - origin_));
      });
    }
    return left;
  }

  // Zeroes the columns of the row's runs with values in slot k, the row's
  // runs left as they are.
  void clear(int k, FrameRecd* row) {
    if (row == nullptr) return;
    int16_t* s = slots_[k];
    vrForEachFrameRun(row, [&](FrameRun& r) {
      if (r.values != nullptr) std::fill_n(s + (r.x - origin_), r.length, int16_t(0));
    });
  }

  FrameRecd* held(int k) const { return held_[k]; }

  // A walk down: slot 1 moves to slot 0 and slot 2 to slot 1; slot 2 keeps
  // what slot 0 held until it is loaded anew.
  void rotate() {
    std::rotate(slots_, slots_ + 1, slots_ + kRows);
    std::rotate(held_, held_ + 1, held_ + kRows);
  }
  // A walk up: slot 1 moves to slot 2 and slot 0 to slot 1; slot 0 is next.
  void rotateBack() {
    std::rotate(slots_, slots_ + kRows - 1, slots_ + kRows);
    std::rotate(held_, held_ + kRows - 1, held_ + kRows);
  }

  // The value of column x in slot k; x from the object's left - 1 to right + 1.
  int16_t& at(int k, int32_t x) { return slots_[k][x - origin_]; }

 private:
  static constexpr int64_t kLocal = 3 * 65;  // objects up to 63 columns wide
  int16_t local_[kLocal];
  int16_t* owned_ = nullptr;
  int16_t* slots_[kRows] = {};
  FrameRecd* held_[kRows] = {};
  int32_t origin_;
  int32_t span_;
  bool ready_ = false;
};

// The neighbours of column x of slot 1, in the order right, upper right,
// upper, upper left, left, lower left, lower, lower right.
inline void vrNeighbours(VrRowWindow& w, int32_t x, int16_t* n[8]) {
  n[0] = &w.at(1, x + 1);
  n[1] = &w.at(0, x + 1);
  n[2] = &w.at(0, x);
  n[3] = &w.at(0, x - 1);
  n[4] = &w.at(1, x - 1);
  n[5] = &w.at(2, x - 1);
  n[6] = &w.at(2, x);
  n[7] = &w.at(2, x + 1);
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
