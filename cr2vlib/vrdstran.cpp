// The chamfer distance transform of a frame: every black pixel gets its 10/14
// distance to the nearest white pixel in one forward and one backward pass
// over the rows, each reading only the row before it. The row before is held
// as a plain row of values indexed by column (0 for white), so the three
// neighbours above or below a pixel are indexed reads, not run-list walks.
#include <algorithm>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrframe.h"
#include "cr2vlib/vrrowwin.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrdstran";

// The best of the three neighbours in the row `near` (x - 1, x, x + 1 of each
// pixel), for n pixels. Kept apart from the serial part so it vectorizes.
void throughNear(const int16_t* near, int32_t n, int16_t* out) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t d = std::min({int32_t(near[i - 1]) + 14, int32_t(near[i]) + 10,
                                int32_t(near[i + 1]) + 14, int32_t(VR_DIST_MAX)});
    out[i] = int16_t(d);
  }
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
  VrRowWindow w(*frame);
  if (!w.ready()) return outOfMemory(frame);
  // Two value rows take turns: `near` holds the row the pass comes from and
  // `at` the row at hand, whose room still holds the row two back until the
  // columns of that row's runs are cleared.
  int near = 0, at = 1;
  for (FrameRecd* row = frame->first; row != nullptr; row = row->next) {
    w.clear(at, row->prev != nullptr ? row->prev->prev : nullptr);
    bool ok = true;
    vrForEachFrameRun(row, [&](FrameRun& r) {
      if (!ok) return;
      r.values = static_cast<int16_t*>(ogmmAlloc(uint64_t(r.length) * sizeof(int16_t)));
      if (r.values == nullptr) {
        ok = false;
        return;
      }
      int16_t* v = r.values;
      throughNear(&w.at(near, r.x), r.length, v);
      int32_t left = 0;  // white before the run's first pixel
      for (int32_t i = 0; i < r.length; ++i) {
        left = std::min(int32_t(v[i]), left + 10);
        v[i] = int16_t(left);
      }
      std::copy(v, v + r.length, &w.at(at, r.x));
    });
    if (!ok) return outOfMemory(frame);
    std::swap(near, at);
  }
  w.clear(near, frame->last);
  w.clear(at, frame->last != nullptr ? frame->last->prev : nullptr);
  for (FrameRecd* row = frame->last; row != nullptr; row = row->prev) {
    w.clear(at, row->next != nullptr ? row->next->next : nullptr);
    vrForEachFrameRunBackward(row, [&](FrameRun& r) {
      int16_t* v = r.values;
      int16_t* out = &w.at(at, r.x);
      throughNear(&w.at(near, r.x), r.length, out);
      int32_t right = 0;  // white after the run's last pixel
      for (int32_t i = r.length - 1; i >= 0; --i) {
        right = std::min({int32_t(v[i]), int32_t(out[i]), right + 10});
        v[i] = int16_t(right);
        out[i] = int16_t(right);
      }
    });
    std::swap(near, at);
  }
  return frame;
}
