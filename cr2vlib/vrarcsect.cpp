// Arc continuation by sector cases. Squared distances are taken in 64 bits:
// compact coordinates reach 65535, whose squares overflow 32.
#include "cr2vlib/vrarcsect.h"

#include <initializer_list>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrisect.h"

namespace {

constexpr int kInternalError = 62;

vrPoint startOf(const vrLinkRecord* r) { return {r->ends.c.startX, r->ends.c.startY}; }
vrPoint endOf(const vrLinkRecord* r) { return {r->ends.c.endX, r->ends.c.endY}; }

int64_t distSq(vrPoint p, vrPoint q) {
  int64_t dx = int64_t(p.x) - q.x, dy = int64_t(p.y) - q.y;
  return dx * dx + dy * dy;
}

// g is the chain's end on the growing side and b its opposite end. Both are read together with the
// centre, so the sector tests can be written once for either side.
struct Frame {
  vrPoint centre, g, b;
};

Frame frameOf(vrLine* chain, int side) {
  vrPoint s = startOf(chain), e = endOf(chain);
  return {{chain->centreX, chain->centreY}, side == VR_SIDE_START ? s : e,
          side == VR_SIDE_START ? e : s};
}

// Joint at whichever of p, q is nearer to g (p on a tie), far point the other.
void nearerFirst(vrPoint g, vrPoint p, vrPoint q, vrPoint* joint, vrPoint* far) {
  // Strictly nearer, so a tie leaves p as the joint; callers pass the candidate's start as p.
  bool qNearer = distSq(q, g) < distSq(p, g);
  *joint = qNearer ? q : p;
  *far = qNearer ? p : q;
}

int bothBeyond(const Frame& f, vrPoint x1, vrPoint x2, vrPoint* joint, vrPoint* far) {
  nearerFirst(f.g, x1, x2, joint, far);
  return 1;
}

}  // namespace

int Ends_in_sector(vrLine* chain, int side, vrLine* candidate, vrPoint* x1, vrPoint* x2) {
  Frame f = frameOf(chain, side);
  int n = 0;
  for (vrPoint p : {startOf(candidate), endOf(candidate)}) {
    // Only the ray from the centre through g is tested, not the one through b. The last two
    // arguments swap with the side because growth leaves the start and the end in opposite turning
    // senses.
    bool counted = side == VR_SIDE_START ? !Cross_positive(f.centre, f.g, p)
                                         : !Cross_positive(f.centre, p, f.g);
    if (!counted) continue;
    *(n == 0 ? x1 : x2) = p;
    ++n;
  }
  return n;
}

int arc_intersect_points_line(vrLine* arc, vrPoint a, vrPoint b, vrPoint* p1, vrPoint* p2) {
  vrPoint out[2];
  int code = line_circle_intersect_2p({arc->centreX, arc->centreY}, arc->shape.radius, a, b, out);
  switch (code) {
    // Only out[0] is read for these two codes, so the crossing that counts must be stored there.
    case VR_ISECT_ONE_IN:
    case VR_ISECT_TWO_ONE_OUT:
      if (!Point_in_arc_sector(out[0], arc)) return 0;
      *p1 = out[0];
      return 1;
    case VR_ISECT_NONE:
    case VR_ISECT_ONE_OUT:
    case VR_ISECT_TWO_OUT:
      return 0;
    case VR_ISECT_TWO_IN: {
      int n = 0;
      // Each crossing is tested alone against the arc's extent; if only out[1] passes, it lands in
      // p1 and the count is 1.
      for (vrPoint p : out) {
        if (!Point_in_arc_sector(p, arc)) continue;
        *(n == 0 ? p1 : p2) = p;
        ++n;
      }
      return n;
    }
    default:
      // Err_Rtn ends the run, so no value is returned after the switch.
      Err_Rtn("arc_intersect_points_line", kInternalError);
  }
}

