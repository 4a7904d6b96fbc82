// Page layout analysis: pictures, regions, columns, margins and the border
// pass over what lies outside the active area.
#include "cleantool/sclayout.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cleantool/rowstrips.h"
#include "cleantool/scrows.h"

namespace {

// Inside the active area give or take a quarter of the object's size.
template <class B> bool insideWithTolerance(const scPage* page, const B* o) {
  // The quarter is a shift, so an object 100 wide may stick out by at most 24 on a side. Under 4
  // pixels the allowance is 0, and such an object must lie strictly inside the edges of that
  // direction.
  const int32_t w = o->width >> 2, h = o->height >> 2;
  return page->xmin - o->xmin < w && o->xmax - page->xmax < w && page->ymin - o->ymin < h &&
         o->ymax - page->ymax < h;
}

// One side must reach b and the other half of it. With b = 100, a 100 x 50 object passes and a 99
// x 99 one does not.
bool large(const scObject* o, int32_t b) {
  return (o->height >= b && o->width >= b / 2) || (o->width >= b && o->height >= b / 2);
}

// More than half of the box must be filled. The product is taken in 64 bits, since the sides of a
// page-sized object can overflow 32.
bool dense(const scObject* o) { return int64_t(o->width) * o->height / 2 < o->mass; }

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The picture's level-0 pieces become its members; whatever else shares their
// cells starts over unclassified.
void takePicture(scPage* page, const scObject* picture) {
  scGrid& grid = page->grid;
  // The cell sizes are divisors below, so a grid without cells or with a zero size leaves every
  // object as it is.
  if (grid.cells == nullptr || grid.cellWidth < 1 || grid.cellHeight < 1) return;
  // Pictures may reach past the grid, as the position test allows a tolerance. Clamping keeps the
  // cell indices valid.
  const int32_t c0 = std::clamp(picture->xmin / grid.cellWidth, 0, grid.columns - 1);
  const int32_t c1 = std::clamp(picture->xmax / grid.cellWidth, 0, grid.columns - 1);
  const int32_t r0 = std::clamp(picture->ymin / grid.cellHeight, 0, grid.rows - 1);
  const int32_t r1 = std::clamp(picture->ymax / grid.cellHeight, 0, grid.rows - 1);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) {
      scObject* o = grid.cells[int64_t(r) * grid.columns + c].head;
      while (o != nullptr) {
        // The successor is read first because a taken object's next pointer is rewritten for the
        // member list.
        scObject* next = o->next;
        // Only a piece lying wholly within the picture's box and still unclassified is taken. One
        // that crosses the box stays in its cell.
        if (o->objClass == 0 && o->xmin >= picture->xmin && o->xmax <= picture->xmax &&
            o->ymin >= picture->ymin && o->ymax <= picture->ymax) {
          takeFromGrid(&grid, o);
          o->objClass = 4;
          o->next = page->pictureMembers;
          if (page->pictureMembers != nullptr) page->pictureMembers->prev = o;
          page->pictureMembers = o;
        } else {
          o->objClass = 0;
        }
        o = next;
      }
    }
}

// Both edge pixels are left out: xmin 10 and xmax 110 give a width of 99. Call this again after
// every change of the box, because the sizes are stored and not derived on reading.
void setRegionSize(scRegion* g) {
  g->width = g->xmax - g->xmin - 1;
  g->height = g->ymax - g->ymin - 1;
  g->area = saturate(int64_t(g->width) * g->height);
}

void setColumnSize(scColumn* c) {
  c->width = c->xmax - c->xmin - 1;
  c->height = c->ymax - c->ymin - 1;
}

// The row and its members carry separate flags, so each member is tested on its own. Comparing a
// row with the page's active area makes sense only after this has run.
void toPageCoordinates(scRow* row) {
  if (!row->transposed) return;
  transposeRow(row);
  for (scObject* m = row->members; m != nullptr; m = m->next)
    if (m->transposed) transposeObject(m);
}

