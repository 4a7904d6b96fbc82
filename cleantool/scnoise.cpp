// Noisy cells and speck classes. Patches grow from strong cells through
// their 3 x 3 neighbourhoods on a stack of pending cells; the speck test
// then looks only inside the patches, where small objects are dense.
#include "cleantool/scnoise.h"

#include <algorithm>
#include <cmath>


namespace {

// Shared by all pages: countNoise sets it from the page's resolution and classifyNoise reads it
// through scSmallSize. Count a page's noise before classifying it, or the size of the previous
// page applies.
int32_t smallSize = 5;

struct Pending {
  Pending* next;
  int32_t row, column;
};

struct Thresholds {
  int32_t size, lightLimit, heavyLimit, areaPerColumn, pctShort, heavyMass;
};

Thresholds thresholdsFor(double R) {
  Thresholds t = R < 300 ? Thresholds{10, 50, 66, 33, 40, 0} : Thresholds{15, 75, 100, 50, 35, 0};
  // The mass above which the heavier ratio limit applies grows with resolution: 40 at 200 dpi, 50
  // at 300.
  t.heavyMass = int32_t((R - 100) / 10 + 30);
  return t;
}

// The resolution as given when it is the one the page's thresholds came
// from, else the page's own (a missing one counts as 200).
double pageResolution(const scPage* page) {
  const double given = page->image != nullptr ? page->image->columnDPI : 0.0;
  return std::isfinite(given) && int32_t(given) == page->dpi ? given : double(page->dpi);
}

bool isSpeck(const scObject* o, const Thresholds& t, int32_t singles, int32_t others) {
  const int32_t limit = o->mass > t.heavyMass ? t.heavyLimit : t.lightLimit;
  if (o->mpRatio > limit) return false;
  // Where single pixels outnumber the other small objects five to one, only the mass decides. This
  // also holds when the cell has no small objects at all, as 0 >= 0.
  if (singles >= 5 * others) return o->mass < 6;
  // Higher ratios have already returned, so the second alternative decides only for objects
  // exactly at the limit.
  const bool candidate =
      o->mpRatio < limit ||
      (o->width >= t.size && o->height >= t.size &&
       int64_t(o->width) * o->height / std::max<int16_t>(o->numcols, 1) < t.areaPerColumn &&
       o->pctShort >= t.pctShort);
  if (!candidate) return false;
  const int32_t shorter = std::min(o->width, o->height), longer = std::max(o->width, o->height);
  // Strokes four times as long as wide are kept, 20 x 5 but not 19 x 5. Up to 2 pixels thick, the
  // length does not matter.
  return shorter <= 2 || longer / shorter < 4;
}

}  // namespace

int32_t scSmallSize() { return smallSize; }

void countNoise(scPage* page) {
  if (page == nullptr) return;
  // 5 pixels below 360 dpi, then a sixtieth of an inch, so 10 at 600.
  smallSize = page->dpi < 360 ? 5 : page->dpi / 60;
  scGrid& grid = page->grid;
  for (scGridCell* c = grid.cells; c != grid.cells + grid.count; ++c) {
    int32_t n = 0;
    for (const scObject* o = c->head; o != nullptr; o = o->next)
      n += std::max(o->width, o->height) < smallSize ? 1 : 0;
    // The cell's counter has 16 bits, so a crowded cell is held at the maximum and cannot turn
    // negative.
    c->noise = int16_t(std::min<int32_t>(n, INT16_MAX));
  }
}

int32_t flagNoisyGrids(scPage* page) {
  if (page == nullptr || page->grid.cells == nullptr) return 0;
  scGrid& grid = page->grid;
  rastPool* pool = AllocPool(int32_t(sizeof(Pending)), "flagNoisyGrids");
  if (pool == nullptr) return 0;
  int32_t flagged = 0;
  bool failed = false;
  Pending* stack = nullptr;
  auto push = [&](int32_t row, int32_t column) {
    auto* p = static_cast<Pending*>(AllocPoolItem(pool));
    if (p == nullptr) {
      failed = true;
      return;
    }
    *p = {stack, row, column};
    stack = p;
  };
  for (int32_t r = 0; r < grid.rows && !failed; ++r)
    for (int32_t c = 0; c < grid.columns && !failed; ++c) {
      const scGridCell& seed = grid.cells[int64_t(r) * grid.columns + c];
      if (seed.noisy != 0 || seed.noise < SC_NOISE_SEED) continue;
      push(r, c);
      while (stack != nullptr && !failed) {
        Pending* p = stack;
        stack = p->next;
        // The position is copied out because the item goes back to the pool before its neighbours
        // are pushed.
        const int32_t row = p->row, column = p->column;
        FreePoolItem(pool, p);
        scGridCell& cell = grid.cells[int64_t(row) * grid.columns + column];
        // A cell can wait on the stack several times, pushed by different neighbours. Only the
        // first visit flags and counts it, which also ends the growth.
        if (cell.noisy != 0) continue;
        cell.noisy = 1;
        ++flagged;
        for (int32_t nr = std::max(0, row - 1); nr <= std::min(grid.rows - 1, row + 1); ++nr)
          for (int32_t nc = std::max(0, column - 1); nc <= std::min(grid.columns - 1, column + 1); ++nc) {
            const scGridCell& n = grid.cells[int64_t(nr) * grid.columns + nc];
            // A seed needs SC_NOISE_SEED, while its neighbours join from SC_NOISE_SPREAD on.
            if (n.noisy == 0 && n.noise >= SC_NOISE_SPREAD && !failed) push(nr, nc);
          }
      }
    }
  FreePool(pool);
  if (!failed) return flagged;
  // A patch half grown would judge specks by where memory ran out.
  for (scGridCell* c = grid.cells; c != grid.cells + grid.count; ++c) c->noisy = 0;
  return 0;
}

void classifyNoise(scPage* page, int32_t mode) {
  // Without a flagged cell nothing is classified, and the sweep of mode 2 below does not run
  // either.
  if (page == nullptr || flagNoisyGrids(page) == 0) return;
  const Thresholds t = thresholdsFor(pageResolution(page));
  const int32_t small = scSmallSize();
  scGrid& grid = page->grid;
  for (scGridCell* cell = grid.cells; cell != grid.cells + grid.count; ++cell) {
    if (cell->noisy == 0) continue;
    int32_t singles = 0, others = 0;
    for (const scObject* o = cell->head; o != nullptr; o = o->next) {
      // Larger objects are left out of the counts, but the next loop still tests them.
      if (std::max(o->width, o->height) >= small) continue;
      (o->width == 1 && o->height == 1 ? singles : others) += 1;
    }
    for (scObject* o = cell->head; o != nullptr; o = o->next)
      if (o->objClass == 0 && isSpeck(o, t, singles, others)) o->objClass = SC_CLASS_SPECK;
  }
  // In mode 2 everything that is not a speck becomes class 4, whatever class it had before.
  if (mode != 2) return;
  for (int32_t i = 0; i < page->objectCount; ++i)
    if (page->objectArray[i]->objClass != SC_CLASS_SPECK) page->objectArray[i]->objClass = 4;
}
