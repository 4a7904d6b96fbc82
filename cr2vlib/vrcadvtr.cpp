// The CAD vectorizer and the steps it shares with the MAP vectorizer: the
// walk of an analysed trace into stroke and thick-region parts, the records
// of fitted stroke pieces, the fill of thick regions and the blobs the
// remaining trace nodes become.
#include <algorithm>
#include <cstring>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrvector.h"
#include "cr2vlib/vrvectwork.h"

namespace {

// A handler that returns after a memory report: the call gives up.
struct Abandon {};

// Steps for the eight chain directions: 0 is +x, 2 is +y, 4 is -x and 6 is -y. Odd codes are
// diagonals, which is what thickPart() relies on when it counts axis steps by an even code.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr uint16_t kTaken = 0x0001;
constexpr uint16_t kTakenBits = 0x03FF;  // bits 0 to 9
// A stroke part stops after 998 stored vertices; the closing vertex then makes 999.
constexpr int32_t kStrokeCut = 998;

// Gives 0 to 7 for whatever it is handed, the opening entry included, so callers have to skip or
// test for TRACE_FIRST_DIRECTION first.
int directionOf(const ChainCodeEntry& e) { return (uint16_t(e.direction) & ~TRACE_MARK) & 7; }
bool strokeMark(const ChainCodeEntry& e) { return (uint16_t(e.direction) & TRACE_MARK) != 0; }
// The same mark bit has two uses: in the direction it switches between stroke and thick parts, in
// the value it excludes the pixel from region widths and fills.
bool taperMark(const ChainCodeEntry& e) { return (uint16_t(e.value) & TRACE_MARK) != 0; }
int32_t plainValue(int16_t v) { return uint16_t(v) & ~TRACE_MARK; }
// Record coordinates are 16 bits wide and unsigned; -3 becomes 0 and 70000 becomes 65535 instead
// of wrapping round.
uint16_t clampCoord(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 65535)); }

// A trace node's references hold chains and, once strokes are made, vector
// records; a record is told apart by its low bit (records are aligned).
TraceChain* tagRecord(vrRecord* r) {
  return reinterpret_cast<TraceChain*>(reinterpret_cast<uintptr_t>(r) | 1u);
}
bool isRecordRef(const TraceChain* p) { return (reinterpret_cast<uintptr_t>(p) & 1u) != 0; }
vrRecord* recordOf(TraceChain* p) {
  return reinterpret_cast<vrRecord*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(1));
}
// A trace node stands in a link's junction field until redirect() puts the blob there. Until then
// the field serves for comparing, and must not be read as a record.
vrRecord* asJunction(TraceNode* node) { return reinterpret_cast<vrRecord*>(node); }

// A position in a chain's code.
struct Cursor {
  ChainCodeBlock* block;
  int index;
  const ChainCodeEntry* entry() const {
    // A zero value ends the code, and so does running off the last block when it was exactly full.
    if (block == nullptr || block->entries[index].value == 0) return nullptr;
    return &block->entries[index];
  }
  // Call this only while entry() gives an entry, since the block is followed without a null test.
  void advance() {
    if (++index == TRACE_BLOCK_ENTRIES) {
      block = block->nextBlock;
      index = 0;
    }
  }
};

Cursor afterFirst(TraceChain* chain) {
  Cursor c{chain->code, 0};
  if (c.block != nullptr) c.advance();
  return c;
}

// Calls visit(x, y, entry) for every pixel of a chain from its start node,
// whose pixel is the opening entry's.
template <class Visit>
void walkPixels(const TraceChain* chain, Visit visit) {
  if (chain->code == nullptr || chain->start == nullptr) return;
  int32_t x = chain->start->x, y = chain->start->y;
  Cursor c{chain->code, 0};
  for (const ChainCodeEntry* e = c.entry(); e != nullptr; c.advance(), e = c.entry()) {
    // The opening entry makes no step, so the start pixel is visited with its own value; each
    // later value belongs to the pixel its step arrives at.
    if (e->direction != TRACE_FIRST_DIRECTION) {
      x += kDx[directionOf(*e)];
      y += kDy[directionOf(*e)];
    }
    visit(x, y, *e);
  }
}

// The tail kept for each type makes appending one step and keeps the records in order of creation.
// The object under construction must exist, as it becomes the holder.
void appendToList(VrVectorWork* w, vrRecord* r) {
  const int t = vrType(r);
  r->holder = w->object;
  r->next = nullptr;
  r->prev = w->tails[t];
  if (w->tails[t] != nullptr) w->tails[t]->next = r;
  else vrAsObject(w->object)->lists[t] = r;
  w->tails[t] = r;
}

void removeFromList(VrVectorWork* w, vrRecord* r) {
  const int t = vrType(r);
  // The tail is moved back first, while the record's prev link can still be relied on.
  if (w->tails[t] == r) w->tails[t] = r->prev;
  V_Unlink_record(r);
}

// The order matters: removal finds the list through the old type in the flags, and appending
// through the new one. The low 12 flag bits survive, so 0x3005 given type 4 becomes 0x4005.
void retype(VrVectorWork* w, vrRecord* r, uint16_t type) {
  removeFromList(w, r);
  r->flags = uint16_t((r->flags & 0x0FFF) | (type << 12));
  appendToList(w, r);
}

// --- trace nodes and chains -------------------------------------------------

