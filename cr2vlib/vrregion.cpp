// The fill raster of a thick region, its disc painting and slicing, and the
// recognition of a slice as a dot or a polygon.
#include "cr2vlib/vrregion.h"

#include <algorithm>
#include <cmath>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

// Keeps painted spans as sorted, separate runs per row and takes them out again as vertical slices
// that become fill items. PaintDisc feeds PRTITION2 span by span; GetFillSlice then empties the
// raster from the top, and OutlineFillSlice turns one slice's lists into two segmented edges, from
// which FILLRCG makes a dot or a polygon. The raster owns its runs, and a row's near pointer has
// to move whenever the run it names is freed.
constexpr const char* kSource = "cr2vlib/source/vrcadvtr";

FillRun* newRun(uint16_t first, uint16_t last) {
  auto* run = static_cast<FillRun*>(ogmmHeapMalloc(sizeof(FillRun)));
  if (run == nullptr) {
    vrLogError(kSource, 2630, VR_LEVEL_FATAL, VR_ERR_NOMEM, "PRTITION2 - Insufficient memory",
               nullptr, 0);
    return nullptr;
  }
  *run = {nullptr, nullptr, first, last};
  return run;
}

// Takes the run out of its row but neither frees it nor touches the row's near pointer; the
// callers do both.
void unlink(FillRun** head, FillRun* run) {
  if (run->prev != nullptr) run->prev->next = run->next;
  else *head = run->next;
  if (run->next != nullptr) run->next->prev = run->prev;
}

int32_t rowCount(const FillRaster* raster) {
  return raster->lastRow >= raster->firstRow ? raster->lastRow - raster->firstRow + 1 : 0;
}

int32_t segmentCount(const vrSegment* list) {
  int32_t n = 0;
  while (list[n].startX != VR_LIST_END) ++n;
  return n;
}

// Whether an edge bows out to the side that sign (1 left, -1 right) names:
// its middle vertex against the chord from its first to its last point.
bool bulges(const vrSegment* edge, int32_t segments, int sign) {
  const int64_t x0 = edge[0].startX, y0 = edge[0].startY;
  const int64_t xm = edge[segments / 2].startX, ym = edge[segments / 2].startY;
  const int64_t xn = edge[segments - 1].endX, yn = edge[segments - 1].endY;
  // Rows grow downward, so a positive product puts the middle vertex on the left: from (10,0) to
  // (10,20) with the middle at (4,10) it is 10 * 0 - 20 * (-6) = 120.
  const int64_t cross = (ym - y0) * (xn - x0) - (yn - y0) * (xm - x0);
  return sign > 0 ? cross > 0 : cross < 0;
}

int64_t edgeLength(const vrSegment* edge, int32_t segments) {
  int64_t sum = 0;
  for (int32_t s = 0; s < segments; ++s) {
    const double dx = double(edge[s].endX) - edge[s].startX;
    const double dy = double(edge[s].endY) - edge[s].startY;
    sum += int64_t(std::sqrt(dx * dx + dy * dy));
  }
  return sum;
}

bool isRound(const vrSegment* left, int32_t nl, const vrSegment* right, int32_t nr,
             int64_t area) {
  if (nl < 3 || nr < 3 || area <= 0) return false;
  int64_t lo = 65535, hi = 0;
  for (int32_t s = 0; s < nl; ++s) lo = std::min<int64_t>({lo, left[s].startX, left[s].endX});
  for (int32_t s = 0; s < nr; ++s) hi = std::max<int64_t>({hi, right[s].startX, right[s].endX});
  const int64_t w = hi - lo + 1;
  const int64_t h = int64_t(left[nl - 1].endY) - right[0].startY + 1;
  if (w <= 0 || h <= 0) return false;
  // A disc fills about 78 percent of its bounding box (π/4), inside the 75 to 85 accepted here.
  const int64_t fill = area * 100 / (w * h);
  if (fill < 75 || fill > 85) return false;
  if (std::max(w, h) * 10 / std::min(w, h) >= 12) return false;
  if (!bulges(left, nl, 1) || !bulges(right, nr, -1)) return false;
  const int64_t perimeter = edgeLength(left, nl) + edgeLength(right, nr) +
                            (int64_t(right[nr - 1].endX) - left[nl - 1].endX) +
                            (int64_t(right[0].startX) - left[0].startX);
  // P² / A to the nearest integer, halves up; a disc gives 4π.
  const int64_t ratio = (2 * perimeter * perimeter + area) / (2 * area);
  return ratio >= 10 && ratio <= 13;
}

