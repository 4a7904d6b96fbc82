// Polyline chains: seeds grown at both ends through the best continuation at
// each junction (topological) or free end (spatial), taken only when the
// continuation picks the chain's piece back, and cut into polylines where
// the snapped widths of neighbours differ.
#include "cr2vlib/vrpolyjoin.h"

#include <algorithm>

#include "cr2vlib/vrjointrefs.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"

namespace {

int64_t wholePixels(uint16_t width) { return std::max<int64_t>(width / 5, 1); }

bool isMember(const vrPolyChain* chain, vrRecord* r) {
  return std::find(chain->members, chain->members + chain->count, r) !=
         chain->members + chain->count;
}

bool isBlobWith(vrRecord* j, int refs) {
  return j != nullptr && vrType(j) == VR_BLOB && V_Ref_count(j) == refs;
}

bool isTwoWay(vrRecord* j) {
  return j != nullptr && (vrType(j) == VR_NODE || isBlobWith(j, 2));
}

// For x on the line through a and b, tells whether x lies past a on the side away from b. With a
// at 0 and b at 10, x = -3 is beyond; x = 4 and x = 15 are not.
bool beyond(vrPoint x, vrPoint a, vrPoint b) {
  const double xb = Sqr_dist_points(x, b);
  return xb > Sqr_dist_points(a, b) && xb > Sqr_dist_points(x, a);
}

// The ring member at a polyline's end, when it ends at the junction there.
bool isRingEndAt(vrRecord* polyline, vrRecord* member, vrRecord* node) {
  vrListLink* first = vrAsChain(polyline)->members;
  if (first == nullptr) return false;
  vrChainRecord* p = vrAsChain(polyline);
  return (p->startJunction == node && first->member == member) ||
         (p->endJunction == node && first->prev->member == member);
}

// What a junction reference stands for in a topological read: a merged piece
// for its one owner ending at the junction; a polyline's end member for the
// polyline. Null when it stands for nothing.
vrRecord* standsFor(vrRecord* r, vrRecord* node) {
  vrRecord* polyline = Polyline_of(r);
  // A merged piece in no polyline is replaced by its owner. Two owners ending at this junction
  // leave it open which one is meant, so the reference is then dropped.
  if ((r->flags & VR_FLAG_MERGE_MARKS) && polyline == nullptr) {
    if (!vrTypeIn(r, VR_MASK_PRIMITIVES) || vrIsExtended(r)) return nullptr;
    vrRecord* found = nullptr;
    for (vrRecord* owner : vrAsLine(r)->own.owners) {
      if (owner == nullptr) break;
      if (End_junction(owner, 1) != node && End_junction(owner, 0) != node) continue;
      if (found != nullptr) return nullptr;
      found = owner;
    }
    r = found;
    if (r == nullptr) return nullptr;
    polyline = Polyline_of(r);
  }
  // Returning the polyline lets a chain take it up whole. A member that is not at the ring's end
  // here is returned as itself, and Best_continuation_at() later refuses it because it has a
  // polyline.
  if (polyline != nullptr && isRingEndAt(polyline, r, node)) return polyline;
  return r;
}

int collectCandidates(vrRecord* node, vrRecord* piece, int pieceAtStart, const vrPolyChain* chain,
                      int32_t distance, vrRecord** out) {
  int n = 0;
  auto consider = [&](vrRecord* r) {
    if (r == nullptr || r == piece || isMember(chain, r) || n >= VR_CONTINUATION_CANDIDATES) return;
    // Several references can stand for the same record, for instance two merged pieces of one
    // owner; a second entry would compete with the first and tie with it.
    if (std::find(out, out + n, r) != out + n) return;
    out[n++] = r;
  };
  if (distance != 0) {
    const vrPoint j = End_point(piece, pieceAtStart);
    int32_t vertices[2 * 5 + 1];
    int count = 0;
    // The spatial search covers a square around the joint sized by four widths of the piece, so
    // thicker strokes look further for their continuation.
    Region_square(j.x, j.y, vertices, &count, int32_t(4 * wholePixels(piece->width)));
    Open_locational_read(nullptr, vertices, count, 1, 1, nullptr);
    while (vrRecord* r = Next_locational_record())
      if ((r->flags & VR_FLAG_MERGE_MARKS) == 0) consider(r);
  } else {
    // The junction's references are read only until the candidates are full:
    // a junction of thousands is met once per growth step.
    Open_locational_read(node, nullptr, 0, 1, 0, nullptr);
    while (n < VR_CONTINUATION_CANDIDATES)
      if (vrRecord* r = Next_locational_record()) consider(standsFor(r, node));
      else break;
  }
  Close_locational_read();
  return n;
}

}  // namespace

