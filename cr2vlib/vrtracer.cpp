// The tracer: one raster scan over a thinned frame turns its one-pixel centre
// lines into nodes and chain-coded chains while the frame is released row by
// row; short spurs are then pruned and chains through two-way nodes merged.
#include "cr2vlib/vrtracer.h"

#include <algorithm>
#include <cstdlib>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrtracer";
constexpr int32_t kSentinel = 65535;
constexpr int kPathRefs = 256;
constexpr uint16_t kSpurMark = 0x0001;
constexpr uint16_t kSpurBits = 0x03FF;  // bits 0 to 9

// The graph under construction.
TraceNode* nodeHead = nullptr;
TraceNode* nodeTail = nullptr;
TraceChain* chainHead = nullptr;
TraceChain* chainTail = nullptr;

int noMemory(long line) {
  vrLogError(kSource, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, "VrTracer - Insufficient memory",
             nullptr, 0);
  return 0;
}

void replaceRef(TraceNode* node, const TraceChain* old, TraceChain* chain) {
  TraceChain** end = node->refs + node->degree;
  TraceChain** at = std::find(node->refs, end, old);
  if (at != end) *at = chain;
}

void appendChain(TraceChain* chain) {
  chain->prev = chainTail;
  if (chainTail != nullptr) chainTail->next = chain;
  else chainHead = chain;
  chainTail = chain;
}

// A chain whose code holds only its opening entry (-1, value).
TraceChain* openChain(TraceNode* start) {
  auto* chain = static_cast<TraceChain*>(ogmmCalloc(1, sizeof(TraceChain)));
  auto* block = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
  if (chain == nullptr || block == nullptr) return nullptr;
  chain->start = start;
  chain->code = block;
  block->entries[0] = {TRACE_FIRST_DIRECTION, start->value};
  traceSetNarrowRidge(block, 0, start->narrowRidge != 0);
  return chain;
}

// Adds one step to the chain whose last block is tail; entry k of a chain sits
// in block k / 18, so the chain's step count says where the next one goes.
int appendStep(TraceChain* chain, ChainCodeBlock*& tail, int direction, int16_t value,
               bool narrow) {
  const int32_t slot = (chain->steps + 1) % TRACE_BLOCK_ENTRIES;
  if (slot == 0) {
    auto* block = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
    if (block == nullptr) return 0;
    block->prevBlock = tail;
    tail->nextBlock = block;
    tail = block;
  }
  tail->entries[slot] = {int16_t(direction), value};
  traceSetNarrowRidge(tail, slot, narrow);
  ++chain->steps;
  if (direction % 2 == 0) ++chain->axisSteps;
  return 1;
}

// One row of the scan: its segments (closed by the sentinel) and their cells.
struct ScanRow {
  TraceSegment* segs;
  TraceCell* cells;
  int32_t count;
  int32_t base;  // first segment that can touch the segment being traced
};

// The cells of a frame row, whose value arrays are then released; pixels
// outside the frame's columns are not taken, so the working records sized by
// those columns cannot overflow.
void buildRow(ScanRow& r, FrameRecd* row, int32_t left, int32_t right, bool marked) {
  const int16_t mark = marked ? VR_NARROW_RIDGE : 0;
  int32_t n = 0, c = 0;
  if (row != nullptr)
    vrForEachFrameRun(row, [&](FrameRun& run) {
      if (run.values == nullptr) return;
      for (int32_t i = 0; i < run.length; ++i) {
        const int32_t x = run.x + i;
        if (run.values[i] == 0 || x < left || x > right) continue;
        if (n > 0 && r.segs[n - 1].last == x - 1) r.segs[n - 1].last = x;
        else r.segs[n++] = {x, x, r.cells + c};
        r.cells[c++] = {TRACE_CELL_PLAIN, int16_t(run.values[i] & ~mark), {nullptr}, nullptr,
                        (run.values[i] & mark) != 0};
      }
      ogmmFree(run.values);
      run.values = nullptr;
    });
  r.segs[n] = {kSentinel, kSentinel, nullptr};
  r.count = n;
  r.base = 0;
}