// A row outside the active area: 3 aligned with a text row inside, 2 solid
// text-like, 0 loose marks.
int rowVerdict(const scPage* page, const scRow* row, const scAlignedRows* aligned) {
  // True when the row shares some height with the active area, which puts it beside the area and
  // not above or below it.
  const bool acrossIn = page->ymin < row->ymax && row->ymin < page->ymax;
  // Rows beside the area, upright rows of several members and empty rows are judged by alignment
  // alone. Their gaps and widths are not looked at.
  if ((row->realCount > 1 && row->height > row->width) || acrossIn || row->members == nullptr)
    return hasAlignedRowIn(aligned, page, row) ? 3 : 0;
  int64_t gaps = 0, widths = 0;
  int32_t tall = 0;
  const scObject* previous = nullptr;
  for (const scObject* m = row->members; m != nullptr; m = m->next) {
    // One member of character height that fills half its box settles the row at once, whatever the
    // gaps are.
    if (m->height >= page->charMin && m->mass >= int64_t(m->height) * m->width / 2) return 2;
    if (m->height >= page->charMin) ++tall;
    // The gap is signed, so overlapping members reduce the sum.
    if (previous != nullptr) gaps += m->xmin - previous->xmax;
    widths += m->width;
    previous = m;
  }
  // Loose means as much gap as ink width, or nearly nothing there. Widths of 30, 30 and 30 with
  // gaps of 40 and 50 give 90 against 90, so only an aligned row inside can still save the row.
  if (gaps >= widths || (tall <= 1 && widths < row->height / 8)) return hasAlignedRowIn(aligned, page, row) ? 3 : 0;
  return 2;
}

// The verdict on an object wholly outside the active area: a rule running
// along the area close by is a graphic, a mark the line-feature tables found
// on a line of small objects (a leader's dot, a dash) stays a line member as
// it does inside the area, anything else goes.
int objectVerdict(const scPage* page, const scObject* o) {
  if (o->objClass == 8) return 8;
  // At 300 dpi a rule must lie less than 50 pixels from the area and be at most 15 thick.
  const int32_t near = page->dpi / 6, thin = page->dpi / 20;
  // A negative distance means the object reaches past that edge, so it does not count as close to
  // it.
  const auto close = [near](int32_t d) { return d >= 0 && d < near; };
  // A horizontal rule is over ten times as wide as high and longer than an inch. It is matched
  // only against the top and bottom edges, the upright one below only against the left and right.
  if (10 * int64_t(o->height) < o->width && o->width > page->dpi && o->height <= thin &&
      (close(page->ymin - o->ymax) || close(o->ymin - page->ymax)))
    return 16;
  if (10 * int64_t(o->width) < o->height && o->height > page->dpi && o->width <= thin &&
      (close(page->xmin - o->xmax) || close(o->xmin - page->xmax)))
    return 16;
  return 2;
}

}  // namespace

int findPictures(scPage* page) {
  const int32_t b = page->bigSize;
  // findLevel settles for a neighbouring level when level 1 does not exist, so null here means an
  // empty chain.
  scLevel* level = findLevel(page->levels, 1);
  if (level == nullptr) return 1;
  // An object must span three quarters of the content box both ways to count as the whole page. A
  // content width of 2000 asks for 1500.
  const int32_t pageHigh = int32_t(0.75 * (page->contentBox[3] - page->contentBox[1]));
  const int32_t pageWide = int32_t(0.75 * (page->contentBox[2] - page->contentBox[0]));
  bool wholePage = false;
  for (int32_t i = 0; i < level->count && !wholePage; ++i) {
    const scObject* o = level->array[i];
    wholePage = o->objClass == 0 && o->height >= pageHigh && o->width >= pageWide && dense(o);
  }
  // Taking one object that fills the page would sweep up everything inside its box. The
  // full-resolution objects are judged one by one instead.
  if (wholePage) level = findLevel(page->levels, 0);
  for (int32_t i = 0; i < level->count; ++i) {
    scObject* o = level->array[i];
    if (o->objClass != 0 || !large(o, b) || !insideWithTolerance(page, o)) continue;
    const int32_t mn = std::min(o->width, o->height), mx = std::max(o->width, o->height);
    // A dense object becomes a picture unless its sides differ 16 times or more: 1599 x 100 is
    // taken, while 1600 x 100 becomes class 16 like the sparse ones.
    if (dense(o) && mx < 16 * int64_t(mn)) takePicture(page, o);
    else o->objClass = 16;
  }
  // The loop above put class 16 on objects of the level it walked. This pass applies the size and
  // position test to the page's own array, where picture members are passed over because their
  // class is already 4.
  if (!wholePage)
    for (int32_t i = 0; i < page->objectCount; ++i) {
      scObject* o = page->objectArray[i];
      if (o->objClass == 0 && large(o, b) && insideWithTolerance(page, o)) o->objClass = 16;
    }
  return 1;
}