void addNodeRef(VrVectorWork* w, TraceNode* node, TraceChain* ref) {
  if (node->degree == node->capacity) {
    const int32_t grown = 2 * int32_t(std::max<int16_t>(node->capacity, 1));
    // Capacity is an int16_t, so doubling stops at 16384: 32768 would not fit and is reported as
    // lack of memory.
    if (grown > INT16_MAX) vrVectorNoMemory(w, 180);
    auto* refs = static_cast<TraceChain**>(ogmmAlloc(uint64_t(grown) * sizeof(TraceChain*)));
    if (refs == nullptr) vrVectorNoMemory(w, 182);
    std::copy(node->refs, node->refs + node->degree, refs);
    // The first array is part of the node itself and must not be freed.
    if (node->refs != node->inlineRefs) ogmmFree(node->refs);
    node->refs = refs;
    node->capacity = int16_t(grown);
  }
  node->refs[node->degree++] = ref;
}

// Taking over the old slot keeps the order of the references around the node. If the old chain is
// no longer named there, the new reference goes to the end.
void replaceOrAddRef(VrVectorWork* w, TraceNode* node, const TraceChain* old, TraceChain* ref) {
  TraceChain** end = node->refs + node->degree;
  TraceChain** at = std::find(node->refs, end, old);
  if (at != end) *at = ref;
  else addNodeRef(w, node, ref);
}

// Removes just the first match and closes the gap in order, so a chain named twice by a node needs
// two calls.
bool removeNodeRef(TraceNode* node, const TraceChain* ref) {
  TraceChain** end = node->refs + node->degree;
  TraceChain** at = std::find(node->refs, end, ref);
  if (at == end) return false;
  std::copy(at + 1, end, at);
  --node->degree;
  return true;
}

TraceNode* newTraceNode(VrVectorWork* w, int32_t x, int32_t y, int32_t value) {
  auto* node = static_cast<TraceNode*>(ogmmCalloc(1, sizeof(TraceNode)));
  if (node == nullptr) vrVectorNoMemory(w, 230);
  node->x = x;
  node->y = y;
  node->value = int16_t(value);
  node->capacity = TRACE_NODE_REFS;
  node->refs = node->inlineRefs;
  // New nodes go to the head of the trace's list with no references yet; the caller's linking adds
  // them.
  node->next = w->trace->nodes;
  if (node->next != nullptr) node->next->prev = node;
  w->trace->nodes = node;
  return node;
}

// --- records ----------------------------------------------------------------

// The continuation record that holds reference slot `chunk`, appended when
// the chain ends just before it. References come in order, so the blob's
// cursor keeps the last record and filling a big blob is one step each.
vrContinuation* continuationAt(VrVectorWork* w, vrJunction* blob, int32_t chunk) {
  // The cursor is trusted only if the blob still has the same first continuation and the wanted
  // chunk is not behind it; otherwise the walk begins at the head.
  const bool cursorGood = blob->cursor != nullptr && blob->cursorHead == blob->continuation &&
                          blob->cursorChunk <= chunk;
  if (cursorGood && blob->cursorChunk == chunk) return blob->cursor;
  vrContinuation** slot = cursorGood ? &blob->cursor->next : &blob->continuation;
  // The chunks stepped over must exist already, as only the last slot is filled in below.
  for (int32_t at = cursorGood ? blob->cursorChunk + 1 : 0; at < chunk; ++at) slot = &(*slot)->next;
  if (*slot == nullptr) {
    *slot = static_cast<vrContinuation*>(ogmmHeapCalloc(1, sizeof(vrContinuation)));
    if (*slot == nullptr) vrVectorNoMemory(w, 260);
  }
  blob->cursorHead = blob->continuation;
  blob->cursor = *slot;
  blob->cursorChunk = chunk;
  return *slot;
}

void addBlobRef(VrVectorWork* w, vrJunction* blob, vrRecord* r) {
  const int32_t n = blob->refCount;
  // No blob can be given more references than memory holds pointers.
  if (n >= VR_MAX_BLOB_REFS) vrVectorNoMemory(w, 260);
  if (n < VR_BLOB_INLINE_REFS) {
    blob->refs[n] = r;
  } else {
    // The first reference past the inline ones gets chunk 0, slot 0; one that comes
    // VR_CONTINUATION_REFS later gets chunk 1, slot 0.
    const int32_t j = n - VR_BLOB_INLINE_REFS;
    continuationAt(w, blob, j / VR_CONTINUATION_REFS)->refs[j % VR_CONTINUATION_REFS] = r;
  }
  // The count goes up last, so if a continuation cannot be allocated it still covers filled slots
  // only.
  blob->refCount = n + 1;
}

// The end of a record that named a trace node now names the blob (a curve's
// end lines follow their ends).
void redirect(vrRecord* r, TraceNode* node, vrRecord* blob) {
  vrLinkRecord* link = vrAsLink(r);
  const bool curve = vrType(r) == VR_CURVE;
  // One call changes one end. A record with both ends at the node is referenced there twice, so
  // the first call moves its start and the second its end.
  if (link->startJunction == asJunction(node)) {
    link->startJunction = blob;
    if (curve && vrAsCurve(r)->line1 != nullptr) vrAsCurve(r)->line1->endJunction = blob;
  } else if (link->endJunction == asJunction(node)) {
    link->endJunction = blob;
    if (curve && vrAsCurve(r)->line2 != nullptr) vrAsCurve(r)->line2->endJunction = blob;
  }
}

