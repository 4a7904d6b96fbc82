// Text-row detection: row masks, the page's character size, seeding and
// chaining rows through the object grid, and each row's lines.
#include "cleantool/scrows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cleantool/boxmask.h"
#include "korvane/rowaccess.h"
#include "rastapi/rastapi.h"

namespace {

// The two directions a row can run in: along is the direction of chaining,
// across the one the row's band spans.
struct Axis {
  // True when the row runs down the page, so along reads y and across reads x. The accessors take
  // rows and objects alike, which lets the chaining code be written once for both directions.
  bool vertical;
  template <class B> int32_t lo(const B* b) const { return vertical ? b->ymin : b->xmin; }
  template <class B> int32_t hi(const B* b) const { return vertical ? b->ymax : b->xmax; }
  template <class B> int32_t acrossLo(const B* b) const { return vertical ? b->xmin : b->ymin; }
  template <class B> int32_t acrossHi(const B* b) const { return vertical ? b->xmax : b->ymax; }
  template <class B> int32_t along(const B* b) const { return vertical ? b->height : b->width; }
  template <class B> int32_t across(const B* b) const { return vertical ? b->width : b->height; }
  // The setters move the edges and leave width and height stale; chainRow recomputes both once the
  // chain is complete.
  void setAlong(scRow* r, int32_t lo, int32_t hi) const {
    (vertical ? r->ymin : r->xmin) = lo;
    (vertical ? r->ymax : r->xmax) = hi;
  }
  void setAcross(scRow* r, int32_t lo, int32_t hi) const {
    (vertical ? r->xmin : r->ymin) = lo;
    (vertical ? r->xmax : r->ymax) = hi;
  }
  // Grid query of a box given along and across the row.
  int query(const scGrid* grid, scQuery* q, int32_t lo, int32_t acrossLo, int32_t hi,
            int32_t acrossHi) const {
    // One query record is reused for each window of a chain, so the results of the previous window
    // are dropped first.
    q->count = 0;
    return vertical ? queryGrid(grid, acrossLo, lo, acrossHi, hi, 0, q, 0, 8)
                    : queryGrid(grid, lo, acrossLo, hi, acrossHi, 0, q, 0, 8);
  }
};

// The page's chain buffer, grown by 100 entries when full.
struct Chain {
  // The entries live in the page's buffer and the count lives here, so starting another chain
  // overwrites the entries of the one before.
  scPage* page;
  int32_t count = 0;
  // Appends the object and sets bit 0 of its class, which keeps chainSide from choosing it twice.
  // The classes given in this file, 4 and 16, and the speck class 64 are even, so the bit is free
  // and clearMarks restores the class exactly. On failure the old buffer and count stay valid, so
  // the marks can still be cleared.
  bool push(scObject* o) {
    if (count == page->chainCapacity || page->chainBuffer == nullptr) {
      const int64_t grown = int64_t(std::max(page->chainCapacity, count)) + 100;
      if (grown > INT32_MAX) return false;
      auto* buffer = static_cast<scObject**>(heap_alloc(uint64_t(grown) * sizeof(scObject*)));
      if (buffer == nullptr) return false;
      if (count > 0) std::memcpy(buffer, page->chainBuffer, size_t(count) * sizeof(scObject*));
      heap_free(page->chainBuffer);  // a buffer of another heap stays with that heap
      page->chainBuffer = buffer;
      page->chainCapacity = int32_t(grown);
    }
    page->chainBuffer[count++] = o;
    o->objClass |= 1;
    return true;
  }
  void clearMarks() const {
    for (int32_t i = 0; i < count; ++i) page->chainBuffer[i]->objClass &= uint8_t(~1u);
  }
};

int32_t overlap(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
  return std::min(hi1, hi2) - std::max(lo1, lo2);
}

// One direction of chaining. leftward picks the qualifying object reaching
// furthest right below the row's end, rightward the nearest one starting
// after the row's start. Returns false when memory ran out.
bool chainSide(scPage* page, scRow* row, const scObject* seed, const Axis& ax, Chain& chain,
               scQuery* q, bool leftward, int32_t g, int32_t o, int64_t m, int32_t tallest) {
  const int32_t gapLimit = page->dpi / 100;
  // The window reaches g beyond the row's end on the side being worked. Across the row it is
  // widened by g on the low side alone.
  int32_t wLo = leftward ? ax.lo(row) - g : ax.lo(row);
  int32_t wHi = leftward ? ax.hi(seed) : ax.hi(row) + g;
  for (;;) {
    if (ax.query(&page->grid, q, wLo, ax.acrossLo(row) - g, wHi, ax.acrossHi(row)) == 0) return false;
    bool realAdded = false;
    // Each turn adds at most one object and then chooses afresh, because the addition may have
    // widened the band that the tests below measure against. No more turns are needed than the
    // query has items.
    for (int32_t pick = 0; pick < q->count; ++pick) {
      scObject* best = nullptr;
      for (int32_t i = 0; i < q->count; ++i) {
        scObject* it = q->items[i];
        if (it->objClass & 1) continue;
        // Positive when the object lies wholly outside the row's band. At 300 dpi it may be up to
        // 3 pixels away, which lets in detached marks close above or below.
        const int32_t gap = std::max(ax.acrossLo(row) - ax.acrossHi(it), ax.acrossLo(it) - ax.acrossHi(row));
        if (gap > gapLimit) continue;
        if (ax.across(it) > tallest) {
          // Too tall for this row: class 16 also bars the object from seeding a row later, since
          // seedRows takes class 0. The class stays even if this chain makes no row; specks keep
          // their 64.
          if (it->objClass != 64) it->objClass = 16;
          continue;
        }
        const int32_t ov = overlap(ax.acrossLo(row), ax.acrossHi(row), ax.acrossLo(it), ax.acrossHi(it));
        // An object smaller than o needs no overlap unless it is a speck. The others must share
        // about two fifths of their own extent with the band: one 20 pixels high needs an overlap
        // of 8.
        const bool fits = (ax.across(it) < o && it->objClass != 64) || ov >= (2 * ax.across(it)) / 5;
        if (!fits) continue;
        if (leftward) {
          if (ax.hi(it) < ax.hi(row) && (best == nullptr || ax.hi(it) > ax.hi(best))) best = it;
        } else {
          if (ax.lo(it) > ax.lo(row) && (best == nullptr || ax.lo(it) < ax.lo(best))) best = it;
        }
      }
      if (best == nullptr) break;
      if (!chain.push(best)) return false;
      const int32_t ov = overlap(ax.acrossLo(row), ax.acrossHi(row), ax.acrossLo(best), ax.acrossHi(best));
      // Small or barely overlapping objects join without widening the band; otherwise a stray dot
      // or comma could pull in objects of the neighbouring row.
      if (ov >= (2 * ax.across(best)) / 5 && ax.across(best) >= o)
        ax.setAcross(row, std::min(ax.acrossLo(row), ax.acrossLo(best)),
                     std::max(ax.acrossHi(row), ax.acrossHi(best)));
      ax.setAlong(row, std::min(ax.lo(row), ax.lo(best)), std::max(ax.hi(row), ax.hi(best)));
      // A real character is large enough in either direction, or has both enough ink and a high
      // enough mass to perimeter ratio. Just these move the search window on, so a trail of small
      // dots cannot carry the row across the page.
      const bool real = ax.across(best) >= o || ax.along(best) >= o ||
                        (best->mass >= m && best->mpRatio >= page->mpRatioLimit);
      if (real) {
        realAdded = true;
        if (leftward) {
          wLo = ax.lo(row) - g;
          wHi = ax.hi(best);
        } else {
          wLo = ax.lo(best);
          wHi = ax.hi(row) + g;
        }
      }
    }
    // Without a real character neither the window nor the band has changed, so another query would
    // bring the same objects. Each further round has marked at least one more object, which bounds
    // the loop.
    if (!realAdded) return true;
  }
}

// The number of real characters chained, or -1 when memory ran out.
int chainRow(scPage* page, scRow* row, scObject* seed, int32_t* aligned, bool vertical) {
  // Leaves the members in the page's chain buffer and their box in the row, without taking
  // anything from the grid or linking members. The caller must use the buffer before the next
  // chain is started.
  const Axis ax{vertical};
  Chain chain{page};
  if (aligned != nullptr) *aligned = 0;
  if (!chain.push(seed)) return -1;
  row->xmin = seed->xmin, row->ymin = seed->ymin, row->xmax = seed->xmax, row->ymax = seed->ymax;
  // The seed's extent across the row sets the scale. With 24 pixels at 300 dpi and a character
  // size of 20, the reach g is min(48, 42) = 42, the size o is max((12 + 17) / 2, 12) = 14, the
  // mass m is 10 and the tallest member allowed is 84.
  const int32_t f = ax.across(seed);
  const int32_t g = std::min(2 * f, page->dpi / 7);
  const int32_t o = std::max((page->halfMax + page->charMin) / 2, f / 2);
  const int64_t m = (2 * int64_t(page->thirdMin) * page->thirdMin) / 3;
  const int32_t tallest = int32_t(f * 3.5);
  scQuery* q = newQuery(&page->queries);
  bool ok = q != nullptr && chainSide(page, row, seed, ax, chain, q, true, g, o, m, tallest);
  if (ok) {
    // The leftward pass collects from the seed outwards, so seed, a, b becomes b, a, seed. The
    // rightward pass can then append and the buffer reads in row order.
    std::reverse(page->chainBuffer, page->chainBuffer + chain.count);
    ok = chainSide(page, row, seed, ax, chain, q, false, g, o, m, tallest);
  }
  releaseQuery(q);
  // Must run on failure too: an object left marked would be skipped by later chains and, its class
  // no longer 0, by the seeding.
  chain.clearMarks();
  if (!ok) return -1;
  row->memberCount = chain.count;
  row->width = row->xmax - row->xmin + 1;
  row->height = row->ymax - row->ymin + 1;
  int32_t real = 0, pairs = 0;
  const scObject* previous = nullptr;
  for (int32_t i = 0; i < chain.count; ++i) {
    const scObject* c = page->chainBuffer[i];
    // Looser than the test in chainSide: a high ratio is enough here, whatever the mass. Members
    // failing this are kept in the row but do not count towards it.
    if (!(c->width >= o || c->height >= o || c->mpRatio >= page->mpRatioLimit)) continue;
    ++real;
    // Both directions compare the members' rows; only the limit changes.
    if (previous != nullptr && c->ymin - previous->ymax < (vertical ? row->width : row->height)) ++pairs;
    previous = c;
  }
  row->realCount = real;
  if (aligned != nullptr) *aligned = pairs;
  return real;
}

// Finds the cell by the upper left corner in page coordinates, exchanging x and y back for a
// transposed object, so the answer is the same before and after transposeObject. Corners off the
// grid fall into the border cells; null means there is no usable grid.
scGridCell* cellOf(scGrid* grid, const scObject* o) {
  if (grid->cells == nullptr || grid->cellWidth < 1 || grid->cellHeight < 1) return nullptr;
  const int32_t x = o->transposed ? o->ymin : o->xmin, y = o->transposed ? o->xmin : o->ymin;
  const int32_t c = std::clamp(x / grid->cellWidth, 0, grid->columns - 1);
  const int32_t r = std::clamp(y / grid->cellHeight, 0, grid->rows - 1);
  return &grid->cells[int64_t(r) * grid->columns + c];
}

// Works along the whole chain from the given level and leaves the object records alone; the
// pointers are cleared so that no picture is released twice.
void dropLevelPictures(scLevel* level) {
  for (; level != nullptr; level = level->next) {
    if (level->image != nullptr) rastFreeImage(level->image);
    level->image = nullptr;
  }
}


// buildRow telling a memory failure from a seed that makes no row: a row
// lost to a failure would leave its characters to be erased as unclassified.
scRow* buildRowChecked(scPage* page, scObject* seed, int horizontal, bool* failed) {
  // The failure flag is set on failure and not cleared otherwise, so the caller has to start it as
  // false.
  bool vertical = horizontal == 0;  // a vertical seed is chained along y first
  const int32_t seedAlong = vertical ? seed->height : seed->width;
  scRow local{};
  int32_t aligned = 0;
  int real = chainRow(page, &local, seed, &aligned, vertical);
  if (real < 0) return *failed = true, nullptr;
  // A seed that found no real character, or that stays nearly alone and is no longer than a large
  // character, may belong to a row of the other direction. That is tried when the seed measures at
  // least charMin along the row, and wins with two or more real characters.
  if ((real == 0 || ((real == 1 || aligned == 0) && seedAlong <= page->largeMax)) && seedAlong >= page->charMin) {
    scRow other{};
    int32_t otherAligned = 0;
    const int crossed = chainRow(page, &other, seed, &otherAligned, !vertical);
    if (crossed < 0) return *failed = true, nullptr;
    if (crossed > 1) {
      // The crossed chain is the last one built, so the buffer already holds the members that
      // match this row.
      local = other;
      real = crossed;
      vertical = !vertical;
    } else {
      // The crossed attempt overwrote the chain buffer: chain the first way again.
      local = scRow{};
      real = chainRow(page, &local, seed, &aligned, vertical);
      if (real < 0) return *failed = true, nullptr;
    }
  }
  // Nothing has left the grid yet, so a seed that makes no row stays where it was with its class
  // unchanged.
  if (real < 1) return nullptr;
  auto* row = static_cast<scRow*>(heap_alloc(sizeof(scRow)));
  if (row == nullptr) return *failed = true, nullptr;
  *row = local;
  row->horizontal = vertical ? 0 : 1;
  row->prev = nullptr;
  // Rows go in at the front, so the page's list runs from the newest to the oldest.
  row->next = page->rows;
  if (page->rows != nullptr) page->rows->prev = row;
  page->rows = row;
  ++page->rowCount;
  scObject* last = nullptr;
  for (int32_t i = 0; i < row->memberCount; ++i) {
    scObject* o = page->chainBuffer[i];
    // Must come before the links are rewritten: the grid chains its objects through the same next
    // and prev that the member list uses, and unlinking clears them.
    takeFromGrid(&page->grid, o);
    o->objClass = 4;
    o->prev = last;
    if (last != nullptr) last->next = o;
    else row->members = o;
    last = o;
  }
  return row;
}

}  // namespace

