// The object grabber's pass over the rows: runs of each row labelled against
// the runs of the row above, objects started, continued and merged.
#include "cr2vlib/vrobjgb.h"

#include <cmath>
#include <memory>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

// Builds the 8-connected black objects of a page in one pass while keeping labels for two rows
// only. VrObjectGrabber pulls rows from the callback and hands them to Grab, where row() tidies
// the runs and label() compares them with the row above, calling start, join or merge. The label
// on a run names its object, segment and chunk, which is how the next row knows where to continue.
// Rows must come in order, since nothing older than the previous row is looked at. A failure
// travels as an exception to VrObjectGrabber, which frees the partial objects and then reports.
constexpr const char* kSource = "cr2vlib/source/vrobjgb";

// The chunk and index tell where this run was stored, so a run that continues the segment goes to
// index + 1.
struct RowEntry {
  int32_t first, last;  // inclusive
  VrObject* object;
  VrSegment* segment;
  VrRunChunk* chunk;
  int32_t index;
};

struct RowBuffer {
  RowEntry* entries;
  int64_t count;
};

// The row buffers come from ogmmHeapMalloc and need its matching release, unlike the object
// records, which use ogmmCalloc and ogmmFree.
struct HeapDeleter {
  void operator()(void* p) const { ogmmHeapFree(p); }
};

// Thrown inside the pass; reported once the row buffers are gone.
struct GrabFailure {
  int code;
  long line;
};

[[noreturn]] void outOfMemory(long line) { throw GrabFailure{VR_ERR_NOMEM, line}; }

// Zeroing leaves a new chunk's links null without further code. Callers need no null test, because
// a failed allocation throws.
template <class T>
T* arenaZeroed(long line) {
  T* p = static_cast<T*>(ogmmCalloc(1, sizeof(T)));
  if (p == nullptr) outOfMemory(line);
  return p;
}

class Grab {
 public:
  Grab(RowEntry* a, RowEntry* b, int64_t room) : prev_{a, 0}, cur_{b, 0}, room_(room) {}

  void row(const int32_t* runs, int32_t i) {
    cur_.count = 0;
    for (const int32_t* p = runs; !(p[0] == -1 && p[1] == -1); p += 2) {
      if (p[0] < 0 || p[1] < 1 || p[1] <= p[0]) throw GrabFailure{VR_ERR_RASTER, 507};
      // The end column is exclusive: the pair {3, 7} covers columns 3 to 6.
      const int32_t first = p[0], last = p[1] - 1;
      // Runs that overlap or touch one before are one run: left apart, two
      // adjacent runs of a row would start two objects that never meet.
      if (cur_.count > 0 && first <= cur_.entries[cur_.count - 1].last + 1) {
        RowEntry& before = cur_.entries[cur_.count - 1];
        before.first = std::min(before.first, first);
        before.last = std::max(before.last, last);
        continue;
      }
      if (cur_.count >= room_) throw GrabFailure{VR_ERR_RASTER, 507};
      cur_.entries[cur_.count++] = {first, last, nullptr, nullptr, nullptr, 0};
    }
    if (cur_.count == 0) return;
    // An empty row leaves lastRow_ unchanged, so after a gap the old labels are dropped and
    // nothing connects across it. The initial -2 does the same for row 0.
    if (lastRow_ != i - 1) prev_.count = 0;
    label(i);
    std::swap(prev_, cur_);
    lastRow_ = i;
  }

  VrObject* objects() const { return head_; }
  int32_t count() const { return count_; }

