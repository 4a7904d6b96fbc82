// The topology pass after every junction is done: crossovers dissolved, the
// pieces of each cut line ordered along it and connected to their junctions,
// zero-length pieces folded into one junction, and the pieces put into the
// line's place in curves and polylines.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cr2vlib/juncrefs.h"
#include "cr2vlib/juncstate.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrlsort.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/juncproc";

bool isJunction(vrRecord* r) { return r != nullptr && vrTypeIn(r, VR_MASK_JUNCTIONS); }
bool isCurve(vrRecord* r) { return r != nullptr && vrType(r) == VR_CURVE; }

// A non-zero splitKind also says how to read own.x.owner: it is then the head of the piece list.
// On a piece without a list it can be the joined record the piece came from, so test this before
// following the pointer.
bool hasSplitList(vrRecord* line) { return vrAsLine(line)->own.x.splitKind != 0; }

// The curve a line belongs to: curve lines start at their curve.
vrCurve* curveOf(vrRecord* line) {
  vrRecord* s = vrAsLink(line)->startJunction;
  return isCurve(s) ? vrAsCurve(s) : nullptr;
}

vrRecord* polylineOf(vrRecord* r) {
  if (isCurve(r)) return vrAsCurve(r)->polyline;
  return vrTypeIn(r, VR_MASK_LINE_LIKE) ? vrAsLine(r)->polyline : nullptr;
}

std::vector<vrRecord*> collect(uint16_t mask) {
  // The selection is copied out and closed first, so callers can delete, retype or relink records
  // while they walk the result.
  std::vector<vrRecord*> all;
  V_Select_records(mask, 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) all.push_back(r);
  V_End_selection();
  return all;
}

void replaceRef(jpRefIndex& refs, vrRecord* junction, vrRecord* from, vrRecord* to) {
  // An end may also be null or, for a curve line, the curve itself; neither holds references to
  // swap.
  if (!isJunction(junction)) return;
  // A reference that is not there is replaced by nothing and reported.
  if (refs.replaceFirst(junction, from, to) == 0) {
    jpErrorKind = 1;
    jpSuspect = junction;
    Err_Rtn("counter overflow in re_order_split_line", 59);
  }
}

// Sort keys of the pieces: angle about the centre for arcs, else the
// distance along the line's main axis from its start.
struct {
  vrPoint start, centre;
  int32_t origin;
  bool arc, alongX;
} sortOrigin;

// Reads sortOrigin because the sort passes it only the piece; re_order_split_line must fill that
// in before each sort.
int64_t pieceKey(vrRecord* piece) {
  const vrExtendedEnds& e = vrAsLink(piece)->ends.x;
  if (sortOrigin.arc) {
    // Keys grow as the angle code falls from the line's start, and wrap below zero. With origin
    // 100, a piece at 40 gets 60, while one at 150 gives -50, becomes 2147483597 and sorts near
    // the end.
    int64_t key = int64_t(sortOrigin.origin) - angle_code(sortOrigin.centre, {e.startX, e.startY});
    return key < 0 ? key + 0x7FFFFFFF : key;
  }
  int64_t d = sortOrigin.alongX ? int64_t(e.startX) - sortOrigin.start.x
                                : int64_t(e.startY) - sortOrigin.start.y;
  return d < 0 ? -d : d;
}

// Handles a curve line that was not cut: the curve's start is the far end of line1 and its end the
// far end of line2. The junction must then refer to the curve instead of the line; holds() is
// asked first, so a missing reference is passed over without a report.
void curveTakeLineEnd(vrCurve* curve, vrLine* line, jpRefIndex& refs) {
  bool first = curve->line1 == line;
  vrRecord* end = line->endJunction;
  const vrExtendedEnds& e = line->ends.x;
  bool settled = (line->flags & JP_END_SETTLED) != 0;
  if (first) {
    curve->startJunction = end;
    curve->ends.x.startX = e.endX, curve->ends.x.startY = e.endY;
    if (settled) curve->flags |= JP_START_SETTLED;
  } else {
    curve->endJunction = end;
    curve->ends.x.endX = e.endX, curve->ends.x.endY = e.endY;
    if (settled) curve->flags |= JP_END_SETTLED;
  }
  if (isJunction(end) && refs.holds(end, line)) refs.replaceFirst(end, line, curve);
}

