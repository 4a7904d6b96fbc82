// Junctions that lines run through: line ends brought onto the through
// records, onto points already chosen and onto common points per through
// record, the pairing of the remaining end lines by their crossings, and the
// single-end and two-through cases.
#include <cmath>
#include <initializer_list>

#include "cr2vlib/juncstate.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"

namespace {

// True when at least one of the bits is set, not all of them; callers pass combined masks.
bool has(vrRecord* r, uint16_t bits) { return (r->flags & bits) != 0; }

bool withinGeometry(vrPoint p, vrRecord* r) {
  return Sqr_dist_point_record(p, r) <= jpEndTolerance(r);
}

// The mark is cleared but the end keeps the projected position, and that is where detach_end
// places the new junction.
void projectAndDetach(vrRecord* junction, vrRecord* line) {
  project_end_onto_self(junction, line);
  jpClearSettledAt(line, junction);
  detach_end(junction, line);
}

// Shared by the owner-geometry and the plain form: the best through record
// for each unsettled end, within reach s and the through tolerance.
void endsOntoThrough(vrRecord* junction, bool owners) {
  for (int i = 0; i < jp.endCount; ++i) {
    vrRecord* l = jp.ends[i];
    // Each call handles one group only: adopted lines when owners is set, the others when it is
    // not.
    if (jpSettledAt(l, junction) || has(l, JP_ADOPTED) != owners) continue;
    double s = jpUnits(l, owners ? 10 : 5);
    vrRecord* bestPartner = nullptr;
    vrPoint bestPoint{};
    bool bestMoved = false;
    double bestDistance = 0;
    for (int k = 0; k < jp.throughCount; ++k) {
      vrRecord* r = jp.through[k];
      // For a crossover the intersection call replaces the partner by the part that was hit, so
      // that the part is what gets cut later.
      vrRecord* partner = r;
      vrPoint p;
      bool moved = false;
      bool crossover = vrType(r) == VR_CROSSOVER;
      if (crossover) {
        if (record_crossover_intersect(junction, l, r, &p, &partner) == 0) continue;
      } else if (!vrTypeIn(r, VR_MASK_LINE_LIKE) || record_intersect(junction, l, r, &p) == 0) {
        continue;
      }
      if (!jpInRange(p) || nearer_junction(p, l) != junction) continue;
      if (!crossover && Point_in_record_extent(p, r) == 0) {
        // An adopted end may not leave its geometry, so a crossing beyond the through record is no
        // use to it.
        if (owners) continue;
        vrPoint end = nearer_end_point(p, r);
        double reach = jpUnits(l, 5);
        if (Sqr_dist_point_record(end, l) > reach * reach) continue;
        // A free line may go to the nearer end of the through record if that end lies close to the
        // line. The point is then not exactly on the line, hence the moved mark.
        p = end;
        moved = true;
      }
      double d = end_dist_sq(p, l, junction);
      // On squared distances 400 means 20 times s. For a width of 10 a free line has s = 2048 and
      // a limit of 40960 units, 40 pixels; an adopted line has half of that. The through tolerance
      // limits it as well.
      if (d > s * s * 400 || d > jpThroughTolerance(l, partner)) continue;
      // On equal distances the record found first is kept.
      if (bestPartner != nullptr && d >= bestDistance) continue;
      bestPartner = partner, bestPoint = p, bestMoved = moved, bestDistance = d;
    }
    // Naming the partner puts the line in the table, which the snapping and merging steps read.
    if (bestPartner != nullptr) jpSetEnd(l, junction, bestPoint, bestMoved, bestPartner);
  }
}

// The through record a partner stands for: a crossover for its parts.
vrRecord* throughOf(vrRecord* partner) {
  // Ends on different parts of one crossover thus count as ends on the same through record. A
  // partner found nowhere stands for itself.
  for (int k = 0; k < jp.throughCount; ++k) {
    vrRecord* r = jp.through[k];
    if (r == partner) return r;
    if (vrType(r) != VR_CROSSOVER) continue;
    vrCrossover* c = vrAsCrossover(r);
    if (partner == c->link1 || partner == c->intvec || partner == c->link2) return r;
  }
  return partner;
}

const jpEntry* entryOf(vrRecord* line) {
  for (int i = 0; i < jp.tableCount; ++i)
    if (jp.table[i].line == line) return &jp.table[i];
  return nullptr;
}

// With kBoth the two ends meet at P in a new junction; with kOnlyI or kOnlyJ one line ends on the
// other, which runs on.
enum Outcome { kNone, kBoth, kOnlyI, kOnlyJ };

// The outcome of a crossing P of end lines i and j, both ending nearer J.
Outcome pairOutcome(vrRecord* i, vrRecord* j, vrRecord* junction, vrPoint p, int& cut) {
  // The cases turn on which ends are settled and which extents hold P. Combinations not listed
  // fall through to kNone, for instance two open ends with P outside either line.
  bool si = jpSettledAt(i, junction), sj = jpSettledAt(j, junction);
  bool ii = Point_in_record_extent(p, i) != 0, ij = Point_in_record_extent(p, j) != 0;
  bool li = jpLongLine(i), lj = jpLongLine(j);
  bool ei = has(i, JP_EXCLUDED), xj = has(j, JP_EXCLUDED);
  bool pi = has(i, JP_PAIRED), pj = has(j, JP_PAIRED), tj = has(j, JP_TAKEN);
  // The cut names the settled line that P lies beyond, 1 for i and 2 for j. It may be set along
  // with kNone, which the caller discards first.
  cut = 0;
  if (!si && !sj && ii && ij) return tj ? kNone : kBoth;
  if (!si && sj && !ii && ij) {
    if (ei) return kNone;
    // A short partner not yet paired gives up its earlier point for P; a long or paired one keeps
    // it, and only i moves.
    return !lj && !pj ? kBoth : kOnlyI;
  }
  if (!si && sj && ii && ij) {
    if (!lj && !pj) return tj ? kNone : kBoth;
    return kOnlyI;
  }
  if (si && !sj && ii && !ij) {
    if (xj) return kNone;
    if (!li && !pi) return kBoth;
    return tj ? kNone : kOnlyJ;
  }
  if (si && !sj && ii && ij) {
    if (!li && !pi && !tj) return kBoth;
    return tj ? kNone : kOnlyJ;
  }
  if (si && sj && !ii && ij) {
    if (ei || pj) return kNone;
    cut = 1;
    return lj ? kOnlyI : kBoth;
  }
  if (si && sj && ii && !ij) {
    if (pi || xj) return kNone;
    cut = 2;
    if (!li) return kBoth;
    return tj ? kNone : kOnlyJ;
  }
  if (si && sj && ii && ij) {
    if (!pi && !pj) {
      // Between unpaired lines a short one gives way to a long one. Of two long lines the one
      // whose end is nearer to P stays: with ends 2 pixels away for i and 5 for j, j moves unless
      // it is taken.
      if (!li && !lj) return tj ? kNone : kBoth;
      if (li && !lj) return tj ? kNone : kOnlyJ;
      if (!li && lj) return kOnlyI;
      if (nearest_end_dist_sq(p, i) < nearest_end_dist_sq(p, j)) return tj ? kNone : kOnlyJ;
      return kOnlyI;
    }
    if (pj && !pi) return li ? kNone : kOnlyI;
    if (pi && !pj) return !lj && !tj ? kOnlyJ : kNone;
  }
  return kNone;
}

}  // namespace

