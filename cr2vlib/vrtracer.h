// The tracer's working records and its graph-building steps, apart from the
// shared trace records so that tests can build and take apart a graph step by
// step without a frame.
#pragma once

#include <cstdint>

#include "cr2vlib/vrtrace.h"

enum : int16_t {
  TRACE_CELL_PLAIN = 1,  // a centre pixel nothing has reached yet
  TRACE_CELL_NODE = 2,
  TRACE_CELL_CHAIN = 3,  // the current end of a chain
};

struct TraceCell {
  int16_t state;
  int16_t value;  // the pixel's distance value, in every state
  union {
    TraceNode* node;
    TraceChain* chain;
  };
  ChainCodeBlock* tail;  // state 3: the chain's last code block
  bool narrowRidge;      // the pixel's ridge mark, taken off its value
};

// Consecutive centre pixels of one row; a list ends with first = last = 65535.
struct TraceSegment {
  int32_t first, last;
  TraceCell* cells;
};

// Both append to the node and chain lists under construction and answer 1, or
// report the memory shortage and answer 0.
int TraceMakeNode(TraceSegment* segment, int32_t offset, int32_t y);
int TraceLink(TraceCell* fromCells, int32_t fromIndex, TraceCell* toCells, int32_t toIndex,
              int direction);

// Starts empty node and chain lists, and hands the lists built since to a
// trace (which is zeroed first).
void vrTraceBegin();
void vrTraceEnd(VrTrace* trace);

// The two steps that shape the graph after the scan; 1, or 0 after a report.
void vrTracePruneSpurs(VrTrace* trace);
int vrTraceMerge(VrTrace* trace);