vrFillItem* dotItem(VrVectorWork* w, int16_t kind, int32_t x, int32_t y, int32_t r) {
  // The dot's x, y and radius are three 16-bit values placed behind the item header, hence the
  // extra bytes.
  auto* item = static_cast<vrFillItem*>(ogmmHeapCalloc(1, sizeof(vrFillItem) + 3 * sizeof(uint16_t)));
  if (item == nullptr) vrVectorNoMemory(w, 290);
  item->kind = kind;
  uint16_t* data = vrFillDot(item);
  data[0] = clampCoord(x);
  data[1] = clampCoord(y);
  data[2] = clampCoord(r);
  return item;
}

// The slot that ends a fill list from the given one on.
vrFillItem** fillEnd(vrFillItem** slot) {
  while (*slot != nullptr) slot = &(*slot)->next;
  return slot;
}

// The shape field holds a direction for lines and a radius for arcs and circles, so the flag must
// match the kind the piece was fitted as.
void setFit(vrLine* rec, const StrokePiece* piece, bool line) {
  if (line) {
    rec->centreX = piece->fit.line.x;
    rec->centreY = piece->fit.line.y;
    rec->shape.d = {piece->fit.line.dx, piece->fit.line.dy};
  } else {
    rec->centreX = piece->fit.circle.x;
    rec->centreY = piece->fit.circle.y;
    rec->shape.radius = piece->fit.circle.radius;
  }
}

// Arcs run counter-clockwise in picture terms: their ends and middle vertex
// are put on the fitted circle and the ends swapped when the turn is the
// other way.
void orientArc(VrVectorWork* w, vrLine* rec, int32_t first, int32_t k) {
  const vrPoint c{rec->centreX, rec->centreY};
  const int32_t r = rec->shape.radius;
  const vrSegment& s0 = w->segments[first];
  // Here k is the number of segment slots the piece covers. With k = 3 the middle vertex is the
  // start of the piece's third segment; with k = 1 there is none and the end point is used in its
  // place.
  const int32_t m = (k + 1) / 2;
  vrPoint pts[3] = {{s0.startX, s0.startY}, {s0.endX, s0.endY}, {0, 0}};
  if (m < k) pts[2] = {w->segments[first + m].startX, w->segments[first + m].startY};
  else pts[2] = pts[1];
  for (vrPoint& p : pts) {
    vrPoint on;
    // A point that cannot be projected keeps its own position.
    if (Nearest_point_on_circle(p, c, r, &on) != 0) p = on;
    p = {clampCoord(p.x), clampCoord(p.y)};
  }
  const vrPoint& S = pts[0];
  const vrPoint& E = pts[1];
  const vrPoint& M = pts[2];
  rec->ends.c = {uint16_t(S.x), uint16_t(S.y), uint16_t(E.x), uint16_t(E.y)};
  // The sign tells on which side of the chord the middle vertex lies. For S (0,0), E (10,0) and M
  // (5,-5) the test is -50 < 0, so the ends swap; with M (5,5) it is 50 < 0 and they stay.
  // Junctions are swapped along with coordinates to keep each end at its own junction.
  if ((int64_t(E.x) - S.x) * (int64_t(M.y) - S.y) < (int64_t(M.x) - S.x) * (int64_t(E.y) - S.y)) {
    std::swap(rec->startJunction, rec->endJunction);
    rec->ends.c = {uint16_t(E.x), uint16_t(E.y), uint16_t(S.x), uint16_t(S.y)};
  }
}

// --- stroke and thick-region parts -----------------------------------------

int strokePart(VrVectorWork* w, Cursor& cursor) {
  int32_t x = w->x, y = w->y;
  // The width is the mean over the start and all steps: a start of 30 and steps of 30 and 36 give
  // 96 / 3 = 32.
  int64_t sum = w->startTrace != nullptr ? plainValue(w->startTrace->value) : w->startNode->width;
  int64_t count = 1;
  int32_t n = 0, rx = x, ry = y, previous = -1, next = -1;
  w->endNode = nullptr;
  const ChainCodeEntry* e = cursor.entry();
  if (e == nullptr) return -1;
  for (;;) {
    sum += plainValue(e->value);
    ++count;
    const int d = directionOf(*e);
    // Only turns are stored. Directions 0, 0, 1 from (10,10) give (10,10) and (12,10), and the
    // closing vertex (13,11) is added after the loop.
    if (d != previous) {
      w->vx[n] = clampCoord(x);
      w->vy[n] = clampCoord(y);
      ++n;
    }
    previous = d;
    rx = x;
    ry = y;
    x += kDx[d];
    y += kDy[d];
    const bool marked = strokeMark(*e);
    const int32_t value = plainValue(e->value);
    cursor.advance();
    if (marked) {
      // The marked pixel becomes a trace node that both the stroke's last record and the following
      // thick part will name.
      w->endNode = newTraceNode(w, x, y, value);
      next = 1;
      break;
    }
    if (cursor.entry() == nullptr) {
      w->endNode = w->chain->end;
      next = -1;
      break;
    }
    // No end node is set for this cut, so vrVectorLinkEnds() closes the last piece with a VR_NODE
    // record, from which the next stroke goes on.
    if (n == kStrokeCut) {
      next = 2;
      break;
    }
    e = cursor.entry();
  }
  w->width = int32_t(sum / count);
  // A stroke that returns to its first vertex ends one pixel earlier, so that its first and last
  // vertices differ.
  if (x == w->vx[0] && y == w->vy[0]) x = rx, y = ry;
  w->vx[n] = clampCoord(x);
  w->vy[n] = clampCoord(y);
  w->vertices = ++n;

  if (PartitionToSegments(&w->stroke, w->segments, w->vx, w->vy, n) == 0) throw Abandon{};
  w->pieces = MakeStrokePieces(&w->stroke, w->vx, w->vy);
  if (w->pieces == nullptr) vrVectorNoMemory(w, 420);
  if (w->map) {
    if (w->stroke.tiny) MergeLinePieces(w->segments, w->pieces);
    else mapMergeLines(w, w->segments, w->pieces);
    mapStrokeRecords(w, w->pieces);
  } else {
    MergePieces(&w->stroke, w->segments, w->pieces);
    vrVectorPieceRecords(w, w->pieces);
  }
  FreeStrokePieces(w->pieces);
  // Cleared at once, because the work area frees whatever pieces are still set when it goes.
  w->pieces = nullptr;
  // With an end node the next part starts there. After a cut, the linking of the last piece has
  // already set startNode, and only the position is carried on.
  if (w->endNode != nullptr) {
    w->startTrace = w->endNode;
    w->startNode = nullptr;
    w->x = w->endNode->x;
    w->y = w->endNode->y;
  } else {
    w->x = x;
    w->y = y;
  }
  return next;
}