void owner_ends_onto_through(vrRecord* junction) { endsOntoThrough(junction, true); }

void ends_onto_through_records(vrRecord* junction) { endsOntoThrough(junction, false); }

void snap_to_table_points(vrRecord* junction) {
  for (int i = 0; i < jp.endCount; ++i) {
    vrRecord* l = jp.ends[i];
    // With an empty table there is no entry to start the search from.
    if (jpSettledAt(l, junction) || has(l, JP_ADOPTED) || jp.tableCount == 0) continue;
    int nearest = 0;
    double best = Sqr_dist_point_record(jp.table[0].point, l);
    for (int k = 1; k < jp.tableCount; ++k) {
      double d = Sqr_dist_point_record(jp.table[k].point, l);
      if (d < best) best = d, nearest = k;
    }
    double reach = jpUnits(l, 10);
    // The reach is cut to whole pixels, so lines of a width below 10 have a reach of 0 and do not
    // snap.
    if (best >= reach * reach) continue;
    // The entry is copied because jpSetEnd below may change the table.
    jpEntry entry = jp.table[nearest];
    jpSetEnd(l, junction, entry.point, true, entry.other);
    // Both lines are marked, as merging would otherwise move one of them away from the shared
    // point.
    l->flags |= JP_TAKEN;
    entry.line->flags |= JP_TAKEN;
  }
}