int regionRows(scPage* page, scRegion* region) {
  const int32_t n = page->histogramSize;
  int32_t* h = page->histogram;
  // The histogram belongs to the page and is reused for each region, so counts of the previous one
  // must go first.
  std::fill(h, h + n, 0);
  bool loose = false;
  for (scRow* r = region->rows; r != nullptr; r = r->next) {
    if (completeRow(page, r, 0) == 0) return 0;
    // A height outside the histogram is not counted, but its row still belongs to the region and
    // to its box.
    if (r->height >= 0 && r->height < n) ++h[r->height];
    loose = loose || r->fit == 4;
  }
  if (loose) {
    if (region->rowCount == 1) {
      scRow* r = region->rows;
      // A lone row has no neighbours to take a height from, so its own height doubled is used, and
      // only if it has more than one real member.
      if (r->realCount > 1 && completeRow(page, r, saturate(2 * int64_t(r->height))) == 0) return 0;
    } else {
      smoothPeaks(h, page->histogramWork, n, page->smoothWidth);
      int32_t v0 = 0, v1 = 0;
      const int32_t c = takePeak(h, n, page->smoothWidth, &v0);
      // Only the value of the second peak matters here, its position is dropped. Without a second
      // peak the loose rows are left as they are.
      takePeak(h, n, page->smoothWidth, &v1);
      if (v1 > 0)
        for (scRow* r = region->rows; r != nullptr; r = r->next)
          if (r->fit == 4 && r->height < c - page->smoothWidth && completeRow(page, r, c) == 0) return 0;
    }
  }
  // Completing can change a row's extent, so the box is widened only after the last completeRow
  // call, and the sizes are set after that.
  for (const scRow* r = region->rows; r != nullptr; r = r->next) {
    region->xmin = std::min(region->xmin, r->xmin);
    region->ymin = std::min(region->ymin, r->ymin);
    region->xmax = std::max(region->xmax, r->xmax);
    region->ymax = std::max(region->ymax, r->ymax);
  }
  setRegionSize(region);
  return 1;
}

int buildRegions(scPage* page) {
  if (page->rows == nullptr) return 1;
  sortRows(page);
  // The index is built after sorting because groupRegions walks it in step with the list. It may
  // be null, and grouping then follows the list itself.
  scRowStrips* strips = newRowStrips(page);
  // The result is held until the index is freed, so a failure does not leak it.
  const int built = groupRegions(page, strips);
  freeRowStrips(strips);
  return built;
}