// Copies one thick run into a chain of its own for regionStage() to pick up. It needs a start
// trace node, and returns 2 when a stroke follows or -1 when the chain is used up.
int thickPart(VrVectorWork* w, Cursor& cursor) {
  TraceNode* start = w->startTrace;
  auto* piece = static_cast<TraceChain*>(ogmmCalloc(1, sizeof(TraceChain)));
  if (piece == nullptr) vrVectorNoMemory(w, 470);
  // Linked into the trace before its code is allocated, so a failure there still frees it. Going
  // in at the head also keeps it out of the forward walk in vrVectorizeTrace().
  piece->next = w->trace->chains;
  if (piece->next != nullptr) piece->next->prev = piece;
  w->trace->chains = piece;
  piece->start = start;
  piece->code = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
  if (piece->code == nullptr) vrVectorNoMemory(w, 477);
  piece->code->entries[0] = {TRACE_FIRST_DIRECTION, start->value};
  replaceOrAddRef(w, start, w->chain, piece);

  ChainCodeBlock* tail = piece->code;
  int32_t x = w->x, y = w->y;
  TraceNode* end = w->chain->end;
  int next = -1;
  for (const ChainCodeEntry* e = cursor.entry(); e != nullptr; e = cursor.entry()) {
    const ChainCodeEntry entry = *e;
    cursor.advance();
    const int d = directionOf(entry);
    x += kDx[d];
    y += kDy[d];
    if (strokeMark(entry)) {
      // A mark on the last entry starts no new stroke: the part then keeps the chain's own end
      // node. The marked entry itself is not copied.
      if (cursor.entry() != nullptr) {
        end = newTraceNode(w, x, y, plainValue(entry.value));
        next = 2;
      }
      break;
    }
    // Slot 0 of the first block holds the opening entry, so step s, counted from 0, goes to slot s
    // + 1; when that wraps to 0 a new block is due.
    const int32_t slot = (piece->steps + 1) % TRACE_BLOCK_ENTRIES;
    if (slot == 0) {
      auto* block = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
      if (block == nullptr) vrVectorNoMemory(w, 500);
      block->prevBlock = tail;
      tail->nextBlock = block;
      tail = block;
    }
    tail->entries[slot] = {int16_t(d), entry.value};
    ++piece->steps;
    if (d % 2 == 0) ++piece->axisSteps;
  }
  piece->end = end;
  if (end != nullptr) replaceOrAddRef(w, end, w->chain, piece);
  w->startTrace = end;
  w->startNode = nullptr;
  if (end != nullptr) w->x = end->x, w->y = end->y;
  return next;
}

// Replaces a chain by its stroke records and thick chains and then frees it, so a caller walking
// the list must fetch the next chain beforehand.
void cutChain(VrVectorWork* w, TraceChain* chain) {
  w->chain = chain;
  w->startTrace = chain->start;
  w->startNode = nullptr;
  if (chain->start == nullptr) {
    TraceFreeChain(w->trace, chain);
    return;
  }
  w->x = chain->start->x;
  w->y = chain->start->y;
  Cursor cursor = afterFirst(chain);
  // 2 asks for a stroke part and 1 for a thick one. Both move the same cursor, so each part begins
  // where the last one stopped.
  int part = traceChainClass(chain) == TRACE_CLASS_STROKE_FIRST ? 2 : 1;
  while (part != -1) part = part == 2 ? strokePart(w, cursor) : thickPart(w, cursor);
  chain->flags = uint16_t((chain->flags & ~kTakenBits) | kTaken);
  // A part that made nothing leaves its ends naming the chain.
  for (TraceNode* node : {chain->start, chain->end})
    if (node != nullptr) removeNodeRef(node, chain);
  TraceFreeChain(w->trace, chain);
}

// --- region stage -----------------------------------------------------------

struct Group {
  // The blocks hang from the work area and not from this object, so they are released even when a
  // step throws. It also means that only one group can exist at a time.
  VrVectorWork* w;
  VrGroupBlock* last = nullptr;
  int32_t count = 0;