// Index of the first segment from `from` that ends at x or later.
int32_t seek(const ScanRow& r, int32_t from, int32_t x) {
  while (r.segs[from].last < x) ++from;
  return from;
}

TraceCell* cellAt(const ScanRow& r, int32_t x) {
  const TraceSegment& s = r.segs[seek(r, r.base, x)];
  return s.first <= x ? s.cells + (x - s.first) : nullptr;
}

// Traces segment s of row y against the rows above and below.
class SegmentTracer {
 public:
  SegmentTracer(ScanRow& up, ScanRow& down, TraceSegment& s, int32_t y)
      : up_(up), down_(down), s_(s), y_(y), k_(s.first), o_(s.last) {
    up.base = seek(up, up.base, k_ - 1);
    down.base = seek(down, down.base, k_ - 1);
  }

  int run() {
    TraceCell* ul = cellAt(up_, k_ - 1);
    TraceCell* ur = cellAt(up_, o_ + 1);
    const bool dl = cellAt(down_, k_ - 1) != nullptr;
    const bool dr = cellAt(down_, o_ + 1) != nullptr;
    if (k_ == o_) return single(ul, ur, dl, dr);
    const bool u = anyIn(up_), d = anyIn(down_);
    if (!u && !d) return flat(ul, ur, dl, dr);
    return joined(ul, ur, dl, dr);
  }

 private:
  bool anyIn(const ScanRow& r) const { return r.segs[seek(r, r.base, k_)].first <= o_; }
  int node(int32_t x) { return TraceMakeNode(&s_, x - k_, y_); }
  int link(TraceCell* from, int32_t x, int direction) {
    return TraceLink(from, 0, s_.cells, x - k_, direction);
  }
  int walkRight() {
    for (int32_t i = 0; i < o_ - k_; ++i)
      if (!TraceLink(s_.cells, i, s_.cells, i + 1, 0)) return 0;
    return 1;
  }
  int walkLeft() {
    for (int32_t i = o_ - k_; i > 0; --i)
      if (!TraceLink(s_.cells, i, s_.cells, i - 1, 4)) return 0;
    return 1;
  }

  // A single pixel.
  int single(TraceCell* ul, TraceCell* ur, bool dl, bool dr) {
    TraceCell* u = cellAt(up_, k_);
    const bool d = cellAt(down_, k_) != nullptr;
    if (ul != nullptr && ur != nullptr && u == nullptr)
      return node(k_) && link(ul, k_, 1) && link(ur, k_, 3);
    if (ul == nullptr && u == nullptr && ur == nullptr) return node(k_);
    if ((!dl && !d && !dr) || (dl && dr && !d))
      if (!node(k_)) return 0;
    if (u != nullptr) return link(u, k_, 2);
    return ul != nullptr ? link(ul, k_, 1) : link(ur, k_, 3);
  }

  // A run of pixels with nothing straight above or below it.
  int flat(TraceCell* ul, TraceCell* ur, bool dl, bool dr) {
    const bool nodeK = (!dl && ul == nullptr) || (dl && ul != nullptr) ||
                       (ul != nullptr && ur != nullptr && !dl && !dr);
    const bool nodeO = (!dr && ur == nullptr) || (dr && ur != nullptr) ||
                       (dl && dr && ul == nullptr && ur == nullptr);
    if ((nodeK && !node(k_)) || (nodeO && !node(o_))) return 0;
    if (ul == nullptr && ur == nullptr) return dl ? walkLeft() : walkRight();
    if (ul == nullptr) return link(ur, o_, 3) && walkLeft();
    if (!link(ul, k_, 1)) return 0;
    if (ur != nullptr && !link(ur, o_, 3)) return 0;
    return ur != nullptr && !dr ? walkLeft() : walkRight();
  }

