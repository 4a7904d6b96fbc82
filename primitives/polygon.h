// Polygon scan conversion over an edge table, with integer or double
// vertices given as (row, column) pairs; spans go to FillSpanTPicture one at a
// time. The vertices and edges belong to the fill.
//
// Edges are kept in an active list ordered left to right by the precedence
// rule of the edge table, so that each row visits only the edges that span it
// and rows above the picture can be jumped over without visiting them.
#pragma once

#include <cstdint>

#include "primitives/edgewalk.h"
#include "korvane/rasterror.h"
#include "korvane/tpicture.h"

// Vertex and edge indexes are 16-bit in stored records; larger polygons are refused.
constexpr int32_t POLYGON_MAX_VERTICES = 32766;

struct PolygonEdge {
  int64_t topColumn, topRow;        // top row < bottom row
  int64_t bottomColumn, bottomRow;
  EdgeSlope slope;                  // dx, dy, step, remainder
  int64_t column;                   // current column
  int64_t error;
};

struct PolygonEdgeTable {
  int32_t vertexCount;
  int32_t edgeCount;
  int64_t firstRow, lastRow;
  int32_t cursor;                   // index into the active list, -1 before the first
  int64_t row;                      // current row
  int64_t spanStart, spanEnd;       // look-ahead span
  int64_t jumpBelow;                // rows above this one may be jumped over
  int32_t pending;                  // next edge, in top-row order, not yet active
  int32_t activeCount;
  PolygonEdge* edges;               // in top-row order
  int32_t* active;                  // edges spanning the current row, left to right
};

struct dblPolygonEdge {
  double topColumn, topRow;
  double bottomColumn, bottomRow;
  double slope;                     // dx / dy when dy >= 1, else dx
  double column;
};

struct dblPolygonEdgeTable {
  int32_t vertexCount;
  int32_t edgeCount;
  double firstRow, lastRow;
  int32_t cursor;
  double row;                       // firstRow + rowIndex
  double spanStart, spanEnd;
  int64_t rowIndex;
  double jumpBelow;                 // rows at or above it may be jumped over
  int32_t pending;
  int32_t activeCount;
  dblPolygonEdge* edges;
  int32_t* active;
};

// `vertices` holds `count` (row, column) pairs; the last vertex joins the first.
// Fills with FillSpanTPicture's colour rule (1 sets, other values clear); spans
// are cut to the picture. 1 done; 0 with code 3 (journaling), 6 (no vertex
// list), 12 (fewer than 3 or more than 32766 vertices, fewer than two
// non-horizontal edges, two identical edges), 1 (no memory) or when a span
// write failed.
int FillPolygonTPicture(TPicture* picture, const int32_t* vertices, int32_t count, int32_t colour);
// As FillPolygonTPicture for double vertices; also 0 with code 8 for a
// coordinate that is not finite or lies beyond 2^52, where rows no longer
// follow each other.
int dblFillPolygonTPicture(TPicture* picture, const double* vertices, int32_t count,
                           int32_t colour);

// A new edge table on rastHeap, or null (nothing reported) for fewer than two
// non-horizontal edges, two identical edges or no memory.
PolygonEdgeTable* BuildPolygonEdges(const int32_t* vertices, int32_t count);
dblPolygonEdgeTable* dblBuildPolygonEdges(const double* vertices, int32_t count);
// side: -1 the left end of a span is asked for, +1 the right end. kind: -1 the
// edge starts on this row, 1 it ends on it, 0 neither. 0 when the rows are exhausted.
int NextPolygonCrossing(PolygonEdgeTable* table, int32_t side, int64_t* column, int32_t* kind);
int dblNextPolygonCrossing(dblPolygonEdgeTable* table, int32_t side, double* column,
                           int32_t* kind);
// The next span, rows from the top and left to right; 0 when the scan is finished.
int NextPolygonSpan(PolygonEdgeTable* table, int64_t* row, int64_t* first, int64_t* last);
int dblNextPolygonSpan(dblPolygonEdgeTable* table, double* row, double* first, double* last);
void FreePolygonEdges(PolygonEdgeTable* table);
void dblFreePolygonEdges(dblPolygonEdgeTable* table);