// For each through record, the ends brought onto it are drawn together at their weighted centroid.
// Lines that the centroid does not fit keep their own points.
void merge_ends_per_through(vrRecord* junction) {
  vrRecord* done[JP_MAX_TABLE];
  int doneCount = 0;
  for (int t = 0; t < jp.tableCount; ++t) {
    if (jp.table[t].other == nullptr) continue;
    vrRecord* through = throughOf(jp.table[t].other);
    bool seen = false;
    // One through record can stand in several entries but is treated once.
    for (int k = 0; k < doneCount; ++k) seen = seen || done[k] == through;
    if (seen) continue;
    done[doneCount++] = through;
    bool part[JP_MAX_END_LINES] = {};
    double weight[JP_MAX_END_LINES] = {};
    int members = 0;
    double sw = 0, sx = 0, sy = 0;
    for (int i = 0; i < jp.endCount; ++i) {
      vrRecord* l = jp.ends[i];
      const jpEntry* e = entryOf(l);
      if (has(l, JP_ADOPTED | JP_TAKEN) || e == nullptr || e->other == nullptr ||
          throughOf(e->other) != through || !jpSettledAt(l, junction))
        continue;
      double n = 1024.0 * double(jpPixelCount(l));
      vrPoint end = jpEndAt(l, junction);
      part[i] = true;
      // Weights grow with the square of the pixel count: lines of 100 and 200 pixels count 1 to 4,
      // so ends at x 0 and 5000 merge at 4000.
      weight[i] = n * n;
      ++members;
      sw += weight[i], sx += weight[i] * end.x, sy += weight[i] * end.y;
    }
    if (members == 0) continue;
    vrPoint centroid{};
    bool found = false;
    // Dropping a line shifts the centroid, so the others are tested again, until none is dropped
    // or fewer than two are left.
    for (bool excluded = true; excluded && members >= 2 && sw != 0;) {
      centroid = {int32_t(std::trunc(sx / sw)), int32_t(std::trunc(sy / sw))};
      found = true;
      excluded = false;
      for (int i = 0; i < jp.endCount; ++i) {
        vrRecord* l = jp.ends[i];
        if (!part[i] || has(l, JP_EXCLUDED) || withinGeometry(centroid, l)) continue;
        l->flags |= JP_EXCLUDED;
        excluded = true;
        --members;
        // No end is moved before this loop is over, so what is subtracted is exactly what was
        // added.
        vrPoint end = jpEndAt(l, junction);
        sw -= weight[i], sx -= weight[i] * end.x, sy -= weight[i] * end.y;
      }
    }
    for (int i = 0; i < jp.endCount; ++i) {
      vrRecord* l = jp.ends[i];
      if (found && part[i] && !has(l, JP_EXCLUDED) && withinGeometry(centroid, l)) {
        const jpEntry* e = entryOf(l);
        // The line keeps its own partner, which for a crossover may be a different part than that
        // of its neighbours.
        jpSetEnd(l, junction, centroid, true, e->other);
        l->flags |= JP_TAKEN;
      }
      // The bit is cleared for all end lines, as the next through record and pair_end_lines start
      // from it unset.
      l->flags &= uint16_t(~JP_EXCLUDED);
    }
  }
}