  // A run of pixels with pixels straight above or below it.
  int joined(TraceCell* ul, TraceCell* ur, bool dl, bool dr) {
    if (TraceCell* above = cellAt(up_, k_); above != nullptr) {
      if (!node(k_) || !link(above, k_, 2)) return 0;
    } else if (cellAt(down_, k_) != nullptr) {
      if (!node(k_) || (ul != nullptr && !link(ul, k_, 1))) return 0;
    } else if (ul != nullptr) {
      if ((dl && !node(k_)) || !link(ul, k_, 1)) return 0;
    } else if (!node(k_)) {
      return 0;
    }
    if (cellAt(up_, o_) != nullptr) {
      if (!node(o_)) return 0;
    } else if (cellAt(down_, o_) != nullptr) {
      if (!node(o_) || (ur != nullptr && !link(ur, o_, 3))) return 0;
    } else if (ur != nullptr) {
      if (!node(o_) || !link(ur, o_, 3)) return 0;
    } else if (!dr && !node(o_)) {
      return 0;
    }
    // Above and below move right with j, so their segments are sought
    // onwards from the last one found.
    int32_t a = up_.base, b = down_.base;
    for (int32_t j = k_ + 1; j <= o_; ++j) {
      a = seek(up_, a, j);
      b = seek(down_, b, j);
      if (up_.segs[a].first <= j) {
        if (!node(j) || !link(up_.segs[a].cells + (j - up_.segs[a].first), j, 2)) return 0;
      } else if (down_.segs[b].first <= j && !node(j)) {
        return 0;
      }
      if (!TraceLink(s_.cells, j - 1 - k_, s_.cells, j - k_, 0)) return 0;
    }
    return 1;
  }

  ScanRow& up_;
  ScanRow& down_;
  TraceSegment& s_;
  int32_t y_, k_, o_;
};

// The scanned row's blocks go back; the frame keeps the rows still unread.
void releaseRow(VrFrame* frame, FrameRecd* row) {
  frame->first = row->next;
  if (row->next != nullptr) row->next->prev = nullptr;
  else frame->last = nullptr;
  for (FrameBlock* b = row->nextBlock; b != nullptr;) {
    FrameBlock* next = b->nextBlock;
    ogmmFree(b);
    b = next;
  }
  ogmmFree(row);
}

// Chain references gathered in buffers of 256, chained when more are needed
// and kept for the next path; the buffers go back when the list goes.
class PathList {
 public:
  struct Buffer {
    Buffer* prev;
    Buffer* next;
    int32_t count;
    TraceChain* chains[kPathRefs];
  };

  PathList() = default;
  PathList(const PathList&) = delete;
  PathList& operator=(const PathList&) = delete;
  ~PathList() {
    for (Buffer* b = first_; b != nullptr;) {
      Buffer* next = b->next;
      ogmmFree(b);
      b = next;
    }
  }

  void clear() {
    last_ = first_;
    if (first_ != nullptr) first_->count = 0;
  }
  bool empty() const { return first_ == nullptr || first_->count == 0; }

  int push(TraceChain* chain) {
    if (first_ == nullptr || last_->count == kPathRefs) {
      Buffer* next = last_ != nullptr ? last_->next : nullptr;
      if (next == nullptr) {
        next = static_cast<Buffer*>(ogmmCalloc(1, sizeof(Buffer)));
        if (next == nullptr) return 0;
        next->prev = last_;
        if (last_ != nullptr) last_->next = next;
        else first_ = next;
      }
      last_ = next;
      last_->count = 0;
    }
    last_->chains[last_->count++] = chain;
    return 1;
  }

  template <class Visit>
  void forEach(Visit&& visit) const {
    if (empty()) return;
    for (Buffer* b = first_;; b = b->next) {
      for (int32_t i = 0; i < b->count; ++i) visit(b->chains[i]);
      if (b == last_) return;
    }
  }
  template <class Visit>
  void forEachBackward(Visit&& visit) const {
    if (empty()) return;
    for (Buffer* b = last_; b != nullptr; b = b->prev)
      for (int32_t i = b->count - 1; i >= 0; --i) visit(b->chains[i]);
  }

