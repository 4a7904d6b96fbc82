// Clean-up object grabbing: one pass over the window's rows, runs labelled
// against the runs of the row above, measures accumulated per run.
#include <algorithm>
#include <cmath>
#include <memory>

#include "cleantool/scobject.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"
#include "rastapi/rastapi.h"

namespace {

struct ActiveRun {
  int32_t first, end;  // end exclusive
  scObject* object;
  int32_t length;      // rows its chain has run through
  bool continued;      // a run of the next row carries the chain on
};

// Per-object counts that only the grab needs.
struct Tally {
  int64_t runs = 0, shortRuns = 0, chains = 0, mass = 0, perimeter = 0;
};

// A pool item: the object record and the counts only the grab needs.
struct ScItem {
  // The object must stay the first member: tally() casts an object's address straight back to its
  // item, and newObject() resets the whole item through that address.
  scObject object;
  Tally tally;
};

struct ScratchFree {
  void operator()(void* p) const { heap_free(p); }
};

class ScGrab {
 public:
  ScGrab(rastPool* pool, ActiveRun* a, ActiveRun* b) : pool_(pool), prev_(a), cur_(b) {}

  // Takes one row as pairs of start and exclusive end, left to right, closed by -1. Rows must come
  // in order without a gap, since prev_ is read as the row right above. Returns false only when a
  // new object cannot be allocated.
  bool row(const int32_t* runs, int32_t y) {
    curCount_ = 0;
    for (const int32_t* p = runs; p[0] != -1; p += 2) {
      const int32_t g = p[0], o = p[1];
      int64_t overlap = 0;
      int64_t first = -1, last = -1;  // touching runs of the row above
      for (int64_t k = scan_; k < prevCount_; ++k) {
        const ActiveRun& a = prev_[k];
        // An end equal to g still touches, so diagonal neighbours join: 2..5 above and 5..8 below
        // share no column (overlap 0) yet form one object. A run skipped here also ends before the
        // later runs of this row, so scan_ moves past it for good.
        if (a.end < g) {
          scan_ = k + 1;
          continue;
        }
        if (a.first > o) break;
        if (first < 0) first = k;
        last = k;
        overlap += std::max(0, std::min(a.end, o) - std::max(a.first, g));
      }
      ActiveRun run{g, o, nullptr, 1, false};
      if (first < 0) {
        run.object = newObject(g, o, y);
        if (run.object == nullptr) return false;
      } else {
        // The leftmost touched run's object survives. merge() relabels prev_ as it goes, so an
        // object touched through two runs is merged only once.
        scObject* into = prev_[first].object;
        for (int64_t k = first; k <= last; ++k)
          if (prev_[k].object != into) merge(prev_[k].object, into);
        // A run hands its chain to one run below at most. Where two arms meet, the first one not
        // yet continued goes on and the other closes as a chain of its own; where a run splits,
        // the first branch inherits the length and the second starts again at 1.
        for (int64_t k = first; k <= last; ++k)
          if (!prev_[k].continued) {
            prev_[k].continued = true;
            run.length = prev_[k].length + 1;
            break;
          }
        run.object = into;
        into->xmin = std::min(into->xmin, g);
        into->xmax = std::max(into->xmax, o - 1);
        into->ymax = y;
      }
      // Each run adds its four sides less those shared with its row
      // neighbours and with the black pixels right above it.
      Tally& t = tally(run.object);
      t.mass += o - g;
      t.runs += 1;
      t.shortRuns += o - g < 3 ? 1 : 0;
      // A block of 2 by 2 pixels gives 6 for its first row and 6 - 4 = 2 for its second, 8 in all.
      t.perimeter += 2 * int64_t(o - g) + 2 - 2 * overlap;
      cur_[curCount_++] = run;
    }
    // This waits until the row's last run has had its chance to continue a chain, and must precede
    // the swap that makes this row the one above.
    closeUncontinued();
    std::swap(prev_, cur_);
    prevCount_ = curCount_;
    scan_ = 0;
    return true;
  }

  // The last row has no row below to close its chains, so they are closed here, before complete()
  // reads the counts.
  void finish() {
    closeUncontinued();
    prevCount_ = 0;
  }

  scObject* objects() const { return head_; }

  // An object has at least one run, so neither divisor is zero. The 2 by 2 block gets mpRatio 4 *
  // 100 / 8 = 50. An object one row high closes no chain, hence the lower bound of 1 on numcols.
  static void complete(scObject* o) {
    const Tally& t = tally(o);
    o->mass = int32_t(std::min<int64_t>(t.mass, INT32_MAX));
    o->perimeter = int32_t(std::min<int64_t>(t.perimeter, INT32_MAX));
    o->mpRatio = int16_t(std::min<int64_t>(t.mass * 100 / t.perimeter, INT16_MAX));
    o->pctShort = int16_t(t.shortRuns * 100 / t.runs);
    o->numcols = int16_t(std::clamp<int64_t>(t.chains, 1, INT16_MAX));
    o->width = o->xmax - o->xmin + 1;
    o->height = o->ymax - o->ymin + 1;
    o->transposed = 0;
    o->objClass = 0;
  }


 private:
  static Tally& tally(scObject* o) { return reinterpret_cast<ScItem*>(o)->tally; }

  scObject* newObject(int32_t g, int32_t o, int32_t y) {
    scObject* obj = spare_;
    if (obj != nullptr) {
      // The next spare must be read before the reset below wipes the link.
      spare_ = obj->next;
    } else {
      auto* item = static_cast<ScItem*>(AllocPoolItem(pool_));
      if (item == nullptr) return nullptr;
      obj = &item->object;
    }
    *reinterpret_cast<ScItem*>(obj) = ScItem{};
    obj->xmin = g;
    obj->xmax = o - 1;
    obj->ymin = obj->ymax = y;
    obj->seedX = g;
    obj->prev = tail_;
    if (tail_ != nullptr) tail_->next = obj;
    else head_ = obj;
    tail_ = obj;
    return obj;
  }