  void add(TraceChain* chain) {
    if (count % VR_GROUP_BLOCK_CHAINS == 0) {
      auto* block = static_cast<VrGroupBlock*>(ogmmHeapCalloc(1, sizeof(VrGroupBlock)));
      if (block == nullptr) vrVectorNoMemory(w, 560);
      if (last != nullptr) last->next = block;
      else w->group = block;
      last = block;
    }
    last->chains[count % VR_GROUP_BLOCK_CHAINS] = chain;
    ++count;
  }
  template <class Visit>
  void each(Visit visit) const {
    int32_t i = 0;
    for (VrGroupBlock* b = w->group; b != nullptr; b = b->next)
      for (int k = 0; k < VR_GROUP_BLOCK_CHAINS && i < count; ++k, ++i) visit(b->chains[k]);
  }
};

void freeGroup(VrVectorWork* w) {
  for (VrGroupBlock* b = w->group; b != nullptr;) {
    VrGroupBlock* next = b->next;
    ogmmHeapFree(b);
    b = next;
  }
  // Reset because the work area's destructor calls this again.
  w->group = nullptr;
}

// Moves the records a node holds to the blob and gathers its unmarked chains.
// The chains stay in the node in their order, moved down over the records in
// one pass.
void gatherNode(VrVectorWork* w, Group& group, TraceNode* node, vrJunction* blob) {
  int kept = 0;
  for (int i = 0; i < node->degree; ++i) {
    TraceChain* ref = node->refs[i];
    if (isRecordRef(ref)) {
      // Records leave the node as they move, so a node reached again through another chain cannot
      // give the blob the same record twice.
      vrRecord* r = recordOf(ref);
      addBlobRef(w, blob, r);
      redirect(r, node, blob);
      continue;
    }
    // The mark is set before the chain is added, which keeps a chain reachable from both of its
    // nodes from being gathered twice.
    if ((ref->flags & kTaken) == 0) {
      ref->flags |= kTaken;
      group.add(ref);
    }
    node->refs[kept++] = ref;
  }
  node->degree = int16_t(kept);
}

// Two strokes through a region that continue each other fit one line.
bool strokesContinue(vrJunction* blob) {
  vrRecord* a = blob->refs[0];
  vrRecord* b = blob->refs[1];
  // Curves and lines without statistics cannot be tested and count as continuing, which leaves the
  // region's width unreduced.
  if (vrType(a) == VR_CURVE || vrType(b) == VR_CURVE) return true;
  const vrRegres* ra = vrAsLine(a)->regres;
  const vrRegres* rb = vrAsLine(b)->regres;
  if (ra == nullptr || rb == nullptr) return true;
  vrRegres sum;
  // Adding the two sets of statistics allows one line to be fitted to both strokes without their
  // pixels. The residual is compared as uint16_t, so a negative one such as -1 reads as 65535 and
  // fails.
  Regres_add(ra, rb, &sum);
  vrFitLine line;
  return uint16_t(Regres_fit_line(&sum, VR_FIT_RESIDUAL, &line)) <= 255;
}

int32_t refWidth(vrJunction* blob, int32_t i) {
  vrRecord* r = V_Get_topo_ref(blob, i);
  return r != nullptr ? r->width : 0;
}

// Paints the region's pixels as discs, uses up its chains and cuts the painted area into fill
// items for the blob. It takes two passes over the pixels, as the raster needs its top and bottom
// row before any disc is painted.
void fillRegion(VrVectorWork* w, const Group& group, vrJunction* blob, int32_t bw, int32_t wl) {
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  group.each([&](TraceChain* c) {
    walkPixels(c, [&](int32_t, int32_t y, const ChainCodeEntry& e) {
      // Values are in tenths, rounded and then reduced by one: 34 gives 39 / 10 - 1 = 2, and
      // anything below 15 gives less than 1 and adds no rows.
      const int32_t r = (plainValue(e.value) + 5) / 10 - 1;
      if (taperMark(e) || r < 1) return;
      top = std::min(top, y - r);
      bottom = std::max(bottom, y + r);
    });
  });
  if (top <= bottom) {
    w->raster = CreateFillRaster(top, bottom);
    if (w->raster == nullptr) vrVectorNoMemory(w, 640);
  }
  group.each([&](TraceChain* c) {
    walkPixels(c, [&](int32_t x, int32_t y, const ChainCodeEntry& e) {
      if (taperMark(e) || w->raster == nullptr) return;
      if (!PaintDisc(w->raster, x, y, (plainValue(e.value) + 5) / 10 - 1)) throw Abandon{};
    });
    // Chains are freed during the walk; that works because each() reads only the group's own
    // blocks.
    vrRemoveChain(w, c);
  });
  // Without a pixel of radius 1 or more there is no raster: the chains are gone and the blob keeps
  // no fill.
  if (w->raster == nullptr) return;
  int64_t total = 0;
  for (int32_t row = 0; row <= w->raster->lastRow - w->raster->firstRow; ++row)
    for (FillRun* run = w->raster->rows[row]; run != nullptr; run = run->next)
      total += run->last - run->first + 1;
  blob->pixelCount = uint16_t(std::min<int64_t>(total, 65535));

  const int n = blob->refCount;
  int16_t endKind = 0;
  if (n >= 1 && n <= 8 && bw <= 2 * wl) {
    if (n == 1) {
      endKind = 1;
    } else if (n == 2) {
      // For two strokes the rounded ratio of region to thinner stroke must stay below 2. With a
      // least width of 40, bw = 59 gives 79 / 40 = 1 and the end kind; bw = 60 gives 80 / 40 = 2
      // and the plain kind.
      const int32_t least = std::min(refWidth(blob, 0), refWidth(blob, 1));
      if (least > 0 && (least / 2 + bw) / least < 2) endKind = 1;
    }
  }
  w->fill.junction = blob;
  // The list's end is carried along: a large blob gets many thousand slices.
  vrFillItem** end = fillEnd(&blob->fills);
  int32_t area;
  for (int32_t runs; (runs = GetFillSlice(w->raster, w->firsts, w->lasts, w->rows, &area)) > 0;) {
    if (runs < 2) continue;
    // Two runs or more always make edges: null means the report was made.
    vrFillItem* item = OutlineFillSlice(&w->fill, w->firsts, w->lasts, w->rows, runs, area);
    if (item == nullptr) throw Abandon{};
    if (endKind != 0) {
      if (item->kind == VR_FILL_POLYGON) item->kind = VR_FILL_END_POLYGON;
      else if (item->kind == VR_FILL_DOT) item->kind = VR_FILL_END_DOT;
    }
    *end = item;
    end = fillEnd(end);
  }
  FreeFillRaster(w->raster);
  // Cleared so that the work area does not free it a second time and the next region starts
  // without one.
  w->raster = nullptr;
}

