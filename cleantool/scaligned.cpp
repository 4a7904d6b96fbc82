// Whether a row lying outside the active area lines up with a text row inside
// it, asked of one row or, through an index of the inside rows by band, of
// every row of a page: a drawing crowded with labels outside its text block
// then costs the rows sharing each label's band, not every row for every row.
#include <algorithm>
#include <cstdlib>

#include "cleantool/sclayout.h"

struct scAlignedRows {
  int32_t count;   // rows inside the active area across
  int32_t leaves;  // a power of two, at least count
  int32_t* order;  // their places in the row array, by top edge
  int32_t* tops;   // their top edges, ascending
  int32_t* lows;   // a max tree of their bottom edges over that order
};

namespace {

bool insideAcross(const scPage* page, const scRow* o) { return o->xmin >= page->xmin && o->xmax <= page->xmax; }

// The nearest row inside that shares the row's band and height: smallest gap,
// the earliest in the row array of equals.
struct Nearest {
  const scPage* page;
  const scRow* row;
  int64_t reach;
  bool beyondRight;
  const scRow* nearest = nullptr;
  int64_t best;
  int32_t place = -1;

  Nearest(const scPage* p, const scRow* r)
      : page(p), row(r), reach(9 * int64_t(p->charSize)), beyondRight(r->xmax > p->xmax), best(p->xmax) {}

  void consider(int32_t i) {
    const scRow* o = page->rowArray[i];
    if (o == row || !insideAcross(page, o)) return;
    if (std::min(o->ymax, row->ymax) < std::max(o->ymin, row->ymin)) return;
    const int32_t larger = std::max(o->height, row->height), diff = std::abs(o->height - row->height);
    const bool linesApart = std::abs(int64_t(o->topLine) - row->topLine) > reach &&
                            std::abs(int64_t(o->baseLine) - row->baseLine) > reach;
    if (diff > larger / 3 || (linesApart && diff > larger / 4)) return;
    const int64_t gap = beyondRight ? int64_t(row->xmin) - o->xmax : int64_t(o->xmin) - row->xmax;
    if (gap < best || (nearest != nullptr && gap == best && i < place)) {
      best = gap;
      nearest = o;
      place = i;
    }
  }

  int verdict() const {
    if (nearest == nullptr || best > reach) return 0;
    if (beyondRight ? page->xmax - nearest->xmax > reach : nearest->xmin - page->xmin > reach) return 0;
    const int32_t shared = std::min(nearest->ymax, row->ymax) - std::max(nearest->ymin, row->ymin);
    return shared > int32_t(0.75 * row->height) ? 1 : 0;
  }
};

// Every indexed row among the first `before` by top edge whose bottom edge
// reaches `top`: the rows that can share a band starting there.
void visit(const scAlignedRows* index, int32_t node, int32_t lo, int32_t hi, int32_t before, int32_t top,
           Nearest& n) {
  if (lo >= before || index->lows[node] < top) return;
  if (hi - lo == 1) {
    n.consider(index->order[lo]);
    return;
  }
  const int32_t mid = lo + (hi - lo) / 2;
  visit(index, 2 * node, lo, mid, before, top, n);
  visit(index, 2 * node + 1, mid, hi, before, top, n);
}

}  // namespace

int hasAlignedRow(const scPage* page, const scRow* row) {
  return hasAlignedRowIn(nullptr, page, row);
}

scAlignedRows* newAlignedRows(const scPage* page) {
  int32_t count = 0;
  for (int32_t i = 0; i < page->rowCount; ++i) count += insideAcross(page, page->rowArray[i]) ? 1 : 0;
  int32_t leaves = 1;
  while (leaves < count) leaves *= 2;
  const uint64_t bytes = sizeof(scAlignedRows) + (2 * uint64_t(count) + 2 * uint64_t(leaves)) * sizeof(int32_t);
  auto* index = static_cast<scAlignedRows*>(heap_alloc(bytes));
  if (index == nullptr) return nullptr;
  index->count = count;
  index->leaves = leaves;
  index->order = reinterpret_cast<int32_t*>(index + 1);
  index->tops = index->order + count;
  index->lows = index->tops + count;
  int32_t n = 0;
  for (int32_t i = 0; i < page->rowCount; ++i)
    if (insideAcross(page, page->rowArray[i])) index->order[n++] = i;
  scRow* const* rows = page->rowArray;
  std::sort(index->order, index->order + count, [rows](int32_t a, int32_t b) {
    return rows[a]->ymin != rows[b]->ymin ? rows[a]->ymin < rows[b]->ymin : a < b;
  });
  for (int32_t k = 0; k < leaves; ++k) {
    index->lows[leaves + k] = k < count ? rows[index->order[k]]->ymax : INT32_MIN;
    if (k < count) index->tops[k] = rows[index->order[k]]->ymin;
  }
  for (int32_t k = leaves - 1; k >= 1; --k) index->lows[k] = std::max(index->lows[2 * k], index->lows[2 * k + 1]);
  return index;
}

int hasAlignedRowIn(const scAlignedRows* index, const scPage* page, const scRow* row) {
  if (row->height < page->charMin) return 0;
  Nearest n(page, row);
  if (index == nullptr) {
    for (int32_t i = 0; i < page->rowCount; ++i) n.consider(i);
  } else if (index->count > 0) {
    const int32_t before = int32_t(std::upper_bound(index->tops, index->tops + index->count, row->ymax) - index->tops);
    visit(index, 1, 0, index->leaves, before, row->ymin, n);
  }
  return n.verdict();
}

void freeAlignedRows(scAlignedRows* index) { heap_free(index); }