int groupRegions(scPage* page, scRowStrips* strips) {
  int32_t head = 0;
  // Horizontal rows are grouped first, then the others. Each pass looks only at the head of the
  // list and so relies on the order sortRows left; a row with a single real member is accepted in
  // either pass and takes that pass's direction.
  for (int32_t i = 1; i >= 0; --i)
    while (page->rows != nullptr && (page->rows->horizontal == i || page->rows->realCount == 1)) {
      auto* region = static_cast<scRegion*>(heap_alloc_zeroed(1, sizeof(scRegion)));
      // The row has not been unlinked yet, so on failure it still belongs to the page's list.
      if (region == nullptr) return 0;
      scRow* first = page->rows;
      page->rows = first->next;
      if (page->rows != nullptr) page->rows->prev = nullptr;
      first->next = first->prev = nullptr;
      if (strips != nullptr) {
        // List and index must lose the same rows. A row taken from one alone would be offered
        // again or missed.
        head = rowStripsHead(strips, head);
        rowStripsTake(strips, head);
      }
      region->rows = first;
      region->rowCount = 1;
      region->xmin = first->xmin, region->ymin = first->ymin;
      region->xmax = first->xmax, region->ymax = first->ymax;
      // The height range stays tied to the first row. Measured against the latest row, it could
      // drift from small text to large in steps.
      const int32_t h = first->height, sw = page->smoothWidth;
      scRow* last = first;
      // The next row must start within one row height of the last one's bottom. A row ending at
      // 130 with height 31 gives 161, so a start at 160 still joins.
      int64_t limit = int64_t(first->ymax) + first->height;
      // The rows of the band in list order, up to the first starting below it
      // or running the other way; with the index, only those reaching across
      // into the region, as no other can join it.
      int32_t at = head;
      const auto following = [&](scRow* listNext) -> scRow* {
        if (strips == nullptr)
          return listNext != nullptr && listNext->horizontal == i && listNext->ymin < limit ? listNext : nullptr;
        at = rowStripsNext(strips, at, head, region->xmin, region->xmax, limit, i == 1);
        return at < 0 ? nullptr : rowStripsRow(strips, at);
      };
      for (scRow* n = following(page->rows); n != nullptr;) {
        // Joining clears n's next pointer, so the list successor is kept for the walk without an
        // index.
        scRow* next = n->next;
        // With h = 30 and a smoothing width of 3, heights from 12 to 63 join. A row that misses is
        // stepped over and stays on the page for a later region.
        const bool near = n->xmin < region->xmax && n->xmax > region->xmin &&
                          n->height >= h / 2 - sw && n->height <= 2 * int64_t(h) + sw;
        if (near) {
          const int32_t shared = std::min(n->xmax, last->xmax) - std::max(n->xmin, last->xmin);
          // Sharing less than half the narrower width ends the region. For widths of 100 and 140
          // with 39 shared, 39 is below 50, and the row stays in the list.
          if (shared < std::min(n->width, last->width) / 2) break;
          if (n->prev != nullptr) n->prev->next = n->next;
          else page->rows = n->next;
          if (n->next != nullptr) n->next->prev = n->prev;
          n->prev = last;
          n->next = nullptr;
          last->next = n;
          last = n;
          if (strips != nullptr) rowStripsTake(strips, at);
          ++region->rowCount;
          region->xmin = std::min(region->xmin, n->xmin), region->ymin = std::min(region->ymin, n->ymin);
          region->xmax = std::max(region->xmax, n->xmax), region->ymax = std::max(region->ymax, n->ymax);
          // The limit follows the row just joined, so the band moves down with the region.
          limit = int64_t(n->ymax) + n->height;
        }
        n = following(next);
      }
      region->horizontal = i;
      region->transposed = uint8_t(1 - i);
      setRegionSize(region);
      region->next = page->regions;
      if (page->regions != nullptr) page->regions->prev = region;
      page->regions = region;
      ++page->regionCount;
      // The region is linked to the page before its rows are completed, so a failure here leaves
      // it reachable from the page and not lost.
      if (regionRows(page, region) == 0) return 0;
    }
  return 1;
}

