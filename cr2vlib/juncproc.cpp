// The junction-processing driver: the guard and marks of a database, the
// classification of a junction's references, the re-projection and re-fit of
// moved lines, adoption of owner geometry, and the passes in their order.
#include "cr2vlib/juncproc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cr2vlib/juncstate.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr const char* kDbSource = "cr2vlib/source/vrdbutil";
// Flat arcs count as straight here. Connectors are left out, so the sweeps over this mask skip
// them and only jpRefit takes them.
constexpr uint32_t kStraight =
    (1u << VR_LINE) | (1u << VR_FLATARC) | (1u << VR_JOINED_LINE) | (1u << VR_JOINED_FLATARC);
constexpr uint32_t kArcs = (1u << VR_ARC) | (1u << VR_JOINED_ARC);

// The whole selection is gathered and closed before a caller touches a record, so the loops below
// may retype or delete records and run selections of their own. The mask is cut to 16 bits, which
// limits it to type numbers up to 15.
std::vector<vrRecord*> collect(uint32_t mask) {
  std::vector<vrRecord*> all;
  V_Select_records(uint16_t(mask), 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) all.push_back(r);
  V_End_selection();
  return all;
}

bool moved(vrRecord* r) { return (r->flags & (JP_START_MOVED | JP_END_MOVED)) != 0; }

vrPoint startOf(vrRecord* r) { return {vrAsLink(r)->ends.x.startX, vrAsLink(r)->ends.x.startY}; }
vrPoint endOf(vrRecord* r) { return {vrAsLink(r)->ends.x.endX, vrAsLink(r)->ends.x.endY}; }

void setStart(vrRecord* r, vrPoint p) {
  vrAsLink(r)->ends.x.startX = p.x, vrAsLink(r)->ends.x.startY = p.y;
}
void setEnd(vrRecord* r, vrPoint p) {
  vrAsLink(r)->ends.x.endX = p.x, vrAsLink(r)->ends.x.endY = p.y;
}

// The supporting point becomes the midpoint of the ends, and the direction runs from the end
// towards the start. Ends (1024, 2048) and (5120, 2048) give the centre (3072, 2048) and a
// direction towards negative x. Sums and differences are taken in 64 bits so that they cannot
// overflow before they are narrowed.
void rebuildStraight(vrLine* l) {
  vrPoint s = startOf(l), e = endOf(l);
  l->centreX = int32_t((int64_t(s.x) + e.x) / 2);
  l->centreY = int32_t((int64_t(s.y) + e.y) / 2);
  Unit_direction_vector(int32_t(int64_t(s.x) - e.x), int32_t(int64_t(s.y) - e.y), &l->shape.d.dirX,
                        &l->shape.d.dirY);
}

// The free end of a moved record onto its own figure: the end when only
// the start is settled, else the start; nothing when both are settled.
template <class Project>
void projectFreeEnd(vrRecord* r, Project project) {
  bool startSettled = (r->flags & JP_START_SETTLED) != 0;
  bool endSettled = (r->flags & JP_END_SETTLED) != 0;
  if (startSettled && endSettled) return;
  vrPoint p = startSettled ? endOf(r) : startOf(r);
  vrPoint foot;
  // A projection that fails leaves the end where it was.
  if (project(p, &foot) == 0) return;
  foot = jpClamp(foot);
  if (startSettled)
    setEnd(r, foot);
  else
    setStart(r, foot);
}

// The foot must be taken on the old centre and direction, before both are rebuilt from the new
// ends. Clearing the moved marks makes a second call do nothing until an end moves again; the
// settled marks stay.
void reprojectLine(vrRecord* r) {
  if (!moved(r)) return;
  vrLine* l = vrAsLine(r);
  projectFreeEnd(r, [l](vrPoint p, vrPoint* foot) {
    return Foot_on_line(p, {l->centreX, l->centreY}, l->shape.d.dirX, l->shape.d.dirY, foot);
  });
  rebuildStraight(l);
  r->flags &= uint16_t(~(JP_START_MOVED | JP_END_MOVED));
}

// Extended coordinate to whole pixel, cut to what 16 bits hold: 2560 gives 2, a negative value
// gives 0, and 70000000, which is pixel 68359, gives 0xFFFF.
uint16_t pixelOf(int32_t v) { return uint16_t(v < 0 ? 0 : v / 1024 > 0xFFFF ? 0xFFFF : v / 1024); }