// Tells whether p lies between the joint and s: p's far end is no further from the joint than s's
// near end. Such a piece has to be joined before s, whatever the angles. Polylines and curves of
// 11 or more pixels do not count as stubs.
int Nearer_stub(vrRecord* p, int pAtStart, vrRecord* s, int sAtStart, vrPoint joint) {
  if (vrType(p) == VR_POLYLINE || (vrType(p) == VR_CURVE && p->pixelCount >= 11)) return 0;
  return Sqr_dist_points(joint, End_point(p, !pAtStart)) <=
                 Sqr_dist_points(joint, End_point(s, sAtStart))
             ? 1
             : 0;
}

int Candidate_at_node(vrRecord* node, vrRecord* piece, int pieceAtStart, vrRecord* candidate,
                      int* atStart) {
  const vrPoint joint = End_point(piece, pieceAtStart);
  // When both ends of the candidate sit at this junction, the junction cannot tell them apart, so
  // the end nearer the joint is taken; a tie gives the end rather than the start.
  if (End_junction(candidate, 1) == End_junction(candidate, 0))
    *atStart = Sqr_dist_points(End_point(candidate, 1), joint) <
               Sqr_dist_points(End_point(candidate, 0), joint);
  else
    *atStart = End_junction(candidate, 1) == node;
  vrPoint p0, p1, q0, q1;
  Set_direction_vector(piece, pieceAtStart, &p0, &p1);
  Set_direction_vector(candidate, *atStart, &q0, &q1);
  // Widths are in fifths of a pixel, so a tenth of their sum is half the combined width in pixels.
  // Widths 20 and 30 give 5, and o is 25.
  const int64_t half = (int64_t(piece->width) + candidate->width) / 10;
  const double o = double(half * half);

  vrPoint x{};
  const bool crossing = Intersect_lines(p1, p0, q0, q1, &x) != 0;
  bool u = false, t = false;
  if (crossing) {
    if (p0.x == q0.x && p0.y == q0.y) return 1;
    // u holds when the crossing is not past the piece's joint end, t when it is not past the
    // candidate's. Both false means that the two strokes, prolonged, meet in the gap between them.
    u = !beyond(x, p0, p1);
    t = !beyond(x, q0, q1);
    const bool nearP = Sqr_dist_points(x, p0) <= o, nearQ = Sqr_dist_points(x, q0) <= o;
    // A crossing in the gap is accepted at any distance. One that lies back along a stroke has to
    // be within half the combined width of that stroke's joint end; when it lies back along both,
    // it has to be near both ends.
    if ((u && !t && nearP) || (u && t && nearP && nearQ) || (!u && (!t || nearQ))) return 1;
  }
  if (Direction_difference(piece, pieceAtStart, candidate, *atStart) <= VR_ANGLE_150) return 0;
  // Nearly straight pairs cross at an ill-defined point, so beyond 150 degrees the sideways offset
  // between the strokes decides instead. The limit 5 * o allows about 2.2 times the half width:
  // with o = 25, an offset of 11 pixels passes (121) and 12 does not (144).
  const double v = Sqr_dist_point_line2p(p0, q0, q1);
  const double w = Sqr_dist_point_line2p(q0, p0, p1);
  if (crossing && (u || !t)) return u && !t && 5 * o >= v ? 1 : 0;
  return 5 * o >= w || (!crossing && 5 * o >= v) ? 1 : 0;
}