int buildColumns(scPage* page) {
  if (page->graphicsPage || page->regions == nullptr) return 1;
  int32_t n = 0;
  for (const scRegion* g = page->regions; g != nullptr; g = g->next) ++n;
  // Regions by their place in the list, the seed order, the joinable regions
  // by left edge, and one column's candidates from above and from below.
  const size_t bytes = size_t(n) * (sizeof(scRegion*) + 4 * sizeof(int32_t) + 1);
  auto* scratch = static_cast<unsigned char*>(heap_alloc(bytes));
  if (scratch == nullptr) return 0;
  auto* regs = reinterpret_cast<scRegion**>(scratch);
  auto* seeds = reinterpret_cast<int32_t*>(regs + n);
  int32_t* byLeft = seeds + n;
  int32_t* up = byLeft + n;
  int32_t* down = up + n;
  auto* taken = reinterpret_cast<uint8_t*>(down + n);
  // Only regions of more than one row join a column; on a page of single-row
  // labels every seed would otherwise walk all the regions of its strip.
  n = 0;
  int32_t joinable = 0;
  for (scRegion* g = page->regions; g != nullptr; g = g->next) {
    seeds[n] = n;
    if (g->rowCount > 1) byLeft[joinable++] = n;
    taken[n] = 0;
    regs[n++] = g;
  }
  // The seed is the remaining region of most rows, the earliest of equals.
  std::stable_sort(seeds, seeds + n, [regs](int32_t a, int32_t b) { return regs[a]->rowCount > regs[b]->rowCount; });
  std::stable_sort(byLeft, byLeft + joinable, [regs](int32_t a, int32_t b) { return regs[a]->xmin < regs[b]->xmin; });
  // Unlinks the region from the page and marks its place as taken. The entries of regs stay put,
  // so the indices in the sorted arrays remain valid.
  const auto take = [page, &taken](scRegion* g, int32_t i) {
    if (g->prev != nullptr) g->prev->next = g->next;
    else page->regions = g->next;
    if (g->next != nullptr) g->next->prev = g->prev;
    g->next = g->prev = nullptr;
    taken[i] = 1;
  };
  // Seeds of a single row come last, when all regions of more rows are taken, so each of them
  // becomes a column of its own.
  for (int32_t s = 0; s < n; ++s) {
    if (taken[seeds[s]]) continue;
    const int32_t seedIndex = seeds[s];
    scRegion* seed = regs[seedIndex];
    auto* column = static_cast<scColumn*>(heap_alloc_zeroed(1, sizeof(scColumn)));
    // Columns finished so far stay on the page, and the seed is still in the region list because
    // it is taken only afterwards.
    if (column == nullptr) {
      heap_free(scratch);
      return 0;
    }
    take(seed, seedIndex);
    column->regions = seed;
    column->regionCount = 1;
    column->transposed = seed->transposed;
    column->xmin = seed->xmin, column->ymin = seed->ymin, column->xmax = seed->xmax, column->ymax = seed->ymax;
    setColumnSize(column);
    // The average height per row widens the band on both sides. A seed 300 high with 10 rows,
    // spanning 100 to 500, accepts regions between 70 and 530.
    const int32_t p = seed->height / std::max(1, seed->rowCount);
    const int64_t bandLo = int64_t(column->xmin) - p, bandHi = int64_t(column->xmax) + p;
    const int32_t w0 = column->width;
    // Candidates lie within the band; a region's left edge never passes its right.
    int32_t count = 0;
    // The search needs byLeft sorted by left edge. It skips the regions starting left of the band,
    // and the loop stops at the first one starting right of it.
    const int32_t* from = std::partition_point(byLeft, byLeft + joinable, [&](int32_t i) { return regs[i]->xmin < bandLo; });
    for (const int32_t* it = from; it != byLeft + joinable && regs[*it]->xmin <= bandHi; ++it) {
      const scRegion* g = regs[*it];
      if (taken[*it] || g->horizontal != seed->horizontal || g->xmax > bandHi) continue;
      up[count] = down[count] = *it;
      ++count;
    }
    // Nearest first, the earlier in the list of equals.
    std::sort(up, up + count, [regs](int32_t a, int32_t b) {
      return regs[a]->ymax != regs[b]->ymax ? regs[a]->ymax > regs[b]->ymax : a < b;
    });
    std::sort(down, down + count, [regs](int32_t a, int32_t b) {
      return regs[a]->ymin != regs[b]->ymin ? regs[a]->ymin < regs[b]->ymin : a < b;
    });
    // The column only grows, so what lies inside its extent stays behind it.
    int32_t upFrom = 0, downFrom = 0;
    // The tolerance is a quarter of the seed's width, but the comparison uses the column's present
    // width. A region that fails now may fit after the column widens, so each round searches the
    // remaining candidates anew.
    const auto fits = [&](int32_t i) {
      return !taken[i] && std::abs(int64_t(regs[i]->width) - column->width) < w0 / 4;
    };
    scRegion* top = seed;
    scRegion* bottom = seed;
    for (;;) {
      while (upFrom < count && regs[up[upFrom]]->ymax >= column->ymin) ++upFrom;
      while (downFrom < count && regs[down[downFrom]]->ymin <= column->ymax) ++downFrom;
      int32_t aboveIndex = -1, belowIndex = -1;
      for (int32_t k = upFrom; k < count && aboveIndex < 0; ++k)
        if (fits(up[k])) aboveIndex = up[k];
      for (int32_t k = downFrom; k < count && belowIndex < 0; ++k)
        if (fits(down[k])) belowIndex = down[k];
      scRegion* above = aboveIndex >= 0 ? regs[aboveIndex] : nullptr;
      scRegion* below = belowIndex >= 0 ? regs[belowIndex] : nullptr;
      // The gap must be smaller than the column is high. Both sides are tested before either
      // joins, so a region added above cannot help the one below in the same round.
      const bool joinAbove = above != nullptr && column->ymin - above->ymax < column->height;
      const bool joinBelow = below != nullptr && below->ymin - column->ymax < column->height;
      if (joinAbove) {
        // take clears the region's links, so it has to run before the region is tied to the
        // column.
        take(above, aboveIndex);
        above->next = top;
        top->prev = above;
        top = above;
        column->regions = above;
        column->ymin = above->ymin;
        column->xmin = std::min(column->xmin, above->xmin), column->xmax = std::max(column->xmax, above->xmax);
        ++column->regionCount;
      }
      if (joinBelow) {
        take(below, belowIndex);
        below->prev = bottom;
        bottom->next = below;
        bottom = below;
        column->ymax = below->ymax;
        column->xmin = std::min(column->xmin, below->xmin), column->xmax = std::max(column->xmax, below->xmax);
        ++column->regionCount;
      }
      if (!joinAbove && !joinBelow) break;
      // The new height and width count from the next round on, so a taller column can bridge
      // larger gaps.
      setColumnSize(column);
    }
    column->next = page->columns;
    if (page->columns != nullptr) page->columns->prev = column;
    page->columns = column;
    ++page->columnCount;
  }
  heap_free(scratch);
  return 1;
}