void setEndsAt(vrRecord* r, vrRecord* junction, vrPoint c) {
  if (!vrTypeIn(r, VR_MASK_LINKS)) return;
  vrLinkRecord* l = vrAsLink(r);
  // Both tests run, since a closed record can start and end at the same junction and needs both
  // points moved.
  if (l->startJunction == junction) l->ends.x.startX = c.x, l->ends.x.startY = c.y;
  if (l->endJunction == junction) l->ends.x.endX = c.x, l->ends.x.endY = c.y;
}

// A piece too short to draw: of no length, or the sliver left between two
// cuts of one line that crossings fitted apart put a hair's breadth apart.
bool tinyPiece(const vrExtendedEnds& e) {
  constexpr int64_t kReach = 64;  // 1/16 pixel
  // Widened before subtracting, so far-apart coordinates cannot overflow 32 bits. Offsets 48 and
  // 40 give 3904, within the limit of 4096; 50 and 50 give 5000, and the piece is kept.
  const int64_t dx = int64_t(e.endX) - e.startX, dy = int64_t(e.endY) - e.startY;
  return dx * dx + dy * dy <= kReach * kReach;
}

void renameEnds(vrRecord* r, vrRecord* from, vrRecord* to) {
  // Null is accepted because callers pass the results of polylineOf and own.x.owner unchecked.
  if (r == nullptr || !vrTypeIn(r, VR_MASK_LINKS)) return;
  vrLinkRecord* l = vrAsLink(r);
  if (l->startJunction == from) l->startJunction = to;
  if (l->endJunction == from) l->endJunction = to;
}

void endOfMember(vrListLink* link, bool first, vrRecord*& junction, vrPoint& p, bool& settled) {
  vrLinkRecord* m = vrAsLink(link->member);
  bool forward = (link->forward & 1u) != 0;
  // A member walked backwards swaps its ends: the chain's first end is the member's start if it
  // runs forward and its end if not, and the reverse holds for the chain's last end.
  bool useStart = first == forward;
  junction = useStart ? m->startJunction : m->endJunction;
  p = useStart ? vrPoint{m->ends.x.startX, m->ends.x.startY}
               : vrPoint{m->ends.x.endX, m->ends.x.endY};
  settled = (m->flags & (useStart ? JP_START_SETTLED : JP_END_SETTLED)) != 0;
}

// The members of a polyline that still carry a split list, in chain order.
void splitMembers(vrRecord* polyline, std::vector<vrRecord*>& out) {
  // The links form a ring, so the walk stops on coming back to the first. Curves are skipped here;
  // finish_topology takes their two lines separately.
  vrListLink* first = vrAsChain(polyline)->members;
  for (vrListLink* k = first; k != nullptr; k = k->next == first ? nullptr : k->next)
    if (k->member != nullptr && !isCurve(k->member) && vrTypeIn(k->member, VR_MASK_LINE_LIKE) &&
        hasSplitList(k->member))
      out.push_back(k->member);
}

