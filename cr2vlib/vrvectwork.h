// The work area the CAD and MAP vectorizers share: one walk of the analysed
// trace, its stroke and thick-region parts, the region stage and the
// conversion of trace nodes, with hooks where the MAP vectorizer merges and
// records its strokes its own way.
#pragma once

#include <cstdint>

#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrpartit.h"
#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrregion.h"
#include "cr2vlib/vrtrace.h"

// Chain references gathered by one region, a block at a time.
constexpr int VR_GROUP_BLOCK_CHAINS = 256;

struct VrGroupBlock {
  TraceChain* chains[VR_GROUP_BLOCK_CHAINS];
  VrGroupBlock* next;
};

struct VrVectorWork {
  VrTrace* trace;  // its chain and node lists are the work's
  vrRecord* object;
  vrRecord* tails[VR_OBJECT];
  const char* source;
  const char* message;
  bool map;
  vrStrokeWork stroke;  // tolerance and tiny flag of the whole object

  // The part being walked: its chain, where it starts (a trace node or a
  // node record) and its average width.
  TraceChain* chain;
  TraceNode* startTrace;
  vrJunction* startNode;
  int32_t x, y;
  TraceNode* endNode;
  int32_t width;

  int32_t vertices;
  uint16_t vx[VR_STROKE_MAX_VERTICES + 1];
  uint16_t vy[VR_STROKE_MAX_VERTICES + 1];
  vrSegment segments[VR_STROKE_MAX_VERTICES + 1];
  StrokePiece** pieces;

  VrGroupBlock* group;
  FillRaster* raster;
  vrFillWork fill;
  uint16_t firsts[VR_SLICE_MAX_RUNS + 1];
  uint16_t lasts[VR_SLICE_MAX_RUNS + 1];
  uint16_t rows[VR_SLICE_MAX_RUNS + 1];
};

// What tells the two vectorizers apart.
struct VrVectorMode {
  const char* source;
  const char* message;
  bool map;
  int32_t tolerance;
  bool tiny;
};

// The whole conversion of a trace; null when a report's handler returned
// (everything the call made is released then).
vrRecord* vrVectorizeTrace(VrTrace* trace, const VrVectorMode& mode);

void vrRemoveChain(VrVectorWork* work, TraceChain* chain);

// Shared record steps for the MAP curve.
[[noreturn]] void vrVectorNoMemory(VrVectorWork* work, long line);
vrRecord* vrVectorRecord(VrVectorWork* work, uint16_t type, bool listed);
vrRegres* vrVectorRegres(VrVectorWork* work, const vrRegres* from);
// Links a stroke record's start to the part's current start and its end to
// the part's end node (last piece) or to a new node record at (ex, ey), which
// becomes the next piece's start.
void vrVectorLinkEnds(VrVectorWork* work, vrLinkRecord* record, bool lastPiece, uint16_t ex,
                      uint16_t ey);

// MAP: the stricter line merge, and the records of a stroke part.
void mapMergeLines(VrVectorWork* work, vrSegment* segments, StrokePiece** pieces);
void mapStrokeRecords(VrVectorWork* work, StrokePiece** pieces);
// The records of a stroke part one per piece, as the CAD vectorizer makes them.
void vrVectorPieceRecords(VrVectorWork* work, StrokePiece** pieces);
