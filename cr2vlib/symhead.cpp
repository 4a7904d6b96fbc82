// Growth of an arrowhead's head along the chain of pieces beyond its first
// head piece, held back at a piece that crosses the axis at a right angle.
#include <cstdlib>

#include "cr2vlib/symstate.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"

namespace {

// The head as it stood before growing past a crossing piece. The count is kept too, so that going
// back also drops the records involved since then.
struct CrossPoint {
  bool found;
  vrRecord* thick;
  vrRecord* far;
  vrRecord* firstPiece;
  int count;
};

}  // namespace

int Is_cross_line(const symCandidate& c, vrRecord* r) {
  if (!symLineLike(r)) return 0;
  vrRecord* owner = symOwner(r, 0);
  // A piece whose owner runs on past the junction is judged by the owner's direction.
  if (owner != nullptr && !symEndsAt(owner, c.far)) r = owner;
  vrPoint at = c.thick != nullptr && symLineLike(c.thick) ? symEndAt(c.thick, c.far)
                                                           : symCentre(c.far);
  int16_t ax, ay;
  symAxisDirection(c.axis, at, &ax, &ay);
  if (vrTypeIn(r, VR_MASK_ARCS)) {
    vrLine* l = vrAsLine(r);
    int16_t ux, uy;
    Unit_direction_vector(l->centreX - at.x, l->centreY - at.y, &ux, &uy);
    if (ux == 0 && uy == 0) return 0;
    // A circle's tangent is perpendicular to its radius, so an arc crosses the axis squarely when
    // its radius is nearly parallel to it: here the cross product must be small, for straight
    // records large.
    return std::llabs(int64_t(ax) * uy - int64_t(ux) * ay) < 186444230;
  }
  const vrStraight s = vrStraightOf(r);
  return std::llabs(int64_t(s.dx) * ay - int64_t(s.dy) * ax) > 1057391089;
}

void Extend_head_along_chain(symCandidate& c) {
  if (c.w <= 0) return;
  symCandidate copy = c;
  // The copy's merged axis lives here until the copy is taken over, so that a
  // refused step leaves the candidate's axis as it was.
  symFit axisFit, fit;
  CrossPoint cross{false, nullptr, nullptr, nullptr, c.count};
  for (bool first = true;; first = false) {
    vrRecord* j = copy.far;
    vrRecord* h = copy.thick;
    if (j == nullptr || h == nullptr || !vrTypeIn(j, VR_MASK_JUNCTIONS)) break;
    vrRecord* next = nullptr;
    const int n = V_Ref_count(j);
    if (vrType(j) == VR_NODE || n == 2) {
      for (int i = 0; i < n && next == nullptr; ++i) {
        vrRecord* r = V_Get_topo_ref(j, i);
        if (r != h && symLineLike(r)) next = r;
      }
      if (next != nullptr && symOwnerOrSelf(next) != copy.axis) {
        symResetFit(fit);
        int32_t residual;
        // fit is kept apart from axisFit because copy.axis may already point into axisFit, which
        // must not be overwritten while it is being read.
        if (!Merge_fit(copy.axis, next, fit, &residual)) break;
        symCopyFit(axisFit, fit);
        copy.axis = &axisFit.line;
      }
    } else if (first) {
      // A busier junction can be passed on the first step alone, and just by a piece that the axis
      // owns. On later steps next stays null and growth ends.
      for (int i = 0; i < n; ++i) {
        vrRecord* r = V_Get_topo_ref(j, i);
        if (r == h || !symLineLike(r)) continue;
        if (next == nullptr && (symOwner(r, 0) == copy.axis || symOwner(r, 1) == copy.axis))
          next = r;
        if (!cross.found && Is_cross_line(copy, r)) cross = {true, h, j, nullptr, c.count};
      }
      cross.firstPiece = next;
    }
    if (next == nullptr || next->width > h->width) break;
    // Limits the head to less than four times c.w: with c.w = 5, a total of 20 pixels stops the
    // growth.
    if ((copy.headLength + int32_t(next->pixelCount)) / copy.w >= 4) break;
    // A full involved list ends the growth like any other stop.
    if (copy.count >= SYM_MAX_INVOLVED) break;
    copy.headLength += next->pixelCount;
    copy.thick = next;
    copy.far = symFarJunction(next, j);
    if (!symTipFromFar(copy)) break;
    vrPoint c1, c2;
    if (!Arrow_base_corners(copy.blob, copy.axis, copy.base, copy.tip, &c1, &c2)) break;
    symInvolve(copy, next);
    c = copy;
    // axisFit dies with this call, so the accepted axis is moved to symScratch before the
    // candidate keeps a pointer to it.
    if (copy.axis == &axisFit.line) {
      symCopyFit(symScratch, axisFit);
      c.axis = &symScratch.line;
    }
  }
  if (!cross.found) return;
  if (c.far != nullptr && vrTypeIn(c.far, VR_MASK_JUNCTIONS)) {
    const int n = V_Ref_count(c.far);
    for (int i = 0; i < n; ++i) {
      vrRecord* r = V_Get_topo_ref(c.far, i);
      if (r == c.thick || !Is_cross_line(c, r)) continue;
      // The longer head survives if a crossing piece is also found at its new end and the first
      // added piece is over one and a half times as wide as the thin line: thinWidth 4 needs a
      // width above 30.
      if (c.thin != nullptr && cross.firstPiece != nullptr &&
          cross.firstPiece->width * 2 > c.thinWidth * 5 * 3)
        return;
      break;
    }
  }
  c.thick = cross.thick;
  c.far = cross.far;
  c.count = cross.count;
  // The tip depends on the far junction and must be worked out again after the step back.
  symTipFromFar(c);
}