// Exchanges the row's box alone. Members need transposeObject separately, and topLine and baseLine
// are not converted, so the turn belongs before rowLines.
void transposeRow(scRow* row) {
  std::swap(row->xmin, row->ymin);
  std::swap(row->xmax, row->ymax);
  std::swap(row->width, row->height);
  row->transposed ^= 1;
}

// Unlinks the object if the links prove it is in the grid: its predecessor must point to it or,
// without one, it must head its own cell. Otherwise the call changes nothing.
void takeFromGrid(scGrid* grid, scObject* o) {
  if (o->prev != nullptr) {
    if (o->prev->next != o) return;
    o->prev->next = o->next;
  } else {
    scGridCell* cell = cellOf(grid, o);
    if (cell == nullptr || cell->head != o) return;
    cell->head = o->next;
  }
  if (o->next != nullptr && o->next->prev == o) o->next->prev = o->prev;
  o->next = o->prev = nullptr;
}

int buildRowMasks(scPage* page) {
  // A reduced pixel stands for 8 page pixels a side up to 400 dpi and for 16 above; the areas use
  // the next level up.
  const int32_t s = page->dpi <= 400 ? 3 : 4;
  // A page lower or narrower than one reduced pixel has no text areas; the
  // reductions cannot be made, and that is no shortage of memory.
  if (page->image->rows < (1u << s) || page->image->columns < (1u << s)) return 1;
  TPicture* reduced = reducedCharacterBoxes(page, s);
  if (reduced == nullptr) return 0;
  auto* level = static_cast<scLevel*>(heap_alloc_zeroed(1, sizeof(scLevel)));
  if (level == nullptr) {
    rastFreeImage(reduced);
    return 0;
  }
  level->image = reduced;
  level->level = s;
  // Hung on the page before the grab, so that freePage releases the level if a later step fails.
  page->rowLevels = level;
  if (rastImageIsAllWhite(reduced) == 1) {  // no character-sized object: no blobs, no areas
    dropLevelPictures(level);
    return 1;
  }
  if (grabLevel(level, 0) == 0) return 0;
  page->rowBlobs = level->objects;
  // addLevel keeps a level whose grab failed; reduced from blobs, it cannot be empty.
  scLevel* areas = addLevel(level, s + 1, 0);
  if (areas == nullptr || areas->set == nullptr) return 0;
  page->areaBlobs = areas->objects;
  dropLevelPictures(level);
  return 1;
}

