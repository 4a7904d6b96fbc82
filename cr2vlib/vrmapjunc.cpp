// Junction preparation of the MAP polyline passes: bridges between two close
// three-way junctions collapsed, and the branches of four-way junctions
// paired straight through by their directions, fits and side tests.
#include "cr2vlib/vrmapjunc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr int kCollinearSteps = 27;
constexpr int32_t kCollinearThresholds[kCollinearSteps] = {
    6, 9, 12, 15, 18, 21, 24, 27, 30, 35, 40, 45, 50, 55, 60, 70, 80, 90, 100, 110, 120, 130, 150,
    175, 200, 250, 500};
constexpr double kCollinearLimits[kCollinearSteps + 1] = {
    -1.0,  0.61,  0.72,  0.784, 0.853, 0.877, 0.906, 0.908, 0.92,  0.931,
    0.931, 0.948, 0.958, 0.958, 0.962, 0.972, 0.976, 0.976, 0.984, 0.985,
    0.987, 0.989, 0.989, 0.989, 0.989, 0.994, 0.994, 0.997};
constexpr int32_t kStraightResidual = 512;  // two pixels
constexpr uint16_t kBranchTypes = (1u << VR_LINE) | (1u << VR_FLATARC) | (1u << VR_CURVE) |
                                  (1u << VR_JOINED_LINE);

bool isClosed(vrRecord* r) { return End_junction(r, 1) == End_junction(r, 0); }

// Cosine of the angle at p between a and b; 1 when either has no length.
double cosineAt(vrPoint p, vrPoint a, vrPoint b) {
  const double ax = double(a.x) - p.x, ay = double(a.y) - p.y;
  const double bx = double(b.x) - p.x, by = double(b.y) - p.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la == 0 || lb == 0) return 1;
  return (ax * bx + ay * by) / (la * lb);
}

vrPoint innerPoint(vrRecord* r, vrRecord* blob) {
  vrPoint end, inner;
  Set_direction_vector(r, End_junction(r, 1) == blob, &end, &inner);
  return inner;
}

// The other branches of a blob beside the line: records of the branch kinds
// that end there, loops left out.
int otherBranches(vrRecord* blob, vrRecord* line, vrRecord** out, int room) {
  int n = 0;
  const int refs = V_Ref_count(blob);
  for (int i = 0; i < refs; ++i) {
    vrRecord* r = V_Get_topo_ref(blob, i);
    if (r == nullptr || r == line || !vrTypeIn(r, kBranchTypes) || isClosed(r)) continue;
    if (End_junction(r, 1) != blob && End_junction(r, 0) != blob) continue;
    if (n == room) return room + 1;
    out[n++] = r;
  }
  return n;
}

struct Branch {
  vrRecord* record;
  int atStart;
};

// The record a four-way blob's reference stands for: a merged piece for its
// first owner, which must end at the blob. False when the blob cannot be
// treated (a loop, or an owner passing through).
bool branchOf(vrRecord* blob, vrRecord* r, bool anyOwner, Branch* out) {
  if (r == nullptr || !vrTypeIn(r, kBranchTypes)) return false;
  if ((r->flags & VR_FLAG_MERGE_MARKS) && vrTypeIn(r, VR_MASK_PRIMITIVES) && !vrIsExtended(r)) {
    vrRecord* const* owners = vrAsLine(r)->own.owners;
    if (owners[0] != nullptr) {
      if (!anyOwner && owners[1] != nullptr) return false;
      r = owners[0];
    }
  }
  if (isClosed(r)) return false;
  if (End_junction(r, 1) == blob) *out = {r, 1};
  else if (End_junction(r, 0) == blob) *out = {r, 0};
  else return false;
  return true;
}

bool isFourWay(vrRecord* blob) { return vrType(blob) == VR_BLOB && V_Ref_count(blob) == 4; }

bool fourBranches(vrRecord* blob, bool anyOwner, Branch out[4]) {
  if (!isFourWay(blob)) return false;
  for (int i = 0; i < 4; ++i)
    if (!branchOf(blob, V_Get_topo_ref(blob, i), anyOwner, &out[i])) return false;
  return true;
}

