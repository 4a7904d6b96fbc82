// Steps the arrowhead cases share: record helpers, the merged fit of two
// records, the choice of head and shaft, the region tip, the base corners of
// the triangle and the rewriting of the blob's fill list.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/symstate.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"

// Turns one arrowhead candidate into a filled triangle in stages: two pieces are joined into an
// axis, one is taken as head and the other as shaft, tip and base are placed along the axis, and
// the blob's fills are replaced. The stages hand their results on through symCandidate. An axis
// fitted from two records points into symScratch, so it holds only until the next fit is written
// there. Steps that can fail return 0 or false, and Emit_arrowhead touches the fills only after
// its last check.
symFit symScratch;

namespace {

constexpr int32_t kFullTurn = 2147483647;

// Fill points are stored in 16 bits, so a tip or base pushed past the edge is pulled back into
// 0..65535.
vrPoint clampPoint(vrPoint p) { return {std::clamp(p.x, 0, 65535), std::clamp(p.y, 0, 65535)}; }

// (wider - narrower) * 32767 / narrower; a narrower width of 0 is unboundedly
// thinner than any other.
int64_t widthExcess(int32_t wider, int32_t narrower) {
  if (narrower == 0) return wider > 0 ? INT64_MAX : 0;
  return int64_t(wider - narrower) * 32767 / narrower;
}

// Equal widths would make b the thick one, but both callers have ruled that case out before they
// get here.
void setThickThin(symCandidate& c, vrRecord* a, vrRecord* b) {
  c.thick = a->width > b->width ? a : b;
  c.thin = a->width > b->width ? b : a;
}

}  // namespace

void symResetFit(symFit& fit) {
  fit.line = vrLine{};
  fit.regres = vrRegres{};
  fit.line.regres = &fit.regres;
}

void symCopyFit(symFit& to, const symFit& from) {
  to.line = from.line;
  to.regres = from.regres;
  // The assignment of line brought over the source's pointer; without this the copy would go on
  // reading the source's accumulator.
  to.line.regres = &to.regres;
}

bool symLineLike(vrRecord* r) { return r != nullptr && vrTypeIn(r, VR_MASK_LINE_LIKE); }

vrRecord* symOwner(vrRecord* r, int i) {
  // The extended form keeps its owner elsewhere in own, so the owners array is read for compact
  // records only.
  return symLineLike(r) && !vrIsExtended(r) ? vrAsLine(r)->own.owners[i] : nullptr;
}

vrRecord* symOwnerOrSelf(vrRecord* r) {
  vrRecord* owner = symOwner(r, 0);
  return owner != nullptr ? owner : r;
}

bool symHasSecondOwner(vrRecord* r) { return symOwner(r, 1) != nullptr; }

bool symEndsAt(vrRecord* r, vrRecord* junction) {
  return vrAsLink(r)->startJunction == junction || vrAsLink(r)->endJunction == junction;
}

vrPoint symEndAt(vrRecord* r, vrRecord* junction) {
  vrPoint s, e;
  vrGetEnds(vrAsLink(r), s.x, s.y, e.x, e.y);
  // A junction at neither end yields the end point, so callers should know that r touches it.
  return vrAsLink(r)->startJunction == junction ? s : e;
}

vrRecord* symFarJunction(vrRecord* r, vrRecord* junction) {
  vrLinkRecord* l = vrAsLink(r);
  return l->startJunction == junction ? l->endJunction : l->startJunction;
}

vrPoint symCentre(vrRecord* junction) {
  return {vrAsJunction(junction)->centreX, vrAsJunction(junction)->centreY};
}

void symAxisDirection(vrRecord* axis, vrPoint at, int16_t* dx, int16_t* dy) {
  if (vrTypeIn(axis, VR_MASK_ARCS)) {
    vrLine* l = vrAsLine(axis);
    // The tangent is the radius turned by a quarter: with centre (0, 0), the point (10, 0) gives
    // (0, 10) and so (0, 32767).
    Unit_direction_vector(-(at.y - l->centreY), at.x - l->centreX, dx, dy);
    return;
  }
  vrStraight s = vrStraightOf(axis);
  *dx = s.dx;
  *dy = s.dy;
}

vrPoint symClampPoint(vrPoint p) { return clampPoint(p); }