int Candidate_angle(vrRecord* piece, int pieceAtStart, vrRecord* node, vrRecord* candidate,
                    int32_t distance, int32_t minAngle, int* atStart, int32_t* angle) {
  *angle = 0;
  if (distance != 0) {
    // The gap limit is the larger of the combined width and a diagonal of half that width plus two
    // pixels, which keeps thin strokes joinable. Widths 10 and 10 give a = 4 and b = 4, so the
    // limit is 32; widths 50 and 50 give 20 and 12, so it is 400.
    const int64_t e = int64_t(piece->width) + candidate->width;
    const int64_t a = e / 5, b = e / 10 + 2;
    const double limit = double(std::max(a * a, 2 * b * b));
    const vrPoint j = End_point(piece, pieceAtStart);
    const double g = Sqr_dist_points(j, End_point(candidate, 1));
    const double l = Sqr_dist_points(j, End_point(candidate, 0));
    if (g > limit) {
      if (l > limit) return 0;
      *atStart = 0;
    } else {
      *atStart = l >= g ? 1 : 0;
    }
    // A gap is bridged to a free end alone: the blob there must hold no other reference.
    if (!isBlobWith(End_junction(candidate, *atStart), 1)) return 0;
  } else {
    if (!Candidate_at_node(node, piece, pieceAtStart, candidate, atStart)) return 0;
    // A candidate that has a partner at this end already continues through the junction into that
    // partner.
    vrRecord** partner = Partner_slot(candidate, *atStart);
    if (partner != nullptr && *partner != nullptr) return 0;
    // With two references there is no rival to weigh, so the minimum angle is waived and a sharp
    // bend is followed; the reported angle stays 0.
    if (isTwoWay(node)) return 1;
  }
  *angle = Direction_difference(piece, pieceAtStart, candidate, *atStart);
  return *angle >= minAngle ? 1 : 0;
}

int Best_continuation_at(vrRecord* node, vrRecord* piece, int pieceAtStart,
                         const vrPolyChain* chain, int32_t distance, int32_t minAngle,
                         int32_t tieAngle, vrRecord** best, int* bestAtStart) {
  if (node == nullptr) return VR_CONTINUE_STOP;
  if (distance != 0 && !isBlobWith(node, 1)) return VR_CONTINUE_STOP;
  vrRecord* candidates[VR_CONTINUATION_CANDIDATES];
  const int n = collectCandidates(node, piece, pieceAtStart, chain, distance, candidates);
  if (n == 0) return VR_CONTINUE_STOP;

  const vrPoint joint = End_point(piece, pieceAtStart);
  vrRecord* chosen = nullptr;
  int chosenAtStart = 0;
  int32_t chosenAngle = 0;
  bool ambiguous = false;
  for (int i = 0; i < n; ++i) {
    int atStart = 0;
    int32_t angle = 0;
    if (!Candidate_angle(piece, pieceAtStart, node, candidates[i], distance, minAngle, &atStart,
                         &angle))
      continue;
    if (chosen == nullptr) {
      chosen = candidates[i], chosenAtStart = atStart, chosenAngle = angle;
      continue;
    }
    // Nearness goes before angle: a stub lying between the joint and the other candidate wins even
    // when it bends more.
    if (Nearer_stub(candidates[i], atStart, chosen, chosenAtStart, joint)) {
      chosen = candidates[i], chosenAtStart = atStart, chosenAngle = angle;
      continue;
    }
    if (Nearer_stub(chosen, chosenAtStart, candidates[i], atStart, joint)) continue;
    // Angles within tieAngle of each other leave the choice open, and the caller then ends the
    // chain. Of two candidates with a tie of 20 degrees, 170 against 160 is ambiguous, while 175
    // against 150 is decided.
    const int64_t gap = int64_t(angle) - chosenAngle;
    ambiguous = (gap < 0 ? -gap : gap) <= tieAngle;
    if (angle > chosenAngle) chosen = candidates[i], chosenAtStart = atStart, chosenAngle = angle;
  }
  if (chosen == nullptr) return VR_CONTINUE_NONE;
  // The test comes after the choice on purpose: when the best continuation belongs to another
  // polyline, the chain ends here instead of falling back to the second best.
  if (distance == 0 && vrType(chosen) != VR_LINESTYLE && Polyline_of(chosen) != nullptr)
    return VR_CONTINUE_NONE;
  *best = chosen;
  *bestAtStart = chosenAtStart;
  return ambiguous ? VR_CONTINUE_AMBIGUOUS : VR_CONTINUE_FOUND;
}