const vrRegres* accumulatorAt(const Branch& b) {
  if (vrType(b.record) == VR_CURVE) {
    vrLine* end = b.atStart ? vrAsCurve(b.record)->line1 : vrAsCurve(b.record)->line2;
    return end != nullptr ? end->regres : nullptr;
  }
  return vrAsLine(b.record)->regres;
}

void link(const Branch& a, const Branch& b) {
  *Partner_slot(a.record, a.atStart) = b.record;
  *Partner_slot(b.record, b.atStart) = a.record;
}

struct Pair {
  int a, b;
  int32_t residual;
};

// Under this rule a pair is linked when its first branch continues its
// second through the blob, or else the other two branches open wide and the
// crossing the ends show is not the straighter reading.
class FourWay {
 public:
  FourWay(vrRecord* junction, const Branch* branches, int32_t min, int32_t tie)
      : blob(junction), br(branches), minAngle(min), tieAngle(tie) {}

  int continuation(int i) const {
    vrRecord* c = Continuation_through_4_junc(blob, br[i].record);
    if (c == nullptr) return -1;
    for (int k = 0; k < 4; ++k)
      if (br[k].record == c) return k;
    Err_Rtn("Get_index_in_4_junc", 63);
  }

  // The two branches other than a and b.
  static void others(int a, int b, int rest[2]) {
    int n = 0;
    for (int k = 0; k < 4; ++k)
      if (k != a && k != b) rest[n++] = k;
  }

  bool othersOpen(int a, int b) const {
    int rest[2];
    others(a, b, rest);
    return Direction_difference(br[rest[0]].record, br[rest[0]].atStart, br[rest[1]].record,
                                br[rest[1]].atStart) >= VR_ANGLE_100;
  }

  bool linkByRule(int a, int b) const {
    if (continuation(b) != a) {
      if (!othersOpen(a, b)) return false;
      if (crossingIsStraighter(a, b)) {
        linkCrossing();
        return true;
      }
    }
    link(br[a], br[b]);
    return true;
  }

  // The pair a-b (b's continuation by sides being another branch) or the
  // crossing the ends show (each branch's continuation by sides names it
  // back): both readings turn the two curves by about the same total. When
  // one pair of the crossing is straight by direction too, refused only by
  // its fit, the reading whose more bent curve bends less is taken: running
  // one curve into the other there is what chains a ring onto a curve.
  bool crossingIsStraighter(int a, int b) const {
    int across[4];
    for (int i = 0; i < 4; ++i) {
      across[i] = continuation(i);
      if (across[i] < 0 || across[i] == i) return false;
    }
    for (int i = 0; i < 4; ++i)
      if (across[across[i]] != i) return false;
    int rest[2];
    others(a, b, rest);
    const int32_t first = turn(a, across[a]), second = turn(b, across[b]);
    if (std::max(first, second) <= VR_ANGLE_160) return false;
    return std::min(first, second) > std::min(turn(a, b), turn(rest[0], rest[1]));
  }

  int32_t turn(int i, int k) const {
    return Short_direction_difference(br[i].record, br[i].atStart, br[k].record, br[k].atStart);
  }

  // The first branch with its continuation, the other two with each other.
  void linkCrossing() const {
    const int c = continuation(0);
    if (c <= 0) return;
    link(br[0], br[c]);
    int rest[2];
    others(0, c, rest);
    link(br[rest[0]], br[rest[1]]);
  }

  void linkToContinuation(int a) const {
    const int c = continuation(a);
    if (c >= 0 && c != a) link(br[a], br[c]);
  }

  // No usable straight pairs: the first branch whose best continuation at
  // the blob is also its continuation by sides (or leaves the others open).
  void byContinuation() const {
    for (int i = 0; i < 4; ++i) {
      vrPolyChain alone;
      alone.count = 1;
      alone.members[0] = br[i].record;
      vrRecord* found = nullptr;
      int foundAtStart = 0;
      if (Find_next_polyline_piece(blob, br[i].record, br[i].atStart, &alone, 0, minAngle,
                                   tieAngle, &found, &foundAtStart) != VR_CONTINUE_FOUND)
        continue;
      int f = -1;
      for (int k = 0; k < 4; ++k)
        if (br[k].record == found && k != i) f = k;
      if (f < 0) continue;
      if (continuation(i) == f || othersOpen(i, f)) {
        link(br[i], br[f]);
        return;
      }
    }
  }