// A moved arc is fitted again with its two ends as heavy extra points, then its centre is shifted
// so that the circle passes through both ends. The closing test also runs for arcs that did not
// move, so any call may turn the record into a line.
void refitArc(vrRecord* r) {
  vrLine* l = vrAsLine(r);
  if (moved(r)) {
    vrPoint before{l->centreX, l->centreY};
    int32_t radius = l->shape.radius;
    projectFreeEnd(r, [&](vrPoint p, vrPoint* foot) {
      return Nearest_point_on_circle(p, before, radius, foot);
    });
    int32_t n = l->regres != nullptr ? l->regres->count : 0;
    // The two ends share what the arc's own points leave of 32767: with 767 points each end weighs
    // 16000, and 2 * 16000 + 767 = 32767. An arc with more points than that gives its ends no
    // weight.
    int32_t w = (32767 - n) / 2;
    uint16_t weight = uint16_t(w < 0 ? 0 : w);
    vrRegres a{}, b{}, sum{};
    Regres_set_weighted_point(pixelOf(startOf(r).x), pixelOf(startOf(r).y), weight, &a);
    Regres_set_weighted_point(pixelOf(endOf(r).x), pixelOf(endOf(r).y), weight, &b);
    Regres_add(&a, &b, &sum);
    if (l->regres != nullptr) Regres_add(&sum, l->regres, &sum);
    vrFitCircle fit;
    if (Regres_fit_circle(&sum, VR_FIT_EXTENDED, &fit) < 0) return jpArcToLine(r);
    vrPoint s = startOf(r), e = endOf(r);
    double chord = std::sqrt(Sqr_dist_points(s, e));
    vrPoint centre{fit.x, fit.y};
    // No circle of the fitted radius can reach both ends when the chord is longer than its
    // diameter, so the centre falls back to the rounded middle of the chord.
    if (chord > 2.0 * fit.radius) {
      centre = {int32_t((int64_t(s.x) + e.x + 1) / 2), int32_t((int64_t(s.y) + e.y + 1) / 2)};
    } else {
      vrPoint cut[2];
      // Circles of the fitted radius around the two ends cut each other in the two possible
      // centres. Ends (0, 0) and (6144, 0) with radius 5120 give (3072, 4096) and (3072, -4096);
      // the choice is made by comparing their distances from the fitted centre.
      radius = fit.radius;
      // Coincident ends give no pair of circles to cut: the fitted centre stays.
      if (circle_circle_intersect(s, radius, e, radius, cut) != VR_ISECT_NONE)
        centre = Is_farther({fit.x, fit.y}, cut[0], cut[1]) ? cut[0] : cut[1];
    }
    l->centreX = centre.x;
    l->centreY = centre.y;
    l->shape.radius = radius;
    r->flags &= uint16_t(~(JP_START_MOVED | JP_END_MOVED));
    // A centre that has shifted by a whole radius or more no longer describes the same arc, so the
    // chord replaces it. This needs the old centre, saved before the fit.
    if (Sqr_dist_points(centre, before) >= double(radius) * radius) return jpArcToLine(r);
  }
  // Cross_positive tells on which side of the centre the arc turns. When it fails and the radius
  // in pixels exceeds the pixel count, say 300 against 120, the arc becomes a line.
  if (!Cross_positive({l->centreX, l->centreY}, startOf(r), endOf(r)) &&
      l->shape.radius / 1024 > r->pixelCount)
    jpArcToLine(r);
}

// One moved mark, on the curve or on either of its lines, sends both lines through jpRefit, which
// sorts out by their own marks what is to be done.
void reprojectCurveLines(vrRecord* c) {
  vrCurve* k = vrAsCurve(c);
  if (!moved(c) && !(k->line1 != nullptr && moved(k->line1)) &&
      !(k->line2 != nullptr && moved(k->line2)))
    return;
  for (vrLine* m : {k->line1, k->line2})
    if (m != nullptr) jpRefit(m);
}

bool inSet(vrRecord* const* set, int count, vrRecord* r) {
  for (int i = 0; i < count; ++i)
    if (set[i] == r) return true;
  return false;
}

// Closes the gap in place and keeps the order, so a caller looping by index must not advance after
// removing the current entry. The record is passed by value, so naming it as an element of the
// same set is fine. A record that is absent changes nothing.
void removeFrom(vrRecord** set, int& count, vrRecord* r) {
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (set[i] != r) set[kept++] = set[i];
  count = kept;
}