// Derives the size limits that chaining, seeding and blob classing compare against, so it has to
// run between buildRowMasks and rowsFromAreas. Returns 0 when a query cannot be made or fails.
int charSizeStats(scPage* page) {
  int32_t wide = 0, tall = 0;
  for (scObject* b = page->rowBlobs; b != nullptr; b = b->next) {
    if (b->width <= page->minSize || b->height <= page->minSize) continue;
    if (b->width > 1.5 * b->height) ++wide;
    else if (b->height > 1.5 * b->width) ++tall;
  }
  // Mostly upright blobs suggest vertical rows, where a character's width lies across the row.
  // Nearly square blobs have no vote, and a tie measures heights.
  const bool byWidth = tall > wide;
  const int32_t n = page->histogramSize + 1;  // the measure may equal the size
  int32_t* h = page->histogram;
  std::fill(h, h + n, 0);
  const auto count = [&](const scObject* o) {
    const int32_t v = byWidth ? o->width : o->height;
    if (v >= page->minSize && v <= page->histogramSize) ++h[v];
  };
  const bool wholePage = page->xmin <= 0 && page->ymin <= 0 && page->xmax >= page->width - 1 &&
                         page->ymax >= page->height - 1;
  if (wholePage) {
    for (int32_t i = 0; i < page->grid.count; ++i)
      for (const scObject* o = page->grid.cells[i].head; o != nullptr; o = o->next) count(o);
  } else {
    scQuery* q = newQuery(&page->queries);
    if (q == nullptr) return 0;
    const int found = queryGrid(&page->grid, page->xmin, page->ymin, page->xmax, page->ymax, 0, q, 1, 0);
    for (int32_t i = 0; i < q->count; ++i) count(q->items[i]);
    releaseQuery(q);
    if (found == 0) return 0;
  }
  smoothPeaks(h, page->histogramWork, n, page->smoothWidth);
  int32_t p[5], v[5];
  for (int i = 0; i < 5; ++i) p[i] = takePeak(h, n, page->smoothWidth, &v[i]);
  int32_t small = p[0], big = p[0];
  // The second peak counts if it has at least half the value of the first: 50 against 100 does, 49
  // does not.
  if (p[1] > 0 && int64_t(v[0]) <= 2 * int64_t(v[1])) {
    small = std::min(p[0], p[1]);
    big = std::max(p[0], p[1]);
  }
  // Two distant sizes with a small lower one are averaged: at 300 dpi, 10 and 24 give 17.
  // Otherwise a big size over three times the small one is dropped, and later peaks may raise it
  // again while they stay below that limit.
  if (big > 2 * small && small <= page->dpi / 20) {
    small = (big + small) / 2;
  } else {
    if (big > 3 * small) big = small;
    for (int i = 2; i < 5; ++i)
      if (p[i] > big && p[i] < 3 * small) big = p[i];
  }
  // The result never exceeds 20: a measured 25 becomes 20, as does a size below minSize, including
  // the case of an empty histogram.
  page->charSize = small > 20 || small < page->minSize ? 20 : small;
  // The tolerance is 2 pixels for sizes below 15 and 3 from there on. Size 20 gives 17 to 23, with
  // 4 to 8 for a third and 8 to 12 for a half; for a tolerance of 2, z is 0 and those two ranges
  // shrink to a point.
  const int32_t hw = page->charSize + 15 < 30 ? 2 : (page->charSize + 15) / 10;
  page->charMin = page->charSize - hw;
  page->charMax = page->charSize + hw;
  page->largeSize = std::max(big, 3 * page->charSize);
  page->largeMin = page->largeSize - hw;
  page->largeMax = page->largeSize + hw;
  const int32_t z = 2 * (hw / 3);
  page->thirdSize = page->charSize / 3;
  page->thirdMin = page->thirdSize - z;
  page->thirdMax = page->thirdSize + z;
  page->halfSize = page->charSize / 2;
  page->halfMin = page->halfSize - z;
  page->halfMax = page->halfSize + z;
  return 1;
}