// The lines whose split lists finish_topology has still to settle, indexed
// by the junctions they end at. A merge of two junctions releases one of
// them, and these lines are not among its references, so their ends are
// renamed from here; the index spares a walk over every waiting line at each
// merge. Junctions change only by merges while it is in use, and a merge
// moves the released junction's lines to the one kept, so a line is always
// filed under the junctions it ends at.
class PendingSplits {
 public:
  void add(vrRecord* line) {
    vrLinkRecord* l = vrAsLink(line);
    waiting.insert(line);
    byJunction[l->startJunction].push_back(line);
    if (l->endJunction != l->startJunction) byJunction[l->endJunction].push_back(line);
  }
  void rename(vrRecord* from, vrRecord* to) {
    auto found = byJunction.find(from);
    if (found == byJunction.end()) return;
    // Taken out before byJunction[to] is looked up, since that may insert an entry and invalidate
    // the iterator.
    std::vector<vrRecord*> lines = std::move(found->second);
    byJunction.erase(found);
    std::vector<vrRecord*>& kept = byJunction[to];
    for (vrRecord* r : lines) {
      // Removed lines stay in the junction lists and are filtered out here before anything reads
      // them. A line already filed under the kept junction gets listed twice, which costs only a
      // rename that finds nothing.
      if (!waiting.contains(r)) continue;
      renameEnds(r, from, to);
      kept.push_back(r);
    }
  }
  // The line may be freed already: it is only forgotten, never read.
  void remove(vrRecord* line) { waiting.erase(line); }
  // A line replaced by its pieces may still be listed at a junction it was
  // moved on from, where no piece took its place; it stays allocated, out of
  // its object, until release() has taken it out of every junction.
  void retire(vrRecord* line) {
    vrKeepSelectionValid(line);
    V_Unlink_record(line);
    retired.insert(line);
  }
  void release() {
    if (retired.empty()) return;
    // One pass per junction: the page-wide blob may hold thousands.
    std::vector<vrRecord*> stale;
    // The retired lines are still allocated here, so no junction holds a freed pointer during the
    // walk; they are freed after the last pass.
    for (vrRecord* j : collect(VR_MASK_JUNCTIONS)) {
      stale.clear();
      for (int i = 0; i < V_Ref_count(j); ++i)
        if (vrRecord* r = V_Get_topo_ref(j, i); retired.contains(r)) stale.push_back(r);
      if (stale.empty()) continue;
      if (vrType(j) == VR_NODE) V_Node_to_blob(j);
      // A line that both starts and ends at the junction is found twice, so the list is sorted and
      // made unique before it is handed over.
      std::sort(stale.begin(), stale.end(), std::less<vrRecord*>());
      stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
      vrRemoveTopoRefsIn(j, stale.data(), int(stale.size()));
    }
    for (vrRecord* r : retired) V_Free_record(r);
    retired.clear();
  }

 private:
  std::unordered_set<vrRecord*> waiting;
  std::unordered_set<vrRecord*> retired;
  std::unordered_map<vrRecord*, std::vector<vrRecord*>> byJunction;
};
PendingSplits* pendingSplits = nullptr;

// Degenerate pieces leave junctions of many references in one pass per
// junction instead of a pass per piece: on a page of noise most of them end
// at the page-wide blob. A dropped piece stays allocated, and referenced by
// its junction, until that junction's pass, which comes before the junction
// is merged and, for all, when the drops end or fail.
class PieceDrops {
 public:
  PieceDrops() = default;
  ~PieceDrops() { settleAll(); }
  PieceDrops(const PieceDrops&) = delete;
  PieceDrops& operator=(const PieceDrops&) = delete;

  // As V_Remove_topo_references(junction, piece), at once (false) or with
  // the junction's pass, which frees the piece (true).
  bool drop(vrRecord* junction, vrRecord* piece) {
    // The result decides who frees the piece. At 63 references it is removed now and the caller
    // frees it; at 64 it is queued and settle() frees it, so the caller must not.
    if (V_Ref_count(junction) < kBig) {
      V_Remove_topo_references(junction, piece);
      return false;
    }
    waiting_[junction].push_back(piece);
    return true;
  }
  void settle(vrRecord* junction) {
    auto found = waiting_.find(junction);
    if (found == waiting_.end()) return;
    std::vector<vrRecord*> pieces = std::move(found->second);
    waiting_.erase(found);
    std::sort(pieces.begin(), pieces.end(), std::less<vrRecord*>());
    vrRemoveTopoRefsIn(junction, pieces.data(), int(pieces.size()));
    for (vrRecord* piece : pieces) V_Free_record(piece);
  }
  void settleAll() {
    while (!waiting_.empty()) settle(waiting_.begin()->first);
  }

 private:
  static constexpr int kBig = 64;
  std::unordered_map<vrRecord*, std::vector<vrRecord*>> waiting_;
};

void renameSplitEnds(vrRecord* record, vrRecord* from, vrRecord* to) {
  // The line being processed is renamed directly, so this also works when no pending index is set.
  renameEnds(record, from, to);
  if (pendingSplits != nullptr) pendingSplits->rename(from, to);
}

}  // namespace

void jpRetype(vrRecord* record, int type) {
  vrRecord* holder = record->holder;
  if (holder == nullptr) {
    // The type sits in the top four bits of flags and the rest is kept: type 5 turns 0x3042 into
    // 0x5042.
    record->flags = uint16_t((record->flags & 0x0FFF) | ((type & 0xF) << 12));
    return;
  }
  // A held record is unlinked under its old type and linked again under the new one. Linking goes
  // by jp.object, so that is pointed at the holder for the call and then restored.
  V_Unlink_record(record);
  record->flags = uint16_t((record->flags & 0x0FFF) | ((type & 0xF) << 12));
  vrRecord* saved = jp.object;
  jp.object = holder;
  jpLinkToIterObject(record);
  jp.object = saved;
}