int Case_of_one_point_in_sector(vrLine* chain, vrLine* candidate, int side, int startInside,
                                vrPoint* joint, vrPoint* far) {
  // startInside speaks of the chain's whole sector, while k below counts ends beyond the ray at g
  // alone. A return of 0 may still leave joint and far written, so callers must go by the result.
  Frame f = frameOf(chain, side);
  vrPoint in = startInside ? startOf(candidate) : endOf(candidate);
  vrPoint out = startInside ? endOf(candidate) : startOf(candidate);
  bool inNearer = distSq(in, f.g) < distSq(in, f.b);
  auto joinInside = [&] {
    // The inside end can join only when it lies strictly closer to g than to b; equal distances
    // refuse the candidate.
    if (!inNearer) return 0;
    *joint = in;
    *far = out;
    return 1;
  };
  auto byNearness = [&] {
    *joint = inNearer ? in : out;
    *far = inNearer ? out : in;
  };
  vrPoint x1{}, x2{};
  int k = Ends_in_sector(chain, side, candidate, &x1, &x2);
  if (k == 0) return joinInside();
  if (k == 2) return bothBeyond(f, x1, x2, joint, far);
  vrPoint unused{}, b1{};
  // Only the count matters for the ray at g, so both outputs share one dummy; the ray at b also
  // yields b1, needed when it is crossed once.
  int ng = arc_intersect_points_line(candidate, f.g, f.centre, &unused, &unused);
  int nb = arc_intersect_points_line(candidate, f.b, f.centre, &b1, &unused);
  // Each count is 0 to 2, so the sum is unique for each pair: ng = 1 and nb = 2 give 5.
  switch (ng * 3 + nb) {
    case 0:  // (0, 0)
      return joinInside();
    case 1: {  // (0, 1)
      // b1 is set here because nb is 1. The side on which that crossing falls decides whether the
      // candidate is refused.
      bool against = side == VR_SIDE_START ? Cross_positive(b1, f.centre, f.g)
                                           : Cross_positive(b1, f.g, f.centre);
      if (against) return 0;
      *joint = in;
      *far = out;
      return 1;
    }
    case 2:  // (0, 2)
    case 6:  // (2, 0)
      return 0;
    case 3:  // (1, 0)
      byNearness();
      // byNearness compares only the inside end's distances to g and b, so the choice is checked
      // against the other end. With squared distances from the inside end of 4 to g and 9 to b, it
      // becomes the joint, but an outside end at 1 from g refuses the candidate.
      return distSq(*joint, f.g) < distSq(*far, f.g) ? 1 : 0;
    case 4:  // (1, 1)
    case 8:  // (2, 2)
      byNearness();
      return 1;
    case 5:  // (1, 2)
      *joint = out;
      *far = in;
      // Tested directly rather than as the negation of inNearer, so that equal distances refuse
      // here too.
      return distSq(in, f.b) < distSq(in, f.g) ? 1 : 0;
    case 7:  // (2, 1)
      *joint = in;
      *far = out;
      return inNearer ? 1 : 0;
    default:
      Err_Rtn("Case_of_one_point_in_sector", kInternalError);
  }
}

int Get_near_and_far_points(vrLine* chain, vrLine* candidate, int side, vrPoint* joint,
                            vrPoint* far) {
  Frame f = frameOf(chain, side);
  vrPoint x1{}, x2{};
  int k = Ends_in_sector(chain, side, candidate, &x1, &x2);
  if (k == 0) return 0;
  if (k == 2) return bothBeyond(f, x1, x2, joint, far);
  vrPoint s = startOf(candidate), e = endOf(candidate);
  // Coinciding ends would both be counted or both not, so with k = 1 they differ and comparing
  // coordinates identifies the end.
  bool x1IsStart = x1.x == s.x && x1.y == s.y;
  *joint = x1;
  *far = x1IsStart ? e : s;
  return 1;
}

int Case_of_zero_points_in_sector(vrLine* chain, vrRecord* candidate, int side, vrPoint* joint,
                                  vrPoint* far) {
  Frame f = frameOf(chain, side);
  vrLine* r = vrAsLine(candidate);
  switch (vrType(candidate)) {
    case VR_LINE:
    case VR_FLATARC:
    case VR_JOINED_LINE: {
      vrPoint s = startOf(r), e = endOf(r);
      bool endNearer = distSq(e, f.g) < distSq(s, f.g);
      *joint = endNearer ? e : s;
      *far = endNearer ? s : e;
      // Straight pieces take the joint by distance alone, which may overlap the chain; the far
      // point must pass the same ray test as in Ends_in_sector, or the piece would not extend the
      // chain.
      bool against = side == VR_SIDE_START ? Cross_positive(f.centre, f.g, *far)
                                           : Cross_positive(f.centre, *far, f.g);
      return against ? 0 : 1;
    }
    case VR_ARC:
    case VR_JOINED_ARC: {
      vrPoint s = startOf(r), e = endOf(r);
      bool startIn = Point_in_arc_sector(s, chain) != 0;
      bool endIn = Point_in_arc_sector(e, chain) != 0;
      if (startIn && endIn) {
        nearerFirst(f.g, s, e, joint, far);
        return 1;
      }
      // Exactly one end is inside here, so startIn alone tells which.
      if (startIn || endIn) return Case_of_one_point_in_sector(chain, r, side, startIn, joint, far);
      return Get_near_and_far_points(chain, r, side, joint, far);
    }
    default:
      Err_Rtn("Get_near_and_far_points()", kInternalError);
  }
}