// Class 6 is a big, elongated blob with little ink, such as 50 x 120 with mass 1000, below a
// quarter of its 6000 pixels. Class 5 is a long thin one: with a character size of 20 and largeMax
// 63, a 200 x 5 blob qualifies. The rest is 4, which rowsFromAreas counts as text.
int blobClass(const scPage* page, const scObject* b) {
  const int32_t mn = std::min(b->width, b->height), mx = std::max(b->width, b->height);
  const int64_t area = int64_t(b->width) * b->height;
  if (2 * mn < mx && 2 * page->charSize < mn && b->mass < area / 4) return 6;
  if (page->largeMax < mx && (20 * int64_t(mn) < mx || (mn < page->charMin && 5 * mn < mx)) &&
      (area <= 2 * int64_t(b->mass) || mn <= page->thirdMax))
    return 5;
  return 4;
}

int seedRows(scPage* page, scObject* area, int horizontal) {
  scGrid& grid = page->grid;
  if (grid.cells == nullptr || grid.cellWidth < 1 || grid.cellHeight < 1) return 1;
  // The passes go from strict to lenient so that large characters gather their rows first. With
  // sizes 20 and 60 the minimum is 57, then 17, and last 17 or, for objects with a ratio of at
  // least 100, 10.
  const int32_t t3 = page->charMin < 22 ? 10 : page->charMin / 2;
  const int32_t passes[3][2] = {{page->largeMin, page->largeMin}, {page->charMin, page->charMin}, {page->charMin, t3}};
  const int32_t c0 = std::clamp(area->xmin / grid.cellWidth, 0, grid.columns - 1);
  const int32_t c1 = std::clamp(area->xmax / grid.cellWidth, 0, grid.columns - 1);
  const int32_t r0 = std::clamp(area->ymin / grid.cellHeight, 0, grid.rows - 1);
  const int32_t r1 = std::clamp(area->ymax / grid.cellHeight, 0, grid.rows - 1);
  for (const auto& pass : passes) {
    const int32_t u = pass[0], t = pass[1];
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) {
        scGridCell& cell = grid.cells[int64_t(r) * grid.columns + c];
        const scObject* previous = nullptr;
        // The cell is scanned again from its head after each row, because building one takes
        // objects out of this very list. A seed that made no row is still there and wins again,
        // which ends the cell for this pass.
        for (;;) {
          scObject* winner = nullptr;
          for (scObject* o = cell.head; o != nullptr; o = o->next) {
            if (o->objClass != 0) continue;
            if (o->xmin < area->xmin || o->xmin >= area->xmax || o->ymin < area->ymin || o->ymin >= area->ymax)
              continue;
            const int32_t d = horizontal ? o->height : o->width, l = horizontal ? o->width : o->height;
            const int32_t a = horizontal ? o->xmin : o->ymin;
            const int32_t mn = std::min(o->width, o->height), mx = std::max(o->width, o->height);
            // Far too large, or big, elongated and sparse: class 16 takes the object out of this
            // and later passes as a seed.
            if (d > 2 * page->largeMax ||
                (mx > 2 * mn && o->mass < int64_t(o->width) * o->height / 4 && mn > 2 * page->charSize)) {
              o->objClass = 16;
              continue;
            }
            // A long flat object such as a rule is no seed: 320 pixels along needs more than 20
            // across. Among the rest the one nearest the row's start wins.
            if ((d >= u || (d >= t && o->mpRatio >= 100)) && l / 16 < d &&
                (winner == nullptr || a < (horizontal ? winner->xmin : winner->ymin)))
              winner = o;
          }
          if (winner == nullptr || winner == previous) break;
          bool failed = false;
          buildRowChecked(page, winner, horizontal, &failed);
          if (failed) return 0;
          previous = winner;
        }
      }
  }
  return 1;
}