// Sorts the pieces from the line's start, closes each piece at the start of the next, and hands
// the line's junction references over to them. A curve line keeps its first stretch itself; a line
// without curve or polyline becomes a joined record.
void re_order_split_line(vrRecord* record, jpRefIndex& refs) {
  vrLine* l = vrAsLine(record);
  if (l->startJunction == nullptr && l->endJunction == nullptr) return;
  vrCurve* curve = curveOf(record);
  const vrExtendedEnds& e = l->ends.x;
  sortOrigin.start = {e.startX, e.startY};
  sortOrigin.centre = {l->centreX, l->centreY};
  sortOrigin.arc = l->own.x.splitKind == 3;
  if (sortOrigin.arc) {
    sortOrigin.origin = angle_code(sortOrigin.centre, sortOrigin.start);
  } else {
    vrStraight s = vrStraightOf(record);
    // The longer axis is used, so that distinct cuts on a steep line do not collapse to nearly
    // equal x values; equal extents use y.
    sortOrigin.alongX = (s.dy < 0 ? -s.dy : s.dy) < (s.dx < 0 ? -s.dx : s.dx);
  }
  vrRecord* head = Sort_list_by_key(l->own.x.owner, pieceKey, Compare_key_ascending);
  vrRecord* sentinel = head;
  // The piece whose startJunction is the line itself stands for the stretch from the line's start.
  // It goes to the front whatever its key, and only afterwards receives the real start point and
  // junction.
  while (sentinel != nullptr && vrAsLink(sentinel)->startJunction != record)
    sentinel = sentinel->next;
  if (sentinel != nullptr && sentinel != head) {
    sentinel->prev->next = sentinel->next;
    if (sentinel->next != nullptr) sentinel->next->prev = sentinel->prev;
    sentinel->prev = nullptr;
    sentinel->next = head;
    head->prev = sentinel;
    head = sentinel;
  }
  if (sentinel != nullptr) {
    vrLine* s = vrAsLine(sentinel);
    s->startJunction = l->startJunction;
    s->ends.x.startX = e.startX, s->ends.x.startY = e.startY;
  }
  l->own.x.owner = head;
  bool hasPolyline = l->polyline != nullptr;
  for (vrRecord* p = head; p != nullptr; p = p->next) {
    vrLine* piece = vrAsLine(p);
    piece->width = record->width;
    piece->flags |= JP_START_SETTLED | JP_END_SETTLED;
    bool mark = (curve != nullptr && curve->polyline != nullptr) ||
                (curve != nullptr && hasPolyline && vrType(record) != VR_LINESTYLE) ||
                curve == nullptr;
    if (mark) {
      piece->flags =
          uint16_t((piece->flags & ~(VR_FLAG_MARKED | JP_START_SETTLED | JP_END_SETTLED)) |
                   VR_FLAG_MERGED | JP_START_SETTLED | JP_END_SETTLED);
      // The piece points back at the line it came from; merge_junctions follows this pointer to
      // keep the joined record's ends in step.
      if (curve == nullptr && (vrType(record) == VR_LINESTYLE || !hasPolyline))
        piece->own.x.owner = record;
    }
    // Each call swaps one reference, so an inner cut must hold the line twice: once for the piece
    // ending there and once for the piece starting there. The head of a curve line starts at the
    // curve, not at a junction.
    if (!(curve != nullptr && p == head)) replaceRef(refs, piece->startJunction, record, p);
    if (p->next != nullptr) {
      // Pieces arrive knowing only where they start. With starts at 0, 40 and 70 on a line ending
      // at 100, the ends become 40, 70 and 100.
      vrLine* next = vrAsLine(p->next);
      piece->ends.x.endX = next->ends.x.startX, piece->ends.x.endY = next->ends.x.startY;
      piece->endJunction = next->startJunction;
    } else {
      piece->ends.x.endX = e.endX, piece->ends.x.endY = e.endY;
      piece->endJunction = l->endJunction;
    }
    replaceRef(refs, piece->endJunction, record, p);
  }
  // The stretch next to the curve stays with the line, which is shortened to the first cut. The
  // curve's own end moves to that cut as well, and the head piece, now redundant, is freed.
  if (curve != nullptr && head != nullptr) {
    vrLine* first = vrAsLine(head);
    l->endJunction = first->endJunction;
    l->ends.x.endX = first->ends.x.endX, l->ends.x.endY = first->ends.x.endY;
    if (curve->line1 == l) {
      curve->startJunction = first->endJunction;
      curve->ends.x.startX = first->ends.x.endX, curve->ends.x.startY = first->ends.x.endY;
      curve->flags |= JP_START_SETTLED;
    } else {
      curve->endJunction = first->endJunction;
      curve->ends.x.endX = first->ends.x.endX, curve->ends.x.endY = first->ends.x.endY;
      curve->flags |= JP_END_SETTLED;
    }
    // The loop above put the head into this junction, so it is replaced by the curve before the
    // head is freed.
    if (isJunction(first->endJunction)) refs.replaceFirst(first->endJunction, head, curve);
    head = head->next;
    if (head != nullptr) head->prev = nullptr;
    V_Free_record(first);
    l->own.x.owner = head;
    // A single piece leaves nothing to insert, so the line no longer counts as split and later
    // steps pass it by.
    if (head == nullptr) l->own.x.splitKind = 0;
  } else if (curve == nullptr && (vrType(record) == VR_LINESTYLE || !hasPolyline)) {
    int type = vrType(record);
    jpRetype(record, type == VR_ARC       ? VR_JOINED_ARC
                     : type == VR_FLATARC ? VR_JOINED_FLATARC
                     : type == VR_LINE    ? VR_JOINED_LINE
                                          : VR_JOINED_CIRCLE);
  }
  // All pieces were marked settled at both ends, which holds at the cuts. The outer ends take the
  // line's own state; for a curve line the remaining head starts at a cut, so its start stays
  // settled.
  vrRecord* last = head;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last != nullptr && (record->flags & JP_END_SETTLED) == 0)
    last->flags &= uint16_t(~JP_END_SETTLED);
  // The start of the line is the first piece's start.
  if (head != nullptr && curve == nullptr && (record->flags & JP_START_SETTLED) == 0)
    head->flags &= uint16_t(~JP_START_SETTLED);
}

