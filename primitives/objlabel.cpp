// Object labelling over run lists. Each run of a row either continues the first
// strip of the previous row it touches that no earlier run continued, or opens
// a strip; every strip it touches joins its object, the object with more strips
// absorbing the other, so relabelling costs O(n log n) over a page.
#include "primitives/objlabel.h"

#include <algorithm>

#include "primitives/selrows.h"
#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

namespace {

// Sizes the pool's items for the larger of the two records, so objects and strips can share one
// pool and be released together.
union LabelItem {
  LabelObject object;
  LabelStrip strip;
};

struct RowRun {
  int32_t start, end;  // end exclusive
  LabelStrip* strip;
  LabelObject* object;
};

// The row buffers of one pass: a run list and the runs of two rows.
class RowBuffers {
 public:
  // Also cleans up after a make that obtained only some of the buffers.
  ~RowBuffers() {
    if (list) free_sline(list);
    heap_free(prev);
    heap_free(cur);
  }
  bool make(int32_t width) {
    // Runs are separated by at least one column, so a width of 7 holds at most 4 runs. The list
    // then needs 8 entries plus the closing pair of -1, which is the 7 + 3 requested below.
    const uint64_t runs = uint64_t(width) / 2 + 2;
    list = alloc_sline(uint32_t(width) + 3);
    prev = static_cast<RowRun*>(heap_alloc(runs * sizeof(RowRun)));
    cur = static_cast<RowRun*>(heap_alloc(runs * sizeof(RowRun)));
    if (list == nullptr || prev == nullptr || cur == nullptr) {
      rastFail(RAST_ERR_NOMEM, "label_objects");
      return false;
    }
    return true;
  }
  void swap() { std::swap(prev, cur); }

  int32_t* list = nullptr;
  RowRun* prev = nullptr;
  RowRun* cur = nullptr;
};

LabelObject* newObject(LabelContext* c) {
  auto* o = static_cast<LabelObject*>(AllocPoolItem(c->pool));
  if (o == nullptr) {
    rastFail(RAST_ERR_NOMEM, "label_objects");
    return nullptr;
  }
  *o = LabelObject{};
  // Inverted bounds let the first run set all four through plain min and max.
  o->minColumn = o->minRow = INT32_MAX;
  o->maxColumn = o->maxRow = INT32_MIN;
  o->prev = c->lastObject;
  if (c->lastObject) c->lastObject->next = o;
  else c->firstObject = o;
  c->lastObject = o;
  c->objectCount += 1;
  return o;
}

// Joins two objects; the one with more strips survives (a on a tie).
LabelObject* mergeObjects(LabelContext* c, LabelObject* a, LabelObject* b) {
  // Only the strips of the smaller object are repointed: joining 5 strips with 2 touches 2. A
  // repointed strip lands in an object at least twice as large as its old one, which bounds how
  // often it can move. Callers must go on with the returned pointer, since either argument may be
  // the one freed.
  if (b->stripCount > a->stripCount) std::swap(a, b);
  for (LabelStrip* s = b->firstStrip; s != nullptr; s = s->nextInObject) s->object = a;
  if (b->firstStrip) {
    if (a->lastStrip) a->lastStrip->nextInObject = b->firstStrip;
    else a->firstStrip = b->firstStrip;
    a->lastStrip = b->lastStrip;
  }
  a->stripCount += b->stripCount;
  a->area += b->area;
  a->minColumn = std::min(a->minColumn, b->minColumn);
  a->maxColumn = std::max(a->maxColumn, b->maxColumn);
  a->minRow = std::min(a->minRow, b->minRow);
  a->maxRow = std::max(a->maxRow, b->maxRow);
  if (b->prev) b->prev->next = b->next;
  else c->firstObject = b->next;
  if (b->next) b->next->prev = b->prev;
  else c->lastObject = b->prev;
  c->objectCount -= 1;
  FreePoolItem(c->pool, b);
  return a;
}

// Appends the strip to its object's list and to the context's creation list. Creation order is by
// row, then by column, and write_selected_objects depends on it.
LabelStrip* newStrip(LabelContext* c, LabelObject* o, int32_t start, int32_t row) {
  auto* s = static_cast<LabelStrip*>(AllocPoolItem(c->pool));
  if (s == nullptr) {
    rastFail(RAST_ERR_NOMEM, "label_objects");
    return nullptr;
  }
  *s = LabelStrip{start, row, row, o, nullptr, nullptr};
  if (o->lastStrip) o->lastStrip->nextInObject = s;
  else o->firstStrip = s;
  o->lastStrip = s;
  o->stripCount += 1;
  if (c->lastStrip) c->lastStrip->nextCreated = s;
  else c->firstStrip = s;
  c->lastStrip = s;
  return s;
}

// Sweeps each row against the runs of the row above with one forward index j, which stays on the
// last touched run because the next run may touch it too.
bool labelRows(LabelContext* c, RowBuffers& b) {
  int32_t prevCount = 0;
  for (int32_t row = c->y0; row <= c->y1; ++row) {
    const int32_t n = selReadRuns(c->source, uint32_t(row), c->x0, c->x1, c->colour, b.list);
    int32_t j = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t s = b.list[2 * i], e = b.list[2 * i + 1];
      while (j < prevCount && b.prev[j].end < s) ++j;
      LabelStrip* continued = nullptr;
      LabelObject* object = nullptr;
      // Ends are exclusive, so equality means diagonal contact: a run 3..5 touches both 0..3 and
      // 5..8 above it. It continues the first strip and merges the object of the second.
      for (int32_t k = j; k < prevCount && b.prev[k].start <= e; ++k) {
        LabelStrip* strip = b.prev[k].strip;
        // A strip takes one run per row. Under a run 0..10, the run 0..2 continues the strip; 4..6
        // finds lastRow already set, joins the same object and opens a strip of its own.
        if (continued == nullptr && strip->lastRow != row) {
          continued = strip;
          strip->lastRow = row;
        }
        if (object == nullptr) object = strip->object;
        else if (strip->object != object) object = mergeObjects(c, object, strip->object);
      }
      if (object == nullptr && (object = newObject(c)) == nullptr) return false;
      if (continued == nullptr && (continued = newStrip(c, object, s, row)) == nullptr)
        return false;
      object->area += uint64_t(e - s);
      object->minColumn = std::min(object->minColumn, s);
      object->maxColumn = std::max(object->maxColumn, e - 1);
      object->minRow = std::min(object->minRow, row);
      object->maxRow = std::max(object->maxRow, row);
      // The object stays null here because a later merge may free it; the strip's own object
      // pointer is kept current by mergeObjects.
      b.cur[i] = RowRun{s, e, continued, nullptr};
    }
    b.swap();
    prevCount = n;
  }
  return true;
}

}  // namespace

