// Polygon scan conversion, integer and double variants. The two share the
// edge order and the span assembly; they differ in how an edge walks (integer
// step and error, or a double slope) and in which rows count as vertex rows.
//
// Every row visits the edges that span it, left to right. For edges that do
// not cross, the precedence rule orders them the same way at every row, so an
// active list kept in that order gives the spans of a fully sorted edge table
// while costing only the edges of the row; for crossing edges any order is
// acceptable. Rows above the picture are jumped over between vertex rows.
#include "primitives/polygon.h"

#include <algorithm>
#include <cmath>

#include "primitives/drawclip.h"
#include "primitives/spanband.h"
#include "korvane/rastheap.h"

namespace {

// Column of an edge's straight line at row r, in double precision.
template <class E, class N>
double lineColumnAt(const E& e, N r) {
  return double(e.topColumn) +
         double(r - e.topRow) * double(e.bottomColumn - e.topColumn) / double(e.bottomRow - e.topRow);
}

// Whether edge c comes before edge b in a row both span (the table holds no
// two edges with the same end points).
template <class E>
bool precedes(const E& c, const E& b) {
  if (!(c.topRow <= b.bottomRow && c.bottomRow >= b.topRow)) return false;
  if (c.topRow == b.bottomRow) return c.topColumn < b.bottomColumn;
  if (c.bottomRow == b.topRow) return c.bottomColumn <= b.topColumn;
  if (b.topRow < c.topRow) return double(c.topColumn) < lineColumnAt(b, c.topRow);
  if (b.topRow > c.topRow) return lineColumnAt(c, b.topRow) < double(b.topColumn);
  if (c.topColumn != b.topColumn) return c.topColumn < b.topColumn;
  if (b.bottomRow > c.bottomRow) return double(c.bottomColumn) < lineColumnAt(b, c.bottomRow);
  if (c.bottomRow > b.bottomRow) return lineColumnAt(c, b.bottomRow) < double(b.bottomColumn);
  return c.bottomColumn < b.bottomColumn;
}

template <class E>
bool topRowOrder(const E& a, const E& b) {
  if (a.topRow != b.topRow) return a.topRow < b.topRow;
  if (a.topColumn != b.topColumn) return a.topColumn < b.topColumn;
  if (a.bottomRow != b.bottomRow) return a.bottomRow < b.bottomRow;
  return a.bottomColumn < b.bottomColumn;
}

template <class E>
bool sameEdge(const E& a, const E& b) {
  return a.topRow == b.topRow && a.topColumn == b.topColumn && a.bottomRow == b.bottomRow &&
         a.bottomColumn == b.bottomColumn;
}

// Inserts an edge into the active list before the first edge it precedes.
template <class Table>
void activate(Table* t, int32_t edge) {
  int32_t at = t->activeCount;
  for (int32_t i = 0; i < t->activeCount; ++i)
    if (precedes(t->edges[edge], t->edges[t->active[i]])) {
      at = i;
      break;
    }
  std::copy_backward(t->active + at, t->active + t->activeCount, t->active + t->activeCount + 1);
  t->active[at] = edge;
  ++t->activeCount;
}

// Drops the edges that end above `row`, keeping the order of the others.
template <class Table, class N>
void retire(Table* t, N row) {
  int32_t kept = 0;
  for (int32_t i = 0; i < t->activeCount; ++i)
    if (!(t->edges[t->active[i]].bottomRow < row)) t->active[kept++] = t->active[i];
  t->activeCount = kept;
}

template <class Table>
void freeTable(Table* t) {
  if (t == nullptr) return;
  heap_free(t->edges);
  heap_free(t->active);
  heap_free(t);
}

// Table, edge array and active list from rastHeap; the edges built from the
// vertex pairs with horizontal ones dropped, in top-row order. noMemory, when
// given, tells a table that memory ran out for from one the polygon refuses.
template <class Table, class Edge, class V>
Table* buildEdges(const V* vertices, int32_t count, bool* noMemory = nullptr) {
  auto fail = [](Table* t) -> Table* {
    freeTable(t);
    return nullptr;
  };
  auto outOfMemory = [&](Table* t) -> Table* {
    if (noMemory) *noMemory = true;
    return fail(t);
  };
  if (vertices == nullptr || count < 3 || count > POLYGON_MAX_VERTICES)
    return fail(nullptr);
  auto* t = static_cast<Table*>(heap_alloc_zeroed(1, sizeof(Table)));
  if (t == nullptr) return outOfMemory(nullptr);
  t->edges = static_cast<Edge*>(heap_alloc(uint64_t(count) * sizeof(Edge)));
  t->active = static_cast<int32_t*>(heap_alloc(uint64_t(count) * sizeof(int32_t)));
  if (t->edges == nullptr || t->active == nullptr) return outOfMemory(t);

  t->vertexCount = count;
  t->firstRow = t->lastRow = vertices[0];
  for (int32_t k = 1; k < count; ++k) {
    t->firstRow = std::min<decltype(t->firstRow)>(t->firstRow, vertices[2 * k]);
    t->lastRow = std::max<decltype(t->lastRow)>(t->lastRow, vertices[2 * k]);
  }
  int32_t n = 0;
  for (int32_t k = 1; k <= count; ++k) {
    const V* a = vertices + 2 * (k - 1);
    const V* b = vertices + 2 * (k % count);
    if (a[0] == b[0]) continue;
    if (b[0] < a[0]) std::swap(a, b);
    Edge& e = t->edges[n++];
    e = Edge{};
    e.topRow = a[0];
    e.topColumn = a[1];
    e.bottomRow = b[0];
    e.bottomColumn = b[1];
  }
  if (n < 2) return fail(t);
  std::sort(t->edges, t->edges + n, topRowOrder<Edge>);
  for (int32_t k = 1; k < n; ++k)
    if (sameEdge(t->edges[k - 1], t->edges[k])) return fail(t);
  t->edgeCount = n;
  t->cursor = -1;
  return t;
}

// Assembles the next span from crossings; `gap` is the largest distance
// between one span's end and the next one's start that still merges them.
template <class Table, class N, int (*Crossing)(Table*, int32_t, N*, int32_t*)>
int assembleSpan(Table* t, N* row, N* first, N* last, N gap) {
  if (t->row > t->lastRow) return 0;
  const N start = t->spanStart;
  N end = t->spanEnd;
  const N spanRow = t->row;
  for (;;) {
    int32_t kind, other;
    if (!Crossing(t, -1, &t->spanStart, &kind)) break;
    bool formed = false;
    if (kind != 0) {
      if (!Crossing(t, -kind, &t->spanEnd, &other)) break;
      if (other == kind) formed = true;  // two edges begin, or two end, at one vertex
      else t->spanStart = std::min(t->spanStart, t->spanEnd);
    }
    if (!formed) {
      bool exhausted = false;
      for (;;) {
        if (!Crossing(t, 1, &t->spanEnd, &kind)) {
          exhausted = true;
          break;
        }
        if (kind == 0) break;
        N scratch;
        if (!Crossing(t, kind, &scratch, &other)) {
          exhausted = true;
          break;
        }
        if (other == kind) continue;  // a vertex inside the span: both dropped
        t->spanEnd = std::max(t->spanEnd, scratch);
        break;
      }
      if (exhausted) break;
    }
    if (t->spanStart > end + gap || t->row > spanRow) break;
    end = t->spanEnd;
  }
  *row = spanRow;
  *first = start;
  *last = end;
  return 1;
}

// ---- integer variant ----

void startIntScan(PolygonEdgeTable* t) {
  for (int32_t k = 0; k < t->edgeCount; ++k) {
    PolygonEdge& e = t->edges[k];
    e.slope = makeEdgeSlope(e.bottomColumn - e.topColumn, e.bottomRow - e.topRow);
    e.column = e.topColumn;
    e.error = freshEdgeError(e.slope);
  }
  t->row = t->firstRow;
  t->jumpBelow = t->firstRow;
  while (t->pending < t->edgeCount && t->edges[t->pending].topRow == t->row) activate(t, t->pending++);
  const PolygonEdge& first = t->edges[t->active[0]];
  t->spanStart = first.topColumn + (first.slope.step < 0 ? floorDiv(first.slope.step + 1, 2) : 0);
  t->spanEnd = t->spanStart;
}

// Moves to the next row that some edge spans; false when past the last row.
bool nextIntRow(PolygonEdgeTable* t) {
  t->cursor = 0;
  t->row += 1;
  for (;;) {
    if (t->row > t->lastRow) return false;
    retire(t, t->row);
    if (t->row < t->jumpBelow && t->activeCount > 0) {
      // No vertex lies between here and the target row, so every active edge
      // just walks on; the rows in between give no wanted span.
      int64_t target = t->jumpBelow;
      if (t->pending < t->edgeCount) target = std::min(target, t->edges[t->pending].topRow);
      for (int32_t i = 0; i < t->activeCount; ++i)
        target = std::min(target, t->edges[t->active[i]].bottomRow);
      if (target > t->row) {
        for (int32_t i = 0; i < t->activeCount; ++i) {
          PolygonEdge& e = t->edges[t->active[i]];
          advanceEdgeRows(e.slope, target - t->row, &e.column, &e.error);
        }
        t->row = target;
      }
    }
    while (t->pending < t->edgeCount && t->edges[t->pending].topRow <= t->row)
      activate(t, t->pending++);
    if (t->activeCount > 0) return true;
    if (t->pending >= t->edgeCount) {
      t->row = t->lastRow + 1;
      return false;
    }
    t->row = t->edges[t->pending].topRow;
  }
}

int intCrossing(PolygonEdgeTable* t, int32_t side, int64_t* column, int32_t* kind) {
  if (++t->cursor >= t->activeCount && !nextIntRow(t)) return 0;
  PolygonEdge& e = t->edges[t->active[t->cursor]];
  int64_t c = e.column;
  const int64_t step = e.slope.step;
  *kind = 0;
  if (t->row == e.topRow) {
    // Half a step towards the outside of the span on the edge's first row.
    if (side < 0) {
      if (step < 0) e.column = c = c + floorDiv(step + 1, 2);
      else e.column = c - floorDiv(step, 2);
    } else {
      if (step > 0) e.column = c = c + floorDiv(step, 2);
      else e.column = c - floorDiv(step + 1, 2);
    }
    *kind = -1;
  }
  if (t->row >= e.bottomRow) {
    c = step < 0 ? std::max(c, e.bottomColumn) : std::min(c, e.bottomColumn);
    *kind = 1;
  } else {
    advanceEdge(e.slope, &e.column, &e.error);
  }
  *column = c;
  return 1;
}

// ---- double variant ----

// The smallest row index whose row is v or beyond (rows are first + index).
int64_t firstIndexReaching(const dblPolygonEdgeTable* t, double v) {
  double k = std::ceil(v - t->firstRow);
  if (k < 0) k = 0;
  auto index = int64_t(k);
  while (index > 0 && t->firstRow + double(index - 1) >= v) --index;
  while (t->firstRow + double(index) < v) ++index;
  return index;
}

void startDblScan(dblPolygonEdgeTable* t) {
  for (int32_t k = 0; k < t->edgeCount; ++k) {
    dblPolygonEdge& e = t->edges[k];
    const double dx = e.bottomColumn - e.topColumn, dy = e.bottomRow - e.topRow;
    e.slope = dy >= 1 ? dx / dy : dx;
    e.column = e.topColumn;
  }
  t->rowIndex = 0;
  t->row = t->firstRow;
  t->jumpBelow = t->firstRow;
  while (t->pending < t->edgeCount && t->edges[t->pending].topRow == t->row) activate(t, t->pending++);
  const dblPolygonEdge& first = t->edges[t->active[0]];
  t->spanStart = first.topColumn + (first.slope < 0 ? (first.slope + 1) / 2 : 0);
  t->spanEnd = t->spanStart;
}

bool nextDblRow(dblPolygonEdgeTable* t) {
  t->cursor = 0;
  t->rowIndex += 1;
  for (;;) {
    t->row = t->firstRow + double(t->rowIndex);
    if (t->row > t->lastRow) return false;
    retire(t, t->row);
    if (t->row < t->jumpBelow && t->activeCount > 0) {
      // Stop at the first row that reaches a pending edge or an active edge's
      // bottom: between here and there every active edge only adds its slope.
      int64_t target = firstIndexReaching(t, t->jumpBelow);
      if (t->pending < t->edgeCount)
        target = std::min(target, firstIndexReaching(t, t->edges[t->pending].topRow));
      for (int32_t i = 0; i < t->activeCount; ++i)
        target = std::min(target, firstIndexReaching(t, t->edges[t->active[i]].bottomRow));
      if (target > t->rowIndex) {
        const double rows = double(target - t->rowIndex);
        for (int32_t i = 0; i < t->activeCount; ++i) {
          dblPolygonEdge& e = t->edges[t->active[i]];
          e.column += rows * e.slope;
        }
        t->rowIndex = target;
        t->row = t->firstRow + double(target);
        retire(t, t->row);  // an edge may end between the last row jumped over and this one
      }
    }
    // Edges whose whole extent falls between two rows never span one.
    while (t->pending < t->edgeCount && t->edges[t->pending].topRow <= t->row) {
      if (t->edges[t->pending].bottomRow >= t->row) activate(t, t->pending);
      ++t->pending;
    }
    if (t->activeCount > 0) return true;
    if (t->pending >= t->edgeCount) {
      t->row = t->lastRow + 1;
      return false;
    }
    t->rowIndex = firstIndexReaching(t, t->edges[t->pending].topRow);
  }
}

int dblCrossing(dblPolygonEdgeTable* t, int32_t side, double* column, int32_t* kind) {
  if (++t->cursor >= t->activeCount && !nextDblRow(t)) return 0;
  dblPolygonEdge& e = t->edges[t->active[t->cursor]];
  double c = e.column;
  const double slope = e.slope;
  *kind = 0;
  if (t->row == e.topRow) {
    if (side < 0) {
      if (slope < 0) e.column = c = c + (slope + 1) / 2;
      else e.column = c - slope / 2;
    } else {
      if (slope > 0) e.column = c = c + slope / 2;
      else e.column = c - (slope + 1) / 2;
    }
    *kind = -1;
  }
  if (t->row == e.bottomRow) {
    c = slope < 0 ? std::max(c, e.bottomColumn) : std::min(c, e.bottomColumn);
    *kind = 1;
  } else {
    e.column += slope;
  }
  *column = c;
  return 1;
}

// Coordinates beyond this no longer step from row to row.
constexpr double kLargestCoordinate = 4503599627370496.0;  // 2^52

}  // namespace