int Find_next_polyline_piece(vrRecord* node, vrRecord* piece, int pieceAtStart,
                             const vrPolyChain* chain, int32_t distance, int32_t minAngle,
                             int32_t tieAngle, vrRecord** found, int* foundAtStart) {
  if (distance == 0) {
    // A recorded partner is followed without any angle test or check back. If it is already taken,
    // the chain stops and no other candidate is tried.
    vrRecord** slot = Partner_slot(piece, pieceAtStart);
    if (slot != nullptr && *slot != nullptr) {
      vrRecord* partner = *slot;
      if (partner == piece || isMember(chain, partner) ||
          (vrType(partner) != VR_LINESTYLE && Polyline_of(partner) != nullptr))
        return VR_CONTINUE_STOP;
      *found = partner;
      *foundAtStart = End_junction(partner, 1) == node ? 1 : 0;
      return VR_CONTINUE_FOUND;
    }
  }
  vrRecord* next = nullptr;
  int nextAtStart = 0;
  if (Best_continuation_at(node, piece, pieceAtStart, chain, distance, minAngle, tieAngle, &next,
                           &nextAtStart) != VR_CONTINUE_FOUND)
    return VR_CONTINUE_STOP;

  // The search back excludes next alone. Passing the growing chain would exclude piece too, as one
  // of its members, and the two could never pick each other. The search reads just the count and
  // the members, so the other fields stay unset.
  vrPolyChain alone;
  alone.count = 1;
  alone.members[0] = next;
  // Across a gap the two ends have separate junctions, so the search back starts from the
  // candidate's own.
  vrRecord* nextNode = distance != 0 ? End_junction(next, nextAtStart) : node;
  vrRecord* back = nullptr;
  int backAtStart = 0;
  if (Best_continuation_at(nextNode, next, nextAtStart, &alone, distance, minAngle, tieAngle, &back,
                           &backAtStart) != VR_CONTINUE_FOUND ||
      back != piece)
    return VR_CONTINUE_STOP;
  *found = next;
  *foundAtStart = nextAtStart;
  return VR_CONTINUE_FOUND;
}

namespace {

// Grows one side from the seed; the start side puts each piece before the
// chain (reversed when its joint is its start), the end side after it.
void growSide(vrPolyChain* chain, vrRecord* seed, bool startSide, int32_t distance,
              int32_t minAngle, int32_t tieAngle) {
  vrRecord* piece = seed;
  int pieceAtStart = startSide ? 1 : 0;
  while (chain->count < VR_CHAIN_MEMBERS) {
    vrRecord* node = End_junction(piece, pieceAtStart);
    vrRecord* next = nullptr;
    int nextAtStart = 0;
    if (Find_next_polyline_piece(node, piece, pieceAtStart, chain, distance, minAngle, tieAngle,
                                 &next, &nextAtStart) != VR_CONTINUE_FOUND)
      return;
    const vrPoint far = End_point(next, !nextAtStart);
    if (startSide) {
      chain->startNode = End_junction(next, !nextAtStart);
      chain->startX = far.x, chain->startY = far.y;
      chain->forward[chain->count] = nextAtStart ? 0 : 1;
    } else {
      chain->endNode = End_junction(next, !nextAtStart);
      chain->endX = far.x, chain->endY = far.y;
      chain->forward[chain->count] = nextAtStart ? 1 : 0;
    }
    chain->members[chain->count++] = next;
    // The sum is taken in 32 bits and capped: 30000 + 5000 gives 32767 rather than a value above
    // the field's limit.
    chain->pixelCount = uint16_t(std::min<uint32_t>(uint32_t(chain->pixelCount) + next->pixelCount,
                                                    32767));
    piece = next;
    // Growth goes on from the end opposite the joint just made.
    pieceAtStart = nextAtStart ? 0 : 1;
  }
}

}  // namespace