bool appendTo(vrRecord** set, int& count, int limit, vrRecord* r) {
  if (count >= limit) return false;
  set[count++] = r;
  return true;
}

// Base lines that kept an owner without adopting it (no merge mark) let go
// of it before the owners are deleted, so that no reference outlives them.
void forgetOwners() {
  // The type test leaves a reference to any other kind of record in place.
  auto forget = [](vrLine* l) {
    vrRecord* owner = l->own.x.owner;
    if (l->own.x.splitKind == 0 && owner != nullptr && vrTypeIn(owner, VR_MASK_OWNERS))
      l->own.x.owner = nullptr;
  };
  for (vrRecord* r : collect(VR_MASK_PRIMITIVES)) forget(vrAsLine(r));
  for (vrRecord* c : collect(1u << VR_CURVE))
    for (vrLine* m : {vrAsCurve(c)->line1, vrAsCurve(c)->line2})
      if (m != nullptr) forget(m);
}

// Run before each junction in every pass, so that meeting points recorded for the previous
// junction cannot be applied to this one.
void beginJunction(vrRecord* junction) {
  jp.object = junction->holder;
  jpClearTable();
  jp.made = nullptr;
}

void refitEndLines() {
  for (int i = 0; i < jp.endCount; ++i) jpRefit(jp.ends[i]);
}

// Pass A: junctions of end lines merged into owners are resolved at owner level.
void ownerLevel(vrRecord* junction) {
  if (!classify_junction_refs(junction) || jp.throughCount != 0) return;
  bool replaced = false;
  vrRecord* owners[JP_MAX_END_LINES];
  for (int i = 0; i < jp.endCount; ++i) {
    vrRecord* l = jp.ends[i];
    vrRecord* owner = vrTypeIn(l, VR_MASK_PRIMITIVES) ? vrAsLine(l)->own.x.owner : nullptr;
    owners[i] = l;
    if (owner == nullptr) continue;
    // One owner that does not end at this junction gives up the whole junction. Owners are
    // gathered in a local array until then, so jp.ends still holds the base lines at that point.
    if (vrAsLink(owner)->startJunction != junction && vrAsLink(owner)->endJunction != junction)
      return;
    owners[i] = owner;
    replaced = true;
  }
  if (!replaced) return;
  std::memcpy(jp.ends, owners, sizeof(vrRecord*) * size_t(jp.endCount));
  if (jp.endCount == 2)
    resolve_two_lines(junction, jp.ends[0], jp.ends[1]);
  else if (jp.endCount > 2)
    resolve_owner_lines(junction);
}

void passB(vrRecord* junction) {
  if (!classify_junction_refs(junction)) return;
  if (jp.endCount > 6) {
    for (int i = 0; i < jp.endCount; ++i) {
      project_end_onto_self(junction, jp.ends[i]);
      // With the settled mark gone, projectFreeEnd may treat this end as free again, and later
      // passes see it as still open.
      jpClearSettledAt(jp.ends[i], junction);
    }
    return;
  }
  if (jp.throughCount != 0) return;
  if (jp.endCount == 1)
    project_end_onto_self(junction, jp.ends[0]);
  else if (jp.endCount == 2)
    resolve_two_lines(junction, jp.ends[0], jp.ends[1]);
  else if (jp.endCount >= 3)
    resolve_owner_lines(junction);
}

void passC(vrRecord* junction) {
  if (!classify_junction_refs(junction) || jp.throughCount == 0 || jp.endCount == 0) return;
  // One end line against one through record is left to resolve_junction, which has its own step
  // for it.
  if (jp.throughCount == 1 && jp.endCount == 1) return;
  split_through_records(junction);
  if (jp.throughCount == 1) {
    owner_ends_onto_through(junction);
    snap_to_table_points(junction);
    ends_onto_through_records(junction);
    merge_ends_per_through(junction);
    // Lines whose ends were moved by the steps above get their figures renewed here, so that
    // pairing compares current geometry.
    refitEndLines();
    pair_end_lines(junction);
  } else {
    resolve_two_through(junction);
  }
  junctions_from_table(junction);
}

}  // namespace

// The line's centre and direction come from the ends alone, so nothing of the old circle is
// needed. Any type other than VR_ARC becomes a joined line.
void jpArcToLine(vrRecord* arc) {
  rebuildStraight(vrAsLine(arc));
  jpRetype(arc, vrType(arc) == VR_ARC ? VR_LINE : VR_JOINED_LINE);
}

