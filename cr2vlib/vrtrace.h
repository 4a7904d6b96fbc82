// Traces: the graph the tracer makes of an object's one-pixel centre lines,
// nodes at end points and junctions joined by chain-coded chains, which the
// analyzer classifies and the vectorizers fit.
#pragma once

#include <cstdint>

#include "cr2vlib/vrframe.h"

struct TraceChain;

// Chain references a node holds before its array has to grow.
constexpr int TRACE_NODE_REFS = 4;

struct TraceNode {
  TraceNode* prev;
  TraceNode* next;
  // Bits 12 to 15 stay 0 so the vectorizers can tell a trace node from a
  // node record of the vector store, whose flag word sits at the same place.
  uint16_t flags;
  int32_t x, y;
  int16_t value;
  int32_t degree;
  // Grows past TRACE_NODE_REFS from the object memory; a crossing of many
  // lines must never write past the node, nor its count wrap.
  int32_t capacity;
  // The node's pixel is on a ridge one pixel across (VR_NARROW_RIDGE).
  uint8_t narrowRidge;
  TraceChain** refs;
  TraceChain* inlineRefs[TRACE_NODE_REFS];
};

constexpr int TRACE_BLOCK_ENTRIES = 18;
// Direction -1 opens a chain; bit 15 of a direction is the analyzer's stroke
// mark, bit 15 of a value its taper mark.
constexpr int16_t TRACE_FIRST_DIRECTION = -1;
constexpr uint16_t TRACE_MARK = 0x8000;

struct ChainCodeEntry {
  int16_t direction;  // 0 = +x, 1 = +x+y, 2 = +y, ... 7 = +x-y (y downwards)
  int16_t value;      // 0: empty entry, the code ends before it
};

struct ChainCodeBlock {
  ChainCodeEntry entries[TRACE_BLOCK_ENTRIES];
  ChainCodeBlock* prevBlock;
  ChainCodeBlock* nextBlock;
  // Bit k: the pixel of entry k is on a ridge one pixel across, where the
  // stroke's edges lie half a pixel nearer than its value says.
  uint32_t narrowRidges;
};

inline bool traceNarrowRidge(const ChainCodeBlock* block, int index) {
  return (block->narrowRidges >> index & 1u) != 0;
}
inline void traceSetNarrowRidge(ChainCodeBlock* block, int index, bool narrow) {
  block->narrowRidges = (block->narrowRidges & ~(1u << index)) | (uint32_t(narrow) << index);
}

struct TraceChain {
  TraceChain* prev;
  TraceChain* next;
  uint16_t flags;  // class in bits 12 to 15 (analyzer), bit 0: taken
  TraceNode* start;
  TraceNode* end;  // equals start on a closed loop
  int32_t steps;
  int32_t axisSteps;  // steps with an even direction
  ChainCodeBlock* code;
};

struct VrTrace {
  VrTrace* prev;
  VrTrace* next;
  TraceChain* chains;
  TraceNode* nodes;
  int32_t area;
  int16_t left, right, top, bottom;
};

// Chain class in bits 12 to 15 of a chain's flag word.
constexpr uint16_t TRACE_CLASS_SHIFT = 12;
constexpr uint16_t TRACE_CLASS_THICK = 0;
constexpr uint16_t TRACE_CLASS_THICK_FIRST = 1;
constexpr uint16_t TRACE_CLASS_STROKE_FIRST = 2;

inline uint16_t traceChainClass(const TraceChain* chain) {
  return static_cast<uint16_t>(chain->flags >> TRACE_CLASS_SHIFT);
}

// Length of a chain in tenths of a pixel.
inline int32_t traceChainLength(const TraceChain* chain) {
  return 14 * chain->steps - 4 * chain->axisSteps;
}

VrTrace* VrTracer(VrFrame* frame);
void TraceDetachChain(VrTrace* trace, TraceChain* chain);
// Unlink from the trace's lists and release a node (with a grown reference
// array) or a chain with its code blocks.
void TraceFreeNode(VrTrace* trace, TraceNode* node);
void TraceFreeChain(VrTrace* trace, TraceChain* chain);
// Appends a reference (a chain, or a record the vectorizer tags as one) to a
// node, doubling its array from the object memory when full; false, the node
// unchanged, when memory ran out.
bool TraceAddNodeRef(TraceNode* node, TraceChain* ref);
// Removes the node's first reference to ref, the later ones keeping their
// order; false when it holds none.
bool TraceRemoveNodeRef(TraceNode* node, const TraceChain* ref);

struct vrRecogParam;

// Classifies every chain of the trace as stroke or thick region and marks the
// entries where the two change, reading the small-object size (smallMax) and
// the largest stroke width (lineWidthMax) in pixels. Returns the trace; null
// for a null argument or after reporting that memory ran out (the trace is
// then unchanged).
VrTrace* VrAnalyzer(VrTrace* trace, const vrRecogParam* param);
// Taper-mark the pixels of a thick part next to the stroke mark at the given
// entry: before it where a stroke begins, after it where one ends.
void TaperBeforeMark(ChainCodeBlock* block, int index);
void TaperAfterMark(ChainCodeBlock* block, int index);