// Folds b into a, which is the junction that remains. Every record that names b only indirectly
// must be reached through b's references, and then all ends at a are drawn to their common
// average.
void merge_junctions(vrRecord* a, vrRecord* b) {
  if (a == b) return;
  std::vector<vrRecord*> refs;
  // Copied before the merge, because b cannot be asked for its references afterwards.
  for (int i = 0; i < V_Ref_count(b); ++i) refs.push_back(V_Get_topo_ref(b, i));
  V_Merge_blobs(a, b);
  for (vrRecord* r : refs) {
    if (r == nullptr) continue;
    if (vrType(r) == VR_CROSSOVER) {
      renameEnds(vrAsCrossover(r)->intvec, b, a);
      continue;
    }
    if (!vrTypeIn(r, VR_MASK_LINE_LIKE) && !isCurve(r)) continue;
    // Polylines and joined records are not looked up by junction, so they are reached through
    // their members. A line with a split list is left out of the second step, as its own.x.owner
    // is a piece.
    renameEnds(polylineOf(r), b, a);
    if (vrTypeIn(r, VR_MASK_PRIMITIVES) && !hasSplitList(r))
      renameEnds(vrAsLine(r)->own.x.owner, b, a);
  }
  // Averaged in a first pass, before any end is moved. A record with both ends here counts twice.
  // Ends at x = 100, 103 and 105 give 308 / 3 = 102; with no ends the old centre stays.
  int64_t sx = 0, sy = 0, n = 0;
  for (int i = 0; i < V_Ref_count(a); ++i) {
    vrRecord* r = V_Get_topo_ref(a, i);
    if (r == nullptr || !vrTypeIn(r, VR_MASK_LINKS)) continue;
    vrLinkRecord* l = vrAsLink(r);
    if (l->startJunction == a) sx += l->ends.x.startX, sy += l->ends.x.startY, ++n;
    if (l->endJunction == a) sx += l->ends.x.endX, sy += l->ends.x.endY, ++n;
  }
  if (n == 0) return;
  vrPoint c{int32_t(sx / n), int32_t(sy / n)};
  vrAsJunction(a)->centreX = c.x;
  vrAsJunction(a)->centreY = c.y;
  for (int i = 0; i < V_Ref_count(a); ++i) {
    vrRecord* r = V_Get_topo_ref(a, i);
    if (r == nullptr || !vrTypeIn(r, VR_MASK_LINKS)) continue;
    setEndsAt(r, a, c);
    // The same point goes to everything that repeats this end: the polyline, both lines of a curve
    // and the joined record. Otherwise their coordinates would drift from the junction.
    setEndsAt(polylineOf(r) != nullptr ? polylineOf(r) : r, a, c);
    if (isCurve(r))
      for (vrLine* m : {vrAsCurve(r)->line1, vrAsCurve(r)->line2})
        if (m != nullptr) setEndsAt(m, a, c);
    if (vrTypeIn(r, VR_MASK_PRIMITIVES) && !hasSplitList(r) && vrAsLine(r)->own.x.owner != nullptr)
      setEndsAt(vrAsLine(r)->own.x.owner, a, c);
  }
}

