// Thinning of a frame's centre pixels by Hilditch's rules: raster passes mark
// pixels whose removal keeps the set's connectivity and does not shorten a
// line, until a pass removes nothing. Marks become final one row behind the
// scan, so a pass is a single sweep.
#include <algorithm>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrrowwin.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrframe.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrthin";

enum { kRight = 0, kUpper = 2, kLeft = 4, kLower = 6 };

// Whether p may go, given its neighbours as they stand (marked ones negative).
bool deletable(const int16_t n[8]) {
  if (n[kRight] != 0 && n[kUpper] != 0 && n[kLeft] != 0 && n[kLower] != 0) return false;
  int set = 0;
  bool unmarked = false;
  for (int k = 0; k < 8; ++k) {
    set += n[k] != 0 ? 1 : 0;
    unmarked = unmarked || n[k] > 0;
  }
  // End points and isolated pixels stay; so does a pixel whose neighbours
  // all go in this pass, which would otherwise take a whole line with it.
  if (set < 2 || !unmarked) return false;
  if (ThinConnectivity(n) != 1) return false;
  // A marked upper or left neighbour is gone already: p alone must not be
  // what holds the rest together.
  for (int k : {kUpper, kLeft}) {
    if (n[k] >= 0) continue;
    int16_t without[8];
    for (int j = 0; j < 8; ++j) without[j] = j == k ? int16_t(0) : n[j];
    if (ThinConnectivity(without) != 1) return false;
  }
  return true;
}

}  // namespace

int ThinConnectivity(const int16_t neighbours[8]) {
  auto set = [&](int k) { return neighbours[k & 7] != 0; };
  int count = 0;
  for (int k = 0; k < 8; k += 2) count += !set(k) && (set(k + 1) || set(k + 2)) ? 1 : 0;
  return count;
}

int ThinFinishRow(FrameRecd* row) {
  if (row == nullptr) return 0;
  int changed = 0;
  vrForEachFrameRun(row, [&](FrameRun& r) {
    if (r.values == nullptr) return;
    bool kept = false;
    for (int32_t i = 0; i < r.length; ++i) {
      if (r.values[i] < 0) {
        r.values[i] = 0;
        changed = 1;
      }
      kept = kept || r.values[i] > 0;
    }
    if (!kept) {
      ogmmFree(r.values);
      r.values = nullptr;
    }
  });
  return changed;
}

VrFrame* VrThinning(VrFrame* frame) {
  if (frame == nullptr) return nullptr;
  VrRowWindow w(*frame);
  if (!w.ready()) {
    vrLogError(kSource, 190, VR_LEVEL_FATAL, VR_ERR_NOMEM, "VrThinning - Insufficient memory",
               nullptr, 0);
    return nullptr;
  }
  for (bool changed = true; changed;) {
    changed = false;
    // Whether the row in each slot has marks; a row leaving the window with
    // marks has them made final, which puts it one row behind the scan.
    bool marked[VrRowWindow::kRows] = {};
    auto leave = [&](int k, FrameRecd* next) {
      FrameRecd* gone = w.load(k, next);
      if (marked[k] && ThinFinishRow(gone)) changed = true;
      marked[k] = false;
    };
    w.load(2, frame->first);
    for (FrameRecd* row = frame->first; row != nullptr; row = row->next) {
      w.rotate();
      std::rotate(marked, marked + 1, marked + VrRowWindow::kRows);
      leave(2, row->next);
      vrForEachFrameRun(row, [&](FrameRun& r) {
        if (r.values == nullptr) return;
        int16_t* values = &w.at(1, r.x);
        for (int32_t i = 0; i < r.length; ++i) {
          if (values[i] == 0) continue;
          int16_t* at[8];
          vrNeighbours(w, r.x + i, at);
          int16_t n[8];
          for (int k = 0; k < 8; ++k) n[k] = *at[k];
          if (deletable(n)) {
            values[i] = int16_t(-values[i]);
            marked[1] = true;
          }
        }
      });
    }
    for (int k = 0; k < VrRowWindow::kRows; ++k) leave(k, nullptr);
  }
  return frame;
}
