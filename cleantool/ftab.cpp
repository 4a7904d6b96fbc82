// The feature tables of small-object length per long thin cell, their filter
// against neighbouring cells, and the check of each strong cell for small
// objects on one centre line. Horizontal and vertical passes are one code
// seen through an axis swap: "along" is x for the horizontal pass, y for the
// vertical one.
#include "cleantool/ftab.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The table of the pass under way: fmaxy rows of fmaxx cells, sums in 32 bits
// (a dense cell would wrap 16).
struct FeatureTable {
  int32_t* cells = nullptr;
  int32_t fmaxx = 0, fmaxy = 0, stride = 0;
};
FeatureTable table;

constexpr int32_t kMaxCandidates = 500;
constexpr uint8_t kLineMember = 8;

// An object's box seen with the pass's axes: along and across.
struct Span {
  int32_t alongMin, alongMax, acrossMin, acrossMax, alongSize, acrossSize;
};
Span spanOf(const scObject* o, bool vertical) {
  return vertical ? Span{o->ymin, o->ymax, o->xmin, o->xmax, o->height, o->width}
                  : Span{o->xmin, o->xmax, o->ymin, o->ymax, o->width, o->height};
}

// Cell (line, position): line counts across the pass's lines, position along them.
int32_t& cellAt(int32_t line, int32_t position, bool vertical) {
  return vertical ? table.cells[int64_t(position) * table.stride + line]
                  : table.cells[int64_t(line) * table.stride + position];
}

// alongCell: the cell size along the lines, acrossCell: across them.
int makeTable(scPage* page, int32_t alongCell, int32_t acrossCell, int32_t minsize, int32_t countsave,
              bool vertical) {
  free_ftab();
  if (page == nullptr || alongCell <= 0 || acrossCell <= 0 || page->width <= 0 || page->height <= 0) return 0;
  const int32_t xsize = vertical ? acrossCell : alongCell, ysize = vertical ? alongCell : acrossCell;
  const int64_t fmaxx = page->width / xsize + 1, fmaxy = page->height / ysize + 1;
  auto* cells = static_cast<int32_t*>(heap_alloc_zeroed(uint64_t(fmaxx * fmaxy), sizeof(int32_t)));
  if (cells == nullptr) return 0;
  table = {cells, int32_t(fmaxx), int32_t(fmaxy), int32_t(fmaxx)};
  const int32_t lines = int32_t(vertical ? fmaxx : fmaxy), positions = int32_t(vertical ? fmaxy : fmaxx);

  for (int32_t i = 0; i < page->objectCount; ++i) {
    const scObject* o = page->objectArray[i];
    if (countsave == 0 && o->objClass != 0) continue;
    const Span s = spanOf(o, vertical);
    if (s.acrossSize > acrossCell) continue;
    // The vertical pass always wants some length; strict noise wants both sides.
    if (vertical && (s.alongSize < minsize || (page->strictNoise != 0 && s.acrossSize < minsize))) continue;
    if (!vertical && page->strictNoise != 0 && s.acrossSize < minsize && s.alongSize < minsize) continue;
    if (s.alongMin < 0 || s.acrossMin < 0) continue;
    const int32_t line = s.acrossMin / acrossCell;
    const int32_t c0 = s.alongMin / alongCell, c1 = s.alongMax / alongCell;
    if (line >= lines || c1 >= positions || c0 > c1) continue;
    if (c0 == c1) {
      cellAt(line, c0, vertical) += s.alongSize;
      continue;
    }
    cellAt(line, c0, vertical) += (c0 + 1) * alongCell - s.alongMin;
    for (int32_t c = c0 + 1; c < c1; ++c) cellAt(line, c, vertical) += alongCell;
    cellAt(line, c1, vertical) += s.alongMax - c1 * alongCell;
  }

  // A cell stands out when it holds more than its neighbours two and three
  // lines away on either side; the three outer lines at each end stay.
  std::vector<int32_t> before(size_t(lines), 0);
  for (int32_t p = 0; p < positions; ++p) {
    for (int32_t l = 0; l < lines; ++l) before[size_t(l)] = cellAt(l, p, vertical);
    for (int32_t l = 3; l <= lines - 4; ++l) {
      const int64_t around = int64_t(before[size_t(l - 3)]) + before[size_t(l - 2)] + before[size_t(l + 2)] +
                             before[size_t(l + 3)];
      cellAt(l, p, vertical) = int32_t(std::max<int64_t>(0, before[size_t(l)] - around / 4));
    }
  }
  return 1;
}

struct Rect {
  int32_t x0, y0, x1, y1;
};

