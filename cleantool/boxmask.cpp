// The reduced row mask made from the character boxes themselves. Filling a
// page-sized mask only to reduce it took a tile for every 32 x 32 pixels of
// text and read them all back: on large pages most of the row step's time,
// and memory the heap had to fetch fresh. Here the boxes are ordered by the
// first output row they reach; each output row ORs the spans of the boxes its
// band meets into one page-wide row and reduces that row through the
// scaler's column tables, so the result is bit for bit the reduced mask.
#include "cleantool/boxmask.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "korvane/bitstring.h"
#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/rowmasks.h"
#include "korvane/scalework.h"

namespace {

constexpr const char* kName = "reducedCharacterBoxes";

// A box cut to the page: its columns and the output rows its band reaches.
struct Box {
  int32_t first, last;
  int32_t firstRow, lastRow;
};

struct ScratchFree {
  void operator()(void* p) const { heap_free(p); }
};

template <class T>
std::unique_ptr<T[], ScratchFree> scratch(int64_t count) {
  return std::unique_ptr<T[], ScratchFree>(
      static_cast<T*>(heap_alloc(uint64_t(count > 0 ? count : 1) * sizeof(T))));
}

bool characterSized(const scPage* page, const scObject* o) {
  if (o->objClass != 0 && o->objClass != 8) return false;
  const auto sized = [&](int32_t v) { return v >= page->minSize && v < page->bigSize; };
  return sized(o->height) || sized(o->width);
}

// The boxes in the order of their first output row. Output row j ORs page
// rows step j to step (j + 1), so a box of rows ya to yb reaches output rows
// (ya - 1) / step (0 for ya of 0) to yb / step.
struct BoxOrder {
  std::unique_ptr<Box[], ScratchFree> boxes;
  std::unique_ptr<int32_t[], ScratchFree> starts;  // boxes[starts[j]..starts[j + 1]) begin at row j
  int32_t count = 0;

  bool make(const scPage* page, int32_t step, int32_t outputRows) {
    const int32_t rows = int32_t(page->image->rows), columns = int32_t(page->image->columns);
    const auto cut = [&](const scObject* o, Box* b) {
      const int32_t y0 = std::max(0, o->ymin), y1 = std::min(o->ymax, rows - 1);
      b->first = std::max(0, o->xmin);
      b->last = std::min(o->xmax, columns - 1);
      b->firstRow = y0 == 0 ? 0 : (y0 - 1) / step;
      b->lastRow = y1 / step;
      return y0 <= y1 && b->first <= b->last;
    };
    Box b{};
    for (int32_t i = 0; i < page->objectCount; ++i)
      if (characterSized(page, page->objectArray[i]) && cut(page->objectArray[i], &b)) ++count;
    boxes = scratch<Box>(count);
    starts = scratch<int32_t>(int64_t(outputRows) + 1);
    if (boxes == nullptr || starts == nullptr) return false;
    std::fill_n(starts.get(), outputRows + 1, 0);
    for (int32_t i = 0; i < page->objectCount; ++i)
      if (characterSized(page, page->objectArray[i]) && cut(page->objectArray[i], &b))
        ++starts[b.firstRow + 1];
    for (int32_t j = 0; j < outputRows; ++j) starts[j + 1] += starts[j];
    auto next = scratch<int32_t>(outputRows);
    if (next == nullptr) return false;
    std::copy_n(starts.get(), outputRows, next.get());
    for (int32_t i = 0; i < page->objectCount; ++i)
      if (characterSized(page, page->objectArray[i]) && cut(page->objectArray[i], &b))
        boxes[next[b.firstRow]++] = b;
    return true;
  }
};

// The scaler's buffers and column tables for reducing rows of the page.
struct RowReducer {
  ScaleWork work;
  int32_t sourceWords = 0, targetWords = 0, targetColumns = 0;

  bool make(int32_t columns, int32_t step, int32_t outputColumns) {
    sourceWords = BitmapStringWords(columns);
    targetWords = BitmapStringWords(outputColumns);
    targetColumns = outputColumns;
    work.inputWords = AllocBitmapString(sourceWords + 1);
    work.outputWords = AllocBitmapString(targetWords + 2);
    if (work.inputWords == nullptr || work.outputWords == nullptr) return false;
    work.offsets = static_cast<rastWordOffset*>(
        heap_alloc(uint64_t(sourceWords + 2) * sizeof(rastWordOffset)));
    if (work.offsets == nullptr) {
      rastFail(RAST_ERR_NOMEM, kName);
      return false;
    }
    return build_scale_tables(work, uint32_t(columns), uint32_t((columns - 1) / step + 1),
                              4 * uint32_t(sourceWords + 1), 4 * uint32_t(targetWords + 2));
  }

  // Reduces the page-wide row in the input words into the output words.
  const uint32_t* reduce() {
    list_nonzero_words(work.inputWords, work.offsets, uint32_t(sourceWords));
    std::memset(work.outputWords, 0, size_t(targetWords + 2) * 4);
    scale_row_bytes(work, work.inputWords, work.offsets, work.outputWords);
    if (targetColumns % 32 != 0) work.outputWords[targetWords - 1] &= ~kFromColumnMask[targetColumns % 32];
    return work.outputWords;
  }
};

}  // namespace

TPicture* reducedCharacterBoxes(const scPage* page, int32_t shift) {
  const int32_t step = int32_t(1) << shift;
  const int32_t rows = int32_t(page->image->rows), columns = int32_t(page->image->columns);
  if (rows < step || columns < step) {
    rastFail(RAST_ERR_BAD_VALUE, kName);
    return nullptr;
  }
  // Rows from 0 while step j is inside the page; a last row beyond them stays white.
  const int32_t outputRows = (rows - 1) / step + 1;
  TPicture* target = AllocTPicture(uint32_t(rows / step + 1), uint32_t(columns / step + 1));
  if (target == nullptr) return nullptr;
  target->columnDPI = page->image->columnDPI;
  target->rowDPI = page->image->rowDPI;
  BoxOrder order;
  RowReducer reducer;
  std::unique_ptr<Box[], ScratchFree> active;  // the boxes the current band may meet
  bool ok = order.make(page, step, outputRows) && reducer.make(columns, step, columns / step + 1);
  if (ok) active = scratch<Box>(order.count);
  ok = ok && active != nullptr;
  if (!ok) rastFail(RAST_ERR_NOMEM, kName);
  int32_t live = 0;
  uint32_t* in = reducer.work.inputWords;
  for (int32_t j = 0; ok && j < outputRows; ++j) {
    for (int32_t k = order.starts[j]; k < order.starts[j + 1]; ++k) active[live++] = order.boxes[k];
    if (live == 0) continue;
    std::memset(in, 0, size_t(reducer.sourceWords + 1) * 4);
    for (int32_t k = 0; k < live;) {
      const Box& b = active[k];
      if (b.lastRow < j) {
        active[k] = active[--live];
        continue;
      }
      const int32_t run[3] = {b.first, b.last + 1, -1};
      SlineToBitmapString(in, run, 1);
      ++k;
    }
    ok = PutWordsTPicture(target, uint32_t(j), 0, reducer.reduce(), reducer.targetWords) != 0;
  }
  if (ok) return target;
  FreeTPicture(target);
  return nullptr;
}