// A record of basic type 6 that is not an arc, such as a full circle, is left alone, having no
// free end to project.
void jpRefit(vrRecord* line) {
  if (V_Get_basic_line_type(line) == 6) {
    if (vrTypeIn(line, kArcs)) refitArc(line);
  } else if (vrTypeIn(line, kStraight | (1u << VR_CONNECTOR))) {
    reprojectLine(line);
  }
}

// Called between the passes so that each starts with figures that agree with the ends the last one
// set. Curves come last and reach their two lines through the curve record.
void reproject_moved_ends() {
  for (vrRecord* r : collect(kStraight)) reprojectLine(r);
  for (vrRecord* r : collect(kArcs)) refitArc(r);
  for (vrRecord* c : collect(1u << VR_CURVE)) reprojectCurveLines(c);
}

// Sorts references into jp.ends and jp.through by how often each occurs: an odd count makes an end
// line, an even count a through record. References A, B, A leave B in the ends and A in the
// through set. A return of 0 means a set was full, and both are then incomplete and must not be
// used.
int classify_junction_refs(vrRecord* junction) {
  jp.endCount = jp.throughCount = 0;
  bool curve = false, crossover = false;
  for (int16_t i = 0;; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr) break;
    if (vrType(r) == VR_CROSSOVER) {
      crossover = true;
      if (!inSet(jp.through, jp.throughCount, r) &&
          !appendTo(jp.through, jp.throughCount, JP_MAX_THROUGH, r))
        return 0;
      continue;
    }
    curve = curve || vrType(r) == VR_CURVE;
    if (inSet(jp.ends, jp.endCount, r)) {
      removeFrom(jp.ends, jp.endCount, r);
      if (!appendTo(jp.through, jp.throughCount, JP_MAX_THROUGH, r)) return 0;
    } else {
      removeFrom(jp.through, jp.throughCount, r);
      if (!appendTo(jp.ends, jp.endCount, JP_MAX_END_LINES, r)) return 0;
    }
  }
  for (int i = 0; i < jp.endCount;) {
    vrRecord* r = jp.ends[i];
    bool link = vrTypeIn(r, VR_MASK_LINKS);
    // A link listed once but joined to other junctions at both ends only passes by, so it moves to
    // the through set. The index stays, since the next entry has slid into its place.
    if (link && vrAsLink(r)->startJunction != junction && vrAsLink(r)->endJunction != junction) {
      removeFrom(jp.ends, jp.endCount, r);
      if (!appendTo(jp.through, jp.throughCount, JP_MAX_THROUGH, r)) return 0;
      continue;
    }
    ++i;
  }
  if (curve) {
    for (int i = 0; i < jp.endCount; ++i) {
      if (vrType(jp.ends[i]) != VR_CURVE) continue;
      vrCurve* k = vrAsCurve(jp.ends[i]);
      // A curve is replaced by whichever of its lines has its end junction here, because the later
      // steps work on lines and not on curves.
      if (k->line1 != nullptr && k->line1->endJunction == junction)
        jp.ends[i] = k->line1;
      else if (k->line2 != nullptr && k->line2->endJunction == junction)
        jp.ends[i] = k->line2;
    }
    for (int i = 0; i < jp.throughCount;) {
      if (vrType(jp.through[i]) != VR_CURVE) {
        ++i;
        continue;
      }
      // A curve found in the through set has both ends here, so it counts as two end lines: one
      // through record fewer, up to two ends more.
      vrCurve* k = vrAsCurve(jp.through[i]);
      removeFrom(jp.through, jp.throughCount, jp.through[i]);
      for (vrLine* m : {k->line1, k->line2})
        if (m != nullptr && !appendTo(jp.ends, jp.endCount, JP_MAX_END_LINES, m)) return 0;
    }
  }
  if (crossover) {
    for (int i = 0; i < jp.throughCount; ++i) {
      if (vrType(jp.through[i]) != VR_CROSSOVER) continue;
      // The links of a crossover belong to it and must not be resolved a second time as end lines.
      removeFrom(jp.ends, jp.endCount, vrAsCrossover(jp.through[i])->link1);
      removeFrom(jp.ends, jp.endCount, vrAsCrossover(jp.through[i])->link2);
    }
  }
  return 1;
}