bool symInvolve(symCandidate& c, vrRecord* r) {
  if (c.count >= SYM_MAX_INVOLVED) return false;
  c.involved[c.count++] = r;
  return true;
}

// Adds the accumulators of both records and fits a line and a circle to the sum, so no pixel is
// visited again. The target is written only on success; on failure it keeps its old fit and the
// residual reads 32767.
int Merge_fit(vrRecord* a, vrRecord* b, symFit& target, int32_t* residual) {
  *residual = 32767;
  if (!symLineLike(a) || !symLineLike(b)) return 0;
  const vrRegres* ra = vrAsLine(a)->regres;
  const vrRegres* rb = vrAsLine(b)->regres;
  if (ra == nullptr || rb == nullptr) return 0;
  vrRegres sum;
  Regres_add(ra, rb, &sum);
  vrFitLine line;
  vrFitCircle circle;
  int32_t lineCode = Regres_fit_line(&sum, VR_FIT_RESIDUAL, &line);
  int32_t circleCode = Regres_fit_circle(&sum, VR_FIT_RESIDUAL, &circle);
  // Failed fits get the worst residual so that they lose the comparison below. A circle code of 0
  // counts as failed, while a line code of 0 is a perfect fit.
  if (lineCode < 0) lineCode = 32767;
  if (circleCode < 1) circleCode = 32767;
  vrLine& t = target.line;
  // A tie goes to the circle: codes 100 and 100 give an arc, 100 and 140 a line, 600 and 600 no
  // fit at all.
  if (lineCode < 512 && lineCode < circleCode) {
    // The type sits in the top four bits of flags; the lower twelve are kept.
    t.flags = uint16_t((t.flags & 0x0FFF) | (VR_LINE << 12));
    t.centreX = line.x;
    t.centreY = line.y;
    t.shape.d = {line.dx, line.dy};
    *residual = lineCode;
  } else if (circleCode <= 511) {
    t.flags = uint16_t((t.flags & 0x0FFF) | (VR_ARC << 12));
    t.centreX = circle.x;
    t.centreY = circle.y;
    t.shape.radius = circle.radius;
    *residual = circleCode;
  } else {
    return 0;
  }
  target.regres = sum;
  t.regres = &target.regres;
  return 1;
}

bool symAxisFromTwo(vrRecord* a, vrRecord* b, vrRecord** axis) {
  vrRecord* a1 = symOwnerOrSelf(a);
  vrRecord* b1 = symOwnerOrSelf(b);
  // Pieces with the same first owner already have a common fit in that owner, so it serves as the
  // axis and symScratch stays untouched.
  if (a1 == b1) {
    *axis = a1;
    return true;
  }
  int32_t residual;
  if (!Merge_fit(a1, b1, symScratch, &residual)) return false;
  *axis = &symScratch.line;
  return true;
}

int Pick_head_by_width(symCandidate& c, vrRecord* a, vrRecord* b) {
  const int32_t wider = std::max(a->width, b->width), narrower = std::min(a->width, b->width);
  // The wider must exceed the narrower by more than half: widths 15 and 10 give 16383 and are
  // refused, 16 and 10 give 19660 and pass.
  if (widthExcess(wider, narrower) < 16384) return 0;
  setThickThin(c, a, b);
  return 1;
}

// Falls back on shape when the widths are too close: the wider record must also have fewer pixels
// and be stubby. With width 30, 29 pixels give 145 / 30 = 4 and pass, 30 pixels give 5 and fail.
// The early return on equal widths also keeps two zero widths away from that division.
int Pick_head_by_width_or_shortness(symCandidate& c, vrRecord* a, vrRecord* b) {
  if (a->width == b->width) return 0;
  if (Pick_head_by_width(c, a, b)) return 1;
  vrRecord* wider = a->width > b->width ? a : b;
  vrRecord* narrower = wider == a ? b : a;
  if (wider->pixelCount >= narrower->pixelCount ||
      int32_t(wider->pixelCount) * 5 / wider->width > 4)
    return 0;
  setThickThin(c, a, b);
  return 1;
}