namespace {

// Removes the tiny pieces of one line, then moves the rest into the polyline and the object. The
// line itself may be gone afterwards.
void drop_degenerate_pieces(vrRecord* record, PieceDrops& drops) {
  vrLine* l = vrAsLine(record);
  if (!hasSplitList(record)) return;
  for (vrRecord* p = l->own.x.owner; p != nullptr;) {
    vrRecord* next = p->next;
    vrLine* piece = vrAsLine(p);
    const vrExtendedEnds& e = piece->ends.x;
    if (tinyPiece(e)) {
      vrRecord* s = piece->startJunction;
      vrRecord* t = piece->endJunction;
      if (s != t && isJunction(s) && isJunction(t)) {
        // Both queues are emptied before the merge: t is about to be released, and pieces already
        // dropped must not count in the averaged centre.
        drops.settle(s);
        drops.settle(t);
        merge_junctions(s, t);
        renameSplitEnds(record, t, s);
      }
      bool waits = false;
      if (isJunction(s)) {
        if (vrType(s) == VR_NODE) V_Node_to_blob(s);
        waits = drops.drop(s, p);
      }
      if (p->prev != nullptr) p->prev->next = p->next;
      if (p->next != nullptr) p->next->prev = p->prev;
      if (l->own.x.owner == p) l->own.x.owner = p->next;
      // A queued piece is out of the list but still referenced by its junction, so freeing it here
      // would leave a dangling reference until the junction's pass.
      if (!waits) V_Free_record(p);
    }
    p = next;
  }
  vrRecord* head = l->own.x.owner;
  bool stillThere = true;
  if (head != nullptr) {
    // Read now, since the next call may take the line out of its object or delete it. If no pieces
    // are left, that call is not made and the line keeps its place.
    vrRecord* object = record->holder != nullptr ? record->holder : jp.object;
    stillThere = replace_line_in_polyline(record) != nullptr;
    vrRecord* saved = jp.object;
    jp.object = object;
    for (vrRecord* p = head; p != nullptr;) {
      vrRecord* next = p->next;
      jpLinkToIterObject(p);
      const vrExtendedEnds& e = vrAsLink(p)->ends.x;
      int64_t dx = int64_t(e.endX) - e.startX, dy = int64_t(e.endY) - e.startY;
      // With 64 units to 1/16 pixel, 3072 units are three pixels: an arc spanning no more than
      // that in either direction becomes a straight line.
      if (vrType(p) == VR_ARC && dx >= -3072 && dx <= 3072 && dy >= -3072 && dy <= 3072)
        jpArcToLine(p);
      p = next;
    }
    jp.object = saved;
  }
  // Only a line that still exists may be written to. If it was replaced, the index drops the bare
  // pointer without reading it.
  if (stillThere) {
    l->own.x.owner = nullptr;
    l->own.x.splitKind = 0;
  } else if (pendingSplits != nullptr) {
    pendingSplits->remove(record);
  }
}

}  // namespace