void adopt_owner_geometry(int baseType) {
  for (vrRecord* r : collect(1u << baseType)) {
    vrLine* l = vrAsLine(r);
    vrRecord* owner = l->own.x.owner;
    if ((r->flags & VR_FLAG_MERGE_MARKS) == 0 || owner == nullptr) continue;
    // The reference and the marks go first, whether or not the geometry is taken over, because the
    // owner is deleted soon after.
    l->own.x.owner = nullptr;
    r->flags &= uint16_t(~VR_FLAG_MERGE_MARKS);
    vrLine* o = vrAsLine(owner);
    int ownerType = vrType(owner);
    // An arc whose owner's radius is out of all proportion to its own keeps its own figure.
    if (baseType == VR_ARC && (ownerType == VR_JOINED_ARC || ownerType == VR_JOINED_CIRCLE) &&
        o->shape.radius / 10240 > l->shape.radius)
      continue;
    int type = ownerType == VR_JOINED_LINE      ? VR_LINE
               : ownerType == VR_JOINED_FLATARC ? VR_FLATARC
                                                : VR_ARC;
    if (type == VR_ARC) {
      vrPoint s = startOf(r), e = endOf(r);
      V_Orient_record(r, o->centreX, o->centreY, s.x, s.y, e.x, e.y);
    }
    if (type != baseType) jpRetype(r, type);
    l->centreX = o->centreX;
    l->centreY = o->centreY;
    l->shape = o->shape;
    if (o->regres != nullptr) {
      if (l->regres == nullptr) l->regres = V_Create_regres();
      // The statistics are copied by value, so they outlive the owner and serve later fits.
      if (l->regres != nullptr) *l->regres = *o->regres;
    }
    r->flags |= JP_ADOPTED;
  }
}

void resolve_junction(vrRecord* junction) {
  beginJunction(junction);
  if (!classify_junction_refs(junction)) {
    // One pass: a blob left by a page of noise holds a hundred thousand
    // references and a thousand crossovers among them.
    if (vrType(junction) == VR_BLOB) vrRemoveTopoRefsOfType(junction, VR_CROSSOVER);
    return;
  }
  if (jp.endCount > 6) {
    for (int i = 0; i < jp.endCount; ++i) detach_end(junction, jp.ends[i]);
    split_through_records(junction);
    return junctions_from_table(junction);
  }
  if (jp.throughCount == 0) {
    if (jp.endCount == 1) {
      // A lone end line draws the junction to its end. Width 10 gives jpNearJunction a reach of
      // 1024 * (10 / 10) = 1024, one pixel.
      vrPoint end = jpEndAt(jp.ends[0], junction);
      vrAsJunction(junction)->centreX = end.x;
      vrAsJunction(junction)->centreY = end.y;
      junction->width = 10;
    } else if (jp.endCount == 2) {
      resolve_two_end_lines(junction, jp.ends[0], jp.ends[1]);
    } else if (jp.endCount >= 3) {
      connect_to_nearest_crossing(junction);
      junctions_from_table(junction);
    }
    return;
  }
  // Through records are split first and the table is turned into junctions last, since the steps
  // between may still add meeting points to it.
  split_through_records(junction);
  if (jp.throughCount == 1 && jp.endCount == 1) single_end_onto_through(junction);
  junctions_from_table(junction);
}