// Each round seeds a group with the first chain left, grows it through shared nodes to the whole
// connected region and turns that into one blob. Both branches at the end remove every chain of
// the group, which is what makes the loop finish.
void regionStage(VrVectorWork* w) {
  while (w->trace->chains != nullptr) {
    Group group{w};
    TraceChain* head = w->trace->chains;
    head->flags |= kTaken;
    group.add(head);
    auto* blob = vrAsJunction(vrVectorRecord(w, VR_BLOB, true));
    // The buffer grows while it is walked: index, not iterator.
    for (int32_t i = 0; i < group.count; ++i) {
      VrGroupBlock* b = w->group;
      for (int32_t k = i / VR_GROUP_BLOCK_CHAINS; k > 0; --k) b = b->next;
      TraceChain* c = b->chains[i % VR_GROUP_BLOCK_CHAINS];
      for (TraceNode* node : {c->start, c->end})
        if (node != nullptr) gatherNode(w, group, node, blob);
    }
    int32_t wmax = 0;
    group.each([&](TraceChain* c) {
      walkPixels(c, [&](int32_t, int32_t, const ChainCodeEntry& e) {
        if (!taperMark(e)) wmax = std::max(wmax, plainValue(e.value));
      });
    });
    blob->width = uint16_t(wmax);
    blob->spareCount = int16_t(std::min<int32_t>(group.count, INT16_MAX));
    int32_t bw = wmax;
    // Two strokes that do not fit one line meet at a bend, so the widest value is scaled down
    // before it is compared with them: 50 becomes 36.
    if (blob->refCount == 2 && !strokesContinue(blob)) bw = wmax * 72 / 100;
    int64_t sx = 0, sy = 0, hits = 0;
    group.each([&](TraceChain* c) {
      walkPixels(c, [&](int32_t x, int32_t y, const ChainCodeEntry& e) {
        // Compared with the mark still in place, so tapered pixels never match the plain maximum.
        // The blob's centre is the mean of the widest pixels alone.
        if (e.value != wmax) return;
        sx += x;
        sy += y;
        ++hits;
      });
    });
    if (hits > 0) {
      // Doubling both parts rounds to the nearest pixel: a sum of 21 over 2 hits gives 44 / 4 =
      // 11.
      blob->centreX = int32_t((2 * sx + hits) / (2 * hits));
      blob->centreY = int32_t((2 * sy + hits) / (2 * hits));
    } else if (head->start != nullptr) {
      // The node has to be read here, before its chains are removed and it may be freed.
      blob->centreX = head->start->x;
      blob->centreY = head->start->y;
    }
    const int n = blob->refCount;
    int32_t wl = 0;
    for (int i = 0; i < n; ++i) wl = std::max(wl, refWidth(blob, i));
    bool fill;
    // With one or two strokes the region must exceed the widest by more than 10, so width 30 needs
    // more than 40. With three to eight it must be more than twice as wide, here over 60. In the
    // remaining cases 15 is enough, the smallest value that gives a fill radius of 1.
    if (n >= 1 && n <= 8) fill = (n < 3 && wl + 10 < bw) || (n >= 3 && 2 * wl < bw);
    else fill = wmax >= 15;
    if (fill) fillRegion(w, group, blob, bw, wl);
    else group.each([&](TraceChain* c) { vrRemoveChain(w, c); });
    freeGroup(w);
  }
}

// --- remaining trace nodes and closing --------------------------------------