  // No run may still name `from` once it is on the spare list, as its record can be reused at
  // once. Both rows are relabelled in full: entries left of scan_ are still read when their chains
  // close.
  void merge(scObject* from, scObject* into) {
    Tally& a = tally(into);
    const Tally& b = tally(from);
    a.runs += b.runs;
    a.shortRuns += b.shortRuns;
    a.chains += b.chains;
    a.mass += b.mass;
    a.perimeter += b.perimeter;
    // The seed moves with the top edge, so (seedX, ymin) stays a black pixel of the merged object.
    if (from->ymin < into->ymin) {
      into->ymin = from->ymin;
      into->seedX = from->seedX;
    }
    into->xmin = std::min(into->xmin, from->xmin);
    into->xmax = std::max(into->xmax, from->xmax);
    into->ymax = std::max(into->ymax, from->ymax);
    for (int64_t k = 0; k < prevCount_; ++k)
      if (prev_[k].object == from) prev_[k].object = into;
    for (int64_t k = 0; k < curCount_; ++k)
      if (cur_[k].object == from) cur_[k].object = into;
    if (from->prev != nullptr) from->prev->next = from->next;
    else head_ = from->next;
    if (from->next != nullptr) from->next->prev = from->prev;
    else tail_ = from->prev;
    from->next = spare_;
    spare_ = from;
  }

  // A chain ends where no run of the next row carries it on.
  void closeUncontinued() {
    // Chains of a single row are not counted. A continued run is passed over because its length
    // lives on in the run below.
    for (int64_t k = 0; k < prevCount_; ++k)
      if (!prev_[k].continued && prev_[k].length > 1) tally(prev_[k].object).chains += 1;
  }

  rastPool* pool_;
  ActiveRun* prev_;
  ActiveRun* cur_;
  int64_t prevCount_ = 0, curCount_ = 0, scan_ = 0;
  scObject* head_ = nullptr;
  scObject* tail_ = nullptr;
  scObject* spare_ = nullptr;
};

}  // namespace

void scFreeObjectSet(scObjectSet* set) {
  if (set == nullptr) return;
  FreePool(set->pool);
  heap_free(set);
}

// The window is inclusive on all sides. Null means a bad window, a memory failure or a window
// without any object, which the caller cannot tell apart.
scObjectSet* scObjectGrabber(const TPicture* picture, int32_t firstColumn, int32_t firstRow,
                             int32_t lastColumn, int32_t lastRow, double dpi) {
  if (picture == nullptr || firstColumn < 0 || firstRow < 0 || lastColumn < firstColumn ||
      lastRow < firstRow || uint32_t(lastColumn) >= picture->columns ||
      uint32_t(lastRow) >= picture->rows)
    return nullptr;
  // Worst rows: a run at every second column; at most one object per two
  // pixels of the window's first row and per run after that.
  const int64_t width = int64_t(lastColumn) - firstColumn + 1;
  // With 5 columns, runs at columns 0, 2 and 4 make 3 at most, and the room is 4.
  const int64_t room = width / 2 + 2;
  std::unique_ptr<int32_t, ScratchFree> sline(alloc_sline(uint32_t(width)));
  std::unique_ptr<ActiveRun, ScratchFree> a(static_cast<ActiveRun*>(heap_alloc(room * sizeof(ActiveRun))));
  std::unique_ptr<ActiveRun, ScratchFree> b(static_cast<ActiveRun*>(heap_alloc(room * sizeof(ActiveRun))));
  auto* set = static_cast<scObjectSet*>(heap_alloc_zeroed(1, sizeof(scObjectSet)));
  rastPool* pool = AllocPool(int32_t(sizeof(ScItem)), "scObjectGrabber");
  auto fail = [&]() -> scObjectSet* {
    FreePool(pool);
    heap_free(set);
    return nullptr;
  };
  if (sline == nullptr || a == nullptr || b == nullptr || set == nullptr || pool == nullptr)
    return fail();
  // The grab swaps only its own copies of the two pointers, so a and b still own the arrays they
  // were given.
  ScGrab grab(pool, a.get(), b.get());
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    GetSlineTPicture(picture, uint32_t(y), sline.get(), uint32_t(firstColumn), uint32_t(lastColumn),
                     nullptr);
    if (!grab.row(sline.get(), y)) return fail();
  }
  grab.finish();
  int32_t count = 0;
  for (scObject* o = grab.objects(); o != nullptr; o = o->next, ++count) grab.complete(o);
  *set = {firstColumn, lastColumn, firstRow, lastRow, count, vrPageDpi(dpi), grab.objects(), pool};
  if (count == 0) return fail();
  set->objects->prev = nullptr;
  return set;
}

scObjectSet* grabImageObjects(const TPicture* picture) {
  double xmin, ymin, xmax, ymax;
  if (picture == nullptr ||
      rastGetImageBounds(const_cast<TPicture*>(picture), &xmin, &ymin, &xmax, &ymax) == 0)
    return nullptr;
  return scObjectGrabber(picture, int32_t(xmin), int32_t(ymin), int32_t(xmax), int32_t(ymax),
                         picture->columnDPI);
}

// Calling this twice restores the object, so callers test `transposed` first. seedX is not swapped
// and stays a column of the picture.
void transposeObject(scObject* o) {
  std::swap(o->xmin, o->ymin);
  std::swap(o->xmax, o->ymax);
  std::swap(o->width, o->height);
  o->transposed ^= 1;
}