 private:
  // Walks both rows from left to right in step. The margin of one column admits diagonal contact:
  // a run 5 to 8 meets a run above that ends at 4 or begins at 9, but not one that ends at 3.
  void label(int32_t i) {
    int64_t pi = 0, ri = 0;
    while (ri < cur_.count) {
      RowEntry& r = cur_.entries[ri];
      if (pi < prev_.count && prev_.entries[pi].last < r.first - 1) {
        ++pi;
        continue;
      }
      if (pi >= prev_.count || r.last + 1 < prev_.entries[pi].first) {
        if (r.object == nullptr) start(r, i);
        ++ri;
        continue;
      }
      RowEntry& p = prev_.entries[pi];
      // The first contact gives the run its object; a later contact with a different object shows
      // that the two are one.
      if (r.object == nullptr) join(p, r, i);
      else if (r.object != p.object) merge(p.object, r.object, pi, ri);
      // The run that ends first can touch nothing further right, so it is left behind. On equal
      // ends the current run moves on, and the skip at the top then passes the older one.
      if (p.last < r.last) ++pi;
      else ++ri;
    }
  }

  void start(RowEntry& r, int32_t i) {
    auto* chunk = arenaZeroed<VrRunChunk>(231);
    auto* segment = arenaZeroed<VrSegment>(255);
    auto* object = arenaZeroed<VrObject>(258);
    const int32_t length = r.last - r.first + 1;
    chunk->run[0][0] = r.first;
    chunk->run[0][1] = length;
    *segment = {nullptr, nullptr, i, i, chunk, chunk};
    *object = {tail_, nullptr, segment, segment, length, r.first, r.last, i, i};
    if (tail_ != nullptr) tail_->next = object;
    else head_ = object;
    tail_ = object;
    ++count_;
    r.object = object;
    r.segment = segment;
    r.chunk = chunk;
    r.index = 0;
  }

  void join(const RowEntry& p, RowEntry& r, int32_t i) {
    VrObject* object = p.object;
    const int32_t length = r.last - r.first + 1;
    VrSegment* segment = p.segment;
    VrRunChunk* chunk;
    int32_t index;
    // A segment takes one run per row. If another run of row i already continued it, this run
    // opens a new segment at the end of the object's list.
    if (segment->lastRow < i) {
      chunk = p.chunk;
      index = p.index + 1;
      // After slot 17 the index becomes 18, the chunk's size, so the run goes to slot 0 of a new
      // chunk.
      if (index == VR_CHUNK_RUNS) {
        auto* next = arenaZeroed<VrRunChunk>(328);
        next->prev = chunk;
        chunk->next = next;
        segment->chunk = next;
        chunk = next;
        index = 0;
      }
      segment->lastRow = i;
    } else {
      chunk = arenaZeroed<VrRunChunk>(336);
      segment = arenaZeroed<VrSegment>(344);
      *segment = {object->lastSegment, nullptr, i, i, chunk, chunk};
      object->lastSegment->next = segment;
      object->lastSegment = segment;
      index = 0;
    }
    chunk->run[index][0] = r.first;
    chunk->run[index][1] = length;
    object->pixels += length;
    object->minColumn = std::min(object->minColumn, r.first);
    object->maxColumn = std::max(object->maxColumn, r.last);
    object->lastRow = i;
    r.object = object;
    r.segment = segment;
    r.chunk = chunk;
    r.index = index;
  }

  // from joins into: its segments follow into's, the labels naming it in the
  // two rows at hand are renamed, and it leaves the list.
  void merge(VrObject* from, VrObject* into, int64_t pi, int64_t ri) {
    into->lastSegment->next = from->firstSegment;
    from->firstSegment->prev = into->lastSegment;
    into->lastSegment = from->lastSegment;
    into->pixels += from->pixels;
    into->minColumn = std::min(into->minColumn, from->minColumn);
    into->maxColumn = std::max(into->maxColumn, from->maxColumn);
    into->firstRow = std::min(into->firstRow, from->firstRow);
    into->lastRow = std::max(into->lastRow, from->lastRow);
    // Entries left of pi are not compared again and the run at ri already names into, so these two
    // ranges are enough.
    for (int64_t k = pi; k < prev_.count; ++k)
      if (prev_.entries[k].object == from) prev_.entries[k].object = into;
    for (int64_t k = 0; k < ri; ++k)
      if (cur_.entries[k].object == from) cur_.entries[k].object = into;
    if (from->prev != nullptr) from->prev->next = from->next;
    else head_ = from->next;
    if (from->next != nullptr) from->next->prev = from->prev;
    else tail_ = from->prev;
    // Only the object record goes; its segments and chunks now belong to into.
    ogmmFree(from);
    --count_;
  }

