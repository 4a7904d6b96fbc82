// Thinning of a frame's centre pixels by Hilditch's rules: raster passes mark
// pixels whose removal keeps the set's connectivity and does not shorten a
// line, until a pass removes nothing. Marks become final one row behind the
// scan, so a pass is a single sweep. After the first pass only rows next to
// a row that lost pixels in the pass before are looked at again: a pixel
// whose neighbourhood did not change is judged as it was.
#include <algorithm>
#include <array>
#include <bit>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrframe.h"
#include "cr2vlib/vrrowwin.h"
#include "korvane/bitcount.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrthin";

enum { kRight = 0, kUpper = 2, kLeft = 4, kLower = 6 };

constexpr int connectivity(unsigned set) {
  auto in = [&](int k) { return (set >> (k & 7) & 1) != 0; };
  int count = 0;
  for (int k = 0; k < 8; k += 2) count += !in(k) && (in(k + 1) || in(k + 2)) ? 1 : 0;
  return count;
}

// The connectivity number of every neighbourhood, bit k set for neighbour k.
constexpr auto kConnectivity = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned set = 0; set < 256; ++set) table[set] = uint8_t(connectivity(set));
  return table;
}();

constexpr unsigned kFourNeighbours = 1u << kRight | 1u << kUpper | 1u << kLeft | 1u << kLower;

// Whether p may go, given its neighbours as they stand (marked ones negative).
// Asked once a pixel, so its bit count uses the processor's instruction.
KORVANE_POPCOUNT_CLONES bool deletable(const int16_t* const n[8]) {
  unsigned set = 0, marked = 0;
  for (int k = 0; k < 8; ++k) {
    set |= unsigned(*n[k] != 0) << k;
    marked |= unsigned(*n[k] < 0) << k;
  }
  if ((set & kFourNeighbours) == kFourNeighbours) return false;
  // End points and isolated pixels stay; so does a pixel whose neighbours
  // all go in this pass, which would otherwise take a whole line with it.
  if (std::popcount(set) < 2 || set == marked) return false;
  if (kConnectivity[set] != 1) return false;
  // A marked upper or left neighbour is gone already: p alone must not be
  // what holds the rest together.
  for (unsigned k : {kUpper, kLeft})
    if ((marked >> k & 1) != 0 && kConnectivity[set & ~(1u << k)] != 1) return false;
  return true;
}

// Per row: bit 0, lost pixels in the pass before; bit 1, in this pass.
class RowChanges {
 public:
  explicit RowChanges(int32_t rows) : rows_(rows) {
    if (rows > kLocal) {
      owned_ = static_cast<uint8_t*>(ogmmHeapMalloc(uint64_t(rows)));
      if (owned_ == nullptr) return;
      bits_ = owned_;
    }
    std::fill(bits_, bits_ + rows, uint8_t(0));
    ready_ = true;
  }
  ~RowChanges() {
    if (owned_ != nullptr) ogmmHeapFree(owned_);
  }
  RowChanges(const RowChanges&) = delete;
  RowChanges& operator=(const RowChanges&) = delete;

  bool ready() const { return ready_; }
  void changed(int32_t row) { bits_[row] |= 2; }
  // Whether row or a row next to it lost pixels in the pass before.
  bool near(int32_t row) const {
    for (int32_t r = std::max(row - 1, 0); r <= std::min(row + 1, rows_ - 1); ++r)
      if ((bits_[r] & 1) != 0) return true;
    return false;
  }
  void nextPass() {
    for (int32_t r = 0; r < rows_; ++r) bits_[r] = uint8_t(bits_[r] >> 1);
  }

 private:
  static constexpr int32_t kLocal = 512;
  uint8_t local_[kLocal];
  uint8_t* bits_ = local_;
  uint8_t* owned_ = nullptr;
  int32_t rows_;
  bool ready_ = false;
};

// One pass over the frame; true when it deleted anything.
bool thinningPass(VrFrame* frame, VrRowWindow& w, RowChanges& changes, bool everyRow) {
  bool deleted = false;
  // The index of the row each slot holds and whether it has marks; a row
  // leaving the window with marks has them given back and made final, one
  // without is as its runs hold it.
  int32_t index[VrRowWindow::kRows] = {-1, -1, -1};
  bool marked[VrRowWindow::kRows] = {};
  auto hold = [&](int k, FrameRecd* row, int32_t at) {
    FrameRecd* gone = w.load(k, row, marked[k]);
    if (marked[k] && ThinFinishRow(gone)) {
      changes.changed(index[k]);
      deleted = true;
    }
    marked[k] = false;
    index[k] = row != nullptr ? at : -1;
  };
  int32_t y = 0;
  for (FrameRecd* row = frame->first; row != nullptr; row = row->next, ++y) {
    if (!everyRow && !changes.near(y) && !(index[1] == y - 1 && marked[1])) continue;
    if (y > 0 && index[1] == y - 1) {
      w.rotate();
      std::rotate(marked, marked + 1, marked + VrRowWindow::kRows);
      std::rotate(index, index + 1, index + VrRowWindow::kRows);
      hold(2, row->next, y + 1);
    } else {
      for (int k = 0; k < VrRowWindow::kRows; ++k) hold(k, nullptr, -1);
      hold(0, row->prev, y - 1);
      hold(1, row, y);
      hold(2, row->next, y + 1);
    }
    vrForEachFrameRun(row, [&](FrameRun& r) {
      if (r.values == nullptr) return;
      int16_t* values = &w.at(1, r.x);
      for (int32_t i = 0; i < r.length; ++i) {
        if (values[i] == 0) continue;
        int16_t* n[8];
        vrNeighbours(w, r.x + i, n);
        if (deletable(n)) {
          values[i] = int16_t(-values[i]);
          marked[1] = true;
        }
      }
    });
  }
  for (int k = 0; k < VrRowWindow::kRows; ++k) hold(k, nullptr, -1);
  return deleted;
}

}  // namespace

int ThinConnectivity(const int16_t neighbours[8]) {
  unsigned set = 0;
  for (int k = 0; k < 8; ++k) set |= unsigned(neighbours[k] != 0) << k;
  return kConnectivity[set];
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
  RowChanges changes(int32_t(frame->bottom) - frame->top + 1);
  if (!w.ready() || !changes.ready()) {
    vrLogError(kSource, 190, VR_LEVEL_FATAL, VR_ERR_NOMEM, "VrThinning - Insufficient memory",
               nullptr, 0);
    return nullptr;
  }
  for (bool everyRow = true; thinningPass(frame, w, changes, everyRow); everyRow = false)
    changes.nextPass();
  return frame;
}