 private:
  Buffer* first_ = nullptr;
  Buffer* last_ = nullptr;
};

// The chain at a two-way node that is not `from`.
TraceChain* otherChain(const TraceNode* node, const TraceChain* from) {
  return node->refs[0] == from ? node->refs[1] : node->refs[0];
}

TraceNode* farEnd(const TraceChain* chain, const TraceNode* near) {
  return chain->start == near ? chain->end : chain->start;
}

// Copies x's steps onto m, which has reached node; a chain met from its end
// is run backwards, each reversed step taking the value of the pixel it
// now arrives at. Answers the node reached, or null after a report.
TraceNode* appendPathChain(TraceChain* m, ChainCodeBlock*& tail, const TraceChain* x,
                           const TraceNode* node) {
  if (x->start == node) {
    int32_t k = 1;
    for (const ChainCodeBlock* b = x->code; k <= x->steps; b = b->nextBlock)
      for (int32_t i = (k == 1 ? 1 : 0); i < TRACE_BLOCK_ENTRIES && k <= x->steps; ++i, ++k)
        if (!appendStep(m, tail, b->entries[i].direction, b->entries[i].value,
                        traceNarrowRidge(b, i)))
          return nullptr;
    return x->end;
  }
  const ChainCodeBlock* b = x->code;
  while (b->nextBlock != nullptr) b = b->nextBlock;
  int32_t i = x->steps % TRACE_BLOCK_ENTRIES;
  for (int32_t k = x->steps; k >= 1; --k) {
    const int direction = (b->entries[i].direction + 4) & 7;
    if (--i < 0) {
      b = b->prevBlock;
      i = TRACE_BLOCK_ENTRIES - 1;
    }
    if (!appendStep(m, tail, direction, b->entries[i].value, traceNarrowRidge(b, i)))
      return nullptr;
  }
  return x->start;
}

// Merges the path back + [c] + forward into one chain at the list's head; the
// chains and the two-way nodes between them go. 1, or 0 after a report.
int mergePath(VrTrace* trace, const PathList& back, TraceChain* c, const PathList& forward,
              TraceNode* first, TraceNode* last, TraceChain*& next) {
  TraceChain* m = openChain(first);
  if (m == nullptr) return noMemory(630);
  m->end = last;
  ChainCodeBlock* tail = m->code;
  TraceNode* node = first;
  TraceChain* firstChain = nullptr;
  TraceChain* lastChain = nullptr;
  bool ok = true;
  auto add = [&](TraceChain* x) {
    if (!ok) return;
    // The two-way node between the previous chain and this one goes.
    TraceNode* between = firstChain != nullptr ? node : nullptr;
    if (firstChain == nullptr) firstChain = x;
    lastChain = x;
    node = appendPathChain(m, tail, x, node);
    ok = node != nullptr;
    if (between != nullptr) TraceFreeNode(trace, between);
  };
  back.forEachBackward(add);
  add(c);
  forward.forEach(add);
  if (!ok) return noMemory(650);
  replaceRef(first, firstChain, m);
  replaceRef(last, lastChain, m);
  auto drop = [&](TraceChain* x) {
    if (x == next) next = x->next;
    TraceFreeChain(trace, x);
  };
  back.forEach(drop);
  drop(c);
  forward.forEach(drop);
  m->next = trace->chains;
  if (trace->chains != nullptr) trace->chains->prev = m;
  trace->chains = m;
  return 1;
}

}  // namespace

void vrTraceBegin() {
  nodeHead = nodeTail = nullptr;
  chainHead = chainTail = nullptr;
}

void vrTraceEnd(VrTrace* trace) {
  *trace = VrTrace{};
  trace->nodes = nodeHead;
  trace->chains = chainHead;
  vrTraceBegin();
}