namespace {

PolygonEdgeTable* intEdges(const int32_t* vertices, int32_t count, bool* noMemory) {
  PolygonEdgeTable* t = buildEdges<PolygonEdgeTable, PolygonEdge>(vertices, count, noMemory);
  if (t != nullptr) startIntScan(t);
  return t;
}

dblPolygonEdgeTable* dblEdges(const double* vertices, int32_t count, bool* noMemory) {
  dblPolygonEdgeTable* t =
      buildEdges<dblPolygonEdgeTable, dblPolygonEdge>(vertices, count, noMemory);
  if (t != nullptr) startDblScan(t);
  return t;
}

// A fill that runs out of memory for its table says so, so that callers can
// tell it from a polygon that cannot be filled.
void tableFailed(bool noMemory, const char* name) {
  rastFail(noMemory ? RAST_ERR_NOMEM : RAST_ERR_POLYGON, name);
}

}  // namespace

PolygonEdgeTable* BuildPolygonEdges(const int32_t* vertices, int32_t count) {
  return intEdges(vertices, count, nullptr);
}

dblPolygonEdgeTable* dblBuildPolygonEdges(const double* vertices, int32_t count) {
  return dblEdges(vertices, count, nullptr);
}

int NextPolygonCrossing(PolygonEdgeTable* table, int32_t side, int64_t* column, int32_t* kind) {
  return intCrossing(table, side, column, kind);
}