vrFillItem* newItem(int16_t kind, int16_t count, uint64_t dataBytes) {
  auto* item = static_cast<vrFillItem*>(ogmmHeapCalloc(1, sizeof(vrFillItem) + dataBytes));
  if (item == nullptr) {
    vrLogError(kSource, 2810, VR_LEVEL_FATAL, VR_ERR_NOMEM, "FILLRCG - Insufficient memory",
               nullptr, 0);
    return nullptr;
  }
  item->kind = kind;
  item->count = count;
  return item;
}

}  // namespace

FillRaster* CreateFillRaster(int32_t firstRow, int32_t lastRow) {
  auto* raster = static_cast<FillRaster*>(ogmmHeapCalloc(1, sizeof(FillRaster)));
  if (raster == nullptr) return nullptr;
  raster->firstRow = firstRow;
  raster->lastRow = lastRow;
  // The row heads and their search starts in one allocation.
  const uint64_t rows = uint64_t(std::max(rowCount(raster), 1));
  raster->rows = static_cast<FillRun**>(ogmmHeapCalloc(2 * rows, sizeof(FillRun*)));
  if (raster->rows == nullptr) {
    ogmmHeapFree(raster);
    return nullptr;
  }
  raster->near = raster->rows + rows;
  return raster;
}

void FreeFillRaster(FillRaster* raster) {
  if (raster == nullptr) return;
  for (int32_t i = 0, n = rowCount(raster); i < n; ++i)
    for (FillRun* run = raster->rows[i]; run != nullptr;) {
      FillRun* next = run->next;
      ogmmHeapFree(run);
      run = next;
    }
  ogmmHeapFree(raster->rows);
  ogmmHeapFree(raster);
}

// The first run of a row that reaches column x0 - 1 or beyond (the one a
// span from x0 merges with or goes before), or null when none does, with the
// run before it; found from the row's last touched run, the runs' ends rising
// left to right.
FillRun* firstReaching(FillRun* head, FillRun* near, int32_t x0, FillRun*& before) {
  // near may lie on either side of x0: the start first moves left, while the run before still
  // reaches x0 - 1, and then right, past runs that end too early.
  FillRun* run = near != nullptr ? near : head;
  while (run != nullptr && run->prev != nullptr && run->prev->last + 1 >= x0) run = run->prev;
  before = run != nullptr ? run->prev : nullptr;
  for (; run != nullptr && run->last + 1 < x0; before = run, run = run->next) {
  }
  return run;
}

int PRTITION2(FillRaster* raster, int32_t y, int32_t x0, int32_t x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, 65535);
  if (y < raster->firstRow || y > raster->lastRow || x0 > x1) return 1;
  FillRun** head = &raster->rows[y - raster->firstRow];
  FillRun*& near = raster->near[y - raster->firstRow];
  FillRun* before;
  FillRun* run = firstReaching(*head, near, x0, before);
  // run already ends at x0 - 1 or later, so only its first column needs testing: with 10 to 20 in
  // the row, 21 to 25 touches it and the two become 10 to 25.
  if (run != nullptr && x1 + 1 >= run->first) {
    run->first = uint16_t(std::min<int32_t>(run->first, x0));
    run->last = uint16_t(std::max<int32_t>(run->last, x1));
    // The grown run may now reach its followers, which are absorbed to keep the row's runs apart.
    // The run before needs no test, since it ends before x0 - 1.
    while (run->next != nullptr && run->next->first <= run->last + 1) {
      FillRun* gone = run->next;
      run->last = std::max(run->last, gone->last);
      unlink(head, gone);
      ogmmHeapFree(gone);
    }
    // near may have named one of the runs just freed, so this also keeps it valid.
    near = run;
    return 1;
  }
  FillRun* added = newRun(uint16_t(x0), uint16_t(x1));
  if (added == nullptr) return 0;
  added->prev = before;
  added->next = run;
  if (before != nullptr) before->next = added;
  else *head = added;
  if (run != nullptr) run->prev = added;
  near = added;
  return 1;
}

// Walks one eighth of the circle, i rising while r shrinks, and mirrors each step into rows y ± i
// and y ± r. As r drops by at most one per step and the loop runs until r is no more than i + 1,
// no row between is left out.
int PaintDisc(FillRaster* raster, int32_t x, int32_t y, int32_t r) {
  if (r < 1) return 1;
  // d holds i² + r² - r - R² - 1 for the asked radius R without multiplying. For R = 3 it runs -4,
  // -3, 0, so r stays 3: rows up to 2 away get 7 columns, the rows 3 away get 5.
  int32_t i = -1, e = -2, d = -r, t = 2 * r;
  do {
    ++i;
    d += e + 1;
    e += 2;
    if (d > 0) {
      --r;
      d += 2 - t;
      t -= 2;
    }
    if (!PRTITION2(raster, y + i, x - r, x + r) || !PRTITION2(raster, y - i, x - r, x + r) ||
        !PRTITION2(raster, y + r, x - i, x + i) || !PRTITION2(raster, y - r, x - i, x + i))
      return 0;
  } while (r > i + 1);
  return 1;
}