int Pick_head_by_tip_distance(symCandidate& c, vrRecord* a, vrRecord* b, vrPoint tip) {
  const double e = Sqr_dist_points(symEndAt(a, c.blob), tip);
  const double h = Sqr_dist_points(symEndAt(b, c.blob), tip);
  if (e == h) return 0;
  const double nearer = std::min(e, h), farther = std::max(e, h);
  // These are squared distances: 100 against 150 gives 16383 and is undecided, 151 gives 16711 and
  // decides. A piece ending exactly on the tip wins without the division.
  if (nearer != 0 && std::trunc((farther - nearer) * 32767 / nearer) <= 16383) return 0;
  c.thick = e > h ? b : a;
  c.thin = e > h ? a : b;
  return 1;
}

// Reads the blob's polygon vertices twice: first for the greatest squared distance from the axis,
// then for the vertex farthest from the centre among those close to the axis. With the axis along
// y = 50, centre (10, 50) and vertices (0, 44), (0, 56), (30, 50), the spread is 36 and the tip is
// (30, 50), at 400 from the centre. The spread is set even when no tip is found.
int Find_region_tip(vrJunction* blob, vrRecord* axis, vrPoint* tip, double* spread) {
  *tip = {0, 0};
  *spread = 0;
  if (blob->fills == nullptr || (blob->fills->kind != 512 && blob->fills->kind != 1024)) return 0;
  auto eachVertex = [&](auto&& visit) {
    for (vrFillItem* item = blob->fills; item != nullptr; item = item->next) {
      if (item->kind != 512 && item->kind != 1024) continue;
      const int16_t* p = vrFillPoints(item);
      // Coordinates above 32767 are stored as negative int16_t values; the cast to uint16_t
      // restores them.
      for (int i = 0; i < item->count; ++i) visit(vrPoint{uint16_t(p[2 * i]), uint16_t(p[2 * i + 1])});
    }
  };
  double most = 0;
  eachVertex([&](vrPoint v) { most = std::max(most, Sqr_dist_point_record(v, axis)); });
  *spread = most;
  const vrPoint centre = symCentre(blob);
  double best = -1;
  vrPoint chosen{0, 0};
  eachVertex([&](vrPoint v) {
    if (Sqr_dist_point_record(v, axis) >= most / 2) return;
    const double d = Sqr_dist_points(centre, v);
    if (d > best) {
      best = d;
      chosen = v;
    }
  });
  // The region must reach farther than it spreads. This also refuses a region lying wholly on the
  // axis, where no vertex passes the strict test and best stays -1.
  if (best <= most) return 0;
  *tip = chosen;
  return 1;
}

void symMoveBaseOutward(symCandidate& c) {
  int16_t dx, dy;
  symAxisDirection(c.axis, c.base, &dx, &dy);
  const int32_t mx = std::abs(int32_t(dx)) * c.w / 32767;
  const int32_t my = std::abs(int32_t(dy)) * c.w / 32767;
  // The axis may point either way, so its direction gives only the size of the step and the tip's
  // side gives the sign: base (100, 50), tip (80, 50) and w 6 along a horizontal axis move the
  // base to (106, 50).
  c.base = clampPoint({c.tip.x <= c.base.x ? c.base.x + mx : c.base.x - mx,
                       c.tip.y <= c.base.y ? c.base.y + my : c.base.y - my});
}

bool symTipFromFar(symCandidate& c) {
  if (c.far == nullptr || !vrTypeIn(c.far, VR_MASK_JUNCTIONS)) return false;
  vrPoint foot;
  if (Foot_on_record(symCentre(c.far), c.axis, &foot) == 0) return false;
  c.tip = clampPoint(foot);
  return true;
}

// Takes in the far blob only when nothing outside the symbol hangs on it: with two or more
// references, each must already be in the involved list, so that list has to be filled first.
// False means only that the list is full.
bool symFarIntoList(symCandidate& c) {
  if (c.far == nullptr || vrType(c.far) != VR_BLOB) return true;
  const int n = V_Ref_count(c.far);
  for (int i = 0; i < n && n > 1; ++i) {
    vrRecord* r = V_Get_topo_ref(c.far, i);
    if (std::find(c.involved, c.involved + c.count, r) == c.involved + c.count) return true;
  }
  return symInvolve(c, c.far);
}