void nodesToBlobs(VrVectorWork* w) {
  // The chains are gone by now, and nodes that lost their last reference went with them. The nodes
  // left become blobs and pass on the records they hold.
  for (TraceNode* node = w->trace->nodes; node != nullptr;) {
    TraceNode* next = node->next;
    auto* blob = vrAsJunction(vrVectorRecord(w, VR_BLOB, true));
    const int32_t value = plainValue(node->value);
    blob->centreX = node->x;
    blob->centreY = node->y;
    blob->width = uint16_t(value);
    bool referenced = false;
    for (int i = 0; i < node->degree; ++i) {
      if (!isRecordRef(node->refs[i])) continue;
      vrRecord* r = recordOf(node->refs[i]);
      addBlobRef(w, blob, r);
      redirect(r, node, blob);
      referenced = true;
    }
    const int32_t radius = (value + 5) / 10;
    // Only a node without records gets a dot, and only from radius 2: value 15 gives 2, while 14
    // gives 1 and no fill.
    if (!referenced && radius > 1) blob->fills = dotItem(w, VR_FILL_DOT, node->x, node->y, radius);
    TraceFreeNode(w->trace, node);
    node = next;
  }
}

// Runs after all trace nodes have become blobs, because ends at different trace nodes may by then
// share one blob. A shared junction alone is not enough; the cross test on centre, end and start
// must hold too.
void closeArcs(VrVectorWork* w) {
  for (vrRecord* r = vrAsObject(w->object)->lists[VR_ARC]; r != nullptr;) {
    // Fetched first, since retype() moves the record to the circle list and changes its next link.
    vrRecord* next = r->next;
    vrLine* arc = vrAsLine(r);
    if (arc->startJunction == arc->endJunction &&
        Cross_positive({arc->centreX, arc->centreY}, {arc->ends.c.endX, arc->ends.c.endY},
                       {arc->ends.c.startX, arc->ends.c.startY}))
      retype(w, r, VR_CIRCLE);
    r = next;
  }
}

// --- lifetime ---------------------------------------------------------------

void freeObject(vrRecord* object) {
  // Accepts null, because a failure can come before the object has been made.
  if (object == nullptr) return;
  for (int t = 0; t < VR_OBJECT; ++t)
    for (vrRecord* r = vrAsObject(object)->lists[t]; r != nullptr;) {
      vrRecord* next = r->next;
      V_Free_record(r);
      r = next;
    }
  ogmmHeapFree(object);
}

void freeTrace(VrTrace* trace) {
  while (trace->chains != nullptr) TraceFreeChain(trace, trace->chains);
  while (trace->nodes != nullptr) TraceFreeNode(trace, trace->nodes);
  ogmmFree(trace);
}

// The work area, released on every way out; on failure it also releases the
// object under construction and what is left of the trace.
class WorkArea {
 public:
  explicit WorkArea(VrVectorWork* w) : w_(w) {}
  ~WorkArea() {
    if (w_ == nullptr) return;
    FreeStrokePieces(w_->pieces);
    FreeFillRaster(w_->raster);
    freeGroup(w_);
    // On success the object belongs to the caller and the trace has been freed already, so neither
    // may be touched here.
    if (!done_) {
      freeObject(w_->object);
      freeTrace(w_->trace);
    }
    ogmmHeapFree(w_);
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  void finish() { done_ = true; }

 private:
  VrVectorWork* w_;
  bool done_ = false;
};

}  // namespace

// Reports and then throws, so code after a failed allocation never goes on with a null pointer.
// vrVectorizeTrace() catches the throw and returns null.
[[noreturn]] void vrVectorNoMemory(VrVectorWork* work, long line) {
  vrLogError(work->source, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, work->message, nullptr, 0);
  throw Abandon{};
}

vrRecord* vrVectorRecord(VrVectorWork* work, uint16_t type, bool listed) {
  // All records have the same size whatever their type, which lets retype() turn an arc into a
  // circle in place. They start zeroed, with empty links and counts.
  auto* r = static_cast<vrRecord*>(ogmmHeapCalloc(1, VR_RECORD_BYTES));
  if (r == nullptr) vrVectorNoMemory(work, 120);
  r->flags = uint16_t((type & 0xF) << 12);
  if (listed) appendToList(work, r);
  return r;
}

// The record gets its own copy because the pieces are freed once the stroke is done.
vrRegres* vrVectorRegres(VrVectorWork* work, const vrRegres* from) {
  auto* r = static_cast<vrRegres*>(ogmmHeapMalloc(sizeof(vrRegres)));
  if (r == nullptr) vrVectorNoMemory(work, 130);
  *r = *from;
  return r;
}

// Pieces must be linked in stroke order, as each call leaves the start for the next. Three pieces
// between trace nodes T1 and T2 run T1 to N1, N1 to N2 and N2 to T2, where N1 and N2 are new
// VR_NODE records.
void vrVectorLinkEnds(VrVectorWork* work, vrLinkRecord* record, bool lastPiece, uint16_t ex,
                      uint16_t ey) {
  if (work->startTrace != nullptr) {
    replaceOrAddRef(work, work->startTrace, work->chain, tagRecord(record));
    record->startJunction = asJunction(work->startTrace);
  } else {
    // A node made below already holds the piece that ends there, so the piece that starts there
    // takes the second slot.
    vrJunction* node = work->startNode;
    if (node->pixelCount == 0) {
      node->refs[0] = record;
      node->pixelCount = 1;
    } else if (node->pixelCount == 1) {
      node->refs[1] = record;
      node->pixelCount = 2;
    }
    record->startJunction = node;
  }
  if (lastPiece && work->endNode != nullptr) {
    replaceOrAddRef(work, work->endNode, work->chain, tagRecord(record));
    record->endJunction = asJunction(work->endNode);
    return;
  }
  auto* node = vrAsJunction(vrVectorRecord(work, VR_NODE, true));
  node->centreX = ex;
  node->centreY = ey;
  node->width = uint16_t(work->width);
  node->pixelCount = 1;
  node->refs[0] = record;
  record->endJunction = node;
  work->startTrace = nullptr;
  work->startNode = node;
}