int32_t GetFillSlice(FillRaster* raster, uint16_t* firsts, uint16_t* lasts, uint16_t* rows,
                     int32_t* area) {
  *area = 0;
  const int32_t n = rowCount(raster);
  int32_t row = 0;
  while (row < n && raster->rows[row] == nullptr) ++row;
  int32_t count = 0;
  FillRun* taken = row < n ? raster->rows[row] : nullptr;
  while (taken != nullptr) {
    firsts[count] = taken->first;
    lasts[count] = taken->last;
    rows[count] = uint16_t(raster->firstRow + row);
    *area += taken->last - taken->first + 1;
    ++count;
    const uint16_t first = taken->first, last = taken->last;
    // The search start must not name the run about to be freed.
    if (raster->near[row] == taken) raster->near[row] = taken->next;
    unlink(&raster->rows[row], taken);
    ogmmHeapFree(taken);
    // A slice cut off at the limit leaves its lower rows in the raster for the next call.
    if (count == VR_SLICE_MAX_RUNS || ++row >= n) break;
    taken = raster->rows[row];
    while (taken != nullptr && taken->last < first) taken = taken->next;
    // The slice ends where no run shares a column with the one above: below 10 to 20, a run 0 to 9
    // is passed over and one starting at 21 is too far right.
    if (taken != nullptr && taken->first > last) taken = nullptr;
  }
  firsts[count] = lasts[count] = rows[count] = VR_LIST_END;
  return count;
}

vrFillItem* FILLRCG(vrFillWork* work, int32_t area) {
  const int32_t nl = segmentCount(work->left), nr = segmentCount(work->right);
  if (nl < 1 || nr < 1) return nullptr;
  const vrJunction* j = work->junction;
  if (j != nullptr && isRound(work->left, nl, work->right, nr, area)) {
    vrFillItem* dot = newItem(VR_FILL_DOT, 0, 3 * sizeof(uint16_t));
    if (dot == nullptr) return nullptr;
    uint16_t* data = vrFillDot(dot);
    data[0] = uint16_t(j->centreX);
    data[1] = uint16_t(j->centreY);
    // Half the width in pixels, rounded: width counts fifths, so 47 (9.4 pixels) gives 52 / 10 =
    // 5.
    data[2] = uint16_t((j->width + 5) / 10);
    return dot;
  }
  const int32_t count = nl + nr + 2;
  vrFillItem* polygon =
      newItem(VR_FILL_POLYGON, int16_t(count), (2 * uint64_t(count) + 1) * sizeof(int16_t));
  if (polygon == nullptr) return nullptr;
  int16_t* p = vrFillPoints(polygon);
  auto put = [&p](uint16_t x, uint16_t y) {
    *p++ = int16_t(x);
    *p++ = int16_t(y);
  };
  // Down the left edge and back up the right one, so the outline closes. One point per segment
  // plus a final one per edge gives the nl + nr + 2 vertices allocated above.
  for (int32_t s = 0; s < nl; ++s) put(work->left[s].startX, work->left[s].startY);
  put(work->left[nl - 1].endX, work->left[nl - 1].endY);
  for (int32_t s = nr - 1; s >= 0; --s) put(work->right[s].endX, work->right[s].endY);
  put(work->right[0].startX, work->right[0].startY);
  *p = -1;
  return polygon;
}

vrFillItem* OutlineFillSlice(vrFillWork* work, const uint16_t* firsts, const uint16_t* lasts,
                             const uint16_t* rows, int32_t count, int32_t area) {
  if (count < 2) return nullptr;
  // A tolerance beyond every vertex's distance from its edge's chord leaves
  // one segment per edge, so the loop ends.
  for (int32_t t = VR_MIN_TOLERANCE;; ++t) {
    work->edge.tolerance = t;
    const int32_t nl = PartitionToSegments(&work->edge, work->left, firsts, rows, count);
    const int32_t nr = PartitionToSegments(&work->edge, work->right, lasts, rows, count);
    if (nl == 0 || nr == 0) return nullptr;
    // The same vertex count FILLRCG uses: edges of 130 segments each give 262 vertices and go
    // round again with a coarser tolerance.
    if (nl + nr + 2 <= VR_FILL_MAX_VERTICES) break;
  }
  return FILLRCG(work, area);
}
