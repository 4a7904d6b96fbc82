// The sorted rows filed by vertical strips of the page, so that gathering a
// region looks only at the rows beside it instead of every row of its band
// across the whole page: on a page crowded with labels a band holds more rows
// the wider the page is.
#include "cleantool/rowstrips.h"

#include <algorithm>

#include "korvane/rastheap.h"

struct scRowStrips {
  int32_t count;       // rows, by their place in the sorted list
  int32_t strips;
  int32_t shift;       // a strip is 2^shift columns wide
  int64_t origin;      // the leftmost column of any row
  scRow** rows;        // by place
  uint8_t* gone;       // by place: taken into a region
  int32_t* first;      // per strip, its first entry; one more at the end
  int32_t* entries;    // places of the rows meeting each strip, ascending
  int32_t* ahead;      // per strip, its first entry after the head
  int32_t* blockers;   // places ending every band walk in the first group, ascending, then count
  int32_t nextBlocker;
};

namespace {

// The rows the sorted list holds first and gathers first: those running
// across and those of one character.
bool firstGroup(const scRow* r) { return r->horizontal || r->realCount == 1; }

int64_t stripOf(const scRowStrips* s, int64_t x) {
  return std::clamp<int64_t>((x - s->origin) >> s->shift, 0, s->strips - 1);
}

}  // namespace

scRowStrips* newRowStrips(const scPage* page) {
  int32_t count = 0;
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (const scRow* r = page->rows; r != nullptr; r = r->next, ++count) {
    lo = std::min<int64_t>(lo, std::min(r->xmin, r->xmax));
    hi = std::max<int64_t>(hi, std::max(r->xmin, r->xmax));
  }
  if (count == 0) return nullptr;
  // Strips about a third of an inch wide, widened while the rows would take
  // too many entries (rows as wide as the page, many of them).
  int32_t shift = 0;
  while ((int64_t(1) << (shift + 1)) <= std::max(1, page->dpi / 3)) ++shift;
  int64_t strips = 0, entries = 0;
  for (;; ++shift) {
    strips = ((hi - lo) >> shift) + 1;
    entries = 0;
    for (const scRow* r = page->rows; r != nullptr; r = r->next)
      entries += ((std::max(r->xmin, r->xmax) - lo) >> shift) - ((std::min(r->xmin, r->xmax) - lo) >> shift) + 1;
    if (entries <= 16 * int64_t(count) + 1024 && strips <= 4 * int64_t(count) + 1024) break;
  }
  const uint64_t bytes = sizeof(scRowStrips) + uint64_t(count) * (sizeof(scRow*) + 1 + sizeof(int32_t)) +
                         uint64_t(2 * strips + 1 + entries + 1) * sizeof(int32_t);
  auto* block = static_cast<unsigned char*>(heap_alloc(bytes));
  if (block == nullptr) return nullptr;
  auto* s = reinterpret_cast<scRowStrips*>(block);
  s->count = count;
  s->strips = int32_t(strips);
  s->shift = shift;
  s->origin = lo;
  s->rows = reinterpret_cast<scRow**>(block + sizeof(scRowStrips));
  s->first = reinterpret_cast<int32_t*>(s->rows + count);
  s->entries = s->first + strips + 1;
  s->ahead = s->entries + entries;
  s->blockers = s->ahead + strips;
  s->gone = reinterpret_cast<uint8_t*>(s->blockers + count + 1);
  std::fill(s->first, s->first + strips + 1, 0);
  int32_t place = 0, blockers = 0;
  bool firstOver = false;
  for (scRow* r = page->rows; r != nullptr; r = r->next, ++place) {
    s->rows[place] = r;
    s->gone[place] = 0;
    for (int64_t k = stripOf(s, std::min(r->xmin, r->xmax)); k <= stripOf(s, std::max(r->xmin, r->xmax)); ++k)
      ++s->first[k + 1];
    // Up-down rows of the first group, and the start of the second.
    if (!firstOver && (!firstGroup(r) || !r->horizontal)) s->blockers[blockers++] = place;
    firstOver = firstOver || !firstGroup(r);
  }
  s->blockers[blockers] = count;
  s->nextBlocker = 0;
  for (int64_t k = 0; k < strips; ++k) s->first[k + 1] += s->first[k];
  // Filling in place order keeps each strip ascending; the counts move up as
  // they are used and are put back after.
  for (place = 0; place < count; ++place) {
    const scRow* r = s->rows[place];
    for (int64_t k = stripOf(s, std::min(r->xmin, r->xmax)); k <= stripOf(s, std::max(r->xmin, r->xmax)); ++k)
      s->entries[s->first[k]++] = place;
  }
  for (int64_t k = strips; k > 0; --k) s->first[k] = s->first[k - 1];
  s->first[0] = 0;
  std::copy_n(s->first, strips, s->ahead);
  return s;
}

void freeRowStrips(scRowStrips* strips) { heap_free(strips); }

int32_t rowStripsHead(const scRowStrips* strips, int32_t from) {
  while (from < strips->count && strips->gone[from]) ++from;
  return from;
}

void rowStripsTake(scRowStrips* strips, int32_t place) { strips->gone[place] = 1; }

scRow* rowStripsRow(const scRowStrips* strips, int32_t place) { return strips->rows[place]; }

int32_t rowStripsNext(scRowStrips* strips, int32_t after, int32_t head, int32_t xmin, int32_t xmax,
                      int64_t limit, bool across) {
  while (strips->blockers[strips->nextBlocker] <= head) ++strips->nextBlocker;
  const int32_t stop = across ? strips->blockers[strips->nextBlocker] : strips->count;
  int32_t best = stop;
  // The head only moves on, so each strip's entries before it are passed once;
  // past it a walk meets only the rows of its band.
  const int64_t k1 = stripOf(strips, std::max(xmin, xmax));
  for (int64_t k = stripOf(strips, std::min(xmin, xmax)); k <= k1; ++k) {
    const int32_t end = strips->first[k + 1];
    int32_t e = strips->ahead[k];
    while (e < end && strips->entries[e] <= head) ++e;
    strips->ahead[k] = e;
    while (e < end && strips->entries[e] < best && (strips->entries[e] <= after || strips->gone[strips->entries[e]])) ++e;
    if (e < end && strips->entries[e] < best) best = strips->entries[e];
  }
  return best < stop && strips->rows[best]->ymin < limit ? best : -1;
}