  RowBuffer prev_, cur_;
  int64_t room_;
  int32_t lastRow_ = -2;
  VrObject* head_ = nullptr;
  VrObject* tail_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace

void VrFreeObjects(VrObject* object) {
  // Each next link is read before its record is freed. An object whose next is null is freed
  // alone, whatever its prev says.
  while (object != nullptr) {
    VrObject* next = object->next;
    for (VrSegment* s = object->firstSegment; s != nullptr;) {
      VrSegment* sn = s->next;
      for (VrRunChunk* c = s->firstChunk; c != nullptr;) {
        VrRunChunk* cn = c->next;
        ogmmFree(c);
        c = cn;
      }
      ogmmFree(s);
      s = sn;
    }
    ogmmFree(object);
    object = next;
  }
}

double vrPageDpi(double dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : VR_DEFAULT_DPI; }

void VrFreeObjectSet(VrObjectSet* set) {
  if (set == nullptr) return;
  VrFreeObjects(set->objects);
  VrFreeObjects(set->keep);
  ogmmFree(set);
}

VrObjectSet* VrObjectGrabber(VrRowRoutine rows, void* context, int32_t firstColumn,
                             int32_t firstRow, int32_t lastColumn, int32_t lastRow, double dpi) {
  GrabFailure failure{0, 0};
  VrObjectSet* set = nullptr;
  VrObject* found = nullptr;
  {
    // Room for the worst row of the window: every second column a run, plus
    // the end marker; a row needing more is refused as illegal data.
    const int64_t width = int64_t(lastColumn) - firstColumn + 1;
    // A window 10 columns wide gives room for 7 entries, while at most 5 separate runs fit in it.
    const int64_t room = width < 1 ? 1 : width / 2 + 2;
    set = static_cast<VrObjectSet*>(ogmmCalloc(1, sizeof(VrObjectSet)));
    std::unique_ptr<void, HeapDeleter> a(ogmmHeapMalloc(uint64_t(room) * sizeof(RowEntry)));
    std::unique_ptr<void, HeapDeleter> b(ogmmHeapMalloc(uint64_t(room) * sizeof(RowEntry)));
    if (set == nullptr || a == nullptr || b == nullptr) {
      failure = {VR_ERR_NOMEM, 231};
    } else {
      Grab grab(static_cast<RowEntry*>(a.get()), static_cast<RowEntry*>(b.get()), room);
      try {
        int32_t i = 0;
        // Rows are numbered from 0 in the order they arrive, whatever firstRow says.
        for (const int32_t* runs; (runs = rows(context)) != nullptr; ++i) grab.row(runs, i);
      } catch (const GrabFailure& f) {
        failure = f;
      }
      // Read after the catch, so that objects built before a failure can be freed as well.
      found = grab.objects();
      set->count = grab.count();
    }
  }
  if (failure.code != 0) {
    VrFreeObjects(found);
    if (set != nullptr) ogmmFree(set);
    const char* text = failure.code == VR_ERR_NOMEM
                           ? "VrObjectGrabber - Insufficient memory"
                           : "VrObjectGrabber - Indecipherable or illegal raster file";
    vrLogError(kSource, failure.line, VR_LEVEL_FATAL, failure.code, text, nullptr, 0);
    return nullptr;
  }
  // A page without black runs gives null with no error report.
  if (found == nullptr) {
    ogmmFree(set);
    return nullptr;
  }
  *set = {firstColumn, lastColumn, firstRow, lastRow, set->count, vrPageDpi(dpi), found,
          nullptr, nullptr};
  return set;
}