LabelContext* label_objects(TPicture* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t colour) {
  // Zeroed memory gives empty lists and a null pool, so free_label_context can release the context
  // at any stage of failure.
  auto* c = static_cast<LabelContext*>(heap_alloc_zeroed(1, sizeof(LabelContext)));
  if (c == nullptr) {
    rastFail(RAST_ERR_NOMEM, "label_objects");
    return nullptr;
  }
  c->source = source;
  c->x0 = x0;
  c->y0 = y0;
  c->x1 = x1;
  c->y1 = y1;
  c->colour = colour;
  c->pool = AllocPool(sizeof(LabelItem), "label_objects");
  bool ok = c->pool != nullptr;
  // The pool leaves a missing record for its caller to report.
  if (!ok) rastFail(RAST_ERR_NOMEM, "label_objects");
  if (ok) {
    // The inner block releases the row buffers before the context is handed out or freed.
    RowBuffers buffers;
    ok = buffers.make(x1 - x0 + 1) && labelRows(c, buffers);
  }
  // An empty window takes the same way out as a failure, but records no error. Otherwise the
  // caller owns the context and releases it with free_label_context.
  if (!ok || c->firstObject == nullptr) {
    free_label_context(c);
    return nullptr;
  }
  return c;
}

void free_label_context(LabelContext* context) {
  if (context == nullptr) return;
  if (context->pool) FreePool(context->pool);
  heap_free(context);
}

// Reads the runs again and recovers their objects from the strips instead of storing every run.
// The source must be unchanged since labelling, and the flags must be set beforehand.
int write_selected_objects(LabelContext* c, TPicture* selection) {
  constexpr uint16_t both = LABEL_SIZE_OK | LABEL_POSITION_OK;
  int32_t firstRow = INT32_MAX, lastRow = INT32_MIN;
  for (const LabelObject* o = c->firstObject; o != nullptr; o = o->next) {
    if ((o->flags & both) != both) continue;
    firstRow = std::min(firstRow, o->minRow);
    lastRow = std::max(lastRow, o->maxRow);
  }
  if (firstRow > lastRow) return 0;

  RowBuffers b;
  if (!b.make(c->x1 - c->x0 + 1)) return 0;
  // Runs above the first selected row belong to other objects; a run of the
  // first row that continues one of them finds no run above and counts as
  // unselected, which it is.
  LabelStrip* created = c->firstStrip;
  while (created != nullptr && created->firstRow < firstRow) created = created->nextCreated;
  int32_t prevCount = 0;
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    const int32_t n = selReadRuns(c->source, uint32_t(row), c->x0, c->x1, c->colour, b.list);
    int32_t j = 0, kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t s = b.list[2 * i], e = b.list[2 * i + 1];
      LabelObject* object = nullptr;
      // One cursor suffices because strips were created in the order the runs are read. A run that
      // opened no strip continued one from above, and all runs it touches there ended up in one
      // object, so the first gives the answer.
      if (created != nullptr && created->firstRow == row && created->start == s) {
        object = created->object;
        created = created->nextCreated;
      } else {
        while (j < prevCount && b.prev[j].end < s) ++j;
        if (j < prevCount && b.prev[j].start <= e) object = b.prev[j].object;
      }
      // Unselected runs are recorded too, since runs in the next row look up their object here.
      b.cur[i] = RowRun{s, e, nullptr, object};
      if (object != nullptr && (object->flags & both) == both) {
        // Packs the selected runs in place; kept never exceeds i, so no unread pair is
        // overwritten. If runs 0 and 2 are selected, run 2 moves to entries 2 and 3.
        b.list[2 * kept] = s;
        b.list[2 * kept + 1] = e;
        ++kept;
      }
    }
    b.swap();
    prevCount = n;
    if (kept == 0) continue;
    b.list[2 * kept] = b.list[2 * kept + 1] = -1;
    if (!PutSlineTPicture(selection, uint32_t(row), b.list, 1)) {
      ClearTPicture(selection);
      return 0;
    }
  }
  return 1;
}
