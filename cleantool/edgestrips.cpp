// Strips of an edge object: bands of non-white tiles found on the tile
// directory alone (the transposed picture gives the vertical ones as rows),
// and the links where a horizontal strip meets a vertical one.
#include <algorithm>
#include <cstdlib>

#include "cleantool/pageedges.h"

namespace {

struct OpenStrip {
  bool open = false;
  int32_t start = 0, end = 0;  // tile columns, end exclusive
  int32_t firstRow = 0, lastRow = 0;
};

int32_t endCode(int32_t lowA, int32_t lowB, int32_t highA, int32_t highB, int32_t low,
                int32_t high, int32_t through) {
  if (std::abs(lowA - lowB) <= 32) return low;
  if (std::abs(highA - highB) <= 32) return high;
  return through;
}

bool boxesOverlap(const EdgeStrip* a, const EdgeStrip* b) {
  return a->xmin <= b->xmax && a->xmax >= b->xmin && a->ymin <= b->ymax && a->ymax >= b->ymin;
}

bool linkStrips(EdgeObject* edge) {
  for (int32_t v = edge->horizontalCount; v < edge->stripCount; ++v)
    for (int32_t h = 0; h < edge->horizontalCount; ++h) {
      const EdgeStrip* V = edge->stripIndex[v];
      const EdgeStrip* H = edge->stripIndex[h];
      if (!boxesOverlap(V, H)) continue;
      auto* link = static_cast<StripLink*>(heap_alloc_zeroed(1, sizeof(StripLink)));
      if (link == nullptr) return false;
      link->horizontal = h;
      link->vertical = v;
      link->horizontalEnd = endCode(H->xmin, V->xmin, H->xmax, V->xmax, 8, 16, 12);
      link->verticalEnd = endCode(H->ymin, V->ymin, H->ymax, V->ymax, 1, 3, 2);
      link->sum = link->horizontalEnd + link->verticalEnd;
      link->next = edge->links;
      edge->links = link;
      ++edge->linkCount;
    }
  return true;
}

// Whether a strip is a band: much longer than it is thick. A strip grown over
// the whole picture is none.
bool bandLike(const EdgeStrip* s) {
  const int64_t w = int64_t(s->xmax) - s->xmin + 1, h = int64_t(s->ymax) - s->ymin + 1;
  return s->vertical != 0 ? 2 * w < h : 2 * h < w;
}

// The tiles of a run in tile row j that no band of the other direction covers
// (rows and columns as the pass sees them). Side borders and a gutter are
// vertical bands: in the horizontal pass their runs say nothing about a band
// across, however wide the borders are, so a run counts only when half the
// least run of it lies outside them; the same holds the other way round. A
// bulge of a band toward the page still makes a strip of its own.
int32_t tilesAcross(const EdgeStrip* others, int transposed, int32_t j, int32_t first, int32_t length) {
  int32_t free = length;
  for (const EdgeStrip* o = others; o != nullptr; o = o->next) {
    if (!bandLike(o)) continue;
    const int32_t rowMin = (transposed ? o->xmin : o->ymin) / 32, rowMax = (transposed ? o->xmax : o->ymax) / 32;
    const int32_t colMin = (transposed ? o->ymin : o->xmin) / 32, colMax = (transposed ? o->ymax : o->xmax) / 32;
    if (j < rowMin || j > rowMax) continue;
    const int32_t lo = std::max(first, colMin), hi = std::min(first + length, colMax + 1);
    if (hi > lo) free -= hi - lo;
  }
  return std::max(free, 0);
}

struct StripList {
  EdgeStrip* head;
  int count;
};

// Whether a strip of the list spans more than half the picture across its
// direction: a band carried over the page by the borders of the other one.
bool carriedAcross(const EdgeStrip* list, const TPicture* picture) {
  for (const EdgeStrip* s = list; s != nullptr; s = s->next) {
    const int64_t across = s->vertical != 0 ? int64_t(s->xmax) - s->xmin + 1 : int64_t(s->ymax) - s->ymin + 1;
    if (2 * across > int64_t(s->vertical != 0 ? picture->columns : picture->rows)) return true;
  }
  return false;
}

void freeStrips(EdgeStrip* s) {
  while (s != nullptr) {
    EdgeStrip* next = s->next;
    heap_free(s->cells);
    heap_free(s);
    s = next;
  }
}

}  // namespace