int TraceMakeNode(TraceSegment* segment, int32_t offset, int32_t y) {
  TraceCell& cell = segment->cells[offset];
  if (cell.state != TRACE_CELL_PLAIN) return 1;
  auto* node = static_cast<TraceNode*>(ogmmCalloc(1, sizeof(TraceNode)));
  if (node == nullptr) return noMemory(300);
  node->x = segment->first + offset;
  node->y = y;
  node->value = cell.value;
  node->narrowRidge = cell.narrowRidge ? 1 : 0;
  node->capacity = TRACE_NODE_REFS;
  node->refs = node->inlineRefs;
  node->prev = nodeTail;
  if (nodeTail != nullptr) nodeTail->next = node;
  else nodeHead = node;
  nodeTail = node;
  cell.state = TRACE_CELL_NODE;
  cell.node = node;
  return 1;
}

int TraceLink(TraceCell* fromCells, int32_t fromIndex, TraceCell* toCells, int32_t toIndex,
              int direction) {
  TraceCell& from = fromCells[fromIndex];
  TraceCell& to = toCells[toIndex];
  TraceChain* chain = from.chain;
  ChainCodeBlock* tail = from.tail;
  if (from.state == TRACE_CELL_NODE) {
    chain = openChain(from.node);
    if (chain == nullptr || !TraceAddNodeRef(from.node, chain)) return noMemory(340);
    appendChain(chain);
    tail = chain->code;
  }
  if (!appendStep(chain, tail, direction, to.value, to.narrowRidge)) return noMemory(350);
  if (to.state == TRACE_CELL_NODE) {
    chain->end = to.node;
    if (!TraceAddNodeRef(to.node, chain)) return noMemory(360);
  } else {
    to.state = TRACE_CELL_CHAIN;
    to.chain = chain;
    to.tail = tail;
  }
  return 1;
}

void TraceDetachChain(VrTrace* trace, TraceChain* chain) {
  for (TraceNode* node : {chain->start, chain->end}) {
    if (node == nullptr || !TraceRemoveNodeRef(node, chain)) continue;
    if (node->degree == 0) TraceFreeNode(trace, node);
  }
}

void vrTracePruneSpurs(VrTrace* trace) {
  const int32_t threshold =
      trace->right - trace->left < 50 && trace->bottom - trace->top < 50 ? 10 : 20;
  auto loneEnd = [](const TraceNode* n) { return n->degree == 1 && (n->flags & kSpurBits) == 0; };
  for (TraceChain* c = trace->chains; c != nullptr;) {
    TraceChain* next = c->next;
    const bool spur = (loneEnd(c->start) && c->end->degree != 1) ||
                      (loneEnd(c->end) && c->start->degree != 1);
    if (spur && traceChainLength(c) - std::abs(c->start->value - c->end->value) <= threshold) {
      for (TraceNode* n : {c->start, c->end}) n->flags = uint16_t((n->flags & ~kSpurBits) | kSpurMark);
      TraceDetachChain(trace, c);
      TraceFreeChain(trace, c);
    }
    c = next;
  }
}

int vrTraceMerge(VrTrace* trace) {
  PathList back, forward;
  for (TraceChain* c = trace->chains; c != nullptr;) {
    TraceChain* next = c->next;
    back.clear();
    forward.clear();
    TraceNode* first = c->start;
    TraceChain* from = c;
    bool closed = false;
    while (first->degree == 2) {
      TraceChain* x = otherChain(first, from);
      if (x == c) {
        closed = true;
        break;
      }
      if (!back.push(x)) return noMemory(700);
      first = farEnd(x, first);
      from = x;
    }
    TraceNode* last = c->end;
    from = c;
    while (!closed && last->degree == 2) {
      TraceChain* x = otherChain(last, from);
      if (x == c) break;
      if (!forward.push(x)) return noMemory(710);
      last = farEnd(x, last);
      from = x;
    }
    if ((!back.empty() || !forward.empty()) && !mergePath(trace, back, c, forward, first, last, next))
      return 0;
    c = next;
  }
  return 1;
}

