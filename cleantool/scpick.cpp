// The clean-up's object fill: takes the black runs 8-connected to a seed out
// of a picture, span by span in run lists, into another picture or a
// run-length raster. Its span pool and row buffer live until freePickPool.
#include <algorithm>

#include "cleantool/scobject.h"
#include "korvane/boolean.h"
#include "korvane/rowaccess.h"

namespace {

struct Span {
  int32_t first, last, row;  // inclusive columns
  Span* next;
};

// Kept between calls: the pool with its free list and the row buffer, made
// again whenever a wider picture comes.
struct PickState {
  rastPool* pool;
  Span* spare;
  int32_t* row;
  uint32_t rowColumns;
};
PickState pick{nullptr, nullptr, nullptr, 0};

bool ready(uint32_t columns) {
  if (pick.pool == nullptr) {
    pick.pool = AllocPool(int32_t(sizeof(Span)), "PickAndMoveObject");
    if (pick.pool == nullptr) return false;
  }
  if (pick.row == nullptr || pick.rowColumns < columns) {
    if (pick.row != nullptr) HeapFree(pick.pool->heap, 0, pick.row);
    pick.rowColumns = 0;
    pick.row = static_cast<int32_t*>(
        HeapAlloc(pick.pool->heap, 0, (size_t(columns) + 3) * 2 * sizeof(int32_t) + 8));
    if (pick.row == nullptr) return false;
    pick.rowColumns = columns;
  }
  return true;
}

class Fill {
 public:
  Fill(TPicture* source, TPicture* destination, VrRaster* raster, int32_t rowOffset,
       const int32_t box[4])
      : src_(source), dst_(destination), raster_(raster), offset_(rowOffset) {
    std::copy(box, box + 4, box_);
  }

  // Runs the fill from one seed; false when memory or a write fails.
  bool seed(int32_t x, int32_t y) {
    readRow(y);
    for (const int32_t* r = pick.row; r[0] != -1; r += 2) {
      if (r[0] > x) break;
      if (x < r[1] || x == r[1]) return take(r[0], r[1] - 1, y) && drain();
    }
    return true;
  }

  ~Fill() {
    while (stack_ != nullptr) {
      Span* s = stack_;
      stack_ = s->next;
      s->next = pick.spare;
      pick.spare = s;
    }
  }

 private:
  void readRow(int32_t y) {
    GetSlineTPicture(src_, uint32_t(y), pick.row, uint32_t(box_[0]), uint32_t(box_[2]), nullptr);
  }

  // The run is set in the destination before it leaves the source, so that a
  // failure at any point loses no pixel once the destination is ORed back.
  bool take(int32_t first, int32_t last, int32_t y) {
    if (dst_ != nullptr && uint32_t(y) < dst_->rows && uint32_t(first) < dst_->columns &&
        FillSpanTPicture(dst_, uint32_t(y), first,
                         std::min<int32_t>(last, int32_t(dst_->columns) - 1), 1) == 0)
      return false;
    if (raster_ != nullptr &&
        VrRasterAddRun(raster_, uint16_t(first), uint16_t(y - offset_), uint16_t(last - first + 1)) == 0)
      return false;
    if (FillSpanTPicture(src_, uint32_t(y), first, last, 0) == 0) return false;
    Span* s = pick.spare;
    if (s != nullptr) pick.spare = s->next;
    else s = static_cast<Span*>(AllocPoolItem(pick.pool));
    if (s == nullptr) return false;
    *s = {first, last, y, stack_};
    stack_ = s;
    return true;
  }

  bool drain() {
    while (stack_ != nullptr) {
      Span* s = stack_;
      stack_ = s->next;
      const Span span = *s;
      s->next = pick.spare;
      pick.spare = s;
      for (int32_t y : {span.row - 1, span.row + 1}) {
        if (y < box_[1] || y > box_[3]) continue;
        readRow(y);
        for (const int32_t* r = pick.row; r[0] != -1; r += 2) {
          if (r[0] > span.last + 1) break;
          if (r[1] < span.first) continue;
          if (!take(r[0], r[1] - 1, y)) return false;
        }
      }
    }
    return true;
  }

  TPicture* src_;
  TPicture* dst_;
  VrRaster* raster_;
  int32_t offset_;
  int32_t box_[4];
  Span* stack_ = nullptr;
};

}  // namespace

int PickAndMoveObject(TPicture* source, TPicture* destination, const int32_t* clip,
                      const void*, const scSeeds* seeds, VrRaster* raster, int32_t rowOffset,
                      int restore) {
  if (source == nullptr || clip == nullptr || seeds == nullptr || source->rows == 0 ||
      source->columns == 0)
    return 0;
  if (!ready(source->columns)) return 0;
  const int32_t box[4] = {std::max(clip[0], 0), std::max(clip[1], 0),
                          std::min(clip[2], int32_t(std::min<uint32_t>(source->columns - 1, INT32_MAX))),
                          std::min(clip[3], int32_t(std::min<uint32_t>(source->rows - 1, INT32_MAX)))};
  if (box[0] > box[2] || box[1] > box[3]) return 1;
  bool ok = true;
  {
    Fill fill(source, destination, raster, rowOffset, box);
    for (int32_t k = 0; k < seeds->count && ok; ++k) {
      const int32_t x = seeds->seeds[2 * k], y = seeds->seeds[2 * k + 1];
      if (x < box[0] || x > box[2] || y < box[1] || y > box[3]) continue;
      ok = fill.seed(x, y);
    }
  }
  if (!ok) {
    // What was taken so far goes back.
    if (destination != nullptr) TPictureOrTPicture(source, destination, 1);
    return 0;
  }
  if (restore == 1 && raster != nullptr && VrRasterToTPicture(source, raster, uint16_t(rowOffset)) == 0)
    return 0;
  return 1;
}

void freePickPool() {
  FreePool(pick.pool);
  pick = {nullptr, nullptr, nullptr, 0};
}

int eraseObject(TPicture* destination, TPicture* picture, const scObject* object) {
  if (object == nullptr) return 0;
  const int32_t clip[4] = {object->xmin, object->ymin, object->xmax, object->ymax};
  const int32_t seed[2] = {object->seedX, object->ymin};
  const scSeeds seeds{clip[0], clip[1], clip[2], clip[3], 1, seed};
  return PickAndMoveObject(picture, destination, clip, nullptr, &seeds, nullptr, 0, 0);
}