int Arrow_base_corners(vrJunction* blob, vrRecord* axis, vrPoint base, vrPoint tip,
                       vrPoint* corner1, vrPoint* corner2) {
  if (base.x == tip.x && base.y == tip.y) return 0;
  const bool curved = vrTypeIn(axis, VR_MASK_ARCS);
  const vrPoint centre{vrAsLine(axis)->centreX, vrAsLine(axis)->centreY};
  if (curved) {
    // The difference is brought into one turn and the shorter way round is taken; an arc spanning
    // more than about a ninth of a turn is refused.
    const int64_t d = (int64_t(angle_code(centre, base)) - angle_code(centre, tip)) % kFullTurn;
    const int64_t one = d < 0 ? d + kFullTurn : d;
    if (std::min(one, kFullTurn - one) > 238609280) return 0;
  }
  vrPoint p;
  if (Foot_on_record(symCentre(blob), axis, &p) == 0) return 0;
  int16_t nx, ny;
  if (curved) {
    Unit_direction_vector(p.x - centre.x, p.y - centre.y, &nx, &ny);
  } else {
    const vrStraight s = vrStraightOf(axis);
    nx = int16_t(-s.dy);
    ny = s.dx;
  }
  if (nx == 0 && ny == 0) return 0;
  vrPoint k[2];
  // The two points lie on either side of the axis at the blob's centre. Rays from the tip through
  // them are carried on to the base line: for a horizontal axis, width 50, p (100, 50), tip (60,
  // 50) and base (120, 50), they are (100, 44) and (100, 56), and the corners fall near (120, 41)
  // and (120, 59).
  if (line_circle_intersect(p, nx, ny, p, blob->width / 10 + 1, k) == VR_ISECT_NONE) return 0;
  vrPoint corners[2];
  for (int i = 0; i < 2; ++i) {
    int16_t sx, sy;
    Unit_direction_vector(tip.x - k[i].x, tip.y - k[i].y, &sx, &sy);
    if (sx == 0 && sy == 0) return 0;
    if (line_line_intersect(k[i], sx, sy, base, nx, ny, &corners[i]) == VR_ISECT_NONE) return 0;
    if (corners[i].x < 0 || corners[i].x > 65535 || corners[i].y < 0 || corners[i].y > 65535)
      return 0;
  }
  const float ratio = float(std::sqrt(Sqr_dist_points(corners[0], corners[1])) /
                            std::sqrt(Sqr_dist_points(base, tip)));
  // Base width over height: the example above gives 18 / 60 = 0.3 and passes. The height is not 0,
  // since equal base and tip returned early.
  if (ratio > 1.5f || ratio < 0.2f) return 0;
  *corner1 = corners[0];
  *corner2 = corners[1];
  return 1;
}

// Needs a blob with at least one fill item. Geometry, shape and allocation are all settled before
// the list is changed, so a return of 0 leaves the fills as they were.
int Emit_arrowhead(symCandidate& c) {
  vrPoint c1, c2;
  if (!Arrow_base_corners(c.blob, c.axis, c.base, c.tip, &c1, &c2)) return 0;
  if (!Check_symbol_shape(c, c1, c2, c.tip)) return 0;
  vrFillItem* first = c.blob->fills;
  // A dot or a polygon of fewer than three points has no room for the
  // triangle: a new item takes its place.
  vrFillItem* item = first;
  if (first->kind != 512 && first->kind != 1024) item = nullptr;
  else if (first->count < 3) item = nullptr;
  if (item == nullptr) {
    item = V_Create_fill_item(512, 3);
    if (item == nullptr) return 0;
  }
  for (vrFillItem* old = first; old != nullptr;) {
    // The link is read before its item is freed.
    vrFillItem* next = old->next;
    if (old != item) ogmmHeapFree(old);
    old = next;
  }
  item->kind = 512;
  item->count = 3;
  item->next = nullptr;
  int16_t* p = vrFillPoints(item);
  const vrPoint points[3] = {c1, c2, c.tip};
  for (int i = 0; i < 3; ++i) {
    p[2 * i] = int16_t(uint16_t(points[i].x));
    p[2 * i + 1] = int16_t(uint16_t(points[i].y));
  }
  // This goes behind the six coordinates, so the item needs room for a seventh value.
  p[6] = -1;
  c.blob->fills = item;
  return 1;
}