VrTrace* VrTracer(VrFrame* frame) {
  if (frame == nullptr) return nullptr;
  const int32_t left = frame->left, right = frame->right;
  const bool marked = frame->ridgesMarked != 0;
  const uint64_t entries = uint64_t(std::max(right - left + 2, 2));
  auto* trace = static_cast<VrTrace*>(ogmmCalloc(1, sizeof(VrTrace)));
  ScanRow rows[3];
  bool ok = trace != nullptr;
  for (ScanRow& r : rows) {
    r.segs = ok ? static_cast<TraceSegment*>(ogmmAlloc(entries * sizeof(TraceSegment))) : nullptr;
    r.cells = r.segs != nullptr ? static_cast<TraceCell*>(ogmmAlloc(entries * sizeof(TraceCell)))
                                : nullptr;
    ok = r.cells != nullptr;
  }
  if (!ok) {
    VrFreeFrame(frame);
    noMemory(200);
    return nullptr;
  }
  ScanRow* up = &rows[0];
  ScanRow* cur = &rows[1];
  ScanRow* down = &rows[2];
  vrTraceBegin();
  FrameRecd* row = frame->first;
  buildRow(*up, nullptr, left, right, marked);
  buildRow(*cur, row, left, right, marked);
  buildRow(*down, row != nullptr ? row->next : nullptr, left, right, marked);
  for (int32_t y = frame->top; row != nullptr; ++y) {
    up->base = down->base = 0;
    for (int32_t s = 0; s < cur->count; ++s)
      if (!SegmentTracer(*up, *down, cur->segs[s], y).run()) return nullptr;
    FrameRecd* next = row->next;
    releaseRow(frame, row);
    std::swap(up, cur);
    std::swap(cur, down);
    buildRow(*down, next != nullptr ? next->next : nullptr, left, right, marked);
    row = next;
  }
  for (ScanRow& r : rows) {
    ogmmFree(r.segs);
    ogmmFree(r.cells);
  }
  vrTraceEnd(trace);
  trace->area = frame->area;
  trace->left = frame->left;
  trace->right = frame->right;
  trace->top = frame->top;
  trace->bottom = frame->bottom;
  VrFreeFrame(frame);
  vrTracePruneSpurs(trace);
  return vrTraceMerge(trace) ? trace : nullptr;
}

// References beyond the inline four move to a doubled array; an arena array
// left behind goes with its block.
bool TraceAddNodeRef(TraceNode* node, TraceChain* ref) {
  if (node->degree == node->capacity) {
    const int32_t room = std::max(node->capacity, 1);
    if (room > INT32_MAX / 2) return false;
    auto* refs = static_cast<TraceChain**>(ogmmAlloc(uint64_t(2 * room) * sizeof(TraceChain*)));
    if (refs == nullptr) return false;
    std::copy(node->refs, node->refs + node->degree, refs);
    if (node->refs != node->inlineRefs) ogmmFree(node->refs);
    node->refs = refs;
    node->capacity = 2 * room;
  }
  node->refs[node->degree++] = ref;
  return true;
}

// Every reference is searched, not only the first four: one past the fourth
// must be found too.
bool TraceRemoveNodeRef(TraceNode* node, const TraceChain* ref) {
  TraceChain** end = node->refs + node->degree;
  TraceChain** at = std::find(node->refs, end, ref);
  if (at == end) return false;
  std::copy(at + 1, end, at);
  --node->degree;
  return true;
}

void TraceFreeNode(VrTrace* trace, TraceNode* node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  else trace->nodes = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  if (node->refs != node->inlineRefs) ogmmFree(node->refs);
  ogmmFree(node);
}

void TraceFreeChain(VrTrace* trace, TraceChain* chain) {
  if (chain->prev != nullptr) chain->prev->next = chain->next;
  else trace->chains = chain->next;
  if (chain->next != nullptr) chain->next->prev = chain->prev;
  for (ChainCodeBlock* b = chain->code; b != nullptr;) {
    ChainCodeBlock* next = b->nextBlock;
    ogmmFree(b);
    b = next;
  }
  ogmmFree(chain);
}