 private:
  vrRecord* blob;
  const Branch* br;
  int32_t minAngle, tieAngle;
};

}  // namespace

double Bridge_collinearity_limit(int32_t pixelCount) {
  const int32_t third = pixelCount / 3;
  int i = 0;
  while (i < kCollinearSteps && kCollinearThresholds[i] <= third) ++i;
  return kCollinearLimits[i];
}

double Bridge_junction_limit(int32_t pixelCount) {
  return pixelCount <= 5 ? -0.15 : pixelCount <= 12 ? -0.5 : -0.65;
}

int Branches_diverge_at(vrRecord* blob, vrRecord* line, vrPoint p, vrPoint q) {
  vrRecord* others[2];
  if (otherBranches(blob, line, others, 2) != 2) return 0;
  const vrPoint i1 = innerPoint(others[0], blob), i2 = innerPoint(others[1], blob);
  if (int32_t(cosineAt(p, i1, i2) * 32767) < -32268) return 0;
  vrPoint x;
  if (Intersect_lines(i1, i2, p, q, &x) == 0) return 0;
  const double pq = Sqr_dist_points(p, q);
  return pq >= Sqr_dist_points(x, p) && pq >= Sqr_dist_points(x, q) ? 0 : 1;
}

int Branches_continue_at(vrRecord* blob, vrRecord* line, double limit, vrPoint p, vrPoint q,
                         int32_t* width, double* cosine) {
  if (blob == nullptr || vrType(blob) != VR_BLOB || V_Ref_count(blob) != 3) return 0;
  vrRecord* others[3];
  const int n = std::min(otherBranches(blob, line, others, 2), 2);
  struct Continuing {
    vrRecord* r;
    vrPoint inner;
    double cosine;
  } found[2];
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const vrPoint inner = innerPoint(others[i], blob);
    const double c = cosineAt(p, inner, q);
    if (c <= limit) found[k++] = {others[i], inner, c};
  }
  if (k < 2) return 0;
  *cosine = cosineAt(p, found[0].inner, found[1].inner);
  *width = (int32_t(found[0].r->width) + found[1].r->width) / 5;
  return 1;
}

int Bridge_between_junctions(vrRecord* line, int32_t* width) {
  vrLinkRecord* l = vrAsLink(line);
  vrRecord* s = l->startJunction;
  vrRecord* e = l->endJunction;
  if (s == nullptr || e == nullptr || s == e) return 0;
  const vrPoint ps = End_point(line, 1), pe = End_point(line, 0);
  const int32_t pixels = line->pixelCount;
  auto threeWay = [](vrRecord* j) { return vrType(j) == VR_BLOB && V_Ref_count(j) == 3; };
  if (threeWay(s) && threeWay(e) && (pixels < 5 || 5.0 * pixels < 1.5 * std::max<int>(line->width, 1)))
    return Branches_diverge_at(s, line, ps, pe) && Branches_diverge_at(e, line, pe, ps) ? 1 : 0;
  const double limit = Bridge_junction_limit(pixels);
  const double collinear = Bridge_collinearity_limit(pixels);
  int32_t w1 = 0, w2 = 0;
  double c1 = 0, c2 = 0;
  if (!Branches_continue_at(s, line, limit, ps, pe, &w1, &c1) || c1 < collinear) return 0;
  if (!Branches_continue_at(e, line, limit, pe, ps, &w2, &c2) || c2 < collinear) return 0;
  *width = std::max(w1, w2);
  return 1;
}