// Returns the record while it still exists and null once its pieces have taken its place. A curve
// line remains part of its curve, so its pieces are inserted beside the curve's link; a plain
// member's link is replaced.
vrRecord* replace_line_in_polyline(vrRecord* record) {
  vrLine* l = vrAsLine(record);
  vrCurve* curve = curveOf(record);
  vrRecord* polyline = curve != nullptr ? curve->polyline : l->polyline;
  if (polyline == nullptr || (curve == nullptr && vrType(record) == VR_LINESTYLE)) return record;
  vrChainRecord* chain = vrAsChain(polyline);
  vrListLink* anchor = curve != nullptr ? curve->listLink : l->listLink;
  if (anchor == nullptr) return record;
  uint32_t forward;
  vrListLink* before;
  vrListLink* after;
  bool moveHead;
  if (curve != nullptr) {
    // Pieces run outward from the curve. If the curve is walked forward, those of line1 come
    // before it and are walked backwards, and those of line2 follow it forwards; if the curve is
    // walked backwards, the two lines trade sides.
    bool kForward = (anchor->forward & 1u) != 0;
    bool isFirst = curve->line1 == l;
    bool afterK = (isFirst && !kForward) || (!isFirst && kForward);
    forward = (isFirst && kForward) || (!isFirst && !kForward) ? 0u : 1u;
    before = afterK ? anchor : anchor->prev;
    after = afterK ? anchor->next : anchor;
    moveHead = !afterK && chain->members == anchor;
  } else {
    forward = anchor->forward & 1u;
    moveHead = chain->members == anchor;
    bool alone = anchor->next == anchor;
    // A lone link is its own neighbour, so there is nothing to splice between; the first new link
    // will start a fresh ring.
    before = alone ? nullptr : anchor->prev;
    after = alone ? nullptr : anchor->next;
    if (!alone) {
      before->next = after;
      after->prev = before;
    }
  }
  std::vector<vrListLink*> links;
  for (vrRecord* p = l->own.x.owner; p != nullptr; p = p->next) {
    vrListLink* link = V_Create_listlink();
    if (link == nullptr) break;
    link->member = p;
    link->forward = forward;
    vrAsLine(p)->polyline = polyline;
    vrAsLine(p)->listLink = link;
    links.push_back(link);
  }
  // Pieces walked backwards must also appear in reverse: a, b, c is chained as c, b, a.
  if (forward == 0) std::vector<vrListLink*>(links.rbegin(), links.rend()).swap(links);
  for (vrListLink* link : links) {
    if (before == nullptr) {
      link->prev = link->next = link;
      before = after = link;
      continue;
    }
    // `after` stays fixed while `before` advances, so the ring is closed after each insertion.
    link->prev = before;
    link->next = after;
    before->next = link;
    after->prev = link;
    before = link;
  }
  if (moveHead && !links.empty()) chain->members = links.front();
  if (curve == nullptr && links.empty() && moveHead) chain->members = before;
  // A plain member cut into three adds two, because its own link goes away; a curve keeps its
  // link, so each piece counts in full.
  chain->memberCount += int32_t(links.size()) - (curve == nullptr ? 1 : 0);
  if (curve != nullptr) return record;
  V_Free_memory(anchor);
  // While other lines wait, junctions may still refer to this one, so it is kept allocated until
  // release().
  if (pendingSplits != nullptr)
    pendingSplits->retire(record);
  else
    V_Delete_record(record);
  char notice[96];
  std::snprintf(notice, sizeof notice, "Win64: %s : del line record: %p",
                "replace_line_in_polyline", static_cast<void*>(record));
  vrLogError(kSource, 2170, VR_LEVEL_INFO, 0, notice, nullptr, 0);
  return nullptr;
}

