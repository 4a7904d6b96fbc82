// Reduced box masks made from the boxes themselves. Filling a full-size mask
// only to reduce it took a tile for every 32 x 32 pixels the boxes cover and
// read them all back: on large pages much of the level and row steps' time,
// and memory the heap had to fetch fresh. Here the boxes are ordered by the
// first output row they reach; each output row ORs the spans of the boxes its
// band meets into one full-width row and reduces that row through the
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

constexpr const char* kName = "reducedBoxMask";

// A box's columns and the output rows its band reaches.
struct Band {
  int32_t first, last;
  int32_t firstRow, lastRow;
};

struct ScratchFree {
  void operator()(void* p) const { heap_free(p); }
};

template <class T>
std::unique_ptr<T[], ScratchFree> scratch(int64_t count) {
  return std::unique_ptr<T[], ScratchFree>(
      static_cast<T*>(heap_alloc(uint64_t(std::max<int64_t>(count, 1)) * sizeof(T))));
}

bool empty(const scBox& b) { return b.xmin > b.xmax || b.ymin > b.ymax; }

// The boxes in the order of their first output row. Reduced, output row j
// ORs rows step j to step (j + 1), so a box of rows y0 to y1 reaches output
// rows (y0 - 1) / step (0 for y0 of 0) to y1 / step; kept, rows y0 to y1.
struct BandOrder {
  std::unique_ptr<Band[], ScratchFree> bands;
  std::unique_ptr<int32_t[], ScratchFree> starts;  // bands[starts[j]..starts[j + 1]) begin at row j
  int32_t count = 0;

  bool make(const scBox* boxes, int32_t boxCount, int32_t rowShift, int32_t outputRows) {
    const int32_t step = int32_t(1) << rowShift;
    const auto band = [&](const scBox& b) {
      const int32_t firstRow = rowShift == 0 ? b.ymin : b.ymin == 0 ? 0 : (b.ymin - 1) / step;
      return Band{b.xmin, b.xmax, firstRow, b.ymax / step};
    };
    for (int32_t i = 0; i < boxCount; ++i) count += empty(boxes[i]) ? 0 : 1;
    bands = scratch<Band>(count);
    starts = scratch<int32_t>(int64_t(outputRows) + 1);
    auto next = scratch<int32_t>(outputRows);
    if (bands == nullptr || starts == nullptr || next == nullptr) return false;
    std::fill_n(starts.get(), outputRows + 1, 0);
    for (int32_t i = 0; i < boxCount; ++i)
      if (!empty(boxes[i])) ++starts[band(boxes[i]).firstRow + 1];
    for (int32_t j = 0; j < outputRows; ++j) starts[j + 1] += starts[j];
    std::copy_n(starts.get(), outputRows, next.get());
    for (int32_t i = 0; i < boxCount; ++i)
      if (!empty(boxes[i])) {
        const Band b = band(boxes[i]);
        bands[next[b.firstRow]++] = b;
      }
    return true;
  }
};

// The scaler's buffers and column tables for reducing full-width rows.
struct RowReducer {
  ScaleWork work;
  int32_t columnShift = 0, sourceWords = 0, targetWords = 0, targetColumns = 0;

  bool make(int32_t columns, int32_t shift, int32_t outputColumns) {
    columnShift = shift;
    sourceWords = BitmapStringWords(columns);
    targetWords = BitmapStringWords(outputColumns);
    targetColumns = outputColumns;
    work.inputWords = AllocBitmapString(sourceWords + 1);
    work.outputWords = AllocBitmapString(targetWords + 2);
    if (work.inputWords == nullptr || work.outputWords == nullptr) return false;
    if (shift == 0) return true;
    work.offsets = static_cast<rastWordOffset*>(
        heap_alloc(uint64_t(sourceWords + 2) * sizeof(rastWordOffset)));
    if (work.offsets == nullptr) return false;
    return build_scale_tables(work, uint32_t(columns), uint32_t(((columns - 1) >> shift) + 1),
                              4 * uint32_t(sourceWords + 1), 4 * uint32_t(targetWords + 2));
  }

  // The full-width row in the input words, reduced into the output words.
  const uint32_t* reduce() {
    uint32_t* out = work.outputWords;
    std::memset(out, 0, size_t(targetWords + 2) * 4);
    if (columnShift == 0) {
      std::memcpy(out, work.inputWords, size_t(sourceWords) * 4);
    } else {
      list_nonzero_words(work.inputWords, work.offsets, uint32_t(sourceWords));
      scale_row_bytes(work, work.inputWords, work.offsets, out);
    }
    if (targetColumns % 32 != 0) out[targetWords - 1] &= ~kFromColumnMask[targetColumns % 32];
    return out;
  }
};

}  // namespace

TPicture* reducedBoxMask(const TPicture* like, const scBox* boxes, int32_t count, int32_t rowShift,
                         int32_t columnShift) {
  const int32_t rows = int32_t(like->rows), columns = int32_t(like->columns);
  if (rows < (int32_t(1) << rowShift) || columns < (int32_t(1) << columnShift)) {
    rastFail(RAST_ERR_BAD_VALUE, kName);
    return nullptr;
  }
  // Output rows are made while their first row is inside the picture; a last
  // row beyond them stays white.
  const int32_t outputRows = ((rows - 1) >> rowShift) + 1;
  TPicture* target = AllocTPicture(uint32_t((rows >> rowShift) + 1), uint32_t((columns >> columnShift) + 1));
  if (target == nullptr) return nullptr;
  target->columnDPI = like->columnDPI;
  target->rowDPI = like->rowDPI;
  BandOrder order;
  RowReducer reducer;
  std::unique_ptr<Band[], ScratchFree> active;  // the boxes the current band may meet
  bool ok = order.make(boxes, count, rowShift, outputRows) &&
            reducer.make(columns, columnShift, (columns >> columnShift) + 1);
  if (ok) active = scratch<Band>(order.count);
  ok = ok && active != nullptr;
  if (!ok) rastFail(RAST_ERR_NOMEM, kName);
  int32_t live = 0;
  uint32_t* in = reducer.work.inputWords;
  for (int32_t j = 0; ok && j < outputRows; ++j) {
    for (int32_t k = order.starts[j]; k < order.starts[j + 1]; ++k) active[live++] = order.bands[k];
    if (live == 0) continue;
    std::memset(in, 0, size_t(reducer.sourceWords + 1) * 4);
    for (int32_t k = 0; k < live;) {
      const Band& b = active[k];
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

TPicture* reducedCharacterBoxes(const scPage* page, int32_t shift) {
  const int32_t rows = int32_t(page->image->rows), columns = int32_t(page->image->columns);
  auto boxes = scratch<scBox>(page->objectCount);
  if (boxes == nullptr) {
    rastFail(RAST_ERR_NOMEM, kName);
    return nullptr;
  }
  int32_t count = 0;
  for (int32_t i = 0; i < page->objectCount; ++i) {
    const scObject* o = page->objectArray[i];
    if (o->objClass != 0 && o->objClass != 8) continue;
    const auto sized = [&](int32_t v) { return v >= page->minSize && v < page->bigSize; };
    if (!sized(o->height) && !sized(o->width)) continue;
    boxes[count++] = {std::max(0, o->xmin), std::max(0, o->ymin), std::min(o->xmax, columns - 1),
                      std::min(o->ymax, rows - 1)};
  }
  return reducedBoxMask(page->image, boxes.get(), count, shift, shift);
}