vrRecord* Continuation_through_4_junc(vrRecord* blob, vrRecord* branch) {
  Branch all[4];
  if (!fourBranches(blob, false, all)) return nullptr;
  int given = -1;
  for (int i = 0; i < 4; ++i)
    if (all[i].record == branch) given = i;
  if (given < 0) return nullptr;
  const vrPoint v = End_point(branch, all[given].atStart);
  Branch rest[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != given) rest[n++] = all[i];
  for (int a = 0; a < 3; ++a) {
    const vrPoint pa = End_point(rest[a].record, rest[a].atStart);
    const vrPoint pb = End_point(rest[(a + 1) % 3].record, rest[(a + 1) % 3].atStart);
    const vrPoint pc = End_point(rest[(a + 2) % 3].record, rest[(a + 2) % 3].atStart);
    if ((Cross_positive(pb, v, pa) && Cross_positive(pc, pa, v)) ||
        (Cross_positive(pc, v, pa) && Cross_positive(pb, pa, v)))
      return rest[a].record;
  }
  return nullptr;
}

void Get_index_in_4_junc(vrRecord* blob, int32_t minAngle, int32_t tieAngle) {
  Branch br[4];
  if (!fourBranches(blob, true, br)) return;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < i; ++k)
      if (br[k].record == br[i].record) return;

  Pair pairs[6];
  int count = 0;
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      if (Short_direction_difference(br[a].record, br[a].atStart, br[b].record, br[b].atStart) <=
          VR_ANGLE_160)
        continue;
      const vrRegres* ra = accumulatorAt(br[a]);
      const vrRegres* rb = accumulatorAt(br[b]);
      if (ra == nullptr || rb == nullptr) continue;
      vrRegres sum;
      Regres_add(ra, rb, &sum);
      vrFitLine fit;
      const int32_t rc = Regres_fit_line(&sum, VR_FIT_RESIDUAL, &fit);
      if (rc >= 0 && rc < kStraightResidual) pairs[count++] = {a, b, rc};
    }

  const FourWay four(blob, br, minAngle, tieAngle);
  auto pairsWith = [&](int branch) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += pairs[i].a == branch || pairs[i].b == branch;
    return n;
  };
  switch (count) {
    case 1:
      four.linkByRule(pairs[0].a, pairs[0].b);
      return;
    case 2: {
      const Pair& p = pairs[0];
      const Pair& q = pairs[1];
      const bool disjoint = p.a != q.a && p.a != q.b && p.b != q.a && p.b != q.b;
      if (disjoint) {
        link(br[p.a], br[p.b]);
        link(br[q.a], br[q.b]);
        return;
      }
      const Pair& chosen = q.residual + 100 <= p.residual ? q : p;
      four.linkByRule(chosen.a, chosen.b);
      return;
    }
    case 3: {
      for (int b = 0; b < 4; ++b)
        if (pairsWith(b) == 3) {
          four.linkToContinuation(b);
          return;
        }
      for (int b = 0; b < 4; ++b)
        for (int i = 0; i < count; ++i) {
          if (pairs[i].a != b && pairs[i].b != b) continue;
          const int partner = pairs[i].a == b ? pairs[i].b : pairs[i].a;
          if (pairsWith(partner) == 1) {
            link(br[b], br[partner]);
            return;
          }
        }
      four.linkToContinuation(pairs[0].a);
      return;
    }
    case 4:
      four.linkCrossing();
      return;
    default:
      four.byContinuation();
  }
}

void Collapse_crossing_bridges(uint16_t candidateMask, int32_t minAngle, int32_t tieAngle) {
  Set_read_types(candidateMask);
  Collapse_pinhole_pairs();
  V_Select_records(uint16_t(1u << VR_LINE), 0);
  while (vrRecord* line = V_Next_record()) {
    int32_t width = 0;
    if (Bridge_between_junctions(line, &width)) V_Collapse_fat_link(line);
  }
  V_End_selection();
  V_Select_records(uint16_t(1u << VR_BLOB), 0);
  std::vector<vrRecord*> fourWay;
  while (vrRecord* blob = V_Next_record())
    if (isFourWay(blob)) fourWay.push_back(blob);
  V_End_selection();
  for (vrRecord* blob : fourWay) Get_index_in_4_junc(blob, minAngle, tieAngle);
}