EdgeStrip* edgeStripAt(const EdgeObject* edge, int32_t index) {
  if (edge == nullptr || edge->stripIndex == nullptr || index < 0 || index >= edge->stripCount)
    return nullptr;
  return edge->stripIndex[index];
}

int newEdgeStrip(EdgeObject* edge, int32_t startColumn, int32_t startRow, int32_t endColumn,
                 int32_t lastRow, int transposed) {
  const int64_t width = edge->picture->columns, height = edge->picture->rows;
  auto* strip = static_cast<EdgeStrip*>(heap_alloc_zeroed(1, sizeof(EdgeStrip)));
  if (strip == nullptr) {
    edge->failed = 1;
    return 0;
  }
  int64_t x0 = int64_t(startColumn) * 32, x1 = std::min<int64_t>(int64_t(endColumn) * 32 - 1, width - 1);
  int64_t y0 = int64_t(startRow) * 32, y1 = std::min<int64_t>(int64_t(lastRow) * 32 + 31, height - 1);
  if (transposed) {
    x0 = int64_t(startRow) * 32;
    x1 = std::min<int64_t>(int64_t(lastRow) * 32 + 31, width - 1);
    y0 = int64_t(startColumn) * 32;
    y1 = std::min<int64_t>(int64_t(endColumn) * 32 - 1, height - 1);
  }
  strip->xmin = int32_t(x0);
  strip->xmax = int32_t(x1);
  strip->ymin = int32_t(y0);
  strip->ymax = int32_t(y1);
  strip->vertical = transposed ? 1 : 0;
  if (edge->cellLimit > 0) {
    strip->cells = static_cast<StripCell*>(heap_alloc_zeroed(size_t(edge->cellLimit), sizeof(StripCell)));
    if (strip->cells == nullptr) {
      heap_free(strip);
      edge->failed = 1;
      return 0;
    }
  }
  strip->next = edge->strips;
  edge->strips = strip;
  return 1;
}

int findTileStrips(EdgeObject* edge, const TPicture* picture, int32_t minRun, int transposed,
                   const EdgeStrip* across) {
  const int32_t columns = int32_t(picture->tilesPerRow), rows = int32_t(picture->tileRows);
  const int32_t dpiTiles = int32_t(picture->rowDPI) / 32;
  int32_t threshold = minRun;
  int made = 0;
  OpenStrip s;
  auto close = [&]() {
    s.open = false;
    threshold = minRun;
    if (newEdgeStrip(edge, s.start, s.firstRow, s.end, s.lastRow, transposed) == 0) return false;
    ++made;
    return true;
  };
  // A run overlapping the open strip (or reaching the last tile column)
  // widens it; a much wider one raises the threshold and, on a strip already
  // an inch long, restarts it here.
  auto merge = [&](int32_t first, int32_t length, int32_t j, bool overlaps) {
    const int32_t stripWidth = s.end - s.start;
    if (overlaps && length > 2 * stripWidth) {
      threshold = (stripWidth + length) / 2;
      if (s.lastRow - s.firstRow >= dpiTiles) s.firstRow = j;
    }
    s.start = std::min(s.start, first);
    s.end = std::max(s.end, first + length);
    s.lastRow = j;
  };
  for (int32_t j = 0; j < rows; ++j) {
    const uint64_t* row = picture->rowPointers[j];
    int32_t i = 0;
    while (i < columns) {
      if (tileWordIsWhite(row[i])) {
        ++i;
        continue;
      }
      const int32_t first = i;
      while (i < columns && !tileWordIsWhite(row[i])) ++i;
      const int32_t length = i - first;
      const bool overlaps = s.open && first <= s.end && first + length >= s.start;
      if (length < threshold || 2 * tilesAcross(across, transposed, j, first, length) < threshold) continue;
      if (i == columns) {
        if (!s.open) s = {true, first, first + length, j, j};
        else merge(first, length, j, overlaps);
        break;
      }
      if (!s.open) {
        s = {true, first, first + length, j, j};
        break;
      }
      if (overlaps) merge(first, length, j, true);
    }
    if (s.open && s.lastRow < j && !close()) return made;
  }
  if (s.open) close();
  return made;
}