void finish_topology() {
  for (vrRecord* c : collect(1u << VR_CROSSOVER)) {
    vrCrossover* x = vrAsCrossover(c);
    jp.object = c->holder;
    vrLine* vec = x->intvec;
    if (vec != nullptr) {
      // The vector and its end nodes outlive the crossover, so they are given a place in its
      // object before it is deleted.
      if (vec->holder == nullptr) jpLinkToIterObject(vec);
      vrRecord* nodes[2] = {vec->startJunction, vec->endJunction};
      vrRecord* links[2] = {x->link1, x->link2};
      for (int k = 0; k < 2; ++k) {
        vrRecord* n = nodes[k];
        if (!isJunction(n)) continue;
        if (n->holder == nullptr) jpLinkToIterObject(n);
        if (links[k] == nullptr || curveOf(links[k]) == nullptr) continue;
        // The curve line goes into whichever of the first two slots does not hold the vector:
        // {vec, A} fills slot 1, {A, vec} slot 0. If both hold the vector, nothing is changed. The
        // line put here is later swapped for its curve or its pieces.
        int slot = V_Get_topo_ref(n, 0) != vec ? 0 : 1;
        if (V_Get_topo_ref(n, slot) != vec) V_Set_topo_ref(n, slot, links[k]);
      }
    }
    V_Delete_record(c);
  }
  for (vrRecord* c : collect(1u << VR_CIRCLE)) vrAsLine(c)->own.x.circleJunctionMark = 0;
  std::vector<vrRecord*> curves;
  {
    // Until the pieces are in place the junctions change only by replacement.
    jpRefIndex refs;
    for (vrRecord* r : collect(VR_MASK_PRIMITIVES)) {
      jp.object = r->holder;
      if (hasSplitList(r)) re_order_split_line(r, refs);
    }
    curves = collect(1u << VR_CURVE);
    for (vrRecord* c : curves) {
      jp.object = c->holder;
      vrCurve* k = vrAsCurve(c);
      for (vrLine* m : {k->line1, k->line2}) {
        if (m == nullptr) continue;
        if (hasSplitList(m))
          re_order_split_line(m, refs);
        else
          curveTakeLineEnd(k, m, refs);
      }
    }
  }
  // Collected only now, because re_order_split_line has just turned some lines into joined
  // records.
  const std::vector<vrRecord*> owners = collect(VR_MASK_OWNERS);
  std::vector<vrRecord*> polylines = collect(1u << VR_POLYLINE);
  std::vector<vrRecord*> pending;
  for (vrRecord* r : owners)
    if (hasSplitList(r)) pending.push_back(r);
  for (vrRecord* p : polylines) splitMembers(p, pending);
  for (vrRecord* c : curves)
    for (vrLine* m : {vrAsCurve(c)->line1, vrAsCurve(c)->line2})
      if (m != nullptr && hasSplitList(m)) pending.push_back(m);
  PendingSplits index;
  // All waiting lines are indexed before the first piece is dropped, since a merge caused by one
  // line can release a junction that any later one ends at.
  for (vrRecord* r : pending) index.add(r);
  struct Pending {
    // The guard clears the global pointer even if a step throws; it is declared after the index
    // and so is destroyed before it.
    explicit Pending(PendingSplits* list) { pendingSplits = list; }
    ~Pending() { pendingSplits = nullptr; }
  } scope(&index);
  {
    // Leaving this block settles the remaining drops, so queued pieces are gone from the junctions
    // before release() walks them.
    PieceDrops drops;
    for (vrRecord* r : owners) {
      jp.object = r->holder;
      drop_degenerate_pieces(r, drops);
    }
    for (vrRecord* p : polylines) {
      jp.object = p->holder;
      // Gathered in advance because replacing a member frees its link and rewires the ring being
      // walked.
      std::vector<vrRecord*> members;
      splitMembers(p, members);
      for (vrRecord* m : members) drop_degenerate_pieces(m, drops);
    }
    for (vrRecord* c : curves) {
      jp.object = c->holder;
      for (vrLine* m : {vrAsCurve(c)->line1, vrAsCurve(c)->line2})
        if (m != nullptr) drop_degenerate_pieces(m, drops);
    }
  }
  // Must wait until all drops and merges are done, as both still go through junctions that may
  // list a retired line.
  index.release();
  // Polyline ends are read last, when members are final and merges have stopped moving them. In
  // the ring, first->prev is the last member. Settled flags are only added here, not cleared.
  for (vrRecord* p : polylines) {
    vrChainRecord* chain = vrAsChain(p);
    vrListLink* first = chain->members;
    if (first == nullptr || first->member == nullptr || first->prev->member == nullptr) continue;
    vrPoint at;
    bool settled;
    endOfMember(first, true, chain->startJunction, at, settled);
    chain->ends.x.startX = at.x, chain->ends.x.startY = at.y;
    if (settled) p->flags |= JP_START_SETTLED;
    endOfMember(first->prev, false, chain->endJunction, at, settled);
    chain->ends.x.endX = at.x, chain->ends.x.endY = at.y;
    if (settled) p->flags |= JP_END_SETTLED;
  }
  jp.object = nullptr;
}
