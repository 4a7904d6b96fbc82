// Test support for the vectorizers: analysed traces built by hand in the
// object memory (nodes, chains along pixel paths with their class, values and
// marks), and readers of the vector object they become.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrregion.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrtrace.h"
#include "cr2vlib/tests/strokes.h"

namespace vrtest {

struct TraceBuilder {
  VrTrace* trace = static_cast<VrTrace*>(ogmmCalloc(1, sizeof(VrTrace)));
  TraceNode* lastNode = nullptr;
  TraceChain* lastChain = nullptr;
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;

  void cover(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }

  void addRef(TraceNode* n, TraceChain* c) {
    if (n->degree == n->capacity) {
      auto* refs = static_cast<TraceChain**>(ogmmAlloc(2 * n->capacity * sizeof(TraceChain*)));
      std::copy(n->refs, n->refs + n->degree, refs);
      n->refs = refs;
      n->capacity = int16_t(2 * n->capacity);
    }
    n->refs[n->degree++] = c;
  }

  TraceNode* node(int x, int y, int value) {
    auto* n = static_cast<TraceNode*>(ogmmCalloc(1, sizeof(TraceNode)));
    n->x = x, n->y = y, n->value = int16_t(value);
    n->capacity = TRACE_NODE_REFS;
    n->refs = n->inlineRefs;
    n->prev = lastNode;
    if (lastNode != nullptr) lastNode->next = n;
    else trace->nodes = n;
    lastNode = n;
    cover(x, y);
    return n;
  }

  // A chain from a to b along path (path[0] at a, path.back() at b); values[k]
  // is the value of path[k] (one value for all when a single one is given);
  // stroke marks on the steps onto the listed path indexes.
  TraceChain* chain(TraceNode* a, TraceNode* b, const strokes::Path& path, int cls,
                    std::vector<int> values, const std::set<int>& marks = {},
                    const std::set<int>& tapers = {}) {
    EXPECT_EQ(path.front(), (strokes::Pt{a->x, a->y}));
    EXPECT_EQ(path.back(), (strokes::Pt{b->x, b->y}));
    if (values.size() == 1) values.assign(path.size(), values[0]);
    auto* c = static_cast<TraceChain*>(ogmmCalloc(1, sizeof(TraceChain)));
    c->flags = uint16_t(cls << TRACE_CLASS_SHIFT);
    c->start = a, c->end = b;
    c->code = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
    c->code->entries[0] = {TRACE_FIRST_DIRECTION, a->value};
    ChainCodeBlock* tail = c->code;
    for (size_t k = 1; k < path.size(); ++k) {
      const int slot = int(k % TRACE_BLOCK_ENTRIES);
      if (slot == 0) {
        auto* block = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
        block->prevBlock = tail;
        tail->nextBlock = block;
        tail = block;
      }
      EXPECT_TRUE(strokes::adjacent(path[k - 1], path[k]));
      const int d = strokes::direction(path[k - 1], path[k]);
      uint16_t dir = uint16_t(d), value = uint16_t(values[k]);
      if (marks.count(int(k))) dir |= TRACE_MARK;
      if (tapers.count(int(k))) value |= TRACE_MARK;
      tail->entries[slot] = {int16_t(dir), int16_t(value)};
      ++c->steps;
      if (d % 2 == 0) ++c->axisSteps;
      cover(path[k].x, path[k].y);
    }
    c->prev = lastChain;
    if (lastChain != nullptr) lastChain->next = c;
    else trace->chains = c;
    lastChain = c;
    addRef(a, c);
    addRef(b, c);
    return c;
  }

  VrTrace* done() {
    trace->left = int16_t(left), trace->right = int16_t(right);
    trace->top = int16_t(top), trace->bottom = int16_t(bottom);
    return trace;
  }
};

inline std::vector<vrRecord*> listOf(vrRecord* object, int type) {
  std::vector<vrRecord*> out;
  for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) {
    EXPECT_EQ(r->holder, object);
    EXPECT_EQ(vrType(r), type);
    out.push_back(r);
  }
  return out;
}

inline std::vector<vrRecord*> refsOf(vrRecord* junction) {
  std::vector<vrRecord*> out;
  const int n = vrType(junction) == VR_NODE ? vrAsJunction(junction)->pixelCount
                                            : vrAsJunction(junction)->refCount;
  for (int i = 0; i < n; ++i) out.push_back(V_Get_topo_ref(junction, i));
  return out;
}

inline int countFills(vrRecord* blob) {
  int n = 0;
  for (vrFillItem* f = vrAsJunction(blob)->fills; f != nullptr; f = f->next) ++n;
  return n;
}

inline void freeObject(vrRecord* object) {
  for (int t = 0; t < VR_OBJECT; ++t)
    for (vrRecord* r = vrAsObject(object)->lists[t]; r != nullptr;) {
      vrRecord* next = r->next;
      V_Free_record(r);
      r = next;
    }
  V_Free_record(object);
}

// The angle in radians between a Q15 direction and the axis (ax, ay), either
// way along it.
inline double axisAngle(vrDirection d, double ax, double ay) {
  const double cross = d.dirX * ay - d.dirY * ax, dot = d.dirX * ax + d.dirY * ay;
  return std::atan2(std::fabs(cross), std::fabs(dot));
}

}  // namespace vrtest
