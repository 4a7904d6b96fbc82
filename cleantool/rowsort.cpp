// The page's rows in the order regions gather them: rows running across and
// rows of one character first, each group top to bottom then left to right,
// equal rows in list order. The keys are bounded by the page, so two stable
// counting passes (left edge, then group and top edge) order them in time
// linear in the rows and the page's sides; rows spread wider than that allows,
// or no memory for the counts, take a stable merge of the list.
#include <algorithm>
#include <cstdint>

#include "cleantool/sclayout.h"

namespace {

bool secondGroup(const scRow* r) { return !(r->horizontal || r->realCount == 1); }

void linkBack(scPage* page, scRow* list) {
  scRow* previous = nullptr;
  for (scRow* r = list; r != nullptr; r = r->next) r->prev = previous, previous = r;
  page->rows = list;
}

scRow* mergeSortRows(scPage* page) {
  const auto before = [](const scRow* a, const scRow* b) {
    const bool ga = secondGroup(a), gb = secondGroup(b);
    if (ga != gb) return ga < gb;
    return a->ymin != b->ymin ? a->ymin < b->ymin : a->xmin < b->xmin;
  };
  scRow* list = page->rows;
  for (size_t width = 1;; width *= 2) {
    scRow* head = nullptr;
    scRow** tail = &head;
    size_t merges = 0;
    while (list != nullptr) {
      ++merges;
      scRow* a = list;
      scRow* b = a;
      size_t na = 0;
      while (b != nullptr && na < width) b = b->next, ++na;
      size_t nb = width;
      while (na > 0 || (nb > 0 && b != nullptr)) {
        scRow* take;
        if (na == 0 || (nb > 0 && b != nullptr && before(b, a))) take = b, b = b->next, --nb;
        else take = a, a = a->next, --na;
        *tail = take;
        tail = &take->next;
      }
      list = b;
    }
    *tail = nullptr;
    list = head;
    if (merges <= 1) break;
  }
  linkBack(page, list);
  return list;
}

// One stable counting pass: `to` receives `from` ordered by key[from[i]].
void countingPass(const int32_t* from, int32_t* to, const int32_t* key, int32_t n, int32_t* counts,
                  int32_t span) {
  std::fill(counts, counts + span + 1, 0);
  for (int32_t i = 0; i < n; ++i) ++counts[key[from[i]] + 1];
  for (int32_t k = 0; k < span; ++k) counts[k + 1] += counts[k];
  for (int32_t i = 0; i < n; ++i) to[counts[key[from[i]]]++] = from[i];
}

}  // namespace

scRow* sortRows(scPage* page) {
  int32_t n = 0;
  int64_t xlo = INT64_MAX, xhi = INT64_MIN, ylo = INT64_MAX, yhi = INT64_MIN;
  for (const scRow* r = page->rows; r != nullptr; r = r->next, ++n) {
    xlo = std::min<int64_t>(xlo, r->xmin), xhi = std::max<int64_t>(xhi, r->xmin);
    ylo = std::min<int64_t>(ylo, r->ymin), yhi = std::max<int64_t>(yhi, r->ymin);
  }
  if (n < 2) {
    linkBack(page, page->rows);
    return page->rows;
  }
  const int64_t xspan = xhi - xlo + 1, yspan = 2 * (yhi - ylo + 1), span = std::max(xspan, yspan);
  if (span > std::min<int64_t>(4 * int64_t(n) + 65536, INT32_MAX - 1)) return mergeSortRows(page);
  const uint64_t bytes = uint64_t(n) * (sizeof(scRow*) + 4 * sizeof(int32_t)) + uint64_t(span + 1) * sizeof(int32_t);
  auto* block = static_cast<unsigned char*>(heap_alloc(bytes));
  if (block == nullptr) return mergeSortRows(page);
  auto* rows = reinterpret_cast<scRow**>(block);
  auto* xkey = reinterpret_cast<int32_t*>(rows + n);
  int32_t* ykey = xkey + n;
  int32_t* order = ykey + n;
  int32_t* byLeft = order + n;
  int32_t* counts = byLeft + n;
  int32_t i = 0;
  for (scRow* r = page->rows; r != nullptr; r = r->next, ++i) {
    rows[i] = r;
    order[i] = i;
    xkey[i] = int32_t(r->xmin - xlo);
    ykey[i] = int32_t((secondGroup(r) ? yspan / 2 : 0) + (r->ymin - ylo));
  }
  countingPass(order, byLeft, xkey, n, counts, int32_t(xspan));
  countingPass(byLeft, order, ykey, n, counts, int32_t(yspan));
  for (i = 0; i + 1 < n; ++i) rows[order[i]]->next = rows[order[i + 1]];
  rows[order[n - 1]]->next = nullptr;
  scRow* list = rows[order[0]];
  heap_free(block);
  linkBack(page, list);
  return list;
}