int dblNextPolygonCrossing(dblPolygonEdgeTable* table, int32_t side, double* column,
                           int32_t* kind) {
  return dblCrossing(table, side, column, kind);
}

int NextPolygonSpan(PolygonEdgeTable* table, int64_t* row, int64_t* first, int64_t* last) {
  return assembleSpan<PolygonEdgeTable, int64_t, intCrossing>(table, row, first, last, 1);
}

int dblNextPolygonSpan(dblPolygonEdgeTable* table, double* row, double* first, double* last) {
  return assembleSpan<dblPolygonEdgeTable, double, dblCrossing>(table, row, first, last, 1.0);
}

void FreePolygonEdges(PolygonEdgeTable* table) { freeTable(table); }
void dblFreePolygonEdges(dblPolygonEdgeTable* table) { freeTable(table); }

int FillPolygonTPicture(TPicture* picture, const int32_t* vertices, int32_t count, int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "FillPolygonTPicture")) return 0;
  if (vertices == nullptr) {
    rastFail(RAST_ERR_NULL_ARG, "FillPolygonTPicture");
    return 0;
  }
  bool noMemory = false;
  PolygonEdgeTable* t = intEdges(vertices, count, &noMemory);
  if (t == nullptr) {
    tableFailed(noMemory, "FillPolygonTPicture");
    return 0;
  }
  t->jumpBelow = 0;
  int result = 1;
  {
    TileBandWriter out(picture, colour);
    int64_t row, first, last;
    while (result && NextPolygonSpan(t, &row, &first, &last)) {
      if (row > int64_t(picture->rows) - 1) break;
      if (first > last) std::swap(first, last);  // only crossing edges give these
      if (!out.put(row, first, last)) result = 0;
    }
    if (result && !out.finish()) result = 0;
  }
  FreePolygonEdges(t);
  return result;
}