void Grow_polyline_chain(vrRecord* seed, vrPolyChain* chain, int32_t distance, int32_t minAngle,
                         int32_t tieAngle) {
  chain->width = seed->width;
  chain->pixelCount = uint16_t(std::min<uint16_t>(seed->pixelCount, 32767));
  chain->startNode = End_junction(seed, 1);
  chain->endNode = End_junction(seed, 0);
  const vrPoint s = End_point(seed, 1), e = End_point(seed, 0);
  chain->startX = s.x, chain->startY = s.y, chain->endX = e.x, chain->endY = e.y;
  chain->count = 1;
  chain->firstCount = 1;
  chain->members[0] = seed;
  chain->forward[0] = 1;
  // The start side grows first, so its members follow the seed directly and firstCount marks the
  // part to reverse. Seed S with A and B before it and C after it is stored as S A B C with
  // firstCount 3, and becomes B A S C.
  growSide(chain, seed, true, distance, minAngle, tieAngle);
  if (chain->count >= VR_CHAIN_MEMBERS) {
    chain->firstCount = VR_CHAIN_MEMBERS;
    return;
  }
  chain->firstCount = chain->count;
  growSide(chain, seed, false, distance, minAngle, tieAngle);
}

namespace {

// Ties the end of the selection to the scope, so that it is closed however the pass is left.
struct SelectionScope {
  explicit SelectionScope(uint16_t mask) { V_Select_records(mask, 1); }
  ~SelectionScope() { V_End_selection(); }
};

// Makes polylines of the runs between cuts; a run of one member stays as it is.
void makeRuns(vrPolyChain* chain, int32_t distance, vrJointRefs& refs) {
  int first = 0;
  for (int k = 0; k < chain->count; ++k) {
    const bool cut = k + 1 < chain->count &&
                     Adjacent_snap_values(chain->members[k], chain->members[k + 1]);
    if (!cut && k + 1 < chain->count) continue;
    // An uncut chain goes out whole, with the header that growth has already filled in.
    if (first == 0 && k + 1 == chain->count) {
      Make_compound_chain(chain->members, chain->count, chain->forward, chain, distance, &refs);
      return;
    }
    if (k > first) {
      vrPolyChain run;
      vrRecord* a = chain->members[first];
      vrRecord* b = chain->members[k];
      // A forward member meets the run's start with its own start, a reversed one with its end; at
      // the last member the choice is the opposite. With five members and one cut after the
      // second, the runs are members 0 to 1 and 2 to 4.
      run.startNode = End_junction(a, int(chain->forward[first]));
      run.endNode = End_junction(b, int(!chain->forward[k]));
      uint32_t pixels = 0;
      for (int i = first; i <= k; ++i) pixels += chain->members[i]->pixelCount;
      run.pixelCount = uint16_t(std::min<uint32_t>(pixels, 32767));
      Make_compound_chain(chain->members + first, k - first + 1, chain->forward + first, &run,
                          distance, &refs);
    }
    first = k + 1;
  }
}

}  // namespace

void Deseg_polylines(int32_t distance, int32_t minSeedRatio, int32_t minAngle, int32_t tieAngle,
                     uint16_t seedType, uint16_t candidateMask) {
  Set_read_types(candidateMask);
  SelectionScope selection(uint16_t(1u << seedType));
  vrPolyChain chain;
  vrJointRefs refs;
  while (vrRecord* seed = V_Next_record()) {
    // Seeds have to be long for their width: width 10 is 2 pixels, so 100 pixels of ink give a
    // ratio of 50.
    if (seed->pixelCount / wholePixels(seed->width) < minSeedRatio) continue;
    Grow_polyline_chain(seed, &chain, distance, minAngle, tieAngle);
    if (chain.count < 2) continue;
    // This has to come before makeRuns(), which compares array neighbours and needs them to be
    // neighbours along the chain.
    Reverse_first(chain.members, chain.forward, chain.firstCount);
    makeRuns(&chain, distance, refs);
  }
}