// The small objects around one strong cell: marked when they lie on one
// centre line. 0 when the query could not be made or grown; nothing is marked
// from a cell whose objects were not all seen.
int examineCell(scPage* page, int32_t line, int32_t position, int32_t alongCell, int32_t acrossCell, int32_t ext,
                int32_t linetol, double varthresh, int32_t minmeanmass, bool vertical) {
  const int32_t a0 = position * alongCell, c0 = line * acrossCell;  // the cell's corner
  const int32_t alongLimit = (vertical ? page->height : page->width) - 1;
  const int32_t qa0 = std::max(0, a0 - ext), qa1 = std::min(alongLimit, a0 + ext + alongCell);
  const Rect r = vertical ? Rect{c0, qa0, c0 + acrossCell + 3, qa1} : Rect{qa0, c0, qa1, c0 + acrossCell + 3};
  scQuery* query = newQuery(&page->queries);
  if (query == nullptr) return 0;
  if (queryGrid(&page->grid, r.x0, r.y0, r.x1, r.y1, acrossCell, query, 0, 0xFF) == 0) {
    releaseQuery(query);
    return 0;
  }
  scObject* candidates[kMaxCandidates];
  int32_t candidateCount = 0;
  int64_t n = 0, massSum = 0;
  double weight = 0, first = 0, second = 0;
  for (int32_t i = 0; i < query->count; ++i) {
    scObject* o = query->items[i];
    const Span s = spanOf(o, vertical);
    if (s.acrossSize > 3 * acrossCell / 2 || s.acrossMin < c0 - acrossCell || s.acrossMax > c0 + 2 * acrossCell ||
        s.alongMin < qa0 || s.alongMax > qa1)
      continue;
    ++n;
    massSum += o->mass;
    if ((o->objClass & 0xBF) != 0) continue;
    if (candidateCount < kMaxCandidates) candidates[candidateCount++] = o;
    if (o->mass > 7) {
      const double centre = double((s.acrossMin + s.acrossMax) / 2 - c0);
      weight += o->mass;
      first += o->mass * centre;
      second += o->mass * centre * centre;
    }
  }
  releaseQuery(query);
  const double mean = weight > 0 ? first / weight : 0;
  const double variance = weight > 0 ? second / weight - mean * mean : 0;
  const int64_t meanMass = n > 0 ? massSum / n : 0;
  if (variance > varthresh || meanMass < minmeanmass) return 1;
  const int64_t centreLine = std::llround(mean);
  for (int32_t i = 0; i < candidateCount; ++i) {
    scObject* o = candidates[i];
    const Span s = spanOf(o, vertical);
    if (o->width < 3 || o->height < 3) continue;
    if (linetol == 0 || (s.acrossMin - c0 <= centreLine + linetol && s.acrossMax - c0 >= centreLine - linetol))
      o->objClass = kLineMember;
  }
  return 1;
}

int saveTable(scPage* page, int32_t alongCell, int32_t acrossCell, int32_t ext, int32_t lthresh, double varthresh,
              int32_t linetol, int32_t minmeanmass, bool vertical) {
  if (page == nullptr || table.cells == nullptr || alongCell <= 0 || acrossCell <= 0) return 0;
  // Columns of the table outside, rows inside, whichever the pass.
  for (int32_t column = 0; column < table.fmaxx; ++column)
    for (int32_t row = 0; row < table.fmaxy; ++row) {
      if (table.cells[int64_t(row) * table.stride + column] <= lthresh) continue;
      const int32_t line = vertical ? column : row, position = vertical ? row : column;
      if (examineCell(page, line, position, alongCell, acrossCell, ext, linetol, varthresh, minmeanmass,
                      vertical) == 0)
        return 0;
    }
  return 1;
}

// The default parameters of a pass, scaled to the page's resolution.
struct PassParameters {
  int32_t along = 320, across = 8, ext = 80, minsize = 3, countsave = 0, lthresh = 32;
  double varthresh = 12.2;
  int32_t linetol = 2, minmeanmass = 2;
};
PassParameters scaledParameters(int32_t dpi) {
  PassParameters p;
  if (dpi < 100) return p;
  auto scale = [dpi](int32_t v) { return int32_t(int64_t(v) * dpi / 300); };
  p.along = scale(p.along);
  p.across = scale(p.across);
  p.ext = scale(p.ext);
  p.minsize = scale(p.minsize);
  p.linetol = scale(p.linetol);
  p.varthresh = dpi * (dpi * p.varthresh / 300) / 300;
  p.minmeanmass = int32_t(int64_t(dpi) * (int64_t(p.minmeanmass) * dpi / 300) / 300);
  return p;
}

}  // namespace

void free_ftab() {
  heap_free(table.cells);
  table = FeatureTable{};
}

int32_t ftab_cell(int32_t row, int32_t column) {
  if (table.cells == nullptr || row < 0 || column < 0 || row >= table.fmaxy || column >= table.fmaxx) return 0;
  return table.cells[int64_t(row) * table.stride + column];
}

int make_ftab_h(scPage* page, int32_t xsize, int32_t ysize, int32_t xext, int32_t minsize, int32_t countsave) {
  (void)xext;  // the reach beyond the cell matters only to the examination
  return makeTable(page, xsize, ysize, minsize, countsave, false);
}

int make_ftab_v(scPage* page, int32_t xsize, int32_t ysize, int32_t yext, int32_t minsize, int32_t countsave) {
  (void)yext;
  return makeTable(page, ysize, xsize, minsize, countsave, true);
}

int save_ftab_h(scPage* page, int32_t xsize, int32_t ysize, int32_t xext, int32_t lthresh, double varthresh,
                int32_t linetol, int32_t minmeanmass) {
  return saveTable(page, xsize, ysize, xext, lthresh, varthresh, linetol, minmeanmass, false);
}

int save_ftab_v(scPage* page, int32_t xsize, int32_t ysize, int32_t yext, int32_t lthresh, double varthresh,
                int32_t linetol, int32_t minmeanmass) {
  return saveTable(page, ysize, xsize, yext, lthresh, varthresh, linetol, minmeanmass, true);
}

int run_ftab_h(scPage* page) {
  if (page == nullptr) return 1;
  const PassParameters p = scaledParameters(page->dpi);
  if (make_ftab_h(page, p.along, p.across, p.ext, p.minsize, p.countsave) != 0)
    save_ftab_h(page, p.along, p.across, p.ext, p.lthresh, p.varthresh, p.linetol, p.minmeanmass);
  free_ftab();
  return 1;
}

int run_ftab_v(scPage* page) {
  if (page == nullptr) return 1;
  const PassParameters p = scaledParameters(page->dpi);
  if (make_ftab_v(page, p.across, p.along, p.ext, p.minsize, p.countsave) != 0)
    save_ftab_v(page, p.across, p.along, p.ext, p.lthresh, p.varthresh, p.linetol, p.minmeanmass);
  free_ftab();
  return 1;
}
