// Bucket grids of a level's objects and the queries that read them.
#include <algorithm>
#include <cstring>

#include "cleantool/sclevel.h"

// Frees the cells but neither the objects filed in them nor the grid record, which is left empty
// so that queryGrid() refuses it.
void freeGrid(scGrid* grid) {
  if (grid == nullptr) return;
  heap_free(grid->cells);
  *grid = scGrid{};
}

int buildGrid(scLevel* level, int transposed, int32_t minHeight, int32_t maxSize, scGrid* grid) {
  if (level == nullptr || level->image == nullptr || grid == nullptr) return 0;
  // At 300 dpi a cell is 60 pixels wide, and a picture of 2550 columns needs 43 of them, the last
  // one partly filled.
  const int32_t cell = std::max(1, scPageDpi(level->image) / 5);
  int64_t columns = (int64_t(level->image->columns) + cell - 1) / cell;
  int64_t rows = (int64_t(level->image->rows) + cell - 1) / cell;
  if (transposed == 1) std::swap(columns, rows);
  auto* cells = static_cast<scGridCell*>(heap_alloc_zeroed(uint64_t(columns * rows), sizeof(scGridCell)));
  // Failing before the object list is taken apart leaves the level as it was.
  if (cells == nullptr) return 0;
  *grid = {cell, cell, int32_t(columns), int32_t(rows), int32_t(columns * rows), cells};
  scObject* o = level->objects;
  level->objects = nullptr;
  while (o != nullptr) {
    scObject* next = o->next;
    if (transposed == 1) transposeObject(o);
    o->next = o->prev = nullptr;
    if (o->height < minHeight) {
      // dropped from every list; the level's array still holds it
    } else if (o->height >= maxSize || o->width >= maxSize) {
      // These are in no cell, so queryGrid() never returns them; whoever needs them walks
      // bigObjects.
      o->next = level->bigObjects;
      if (level->bigObjects != nullptr) level->bigObjects->prev = o;
      level->bigObjects = o;
    } else {
      // An object is filed once, by its upper left corner, however many cells it covers. With
      // cells of 60 and 43 columns, a corner at (130, 70) goes to column 2, row 1, index 45.
      const int64_t cx = std::clamp<int64_t>(o->xmin / cell, 0, columns - 1);
      const int64_t cy = std::clamp<int64_t>(o->ymin / cell, 0, rows - 1);
      scGridCell& c = cells[cy * columns + cx];
      o->next = c.head;
      if (c.head != nullptr) c.head->prev = o;
      c.head = o;
    }
    o = next;
  }
  return 1;
}

// Adds to what the query already holds. On a return of 0 for lack of memory, the objects found so
// far remain in it.
int queryGrid(const scGrid* grid, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
              int32_t margin, scQuery* query, int inside, int32_t classMask) {
  if (grid == nullptr || query == nullptr || grid->cells == nullptr) return 0;
  // The margin widens only the cells searched, not the test below. An object reaching in from the
  // left or above is filed where it starts, so one starting in a cell before the margin's is
  // missed.
  const int64_t c0 = std::max<int64_t>(0, (int64_t(xmin) - margin) / grid->cellWidth);
  const int64_t c1 = std::min<int64_t>(xmax / grid->cellWidth, grid->columns - 1);
  const int64_t r0 = std::max<int64_t>(0, (int64_t(ymin) - margin) / grid->cellHeight);
  const int64_t r1 = std::min<int64_t>(ymax / grid->cellHeight, grid->rows - 1);
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c)
      for (scObject* o = grid->cells[r * grid->columns + c].head; o != nullptr; o = o->next) {
        // All bits of the class must lie in the mask: 65 admits 0, 1 and 64 but not 66, and class
        // 0 passes any mask.
        if ((o->objClass & ~classMask) != 0) continue;
        const bool take = inside == 1 ? o->xmin >= xmin && o->xmax <= xmax && o->ymin >= ymin &&
                                            o->ymax <= ymax
                                      : o->xmax >= xmin && o->xmin <= xmax && o->ymax >= ymin &&
                                            o->ymin <= ymax;
        if (!take) continue;
        if (query->count == query->capacity) {
          const int64_t grown = int64_t(query->capacity) + std::max(1, query->step);
          if (grown > INT32_MAX) return 0;
          auto* items = static_cast<scObject**>(heap_alloc(uint64_t(grown) * sizeof(scObject*)));
          if (items == nullptr) return 0;
          if (query->count > 0) std::memcpy(items, query->items, size_t(query->count) * sizeof(scObject*));
          heap_free(query->items);
          query->items = items;
          query->capacity = int32_t(grown);
        }
        query->items[query->count++] = o;
      }
  return 1;
}

// A reused query keeps its array and capacity, so only its count starts over.
scQuery* newQuery(scQuery** queries) {
  if (queries == nullptr) return nullptr;
  scQuery* q = *queries;
  while (q != nullptr && q->inUse) q = q->next;
  if (q == nullptr) {
    q = static_cast<scQuery*>(heap_alloc_zeroed(1, sizeof(scQuery)));
    if (q == nullptr) return nullptr;
    q->step = 1000;
    q->next = *queries;
    *queries = q;
  }
  q->inUse = 1;
  q->count = 0;
  return q;
}

// The query stays in its list with its array; the next newQuery() may hand it out, so its items
// must not be read after this.
void releaseQuery(scQuery* query) {
  if (query != nullptr) query->inUse = 0;
}