void pair_end_lines(vrRecord* junction) {
  // In this function the bit marks ends that were settled before pairing began; it is dropped as
  // soon as a line is paired.
  for (int i = 0; i < jp.endCount; ++i)
    if (jpSettledAt(jp.ends[i], junction)) jp.ends[i]->flags |= JP_EXCLUDED;
  for (int a = 0; a < jp.endCount; ++a) {
    for (int b = a + 1; b < jp.endCount; ++b) {
      vrRecord* i = jp.ends[a];
      vrRecord* j = jp.ends[b];
      if (has(i, JP_TAKEN)) continue;
      vrPoint p;
      if (record_intersect(junction, i, j, &p) == 0 || !jpInRange(p)) {
        bool circular = V_Get_basic_line_type(i) == 6 || V_Get_basic_line_type(j) == 6;
        // Lines that do not cross are joined this early only if they are the sole two ends and one
        // is circular; other pairs wait for the second pass.
        if (jp.endCount == 2 && circular && !has(i, JP_TAKEN | JP_ADOPTED) &&
            !has(j, JP_TAKEN | JP_ADOPTED) && meet_point_of_two(junction, i, j, &p)) {
          jpSetEnd(i, junction, p, true, nullptr);
          jpSetEnd(j, junction, p, true, nullptr);
          new_junction_pair(p, i, j);
        }
        continue;
      }
      if (nearer_junction(p, i) != junction || nearer_junction(p, j) != junction) continue;
      int cut = 0;
      Outcome outcome = pairOutcome(i, j, junction, p, cut);
      if (outcome == kNone) continue;
      // The marked line leaves the junction it was paired at for P and so
      // passes through it: cut there, before the junction made for P exists,
      // or the cut would land on that new junction instead.
      if (cut != 0) add_split_point_once(cut == 1 ? i : j);
      if (outcome == kBoth) {
        jpSetEnd(i, junction, p, false, nullptr);
        jpSetEnd(j, junction, p, false, nullptr);
        new_junction_pair(p, i, j);
        // Later pairs see these marks: a paired line is no longer pulled away as freely as one
        // that was merely settled.
        for (vrRecord* r : {i, j}) r->flags = uint16_t((r->flags | JP_PAIRED) & ~JP_EXCLUDED);
      } else {
        vrRecord* mover = outcome == kOnlyI ? i : j;
        // The other line becomes the partner in the table, so junctions_from_table can make the
        // junction and cut it there.
        jpSetEnd(mover, junction, p, false, mover == i ? j : i);
        mover->flags = uint16_t((mover->flags | JP_PAIRED) & ~JP_EXCLUDED);
      }
    }
  }
  vrPoint centre = jpCentre(junction);
  for (int a = 0; a < jp.endCount; ++a) {
    for (int b = a + 1; b < jp.endCount; ++b) {
      vrRecord* i = jp.ends[a];
      vrRecord* j = jp.ends[b];
      // Settling a pair takes both lines out of this pass, so the first partner that works is
      // kept.
      if (jpSettledAt(i, junction) || jpSettledAt(j, junction) || has(i, JP_ADOPTED) ||
          has(j, JP_ADOPTED))
        continue;
      vrPoint ei = jpEndAt(i, junction), ej = jpEndAt(j, junction);
      vrPoint mid{int32_t((int64_t(ei.x) + ej.x) / 2), int32_t((int64_t(ei.y) + ej.y) / 2)};
      vrPoint p;
      // The tries go from the common meeting point to the junction centre and then the middle of
      // the two ends, and stop at the first success.
      if (meet_point_of_two(junction, i, j, &p) || meet_point_near(i, j, centre, &p) ||
          meet_point_near(i, j, mid, &p)) {
        jpSetEnd(i, junction, p, true, nullptr);
        jpSetEnd(j, junction, p, true, nullptr);
        new_junction_pair(p, i, j);
      }
    }
  }
  // Ends that found no partner get a junction each, so none leaves this function unsettled without
  // one.
  for (int a = 0; a < jp.endCount; ++a)
    if (!jpSettledAt(jp.ends[a], junction)) projectAndDetach(junction, jp.ends[a]);
  for (int a = 0; a < jp.endCount; ++a) {
    // These marks serve one junction only and are cleared before the lines are used at their other
    // ends.
    jp.ends[a]->flags &= uint16_t(~(JP_PAIRED | JP_TAKEN | JP_EXCLUDED));
    jpRefit(jp.ends[a]);
  }
}

void resolve_two_through(vrRecord* junction) {
  // Exactly one made junction gives a single point that the ends can share; with more there would
  // be a choice.
  if (jp.throughCount == 2 && jp.made != nullptr && jp.made->next == nullptr) {
    vrRecord* k = jp.made;
    vrPoint at = jpCentre(k);
    for (int i = 0; i < jp.endCount; ++i) {
      vrRecord* l = jp.ends[i];
      if (has(l, JP_ADOPTED) || !withinGeometry(at, l)) continue;
      jpSetEnd(l, junction, at, true, nullptr);
      // A single reference, because the line ends there.
      V_Add_topo_ref(k, l);
      // The taken mark keeps merging from moving these ends again and keeps them from starting a
      // pair.
      l->flags |= JP_PAIRED | JP_TAKEN;
    }
  }
  // The order matters: adopted ends choose their points first, free ends snap to those, the
  // remaining ones look for a through record, and only then are ends on the same record merged.
  owner_ends_onto_through(junction);
  snap_to_table_points(junction);
  ends_onto_through_records(junction);
  merge_ends_per_through(junction);
  // The ends have moved, so the lines are fitted again before pairing computes their crossings.
  for (int i = 0; i < jp.endCount; ++i) jpRefit(jp.ends[i]);
  pair_end_lines(junction);
}

// Reads the first end line and the first through record without testing the counts, so the caller
// must have collected both.
void single_end_onto_through(vrRecord* junction) {
  vrRecord* l = jp.ends[0];
  vrRecord* r = jp.through[0];
  vrPoint p;
  vrRecord* partner = r;
  bool found;
  if (vrType(r) == VR_CROSSOVER)
    found = record_crossover_intersect(junction, l, r, &p, &partner) != 0;
  else
    found = vrTypeIn(r, VR_MASK_LINE_LIKE) && record_intersect(junction, l, r, &p) != 0 &&
            Point_in_record_extent(p, r) != 0;
  if (found && jpInRange(p) && nearer_junction(p, l) == junction) {
    double s = jpUnits(l, 10);
    double d = end_dist_sq(p, l, junction);
    // A width of 30 gives s = 3072 and a limit of 61440 units, 60 pixels.
    if (d <= s * s * 400 && d <= jpThroughTolerance(l, partner))
      jpSetEnd(l, junction, p, false, partner);
  }
  // An end that reached no through record goes back onto its own line and gets a separate
  // junction.
  if (!jpSettledAt(l, junction)) projectAndDetach(junction, l);
}
