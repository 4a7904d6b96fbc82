// Skew votes of text rows: character objects filed in the grid are chained
// to their right neighbours, and each long, well-populated chain votes with
// the slope through its first and last object of the dominant height.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cleantool/deskew.h"

namespace {

// Files by the top left corner, clamped so that objects beyond the grid fall into its edge cells.
// chainRight searches and unlinks by this same rule.
scGridCell& cellOf(scGrid* grid, const scObject* o) {
  const int32_t cx = std::clamp(o->xmin / grid->cellWidth, 0, grid->columns - 1);
  const int32_t cy = std::clamp(o->ymin / grid->cellHeight, 0, grid->rows - 1);
  return grid->cells[int64_t(cy) * grid->columns + cx];
}

// The cell matters only when o is its head. Clearing both links lets the same fields chain o into
// a row afterwards.
void unlinkFromCell(scGridCell& cell, scObject* o) {
  if (o->prev == nullptr) cell.head = o->next;
  else o->prev->next = o->next;
  if (o->next != nullptr) o->next->prev = o->prev;
  o->next = o->prev = nullptr;
}

int32_t centreX(const scObject* o) { return (o->xmin + o->xmax) / 2; }
int32_t centreY(const scObject* o) { return (o->ymin + o->ymax) / 2; }

// Marks the chain's upright objects whose height lies in [h - tol, h + tol];
// answers their number and the first and last marked.
int32_t markBand(scObject* chain, int32_t h, int32_t tol, scObject** first, scObject** last) {
  int32_t marked = 0;
  *first = *last = nullptr;
  for (scObject* o = chain; o != nullptr; o = o->next) {
    // Clearing every object first lets voteChain mark a second band without leftovers of the
    // first.
    o->objClass = 0;
    // Flat marks such as dashes are left out: at width 20, height 10 fails and 11 passes.
    if (o->height <= o->width / 2 || o->height < h - tol || o->height > h + tol) continue;
    o->objClass = 1;
    if (*first == nullptr) *first = o;
    *last = o;
    ++marked;
  }
  return marked;
}

void voteChain(scObject* chain, int32_t low, int32_t high, int32_t tol, int32_t dpi,
               int orientation) {
  int32_t upright = 0;
  for (scObject* o = chain; o != nullptr; o = o->next)
    if (o->height > o->width / 2) ++upright;
  scObject *first, *last;
  int32_t marked = markBand(chain, low, tol, &first, &last);
  if (marked < 6) {
    // The high band is tried only if at least six upright objects lie outside the low one; 9
    // upright with 4 marked gives up here.
    if (upright - marked < 6) return;
    marked = markBand(chain, high, tol, &first, &last);
    if (marked < 6) return;
  }
  const int32_t x0 = centreX(first), y0 = centreY(first);
  const int32_t dx = centreX(last) - x0;
  // The ends must be half an inch apart for a steady slope; dx <= 0 also guards the division when
  // dpi / 2 is 0.
  if (dx < dpi / 2 || dx <= 0) return;
  const double slope = double(centreY(last) - y0) / dx;
  int32_t onLine = 0;
  for (scObject* o = first; o != last; o = o->next) {
    if (o->objClass != 1) continue;
    // Marked objects must sit within tol of the line through both ends, so a chain that strays
    // between rows gathers too little support to vote.
    const int32_t expected = y0 + int32_t((centreX(o) - x0) * slope);
    if (std::abs(centreY(o) - expected) <= tol) ++onLine;
  }
  // The row's angle, not its slope: the two part by 0.1 degree at 10 degrees.
  const double angle = std::atan(slope);
  if (onLine > 5) voteAngle(orientation == 1 ? -angle : angle, 0.005, onLine);
}

}  // namespace

// Expects p to be off its cell list already, since p->next is overwritten. Each object found
// leaves the grid and becomes the new p; xmin grows at every step, so the search ends, and the
// last object's next is null, as voteChain needs.
int32_t chainRight(scObject* p, scGrid* grid, int32_t low) {
  int32_t length = 1;
  for (;;) {
    int32_t limit = p->xmax + 2 * p->height;
    // Cells hold objects by their top edge, so a taller neighbour that begins above p is filed in
    // a higher row; the search reaches 4 * low up for it.
    const int32_t r0 = std::max(0, (p->ymin - 4 * low) / grid->cellHeight);
    const int32_t r1 = std::min(p->ymax / grid->cellHeight, grid->rows - 1);
    const int32_t c0 = std::max(0, (p->xmin + 1) / grid->cellWidth);
    const int32_t c1 = std::min(limit / grid->cellWidth, grid->columns - 1);
    scObject* found = nullptr;
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        for (scObject* o = grid->cells[int64_t(r) * grid->columns + c].head; o != nullptr;
             o = o->next) {
          if (o->xmin <= p->xmin || o->xmin >= limit || o->ymin > p->ymax || o->ymax < p->ymin)
            continue;
          // At height 30 the shared extent must be at least 10: p at 100 to 130 accepts an object
          // starting at 120 but not one starting at 121.
          if (std::min(o->ymax, p->ymax) - std::max(o->ymin, p->ymin) < p->height / 3) continue;
          found = o;
          // Pulling the limit in to each match leaves the nearest left edge as the winner.
          limit = o->xmin;
        }
    if (found == nullptr) return length;
    unlinkFromCell(cellOf(grid, found), found);
    p->next = found;
    found->prev = p;
    p = found;
    ++length;
  }
}

// Uses up the grid: seeds and chained objects are not put back. The outcome is left in the angle
// table.
void measureRowSkew(scLevel* level, scGrid* grid, int32_t low, int32_t high, int orientation) {
  // The limit is 20 degrees, but row votes are not tested against it. Resetting before the grid
  // check leaves no old votes behind when there are no cells.
  resetAngleTable(0.3490658503988659, 0, int32_t(level->image->columns),
                  int32_t(level->image->rows));
  if (grid->cells == nullptr || grid->cellWidth <= 0 || grid->cellHeight <= 0) return;
  const int32_t dpi = std::max(1, scPageDpi(level->image));
  const int32_t tol = low < 30 ? 2 : low / 10;
  for (int32_t c = 0; c < grid->columns; ++c)
    for (int32_t r = 0; r < grid->rows; ++r) {
      scGridCell& cell = grid->cells[int64_t(r) * grid->columns + c];
      // Rescans from the head each time because chainRight may have taken objects from this very
      // cell. Every pass removes its seed, so the loop ends.
      for (;;) {
        scObject* seed = nullptr;
        for (scObject* o = cell.head; o != nullptr; o = o->next)
          if (o->height >= low - tol && o->height <= high + tol &&
              (seed == nullptr || o->xmin < seed->xmin))
            seed = o;
        if (seed == nullptr) break;
        unlinkFromCell(cell, seed);
        if (chainRight(seed, grid, low) > 1) voteChain(seed, low, high, tol, dpi, orientation);
      }
    }
}
