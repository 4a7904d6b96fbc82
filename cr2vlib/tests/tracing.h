// Test support for the tracer: frames drawn as rows of characters, and a
// walk of every chain's code over the picture that checks the trace is a
// graph of the drawn centre pixels and sums it up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrframe.h"
#include "cr2vlib/vrtrace.h"

namespace vrtest {

using Pixel = std::pair<int, int>;  // x, y

// '.' white, 'o' black without a value, '#' a centre pixel of value 10,
// '2'..'9' a centre pixel of ten times the digit. x0, y0 place the top left
// character. Every row must hold a black pixel, as in a grabbed object.
struct Drawing {
  std::vector<std::string> rows;
  int x0 = 0, y0 = 0;

  int valueAt(int x, int y) const {
    if (y < y0 || y >= y0 + int(rows.size())) return 0;
    const std::string& r = rows[size_t(y - y0)];
    if (x < x0 || x >= x0 + int(r.size())) return 0;
    const char c = r[size_t(x - x0)];
    if (c == '#') return 10;
    if (c >= '2' && c <= '9') return 10 * (c - '0');
    return 0;
  }
  std::set<Pixel> centre() const {
    std::set<Pixel> out;
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        if (valueAt(x0 + int(x), y0 + int(y)) != 0) out.insert({x0 + int(x), y0 + int(y)});
    return out;
  }
};

inline bool black(char c) { return c != '.'; }

// The frame of a drawing, built through the frame creator's row records.
inline VrFrame* frameOf(const Drawing& d) {
  int left = 1 << 30, right = -1;
  for (const std::string& r : d.rows)
    for (size_t x = 0; x < r.size(); ++x)
      if (black(r[x])) left = std::min(left, int(x)), right = std::max(right, int(x));
  auto* frame = static_cast<VrFrame*>(ogmmCalloc(1, sizeof(VrFrame)));
  VrRaster* raster = VrRasterCreate(uint16_t(d.rows.size()), uint16_t(d.x0 + right + 1));
  int area = 0;
  for (size_t y = 0; y < d.rows.size(); ++y) {
    const std::string& r = d.rows[y];
    for (size_t x = 0; x < r.size();) {
      if (!black(r[x])) {
        ++x;
        continue;
      }
      size_t end = x;
      while (end < r.size() && black(r[end])) ++end;
      EXPECT_EQ(VrRasterAddRun(raster, uint16_t(d.x0 + x), uint16_t(y), uint16_t(end - x)), 1);
      area += int(end - x);
      x = end;
    }
  }
  frame->area = area;
  frame->left = int16_t(d.x0 + left);
  frame->right = int16_t(d.x0 + right);
  frame->top = int16_t(d.y0);
  frame->bottom = int16_t(d.y0 + int(d.rows.size()) - 1);
  EXPECT_EQ(vrFrameRowsFromRaster(frame, raster), 1);
  int y = d.y0;
  for (FrameRecd* row = frame->first; row != nullptr; row = row->next, ++y)
    vrForEachFrameRun(row, [&](FrameRun& run) {
      bool any = false;
      for (int k = 0; k < run.length; ++k) any = any || d.valueAt(run.x + k, y) != 0;
      if (!any) return;
      run.values = static_cast<int16_t*>(ogmmAlloc(run.length * sizeof(int16_t)));
      for (int k = 0; k < run.length; ++k) run.values[k] = int16_t(d.valueAt(run.x + k, y));
    });
  return frame;
}

struct ChainSummary {
  Pixel start, end;
  std::string directions;  // one digit a step
  bool operator<(const ChainSummary& o) const {
    return std::tie(start, end, directions) < std::tie(o.start, o.end, o.directions);
  }
  bool operator==(const ChainSummary& o) const {
    return start == o.start && end == o.end && directions == o.directions;
  }
};

inline std::ostream& operator<<(std::ostream& out, const ChainSummary& c) {
  return out << c.start.first << "," << c.start.second << ">" << c.end.first << "," << c.end.second
             << " " << c.directions;
}

struct TraceSummary {
  std::map<Pixel, int> degrees;  // node pixel -> degree
  std::vector<ChainSummary> chains;
  std::set<Pixel> visited;  // node pixels and every pixel a chain passes
  std::map<Pixel, uint16_t> nodeFlags;
};

inline const int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline const int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Walks the trace: list links, node references, every chain's code from its
// start node step by step onto centre pixels of the drawing's values, to its
// end node. Failures are reported through gtest.
inline TraceSummary summarize(const VrTrace* t, const Drawing& d) {
  TraceSummary s;
  std::map<const TraceChain*, int> refsSeen;
  const TraceNode* prevNode = nullptr;
  for (const TraceNode* n = t->nodes; n != nullptr; prevNode = n, n = n->next) {
    EXPECT_EQ(n->prev, prevNode);
    EXPECT_EQ(n->flags & 0xF000, 0);
    EXPECT_EQ(n->value, d.valueAt(n->x, n->y)) << n->x << "," << n->y;
    EXPECT_LE(n->degree, n->capacity);
    EXPECT_EQ(s.degrees.count({n->x, n->y}), 0u) << "two nodes at " << n->x << "," << n->y;
    s.degrees[{n->x, n->y}] = n->degree;
    s.nodeFlags[{n->x, n->y}] = n->flags;
    s.visited.insert({n->x, n->y});
    for (int i = 0; i < n->degree; ++i) {
      const TraceChain* c = n->refs[i];
      EXPECT_TRUE(c->start == n || c->end == n);
      ++refsSeen[c];
    }
  }
  const TraceChain* prevChain = nullptr;
  for (const TraceChain* c = t->chains; c != nullptr; prevChain = c, c = c->next) {
    EXPECT_EQ(c->prev, prevChain);
    EXPECT_EQ(c->flags, 0);
    EXPECT_EQ(refsSeen[c], 2) << "a chain is referred to by both its end nodes";
    ChainSummary cs{{c->start->x, c->start->y}, {c->end->x, c->end->y}, ""};
    EXPECT_EQ(c->code->prevBlock, nullptr);
    EXPECT_EQ(c->code->entries[0].direction, TRACE_FIRST_DIRECTION);
    EXPECT_EQ(c->code->entries[0].value, c->start->value);
    int x = c->start->x, y = c->start->y, axis = 0, k = 1, i = 1;
    const ChainCodeBlock* b = c->code;
    for (; k <= c->steps; ++k, ++i) {
      if (i == TRACE_BLOCK_ENTRIES) {
        EXPECT_NE(b->nextBlock, nullptr);
        if (b->nextBlock == nullptr) return s;
        EXPECT_EQ(b->nextBlock->prevBlock, b);
        b = b->nextBlock;
        i = 0;
      }
      const ChainCodeEntry e = b->entries[i];
      EXPECT_TRUE(e.direction >= 0 && e.direction < 8) << e.direction;
      if (e.direction < 0 || e.direction >= 8) return s;
      x += kStepX[e.direction];
      y += kStepY[e.direction];
      axis += e.direction % 2 == 0;
      cs.directions += char('0' + e.direction);
      EXPECT_NE(d.valueAt(x, y), 0) << "step onto " << x << "," << y;
      EXPECT_EQ(e.value, d.valueAt(x, y)) << x << "," << y;
      s.visited.insert({x, y});
    }
    EXPECT_EQ(Pixel(x, y), cs.end) << "code ends at its end node";
    if (i < TRACE_BLOCK_ENTRIES) {
      EXPECT_EQ(b->entries[i].value, 0) << "an empty entry closes the code";
    }
    EXPECT_EQ(b->nextBlock, nullptr);
    EXPECT_EQ(axis, c->axisSteps);
    s.chains.push_back(cs);
  }
  std::sort(s.chains.begin(), s.chains.end());
  return s;
}

}  // namespace vrtest