int findMargins(scPage* page) {
  // The page must measure at least 7 by 9 inches, either way round. At 300 dpi that is 2100 x 2700
  // pixels; smaller pages keep their active area.
  const int64_t shorter = std::min(page->width, page->height), longer = std::max(page->width, page->height);
  if (page->graphicsPage || shorter < 7 * int64_t(page->dpi) || longer < 9 * int64_t(page->dpi) ||
      page->columns == nullptr)
    return 1;
  // The sum of region areas is positive when horizontal text covers more of the page, and negative
  // when upright text does.
  int64_t vote = 0;
  for (const scColumn* c = page->columns; c != nullptr; c = c->next)
    for (const scRegion* g = c->regions; g != nullptr; g = g->next) vote += g->horizontal ? g->area : -int64_t(g->area);
  bool any = false;
  int32_t xl = 0, yt = 0, xr = 0, yb = 0;
  for (const scColumn* c = page->columns; c != nullptr; c = c->next) {
    int32_t x0 = c->xmin, y0 = c->ymin, x1 = c->xmax, y1 = c->ymax, wide = c->width;
    // A transposed column holds its box with the axes exchanged. Swapping brings it to page
    // coordinates, where its height is the extent across the page.
    if (c->transposed) {
      std::swap(x0, y0), std::swap(x1, y1);
      wide = c->height;
    }
    bool counts = c->transposed && vote < 0;
    // A column spanning a fifth of the shorter side counts by itself, 510 pixels out of 2550. A
    // narrower one needs a horizontal row with at least three strong members of character height.
    if (!counts) counts = 5 * int64_t(wide) >= shorter;
    for (const scRegion* g = c->regions; g != nullptr && !counts; g = g->next)
      for (const scRow* r = g->rows; r != nullptr && !counts; r = r->next) {
        if (!r->horizontal || r->realCount <= 3) continue;
        int32_t strong = 0;
        for (const scObject* m = r->members; m != nullptr; m = m->next)
          if (m->height >= page->charMin && m->mpRatio >= page->mpRatioLimit) ++strong;
        counts = strong > 2;
      }
    if (!counts) continue;
    if (!any) xl = x0, yt = y0, xr = x1, yb = y1;
    xl = std::min(xl, x0), yt = std::min(yt, y0), xr = std::max(xr, x1), yb = std::max(yb, y1);
    any = true;
  }
  if (!any) return 1;
  const int64_t content = int64_t(page->contentBox[3] - page->contentBox[1]) *
                          int64_t(page->contentBox[2] - page->contentBox[0]) / 4;
  // The text box must cover more than a quarter of the content box, otherwise the active area is
  // left alone. A 2000 x 3000 content box asks for more than 1500000.
  if (content >= int64_t(yb - yt) * (xr - xl)) return 1;
  // At 300 dpi 6 pixels are left around the text. The left and top edges are held at 0, the right
  // and bottom ones at the present active area.
  const int32_t t = page->dpi / 50;
  page->xmin = std::max(0, xl - t);
  page->xmax = std::min(xr + t, page->xmax);
  page->ymin = std::max(0, yt - t);
  page->ymax = std::min(yb + t, page->ymax);
  return 1;
}