void vrVectorPieceRecords(VrVectorWork* work, StrokePiece** pieces) {
  int32_t last = -1, end = 0;
  // Null entries are skipped, so the last piece has to be found first; it alone may end at the
  // stroke's end node.
  for (; pieces[end] != VR_PIECES_END; ++end)
    if (pieces[end] != nullptr) last = end;
  for (int32_t i = 0; i < end; ++i) {
    StrokePiece* piece = pieces[i];
    if (piece == nullptr) continue;
    int32_t following = i + 1;
    while (following < end && pieces[following] == nullptr) ++following;
    const uint16_t type = work->map ? uint16_t(VR_LINE) : uint16_t(piece->kind);
    vrLine* rec = vrAsLine(vrVectorRecord(work, type, true));
    const vrSegment& s = work->segments[i];
    rec->ends.c = {s.startX, s.startY, s.endX, s.endY};
    setFit(rec, piece, type == VR_LINE);
    rec->width = uint16_t(work->width);
    rec->pixelCount = uint16_t(std::min<int32_t>(piece->acc.count, 65535));
    rec->regres = vrVectorRegres(work, &piece->acc);
    vrVectorLinkEnds(work, rec, i == last, s.endX, s.endY);
    if (type == VR_LINE) continue;
    // This has to follow the linking, because it may swap the two junctions just set.
    orientArc(work, rec, i, following - i);
    if (type == VR_ARC && rec->startJunction == rec->endJunction) retype(work, rec, VR_CIRCLE);
  }
}

// Takes the chain off both end nodes and frees a node that has no reference left, then frees the
// chain.
void vrRemoveChain(VrVectorWork* work, TraceChain* chain) {
  TraceNode* ends[2] = {chain->start, chain->end};
  for (int k = 0; k < 2; ++k) {
    TraceNode* node = ends[k];
    if (node == nullptr || !removeNodeRef(node, chain) || node->degree != 0) continue;
    // A loop's one node may go at its start already.
    if (ends[1] == node) ends[1] = nullptr;
    TraceFreeNode(work->trace, node);
  }
  TraceFreeChain(work->trace, chain);
}

// Takes over the trace and frees it on success and failure alike; null means no trace or a call
// given up. Chains with stroke parts are cut into records first, so their trace nodes hold the
// records when regionStage() gathers the remaining chains into blobs. Leftover nodes then become
// blobs, and for CAD closed arcs become circles.
vrRecord* vrVectorizeTrace(VrTrace* trace, const VrVectorMode& mode) {
  if (trace == nullptr) return nullptr;
  auto* w = static_cast<VrVectorWork*>(ogmmHeapCalloc(1, sizeof(VrVectorWork)));
  // Carries the source and message for the report when the work area itself cannot be allocated.
  VrVectorWork fallback{};
  fallback.source = mode.source;
  fallback.message = mode.message;
  try {
    if (w == nullptr) {
      // No WorkArea exists yet at this point, so the trace is freed by hand.
      freeTrace(trace);
      vrVectorNoMemory(&fallback, 90);
    }
    WorkArea area(w);
    w->trace = trace;
    w->source = mode.source;
    w->message = mode.message;
    w->map = mode.map;
    w->stroke.tolerance = mode.tolerance;
    w->stroke.tiny = mode.tiny;
    // Made unlisted and before any other record, since listed records are appended to this
    // object's lists.
    w->object = vrVectorRecord(w, VR_OBJECT, false);
    vrAsObject(w->object)->bounds[0] = uint16_t(trace->left);
    vrAsObject(w->object)->bounds[1] = uint16_t(trace->top);
    vrAsObject(w->object)->bounds[2] = uint16_t(trace->right);
    vrAsObject(w->object)->bounds[3] = uint16_t(trace->bottom);

    for (TraceChain* c = trace->chains; c != nullptr;) {
      TraceChain* next = c->next;
      const uint16_t cls = traceChainClass(c);
      if (cls == TRACE_CLASS_THICK_FIRST || cls == TRACE_CLASS_STROKE_FIRST) cutChain(w, c);
      c = next;
    }
    regionStage(w);
    nodesToBlobs(w);
    if (!w->map) closeArcs(w);
    vrRecord* object = w->object;
    // Only the trace's header is left, as the stages above used up its chains and nodes.
    ogmmFree(trace);
    area.finish();
    return object;
  } catch (const Abandon&) {
    return nullptr;
  }
}

vrRecord* vrCadVectorizer(VrTrace* trace, const vrRecogParam* param) {
  if (trace == nullptr) return nullptr;
  int32_t p = param != nullptr ? param->smallMax : 0;
  if (p == 0) p = 5;
  // Both sides must be below the limit: with the default of 5, an object of 4 by 4 pixels is tiny
  // and one of 4 by 5 is not.
  const bool tiny = trace->right - trace->left + 1 < p && trace->bottom - trace->top + 1 < p;
  return vrVectorizeTrace(trace, {"cr2vlib/source/vrcadvtr", "vrCadVectorizer - Insufficient memory",
                                  false, tiny ? 1 : 2, tiny});
}