int chainRowX(scPage* page, scRow* row, scObject* seed, int32_t* aligned) {
  // A memory failure, -1 from chainRow, reads as 0 characters here.
  return std::max(0, chainRow(page, row, seed, aligned, false));
}

int chainRowY(scPage* page, scRow* row, scObject* seed, int32_t* aligned) {
  return std::max(0, chainRow(page, row, seed, aligned, true));
}

scRow* buildRow(scPage* page, scObject* seed, int horizontal) {
  // The failure flag is dropped, so null means either no row or no memory.
  bool failed = false;
  return buildRowChecked(page, seed, horizontal, &failed);
}


// Adjusts the row's band and then takes in the grid objects the query finds there. A forced height
// of 1 or more replaces the fitting; the lines must have been measured by rowLines otherwise.
int completeRow(scPage* page, scRow* row, int32_t forced) {
  if (forced < 1) {
    row->fit = 0;
    const int32_t d = row->charHeight, top = row->topLine, base = row->baseLine;
    int32_t g = std::max(row->ymax - base, top - row->ymin);
    if (0.75 * d > g) {
      const int32_t h = d / 4;
      // Characters filling the band nearly edge to edge, or much smaller than it, make the lines
      // unreliable as a guide, so the box edges become the lines.
      if ((g < h && page->charMax + page->smoothWidth < d) || d < 0.3 * row->height) {
        row->fit = 4;
        row->topLine = row->ymin;
        row->baseLine = row->ymax;
      } else {
        g = std::max(g, h);
        if (top - row->ymin < h) {
          row->fit = 1;
          row->ymin = top - g;
        }
        if (row->ymax - base < h) {
          row->fit += 2;
          row->ymax = base + g;
        }
      }
    }
  } else {
    // Half of the difference goes on each side: height 30 forced to 40 moves both edges by 5. The
    // y of a transposed row is the page's x, hence the choice of limits.
    const int32_t c = (forced - row->height) / 2;
    row->ymin = std::max(row->ymin - c, row->transposed ? page->xmin : page->ymin);
    row->ymax = std::min(row->ymax + c, row->transposed ? page->xmax : page->ymax);
    row->fit = 3;
  }
  scQuery* q = newQuery(&page->queries);
  if (q == nullptr) return 0;
  const bool t = row->transposed != 0;
  // The grid stays in page coordinates, so the box of a transposed row is exchanged back for the
  // query.
  queryGrid(&page->grid, t ? row->ymin : row->xmin, t ? row->xmin : row->ymin, t ? row->ymax : row->xmax,
            t ? row->xmax : row->ymax, page->charSize, q, 0, 0);
  for (int32_t i = 0; i < q->count; ++i) addRowMember(page, row, q->items[i]);
  releaseQuery(q);
  return 1;
}

