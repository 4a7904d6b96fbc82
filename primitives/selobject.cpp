// Object selection by seed fill: the objects containing given points move from
// the source into the selection picture. The fill needs no visited map because
// every run it moves leaves the source.
#include <algorithm>

#include "primitives/seedfill.h"
#include "primitives/selection.h"
#include "primitives/selrows.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

namespace {

struct FillSpan {
  int32_t first, last, row;
  FillSpan* next;
};

class SeedFill {
 public:
  SeedFill(TPicture* source, TPicture* selection, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
           int32_t colour)
      : source_(source), selection_(selection), x0_(x0), y0_(y0), x1_(x1), y1_(y1),
        colour_(colour) {}
  ~SeedFill() {
    if (list_) free_sline(list_);
    if (pool_) FreePool(pool_);
  }
  SeedFill(const SeedFill&) = delete;
  SeedFill& operator=(const SeedFill&) = delete;

  bool start() {
    list_ = alloc_sline(uint32_t(x1_ - x0_) + 3);
    if (list_ == nullptr) return false;
    pool_ = AllocPool(sizeof(FillSpan), "SelectObjectTPicture");
    // The pool leaves a missing record for its caller to report.
    if (pool_ == nullptr) rastFail(RAST_ERR_NOMEM, "SelectObjectTPicture");
    return pool_ != nullptr;
  }

  // Fills from one point; false when a write or a span record failed.
  bool fillFrom(int32_t x, int32_t y) {
    if (x < x0_ || x > x1_ || y < y0_ || y > y1_) return true;
    if (selPixel(source_, x, y) != colour_) return true;
    list_[0] = selRunStart(source_, uint32_t(y), x, x0_, colour_);
    list_[1] = selRunEnd(source_, uint32_t(y), x, x1_, colour_);
    list_[2] = list_[3] = -1;
    if (!moveAndPush(y, 1)) return false;
    while (stack_ != nullptr) {
      const FillSpan span = *stack_;
      FreePoolItem(pool_, stack_);
      stack_ = span.next;
      if (span.row > y0_ && !spreadInto(span, span.row - 1)) return false;
      if (span.row < y1_ && !spreadInto(span, span.row + 1)) return false;
    }
    return true;
  }

 private:
  bool spreadInto(const FillSpan& span, int32_t row) {
    const int32_t n = selReadRuns(source_, uint32_t(row), span.first, span.last, colour_, list_);
    if (n == 0) return true;
    if (list_[0] == span.first)
      list_[0] = selRunStart(source_, uint32_t(row), span.first, x0_, colour_);
    if (list_[2 * n - 1] == span.last + 1)
      list_[2 * n - 1] = selRunEnd(source_, uint32_t(row), span.last, x1_, colour_);
    return moveAndPush(row, n);
  }

  // Moves the listed runs out of the source into the selection and pushes the
  // span each of them reaches in the neighbouring rows.
  // The selection is written first, so that after a failure every pixel that
  // left the source is in the selection and can be put back.
  bool moveAndPush(int32_t row, int32_t n) {
    if (!PutSlineTPicture(selection_, uint32_t(row), list_, 1)) return false;
    if (!PutSlineTPicture(source_, uint32_t(row), list_, colour_ == 1 ? 0 : 1)) return false;
    for (int32_t i = 0; i < n; ++i) {
      auto* span = static_cast<FillSpan*>(AllocPoolItem(pool_));
      if (span == nullptr) {
        rastFail(RAST_ERR_NOMEM, "SelectObjectTPicture");
        return false;
      }
      span->first = std::max(x0_, list_[2 * i] - 1);
      span->last = std::min(x1_, list_[2 * i + 1]);
      span->row = row;
      span->next = stack_;
      stack_ = span;
    }
    return true;
  }

  TPicture* source_;
  TPicture* selection_;
  int32_t x0_, y0_, x1_, y1_, colour_;
  int32_t* list_ = nullptr;
  rastPool* pool_ = nullptr;
  FillSpan* stack_ = nullptr;
};

// Puts the selection's pixels back into the source after a failed fill. The
// consuming forms move or clear words in tiles the fill already made stored,
// so they need no memory.
void undoFill(TPicture* source, TPicture* selection, int32_t colour) {
  if (colour == 1) TPictureOrTPicture(source, selection, 1);
  else TPictureAndNotTPicture(source, selection, 1);
  ClearTPicture(selection);
}

}  // namespace

int seed_fill_objects(TPicture* source, TPicture* selection, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, int32_t colour, int32_t count, const int32_t* points) {
  bool ok;
  {
    SeedFill fill(source, selection, x0, y0, x1, y1, colour);
    ok = fill.start();
    for (int32_t i = 0; ok && i < count; ++i) ok = fill.fillFrom(points[2 * i], points[2 * i + 1]);
  }
  if (ok) return 1;
  undoFill(source, selection, colour);
  return 0;
}

int SelectObjectTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1, int32_t colour, int32_t count,
                         const int32_t* points) {
  // A window reaching past the picture is cut to it rather than read outside.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = int32_t(std::min<int64_t>(x1, int64_t(source->columns) - 1));
  y1 = int32_t(std::min<int64_t>(y1, int64_t(source->rows) - 1));
  if (x0 > x1 || y0 > y1 || count <= 0) return 1;
  return seed_fill_objects(source, selection, x0, y0, x1, y1, colour != 0 ? 1 : 0, count, points);
}