int dblFillPolygonTPicture(TPicture* picture, const double* vertices, int32_t count,
                           int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "FillPolygonTPicture")) return 0;
  if (vertices == nullptr) {
    rastFail(RAST_ERR_NULL_ARG, "dblFillPolygonTPicture");
    return 0;
  }
  if (count < 3 || count > POLYGON_MAX_VERTICES) {
    rastFail(RAST_ERR_POLYGON, "dblFillPolygonTPicture");
    return 0;
  }
  for (int32_t k = 0; k < 2 * count; ++k)
    if (!std::isfinite(vertices[k]) || std::fabs(vertices[k]) > kLargestCoordinate) {
      rastFail(RAST_ERR_BAD_VALUE, "dblFillPolygonTPicture");
      return 0;
    }
  bool noMemory = false;
  dblPolygonEdgeTable* t = dblEdges(vertices, count, &noMemory);
  if (t == nullptr) {
    tableFailed(noMemory, "dblFillPolygonTPicture");
    return 0;
  }
  // Rows from -1 up truncate to row 0 or below it.
  t->jumpBelow = -1.0;
  int result = 1;
  {
    TileBandWriter out(picture, colour);
    double row, first, last;
    while (result && dblNextPolygonSpan(t, &row, &first, &last)) {
      const int64_t y = truncToInt64(row);
      if (y > int64_t(picture->rows) - 1) break;
      int64_t x0 = truncToInt64(first), x1 = truncToInt64(last);
      if (x0 > x1) std::swap(x0, x1);
      if (x0 == x1) x1 = x0 + 1;
      if (!out.put(y, x0, x1)) result = 0;
    }
    if (result && !out.finish()) result = 0;
  }
  dblFreePolygonEdges(t);
  return result;
}