// Moves the object from the grid into the member list, brought to the row's orientation first so
// that xmin orders the list. An equal xmin goes after those already there. The row's box and
// realCount are not updated.
void addRowMember(scPage* page, scRow* row, scObject* o) {
  takeFromGrid(&page->grid, o);
  if (o->transposed != row->transposed) transposeObject(o);
  scObject* after = nullptr;
  for (scObject* m = row->members; m != nullptr && m->xmin <= o->xmin; m = m->next) after = m;
  o->prev = after;
  o->next = after != nullptr ? after->next : row->members;
  if (o->next != nullptr) o->next->prev = o;
  if (after != nullptr) after->next = o;
  else row->members = o;
  o->objClass = 4;
  ++row->memberCount;
}

// Measures the character height from the members' heights, then the top and base lines from the
// edges of members close to that height. Widths serve as weights, so broad members outvote specks.
// Vertical rows must be transposed beforehand.
int rowLines(scPage* page, scRow* row) {
  const int32_t c = page->dpi / 200;
  const int64_t n64 = int64_t(row->height) + 2 * c + 12;
  if (n64 < 1 || n64 > INT32_MAX / 2) return 1;
  const int32_t n = int32_t(n64);
  const int32_t entries = n + c + 1;  // the edge histogram may write at index n
  int32_t* h = page->histogram;
  int32_t* w = page->histogramWork;
  // The page's buffers hold twice histogramSize entries, which leaves room for the few beyond n; a
  // taller row gets buffers of its own.
  const bool own = n > page->histogramSize || h == nullptr || w == nullptr;
  if (own) {
    h = static_cast<int32_t*>(heap_alloc(uint64_t(entries) * sizeof(int32_t)));
    w = static_cast<int32_t*>(heap_alloc(uint64_t(entries) * sizeof(int32_t)));
    if (h == nullptr || w == nullptr) {
      heap_free(h);
      heap_free(w);
      return 0;
    }
  }
  std::fill(h, h + entries, 0);
  for (const scObject* m = row->members; m != nullptr; m = m->next)
    if (m->height >= page->minSize && m->height < n) h[m->height] += m->width;
  smoothPeaks(h, w, n, c);
  int32_t q0 = 0, q1 = 0;
  const int32_t e = takePeak(h, n, c, &q0), f = takePeak(h, n, c, &q1);
  row->charHeight = e;
  const int32_t rowSizes = row->height / std::max(1, 2 * page->charSize);
  // A lower second peak above half the first wins if its weight exceeds a quarter of the first's.
  // Peaks at 30 and 20 weighing 400 and 120 give 20, since 100 < 120; at weight 90 the height
  // stays 30.
  if (f < e && e > rowSizes * page->charMax && e / 2 < f) row->charHeight = q0 / 4 < q1 ? f : e;
  std::fill(h, h + entries, 0);
  for (const scObject* m = row->members; m != nullptr; m = m->next) {
    if (m->height < row->charHeight - (c + 1) || m->height > row->charHeight + (c + 1)) continue;
    // Edges are shifted by c + 2 to leave room for smoothing, and shifted back below. With c = 1
    // and a row starting at 100, a member at 102..121 counts at 5 and 24, and 5 turns back into
    // 102.
    const int64_t top = int64_t(m->ymin) + c - row->ymin + 2, bottom = int64_t(m->ymax) + c - row->ymin + 2;
    if (top < 0 || bottom > n) continue;
    h[top] += m->width;
    h[bottom] += m->width;
  }
  smoothPeaks(h, w, n, c + 1);
  const int32_t a = takePeak(h, n, c + 1, &q0), b = takePeak(h, n, c + 1, &q1);
  row->topLine = std::min(a, b) + row->ymin - c - 2;
  row->baseLine = std::max(a, b) + row->ymin - c - 2;
  if (own) {
    heap_free(h);
    heap_free(w);
  }
  return 1;
}

