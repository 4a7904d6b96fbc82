// The arrowhead pass: every unmerged blob small enough to be a head is tried by
// the kind of its fill (dot or region) and its number of references, and a
// recognised head rewrites its fill list. A refused test leaves the blob as it
// was; nothing is reported.
#include <algorithm>
#include <cmath>

#include "cr2vlib/symstate.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrsymbol.h"

namespace {

vrRecord* ref(symCandidate& c, int i) { return V_Get_topo_ref(c.blob, i); }

double sqrDistToAxis(symCandidate& c, vrRecord* axis) {
  return Sqr_dist_point_record(symCentre(c.blob), axis);
}

// Leaves out unwritten when the record has no foot point for p, so callers must test the result
// before using it.
bool project(vrPoint p, vrRecord* axis, vrPoint* out) {
  vrPoint foot;
  if (Foot_on_record(p, axis, &foot) == 0) return false;
  *out = symClampPoint(foot);
  return true;
}

bool headFollowUp(symCandidate& c) {
  c.headLength = c.thick->pixelCount;
  c.thinWidth = c.thin->width / 5;
  if (!symInvolve(c, c.thick)) return false;
  // The test of c.w comes first because it is a divisor. Growth is tried just for a short head:
  // with c.w = 5 the length must be below 40.
  if (c.w > 0 && c.thinWidth * 3 / 2 < c.w && c.headLength / c.w < 8) Extend_head_along_chain(c);
  return symFarIntoList(c) && Emit_arrowhead(c);
}

// Base at the thin record's end, tip below the thick record's far junction.
bool headEnds(symCandidate& c) {
  if (!symLineLike(c.thick) || !symLineLike(c.thin)) return false;
  c.base = symEndAt(c.thin, c.blob);
  c.far = symFarJunction(c.thick, c.blob);
  return symTipFromFar(c);
}

void dotAtLineEnd(symCandidate& c) {
  vrRecord* l = ref(c, 0);
  if (!symLineLike(l) || symHasSecondOwner(l)) return;
  c.thick = l;
  c.axis = symOwnerOrSelf(l);
  c.far = symFarJunction(l, c.blob);
  c.tip = symEndAt(l, c.far);
  c.base = symCentre(c.blob);
  symMoveBaseOutward(c);
  // The length is measured after the base has moved outward, so it covers the shifted base and not
  // the dot's centre.
  c.headLength = int32_t(std::sqrt(Sqr_dist_points(c.base, c.tip)));
  // The line must be wide enough for the dot: a dot of width 30 refuses a line of width 10.
  if (c.blob->width / 3 >= l->width) return;
  c.thin = nullptr;
  if (!symInvolve(c, l)) return;
  Extend_head_along_chain(c);
  if (symFarIntoList(c)) Emit_arrowhead(c);
}

void Dot_at_junction(symCandidate& c, int n) {
  vrRecord* head = nullptr;
  for (int i = 0; i < n; ++i) {
    vrRecord* r = ref(c, i);
    if (symLineLike(r) && (head == nullptr || r->width > head->width)) head = r;
  }
  if (head == nullptr || c.blob->width / 3 >= head->width || symHasSecondOwner(head)) return;
  vrRecord* q = symOwnerOrSelf(head);
  vrRecord* thin = nullptr;
  // If the axis record stops at the blob, the thin part must be a separate line that fits with it
  // in one merged line. If it runs through, the thin part must be a piece that it owns.
  if (symEndsAt(q, c.blob)) {
    for (int i = 0; i < n && thin == nullptr; ++i) {
      vrRecord* r = ref(c, i);
      if (!symLineLike(r) || r == q || r == head || symOwner(r, 0) == q) continue;
      if (symOwner(r, 0) != nullptr && symHasSecondOwner(r)) continue;
      int32_t residual;
      if (Merge_fit(q, symOwnerOrSelf(r), symScratch, &residual)) {
        // The axis now points into the shared symScratch, so another merge written there would
        // change this candidate's axis.
        c.axis = &symScratch.line;
        thin = r;
      }
    }
  } else {
    c.axis = q;
    for (int i = 0; i < n && thin == nullptr; ++i) {
      vrRecord* r = ref(c, i);
      if (r != head && symLineLike(r) && V_Has_owner(r, q)) thin = r;
    }
  }
  if (thin == nullptr || sqrDistToAxis(c, c.axis) >= double(c.w) * c.w) return;
  const bool dot = c.blob->fills->kind == 768;
  // Kind 768 may also be decided by shortness. The other dot kind needs a clear answer from the
  // widths.
  if (!dot || !Pick_head_by_width_or_shortness(c, head, thin)) {
    if (!Pick_head_by_width(c, head, thin)) return;
  }
  if (!symInvolve(c, c.thick) || !headEnds(c) || !symFarIntoList(c)) return;
  Emit_arrowhead(c);
}

void dotBetweenTwo(symCandidate& c) {
  vrRecord* l0 = ref(c, 0);
  vrRecord* l1 = ref(c, 1);
  // Both references can name one record, which then offers no second piece to act as head or thin
  // line.
  if (l0 == l1 || !symLineLike(l0) || !symLineLike(l1)) return;
  if (symHasSecondOwner(l0) || symHasSecondOwner(l1)) return;
  if (!symAxisFromTwo(l0, l1, &c.axis)) return;
  if (!Pick_head_by_width_or_shortness(c, l0, l1) || !headEnds(c)) return;
  headFollowUp(c);
}

void Region_at_line_end(symCandidate& c) {
  vrRecord* l = ref(c, 0);
  if (!symLineLike(l) || symHasSecondOwner(l)) return;
  c.axis = symOwnerOrSelf(l);
  vrPoint tip, t, centre;
  double spread;
  if (sqrDistToAxis(c, c.axis) >= double(c.w) * c.w) return;
  if (!Find_region_tip(c.blob, c.axis, &tip, &spread)) return;
  if (!project(tip, c.axis, &t) || !project(symCentre(c.blob), c.axis, &centre)) return;
  const vrPoint e = symEndAt(c.axis, c.blob);
  // Two readings are possible. Either the region is the head, with its projected tip and the
  // line's end as base, or the line is the head and the region sits at its base.
  if (Is_farther(e, centre, t)) {
    c.tip = t;
    c.base = e;
    c.thin = c.axis;
  } else {
    c.thick = c.axis;
    c.far = symFarJunction(c.axis, c.blob);
    if (!symTipFromFar(c)) return;
    c.base = centre;
    symMoveBaseOutward(c);
    // Starting at zero makes the length limit in Extend_head_along_chain count just the pieces
    // added beyond this line.
    c.headLength = 0;
    if (!symInvolve(c, c.axis)) return;
    Extend_head_along_chain(c);
  }
  if (symFarIntoList(c)) Emit_arrowhead(c);
}

void singleLineVariant(symCandidate& c, vrRecord* l0, vrRecord* l1) {
  // Used when the two lines share no axis. Exactly one line must pass within half of c.w from the
  // blob's centre: with c.w = 8, one squared distance below 16 and the other above it.
  const double q = double(c.w / 2) * (c.w / 2);
  const double d0 = sqrDistToAxis(c, l0), d1 = sqrDistToAxis(c, l1);
  if (d0 < q && q < d1) {
    c.thin = l0;
  } else if (d1 < q && q < d0) {
    c.thin = l1;
  } else {
    return;
  }
  c.axis = symOwnerOrSelf(c.thin);
  vrPoint tip, t, centre;
  double spread;
  if (!Find_region_tip(c.blob, c.axis, &tip, &spread)) return;
  if (!project(tip, c.axis, &t) || !project(symCentre(c.blob), c.axis, &centre)) return;
  const vrPoint e = symEndAt(c.axis, c.blob);
  if (!Is_farther(e, centre, t)) return;
  c.tip = t;
  c.base = e;
  Emit_arrowhead(c);
}

void Region_between_two(symCandidate& c) {
  vrRecord* l0 = ref(c, 0);
  vrRecord* l1 = ref(c, 1);
  if (l0 == l1 || !symLineLike(l0) || !symLineLike(l1)) return;
  if (symHasSecondOwner(l0) || symHasSecondOwner(l1)) return;
  if (!symAxisFromTwo(l0, l1, &c.axis)) {
    singleLineVariant(c, l0, l1);
    return;
  }
  vrPoint tip;
  double spread;
  // The tests run from left to right and stop at the first that decides, so the region tip is
  // searched for just when the widths do not settle the choice.
  const bool picked = Pick_head_by_width(c, l0, l1) ||
                      (Find_region_tip(c.blob, c.axis, &tip, &spread) &&
                       Pick_head_by_tip_distance(c, l0, l1, tip)) ||
                      Pick_head_by_width_or_shortness(c, l0, l1);
  if (!picked || !headEnds(c)) return;
  headFollowUp(c);
}

bool loops(vrRecord* r, vrRecord* blob) {
  return vrAsLink(r)->startJunction == blob && vrAsLink(r)->endJunction == blob;
}

// Tries each reference as the thin line on a copy of the candidate. A partnered result replaces a
// single-line one, and among partnered results the smallest spread wins. c stays unchanged until
// the choice is made.
void Region_at_junction(symCandidate& c, int n) {
  const double q = double(c.w / 2) * (c.w / 2);
  symCandidate best = c;
  bool accepted = false, bestPartnered = false;
  double bestSpread = 2147483647.0;
  for (int i = 0; i < n; ++i) {
    vrRecord* s = ref(c, i);
    if (!symLineLike(s) || loops(s, c.blob)) continue;
    vrRecord* p = symOwnerOrSelf(s);
    // The factor 25 matches the stored width, which is five times the width used for drawing: a
    // width of 50 needs a squared count above 300.
    const double count2 = Squared_point_count(p) * 25;
    if (!(count2 > 3.0 * p->width * p->width)) continue;
    if (sqrDistToAxis(c, p) >= q) continue;
    symCandidate k = c;
    symFit local;
    bool partner = false;
    k.thin = s;
    if (symEndsAt(p, c.blob)) {
      int32_t bestResidual = 32767;
      symFit trial;
      for (int j = 0; j < n; ++j) {
        vrRecord* r = ref(c, j);
        if (r == s || !symLineLike(r) || loops(r, c.blob)) continue;
        // Each merge goes into trial and reaches local just when its residual is smaller, so a
        // worse or refused partner cannot disturb the best line so far. Ties keep the earlier
        // partner.
        symResetFit(trial);
        int32_t f;
        if (!Merge_fit(p, symOwnerOrSelf(r), trial, &f) || f >= bestResidual) continue;
        bestResidual = f;
        symCopyFit(local, trial);
        k.thick = r;
        partner = true;
      }
      k.axis = partner ? &local.line : s;
    } else {
      k.axis = p;
      for (int j = 0; j < n && k.thick == nullptr; ++j) {
        vrRecord* r = ref(c, j);
        if (r != s && symLineLike(r) && V_Has_owner(r, p)) k.thick = r;
      }
      if (k.thick == nullptr) continue;
      partner = true;
    }
    vrPoint tip;
    double spread;
    if (!Find_region_tip(c.blob, p, &tip, &spread) || Sqr_dist_point_record(tip, p) >= q) continue;
    vrPoint c1, c2;
    if (partner) {
      if (accepted && bestPartnered && spread >= bestSpread) continue;
      if (Pick_head_by_width(k, k.thick, k.thin) ||
          Pick_head_by_tip_distance(k, k.thick, k.thin, tip)) {
        // Once a head has been picked, a refusal here drops this reference altogether. The
        // single-line reading below is for references whose pick failed or that found no partner.
        if (headEnds(k) && Arrow_base_corners(k.blob, k.axis, k.base, k.tip, &c1, &c2)) {
          best = k;
          // local ends with this pass of the loop, so the merged line is copied to symScratch and
          // the axis pointed there; otherwise best would keep a dangling pointer.
          if (k.axis == &local.line) {
            symCopyFit(symScratch, local);
            best.axis = &symScratch.line;
          }
          bestSpread = spread;
          accepted = bestPartnered = true;
        }
        continue;
      }
      k.axis = s;
    }
    if (bestPartnered || k.axis != s) continue;
    k.thin = s;
    // Clears what the partner search may have left, since a single-line candidate has no thick
    // piece. A later single-line candidate replaces an earlier one.
    k.thick = nullptr;
    k.far = nullptr;
    k.base = symEndAt(s, c.blob);
    if (!project(tip, s, &k.tip)) continue;
    if (Arrow_base_corners(k.blob, k.axis, k.base, k.tip, &c1, &c2)) {
      best = k;
      bestSpread = spread;
      accepted = true;
    }
  }
  if (!accepted) return;
  c = best;
  if (c.thick != nullptr && !symInvolve(c, c.thick)) return;
  if (c.blob->fills->kind == 1024) {
    // involved[0] is the blob, so the piece read below exists just with a count of 2 or more. This
    // also refuses single-line results for kind 1024.
    if (c.count < 2) return;
    const int32_t twice = 2 * c.thin->width;
    if (!(twice < c.blob->width && twice < c.involved[1]->width)) return;
  }
  if (bestPartnered) {
    c.headLength = c.thick->pixelCount;
    c.thinWidth = c.thin->width / 5;
    if (c.w > 0 && c.thinWidth * 3 / 2 < c.w && c.headLength / c.w < 8)
      Extend_head_along_chain(c);
  }
  if (symFarIntoList(c)) Emit_arrowhead(c);
}

void tryBlob(vrJunction* blob) {
  symCandidate c{};
  c.blob = blob;
  c.w = blob->width / 5;
  c.involved[0] = blob;
  c.count = 1;
  const int n = V_Ref_count(blob);
  // The first fill item alone decides the kind. A blob without references falls through all the
  // cases.
  switch (blob->fills->kind) {
    case 768:
    case 1280:
      if (n == 1) dotAtLineEnd(c);
      else if (n == 2) dotBetweenTwo(c);
      else if (n >= 3) Dot_at_junction(c, n);
      break;
    case 512:
    case 1024:
      if (n == 1) Region_at_line_end(c);
      else if (n == 2) Region_between_two(c);
      else if (n >= 3) Region_at_junction(c, n);
      break;
    default:
      break;
  }
}

// Ends the selection on every way out of Recognize_symbols, an exception included.
struct SelectionScope {
  ~SelectionScope() { V_End_selection(); }
};

}  // namespace

void Recognize_symbols() {
  symResetFit(symScratch);
  SelectionScope scope;
  V_Select_records(1u << VR_BLOB, 1);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    vrJunction* blob = vrAsJunction(r);
    // tryBlob reads the kind of the first fill without a test, so a blob without fills must be
    // skipped here.
    if (r->pixelCount >= 10000 || blob->fills == nullptr) continue;
    tryBlob(blob);
  }
}