int classifyBorderObjects(scPage* page) {
  if (page->xmin >= page->xmax || page->ymin >= page->ymax) return 0;
  const int32_t b = page->bigSize;
  // This comes before the test for a graphics page, so large objects get their class on such pages
  // too.
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    if (o->objClass == 0 && (o->height > b || o->width > b) && insideWithTolerance(page, o)) o->objClass = 4;
  }
  if (page->graphicsPage) return 1;
  // Rows are turned before the index is built, as it is valid only while they do not move.
  for (int32_t i = 0; i < page->rowCount; ++i) toPageCoordinates(page->rowArray[i]);
  // Rows stay put from here on; without memory for the index each verdict scans every row.
  scAlignedRows* aligned = newAlignedRows(page);
  for (int32_t i = 0; i < page->rowCount; ++i) {
    scRow* r = page->rowArray[i];
    // A row counts as outside when more than half of its width or height passes one edge. A row
    // 200 wide has to stick out by 101.
    const bool outside = page->xmin - r->xmin > r->width / 2 || r->xmax - page->xmax > r->width / 2 ||
                         page->ymin - r->ymin > r->height / 2 || r->ymax - page->ymax > r->height / 2;
    if (!outside || rowVerdict(page, r, aligned) != 0) continue;
    bool thick = false;
    for (const scObject* m = r->members; m != nullptr; m = m->next) thick = thick || m->mpRatio >= 200;
    // Without a member of 200 or more all fall below the limit, and the whole row goes. With one,
    // only members under the page's own ratio limit go, so the heavier strokes remain.
    const int32_t limit = thick ? page->mpRatioLimit : 200;
    for (scObject* m = r->members; m != nullptr; m = m->next)
      if (m->mpRatio < limit) m->objClass = 2;
  }
  freeAlignedRows(aligned);
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    if (o->objClass == 2) continue;
    // Objects in no transposed row may still be in exchanged coordinates, and the test against the
    // area needs the page's.
    if (o->transposed) transposeObject(o);
    const bool outside = o->xmax < page->xmin || o->xmin > page->xmax || o->ymax < page->ymin || o->ymin > page->ymax;
    if (!outside) continue;
    const int32_t mn = std::min(o->width, o->height), mx = std::max(o->width, o->height);
    // Large objects up to ten times as long as wide keep class 4 even out here: 1000 x 100 stays,
    // 1001 x 100 is judged again.
    if (o->objClass == 4 && mx <= 10 * int64_t(mn)) continue;
    o->objClass = uint8_t(o->mpRatio >= 250 ? 4 : objectVerdict(page, o));
  }
  return 1;
}