int analyseEdgeObject(scPage* page) {
  EdgeObject* edge = page->edgeSet->objects;
  const int32_t minRun = int32_t(page->dpi * 1.5 * 0.03125);
  // Each direction is found blind to the other first. Borders wider than the
  // least run can carry a strip across the whole page; such a direction is
  // found again without the tiles of the other direction's bands.
  StripList vertical{nullptr, findTileStrips(edge, edge->transposed, minRun, 1, nullptr)};
  vertical.head = edge->strips;
  edge->strips = nullptr;
  StripList horizontal{nullptr, findTileStrips(edge, edge->picture, minRun, 0, nullptr)};
  horizontal.head = edge->strips;
  edge->strips = nullptr;
  const bool redoVertical = edge->failed == 0 && carriedAcross(vertical.head, edge->picture);
  const bool redoHorizontal = edge->failed == 0 && carriedAcross(horizontal.head, edge->picture);
  StripList againVertical{nullptr, 0}, againHorizontal{nullptr, 0};
  if (redoVertical) {
    againVertical.count = findTileStrips(edge, edge->transposed, minRun, 1, horizontal.head);
    againVertical.head = edge->strips;
    edge->strips = nullptr;
  }
  if (redoHorizontal) {
    againHorizontal.count = findTileStrips(edge, edge->picture, minRun, 0, vertical.head);
    againHorizontal.head = edge->strips;
    edge->strips = nullptr;
  }
  if (redoVertical) std::swap(vertical, againVertical);
  if (redoHorizontal) std::swap(horizontal, againHorizontal);
  freeStrips(againVertical.head);
  freeStrips(againHorizontal.head);
  // The horizontal strips head the list, the vertical ones follow.
  edge->verticalCount = vertical.count;
  edge->horizontalCount = horizontal.count;
  edge->firstVertical = vertical.head;
  edge->strips = vertical.head;
  if (horizontal.head != nullptr) {
    EdgeStrip* last = horizontal.head;
    while (last->next != nullptr) last = last->next;
    last->next = vertical.head;
    edge->strips = horizontal.head;
  }
  edge->stripCount = edge->horizontalCount + edge->verticalCount;
  if (edge->stripCount > 0 && edge->failed == 0) {
    edge->stripIndex = static_cast<EdgeStrip**>(
        heap_alloc_zeroed(size_t(edge->stripCount), sizeof(EdgeStrip*)));
    if (edge->stripIndex == nullptr) edge->failed = 1;
  }
  if (edge->stripIndex != nullptr) {
    int32_t k = 0;
    for (EdgeStrip* s = edge->strips; s != nullptr && k < edge->stripCount; s = s->next)
      edge->stripIndex[k++] = s;
    if (!linkStrips(edge)) edge->failed = 1;
  }
  if (edge->failed != 0 || edge->stripCount == 0) {
    // An object whose strips or links were not all made cannot be judged: it
    // has none, and goes back whole.
    edge->strips = edge->firstVertical = nullptr;
    edge->stripIndex = nullptr;
    edge->links = nullptr;
    edge->stripCount = edge->horizontalCount = edge->verticalCount = edge->linkCount = 0;
    return 0;
  }
  const int d = classifyEdgeStrips(page);
  return d > 0 ? d + resolveCornerLinks(page) : d;
}