int rowsFromAreas(scPage* page) {
  scLevel* rowLevel = page->rowLevels;
  // Pages too small for a reduction have no row level and simply get no rows.
  if (rowLevel == nullptr) return 1;
  const int32_t cell = std::max(1, page->dpi / 5);
  const int64_t columns = (int64_t(page->width) + 199 + cell) / cell;
  const int64_t rows = (int64_t(page->height) + 199 + cell) / cell;
  auto* cells = static_cast<scGridCell*>(heap_alloc_zeroed(uint64_t(columns * rows), sizeof(scGridCell)));
  if (cells == nullptr) return 0;
  scGrid local{cell, cell, int32_t(columns), int32_t(rows), int32_t(columns * rows), cells};
  // Areas are worked heaviest first, the earlier of equal ones first.
  const scLevel* areaLevel = rowLevel->next;
  const int32_t areaCount = areaLevel != nullptr ? std::max(0, areaLevel->count) : 0;
  auto* order = static_cast<scObject**>(heap_alloc(uint64_t(std::max(1, areaCount)) * sizeof(scObject*)));
  if (order == nullptr) {
    heap_free(cells);
    return 0;
  }
  int32_t pending = 0;
  for (int32_t i = 0; i < areaCount; ++i)
    if (areaLevel->array[i]->mass > 0) order[pending++] = areaLevel->array[i];
  std::stable_sort(order, order + pending, [](const scObject* a, const scObject* b) { return a->mass > b->mass; });
  // Filing the blobs in the local grid rewrites their next and prev, so the rowBlobs list no
  // longer runs through all of them. charSizeStats, which walks that list, must be done by now.
  for (int32_t i = 0; i < rowLevel->count; ++i) {
    scObject* b = rowLevel->array[i];
    const int64_t cx = std::clamp<int64_t>(b->xmin / cell, 0, columns - 1);
    const int64_t cy = std::clamp<int64_t>(b->ymin / cell, 0, rows - 1);
    scGridCell& c = cells[cy * columns + cx];
    b->prev = nullptr;
    b->next = c.head;
    if (c.head != nullptr) c.head->prev = b;
    c.head = b;
  }
  bool ok = true;
  for (int32_t next = 0; ok && next < pending; ++next) {
    scObject* area = order[next];
    // An area ending within 32 pixels of the active area's right or bottom edge is stretched to
    // it, so that objects starting in that strip can seed rows.
    if (page->xmax - area->xmax < 32) area->xmax = page->xmax;
    if (page->ymax - area->ymax < 32) area->ymax = page->ymax;
    scQuery* q = newQuery(&page->queries);
    if (q == nullptr || queryGrid(&local, area->xmin, area->ymin, area->xmax, area->ymax, 0, q, 1, 0) == 0) {
      releaseQuery(q);
      ok = false;
      break;
    }
    // The text blobs vote on the direction by total width against total height, a tie counting as
    // horizontal. The other direction is seeded second and gets the objects left over.
    int64_t along = 0, across = 0;
    for (int32_t i = 0; i < q->count; ++i) {
      const scObject* b = q->items[i];
      if (b->width <= page->minSize || b->height <= page->minSize || blobClass(page, b) != 4) continue;
      along += b->width;
      across += b->height;
    }
    releaseQuery(q);
    ok = seedRows(page, area, along >= across ? 1 : 0) != 0 && seedRows(page, area, along < across ? 1 : 0) != 0;
    // Marks the area as worked; areas without mass are not put in the order.
    area->mass = 0;
  }
  heap_free(order);
  heap_free(cells);
  return ok ? 1 : 0;
}

// The steps depend on each other in this order: masks give the blobs, blobs the sizes, sizes the
// rows. A page without rows is a success and leaves rowArray unset.
int detectRows(scPage* page) {
  if (page == nullptr) return 0;
  if (buildRowMasks(page) == 0 || charSizeStats(page) == 0 || rowsFromAreas(page) == 0) return 0;
  if (page->rowCount == 0) return 1;
  page->rowArray = static_cast<scRow**>(heap_alloc(uint64_t(page->rowCount) * sizeof(scRow*)));
  if (page->rowArray == nullptr) return 0;
  int32_t i = 0;
  for (scRow* r = page->rows; r != nullptr; r = r->next) page->rowArray[i++] = r;
  for (scRow* r = page->rows; r != nullptr; r = r->next) {
    // Vertical rows and their members are exchanged before measuring, so that rowLines and
    // completeRow can treat y as the direction across the row in both cases.
    if (!r->horizontal) {
      transposeRow(r);
      for (scObject* m = r->members; m != nullptr; m = m->next) transposeObject(m);
    }
    if (rowLines(page, r) == 0) return 0;
  }
  return 1;
}