void resolve_junctions() {
  const uint32_t junctions = VR_MASK_JUNCTIONS;
  // Flat arcs come with a radius where lines have a direction. They need a direction before the
  // first reprojection, which reads it for every straight record.
  for (vrRecord* r : collect((1u << VR_FLATARC) | (1u << VR_JOINED_FLATARC))) {
    vrLine* l = vrAsLine(r);
    vrFitLine fit;
    if (l->regres != nullptr && l->regres->count > 0 &&
        Regres_fit_line(l->regres, VR_FIT_EXTENDED, &fit) != VR_FIT_FAILED) {
      l->centreX = fit.x, l->centreY = fit.y;
      l->shape.d = {fit.dx, fit.dy};
    } else {
      rebuildStraight(l);  // no points to fit: the chord stands for the line
    }
  }
  for (vrRecord* c : collect(1u << VR_CROSSOVER)) {
    vrCrossover* x = vrAsCrossover(c);
    if (x->intvec == nullptr) continue;
    // The intersection vector counts as fixed at both ends, and each link is marked at the end it
    // shares with it: link1 at the vector's start junction, link2 at its end junction.
    x->intvec->flags |= JP_START_SETTLED | JP_END_SETTLED;
    if (x->link1 != nullptr)
      x->link1->flags |=
          vrAsLink(x->link1)->startJunction == x->intvec->startJunction ? 0x0005 : 0x000A;
    if (x->link2 != nullptr)
      x->link2->flags |=
          vrAsLink(x->link2)->startJunction == x->intvec->endJunction ? 0x0005 : 0x000A;
  }
  reproject_moved_ends();
  for (vrRecord* j : collect(junctions)) {
    beginJunction(j);
    ownerLevel(j);
  }
  // Owners must have their final figures before the base lines copy them. After that the order is
  // adopt, forget, delete, so that no line is left pointing at a deleted owner.
  reproject_moved_ends();
  for (int t : {VR_LINE, VR_FLATARC, VR_ARC}) adopt_owner_geometry(t);
  forgetOwners();
  for (vrRecord* owner : collect(VR_MASK_OWNERS)) V_Delete_record(owner);
  for (vrRecord* j : collect(junctions)) {
    beginJunction(j);
    passB(j);
  }
  reproject_moved_ends();
  for (vrRecord* j : collect(junctions)) {
    beginJunction(j);
    passC(j);
  }
  reproject_moved_ends();
  // The junctions are collected afresh, and those marked JP_MADE are passed over.
  for (vrRecord* j : collect(junctions))
    if ((j->flags & JP_MADE) == 0) resolve_junction(j);
  reproject_moved_ends();
  finish_topology();
  for (vrRecord* r : collect(kArcs)) {
    vrPoint s = startOf(r), e = endOf(r);
    int64_t dx = int64_t(e.x) - s.x, dy = int64_t(e.y) - s.y;
    // An arc whose ends lie within one pixel of each other in both directions becomes a line:
    // (5120, 5120) and (6144, 4096) differ by 1024 and -1024 and still qualify.
    if (dx >= -1024 && dx <= 1024 && dy >= -1024 && dy <= 1024) jpArcToLine(r);
  }
  jp.object = nullptr;
}

void vrReduceOwners(vrDatabase* db) {
  V_Set_root(db->objects);
  keep_single_owners();
}

// Works once per database: a second call, or one on a database already in extended form, is
// reported and changes nothing.
void VrProcessJunctions(vrDatabase* db) {
  if (db->junctionsDone) {
    vrLogError(kDbSource, 141, VR_LEVEL_FATAL, VR_ERR_INVALID,
               "VR - VrProcessJunctions: Junction processing already done", nullptr, 0);
    return;
  }
  if (db->extendedInteger) {
    vrLogError(kDbSource, 146, VR_LEVEL_FATAL, VR_ERR_INVALID,
               "VR - VrProcessJunctions: Database already converted to extended integer", nullptr,
               0);
    return;
  }
  // Both flags are set before the work starts, so a run that breaks off midway also counts as
  // done.
  db->junctionsDone = 1;
  db->extendedInteger = 1;
  V_Set_root(db->objects);
  V_Set_current_object(db->objects);
  // This step reads the list of up to four owners, while everything after the conversion reads a
  // single owner, so the two calls cannot change places.
  keep_single_owners();
  convert_db_to_extended();
  vrResolveJunctionsOnPage(db);
}

void vrResolveJunctionsOnPage(const vrDatabase* db) {
  // A database given no bounds (all zero) keeps the whole range.
  if (db->x0 == 0 && db->y0 == 0 && db->x1 == 0 && db->y1 == 0) return resolve_junctions();
  jpPageLow = {int32_t(std::max<int16_t>(db->x0, 0)) * 1024,
               int32_t(std::max<int16_t>(db->y0, 0)) * 1024};
  // The upper bound is kept at or above the lower one, so the clamp in jpClamp has a valid range:
  // x0 = 10 with x1 = 5 gives 10240 for both.
  jpPageHigh = {std::clamp(int32_t(db->x1) * 1024, jpPageLow.x, JP_TOP),
                std::clamp(int32_t(db->y1) * 1024, jpPageLow.y, JP_TOP)};
  // Put back on every way out, a fatal report included.
  struct WholeRangeAfter {
    // The bounds are shared state read by every jpClamp call. Left in place, they would hold the
    // next database without bounds to this page.
    ~WholeRangeAfter() {
      jpPageLow = {0, 0};
      jpPageHigh = {JP_TOP, JP_TOP};
    }
  } after;
  resolve_junctions();
}
