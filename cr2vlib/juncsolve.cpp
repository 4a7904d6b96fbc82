// Where the lines ending at one junction meet: crossings accepted at the
// junction, meeting points of lines that do not cross, the two-line and
// owner-line cases, weighted centroids of crossings and the nearest-crossing
// case of three to six lines.
#include <cmath>
#include <initializer_list>

#include "cr2vlib/juncstate.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Lines with this mark take their geometry from an owner, so the solvers below bring points onto
// them instead of bending them to a point.
bool adopted(vrRecord* r) { return (r->flags & JP_ADOPTED) != 0; }

// Both sides are squared distances: jpEndTolerance already returns the square of the allowed
// distance and must not be squared again.
bool withinGeometry(vrPoint p, vrRecord* r) {
  return Sqr_dist_point_record(p, r) <= jpEndTolerance(r);
}

// The factor 16 applies to squared tolerances, so it allows four times the tolerance in distance,
// measured to whichever end of each record is nearest.
bool nearEnds(vrPoint p, vrRecord* a, vrRecord* b) {
  return nearest_end_dist_sq(p, a) <= 16 * jpEndTolerance(a) &&
         nearest_end_dist_sq(p, b) <= 16 * jpEndTolerance(b);
}

bool onBoth(vrPoint p, vrRecord* a, vrRecord* b) {
  return jpInRange(p) && withinGeometry(p, a) && withinGeometry(p, b);
}

// The line-first rule on the line (m, d).
int lineFirst(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint m, int16_t dx, int16_t dy,
              vrPoint* out) {
  vrPoint f;
  Foot_on_line(jpCentre(junction), m, dx, dy, &f);
  // The sum is taken in 64 bits because two 32-bit coordinates can overflow; with m.x 3072 and f.x
  // 1024 the middle is 2048.
  vrPoint mid{int32_t((int64_t(m.x) + f.x) / 2), int32_t((int64_t(m.y) + f.y) / 2)};
  // The middle must also lie near an end of both lines, since m may be far along them; the plain
  // foot tried next needs only to fit both.
  if (onBoth(mid, a, b) && nearEnds(mid, a, b)) return *out = mid, 1;
  if (onBoth(f, a, b)) return *out = f, 1;
  // The last candidate starts from the two line ends instead of the junction centre and averages
  // their feet on the line.
  vrPoint fa, fb;
  Foot_on_line(jpEndAt(a, junction), m, dx, dy, &fa);
  Foot_on_line(jpEndAt(b, junction), m, dx, dy, &fb);
  vrPoint avg{int32_t((int64_t(fa.x) + fb.x) / 2), int32_t((int64_t(fa.y) + fb.y) / 2)};
  if (onBoth(avg, a, b)) return *out = avg, 1;
  return 0;
}

// An adopted line is not marked moved, whatever moveFree says. The null partner means that no
// table entry is appended for either line.
void settleBoth(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint p, bool moveFree) {
  for (vrRecord* r : {a, b}) jpSetEnd(r, junction, p, moveFree && !adopted(r), nullptr);
}

// Setting the end also marks it settled, so the mark is cleared afterwards: the end then lies on
// its own line but still counts as open.
void projectAndRelease(vrRecord* junction, vrRecord* line) {
  project_end_onto_self(junction, line);
  jpClearSettledAt(line, junction);
}

}  // namespace

void project_end_onto_self(vrRecord* junction, vrRecord* line) {
  vrPoint foot;
  int code = Foot_on_record(jpEndAt(line, junction), line, &foot);
  // Without a foot the end keeps its place and gets no settled mark.
  if (code == 0) return;
  // Clamping to the picture can take the foot off the line, so only a clamped end is marked moved.
  bool out = code == VR_OUT_OF_RANGE;
  jpSetEnd(line, junction, out ? jpClamp(foot) : foot, out, nullptr);
}

// Returns 0 when no crossing is acceptable, else the code of record_intersect. Callers need the
// code: resolve_two_lines marks free ends moved when it is 2.
int crossing_of_two(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint* out) {
  vrPoint p;
  int r = record_intersect(junction, a, b, &p);
  if (r == 0 || !jpInRange(p) || nearer_junction(p, a) != junction ||
      nearer_junction(p, b) != junction)
    return 0;
  // A point of code 2 is replaced by its foot on the adopted line, if there is one. With both
  // lines adopted neither can give way, so the point is refused.
  if (r == 2 && (adopted(a) || adopted(b))) {
    if (adopted(a) && adopted(b)) return 0;
    vrPoint foot;
    if (Foot_on_record(p, adopted(a) ? a : b, &foot) == 0) return 0;
    p = foot;
  }
  if (!jpNearJunction(junction, p)) {
    // Away from the junction an end moves no farther than the ink about it
    // reaches: half its width and a pixel. Two chords of a tight bend cross
    // outside the stroke, and their ends stay where they met.
    double la = jpUnits(a, 10) + 1024.0, lb = jpUnits(b, 10) + 1024.0;
    // The end at this junction must be the line's nearest end to p and within reach. A width of 20
    // gives a reach of 1024 * 2 + 1024 = 3072 units, or three pixels.
    bool aNear = nearest_end_dist_sq(p, a) == end_dist_sq(p, a, junction) &&
                 end_dist_sq(p, a, junction) <= la * la;
    bool bNear = nearest_end_dist_sq(p, b) == end_dist_sq(p, b, junction) &&
                 end_dist_sq(p, b, junction) <= lb * lb;
    if (!aNear || !bNear) return 0;
  }
  *out = p;
  return r;
}

int meet_point_of_two(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint* out) {
  // A meeting point needs at least one line that can be moved to it.
  if (adopted(a) && adopted(b)) return 0;
  vrPoint m;
  int16_t dx, dy;
  if (!adopted(a) && !adopted(b)) {
    if (record_meet_point(a, b, &m, &dx, &dy) == 0) return 0;
    return lineFirst(junction, a, b, m, dx, dy, out);
  }
  // With one adopted line the search stays on that line's geometry, and the other line has to come
  // to it.
  vrRecord* ref = adopted(a) ? a : b;
  vrRecord* other = ref == a ? b : a;
  if (vrTypeIn(ref, VR_MASK_STRAIGHT)) {
    vrStraight s = vrStraightOf(ref);
    return lineFirst(junction, a, b, s.m, s.dx, s.dy, out);
  }
  // On a circle the candidates are the circle points nearest to the common meeting point and then
  // to the junction centre; the first of these must also lie near an end of both lines.
  vrLine* circle = vrAsLine(ref);
  vrPoint c{circle->centreX, circle->centreY};
  vrPoint q;
  if (record_meet_point(a, b, &m, &dx, &dy) != 0 &&
      Nearest_point_on_circle(m, c, circle->shape.radius, &q) == VR_IN_RANGE &&
      nearest_end_dist_sq(q, ref) <= 16 * jpEndTolerance(ref) &&
      nearest_end_dist_sq(q, other) <= 16 * jpEndTolerance(other) && onBoth(q, a, b))
    return *out = q, 1;
  if (Nearest_point_on_circle(jpCentre(junction), c, circle->shape.radius, &q) == VR_IN_RANGE &&
      onBoth(q, a, b))
    return *out = q, 1;
  return 0;
}

int meet_point_near(vrRecord* a, vrRecord* b, vrPoint x, vrPoint* out) {
  vrPoint candidate;
  bool have = false;
  if (adopted(a) || adopted(b)) {
    have = Foot_on_record(x, adopted(a) ? a : b, &candidate) == VR_IN_RANGE;
  } else {
    vrPoint fa, fb;
    // A foot out of range is accepted here, because the range test is made on the average, which
    // is the point that would be used.
    if (Foot_on_record(x, a, &fa) != 0 && Foot_on_record(x, b, &fb) != 0) {
      candidate = {int32_t((int64_t(fa.x) + fb.x) / 2), int32_t((int64_t(fa.y) + fb.y) / 2)};
      have = jpInRange(candidate);
    }
  }
  if (have && withinGeometry(candidate, a) && withinGeometry(candidate, b))
    return *out = candidate, 1;
  // The start point itself is the last resort, and only between two free lines; an adopted line
  // accepts nothing but its own foot.
  if (!adopted(a) && !adopted(b) && onBoth(x, a, b)) return *out = x, 1;
  return 0;
}

// The tries run from the strictest to the loosest: a true crossing, meeting points around the
// junction, a point near the middle of the two ends, and finally each end put back on its own
// line.
void resolve_two_lines(vrRecord* junction, vrRecord* a, vrRecord* b) {
  vrPoint p;
  int r = crossing_of_two(junction, a, b, &p);
  if (r != 0) return settleBoth(junction, a, b, p, r == 2);
  vrPoint centre = jpCentre(junction);
  bool found;
  if (V_Get_basic_line_type(a) == 6 && V_Get_basic_line_type(b) == 6)
    found = meet_point_near(a, b, centre, &p) || meet_point_of_two(junction, a, b, &p);
  else
    found = meet_point_of_two(junction, a, b, &p) || meet_point_near(a, b, centre, &p);
  if (!found) {
    vrPoint ea = jpEndAt(a, junction), eb = jpEndAt(b, junction);
    vrPoint mid{int32_t((int64_t(ea.x) + eb.x) / 2), int32_t((int64_t(ea.y) + eb.y) / 2)};
    found = meet_point_near(a, b, mid, &p);
  }
  // These points lie within tolerance of the lines but not exactly on them, hence the moved mark
  // for free lines.
  if (found) return settleBoth(junction, a, b, p, true);
  projectAndRelease(junction, a);
  projectAndRelease(junction, b);
}

void resolve_owner_lines(vrRecord* junction) {
  vrRecord* marked[2] = {nullptr, nullptr};
  int count = 0;
  for (int i = 0; i < jp.endCount; ++i) {
    if (!adopted(jp.ends[i])) continue;
    // Counting goes on past the two stored lines, so that three or more adopted lines can be told
    // from two.
    if (count < 2) marked[count] = jp.ends[i];
    ++count;
  }
  if (count == 0) return centroid_of_crossings(junction, nullptr);
  if (count == 1) return centroid_of_crossings(junction, marked[0]);
  // More than two fixed geometries need not share a point, so the ends are left unsettled.
  if (count > 2) return;
  vrPoint p;
  if (crossing_of_two(junction, marked[0], marked[1], &p) == 0) return;
  jpSetEnd(marked[0], junction, p, false, nullptr);
  jpSetEnd(marked[1], junction, p, false, nullptr);
  for (int i = 0; i < jp.endCount; ++i) {
    vrRecord* l = jp.ends[i];
    // The other lines join the crossing only where it fits them; the rest stay open for later
    // steps.
    if (l != marked[0] && l != marked[1] && withinGeometry(p, l))
      jpSetEnd(l, junction, p, true, nullptr);
  }
}

void centroid_of_crossings(vrRecord* junction, vrRecord* fixed) {
  struct Sums {
    double w, x, y;
  } sums[JP_MAX_END_LINES] = {};
  int lines = 0;
  for (int i = 0; i < jp.endCount; ++i) {
    vrRecord* l = jp.ends[i];
    for (int k = 0; k < jp.endCount; ++k) {
      vrRecord* m = jp.ends[k];
      // With a fixed line only crossings with it count, so the fixed line itself gathers no
      // weight.
      if (m == l || (fixed != nullptr && m != fixed)) continue;
      vrPoint p;
      if (record_intersect(junction, l, m, &p) == 0 || nearer_junction(p, l) != junction ||
          !jpNearJunction(junction, p))
        continue;
      double nl = 1024.0 * double(jpPixelCount(l)), nm = 1024.0 * double(jpPixelCount(m));
      // Between free lines the weight is the geometric mean of their sizes: 100 and 400 pixels
      // give 1024 * 200. Against a fixed line only the free line's size matters.
      double w = fixed != nullptr ? nl : std::sqrt(nl * nm);
      sums[i].w += w;
      sums[i].x += w * p.x;
      sums[i].y += w * p.y;
    }
    if (sums[i].w != 0) ++lines;
  }
  // The fixed line counts as a member, so a single line crossing it is enough for the two that a
  // centroid needs.
  int c = lines + (fixed != nullptr ? 1 : 0);
  Sums total{};
  for (int i = 0; i < jp.endCount; ++i)
    total = {total.w + sums[i].w, total.x + sums[i].x, total.y + sums[i].y};
  vrPoint centroid{};
  bool found = false;
  double reach = jpUnits(junction, 10);
  // Each round drops the lines that the centroid does not fit and computes it again from the rest,
  // until a round drops none or too little is left.
  for (bool excluded = true; excluded && c >= 2 && total.w != 0;) {
    centroid = {int32_t(std::trunc(total.x / total.w)), int32_t(std::trunc(total.y / total.w))};
    found = true;
    // A centroid outside the junction's reach fits no line, so that round drops all that remain.
    bool farFromJunction = Sqr_dist_points(jpCentre(junction), centroid) > reach * reach;
    excluded = false;
    for (int i = 0; i < jp.endCount; ++i) {
      vrRecord* l = jp.ends[i];
      // Skipping dropped lines keeps their weight from being subtracted twice.
      if ((l->flags & JP_EXCLUDED) != 0) continue;
      if (!farFromJunction && withinGeometry(centroid, l)) continue;
      l->flags |= JP_EXCLUDED;
      excluded = true;
      if (sums[i].w != 0) --c;
      total = {total.w - sums[i].w, total.x - sums[i].x, total.y - sums[i].y};
    }
  }
  // Lines still included here have passed the test against this last centroid, even when the loop
  // stopped for want of members.
  if (found && jpInRange(centroid)) {
    for (int i = 0; i < jp.endCount; ++i) {
      vrRecord* l = jp.ends[i];
      if ((l->flags & JP_EXCLUDED) == 0) jpSetEnd(l, junction, centroid, l != fixed, nullptr);
    }
  }
  // pair_end_lines uses the same bit with another meaning, so it must not survive this call.
  for (int i = 0; i < jp.endCount; ++i) jp.ends[i]->flags &= uint16_t(~JP_EXCLUDED);
}

void connect_to_nearest_crossing(vrRecord* junction) {
  int settled = 0;
  vrRecord* lastSettled = nullptr;
  for (int i = 0; i < jp.endCount; ++i) {
    if (!jpSettledAt(jp.ends[i], junction)) continue;
    ++settled;
    lastSettled = jp.ends[i];
  }
  if (settled > 0) {
    // The ends settled so far share one new junction, placed at the last of them.
    vrRecord* k = new_junction(jpEndAt(lastSettled, junction));
    for (int i = 0; k != nullptr && i < jp.endCount; ++i)
      if (jpSettledAt(jp.ends[i], junction)) V_Add_topo_ref(k, jp.ends[i]);
  }
  for (int i = 0; i < jp.endCount; ++i) {
    vrRecord* l = jp.ends[i];
    if (jpSettledAt(l, junction)) continue;
    vrRecord* best = nullptr;
    vrPoint bestPoint{};
    bool bestInside = false;
    double bestDistance = 0;
    for (int k = 0; k < jp.endCount; ++k) {
      vrRecord* m = jp.ends[k];
      if (m == l) continue;
      vrPoint p;
      if (record_intersect(junction, l, m, &p) == 0 || !jpInRange(p) ||
          nearer_junction(p, l) != junction)
        continue;
      // The width is divided as an integer: for 12 it gives 2, so v is 8192 units, eight pixels.
      double v = 4096.0 * (m->width / 5);
      double d = nearest_end_dist_sq(p, l);
      if (d > v * v) continue;
      // The first candidate must also lie near an end of m; later ones only have to beat it.
      if (best == nullptr && nearest_end_dist_sq(p, m) > 2 * v * v) continue;
      bool inside = Point_in_record_extent(p, m) != 0;
      // A crossing inside the partner's extent beats one outside at any distance; between equals
      // the nearer wins.
      bool better =
          best == nullptr || (inside && !bestInside) || (inside == bestInside && d < bestDistance);
      if (!better) continue;
      best = m, bestPoint = p, bestInside = inside, bestDistance = d;
    }
    if (best != nullptr && bestInside) {
      // The line ends on the partner's run, so naming the partner records a table entry, from
      // which junctions_from_table makes the junction and the cut.
      jpSetEnd(l, junction, bestPoint, false, best);
    } else if (best != nullptr) {
      // Crossings of the arms of one junction found pair by pair lie a
      // fraction of a pixel apart; within a pixel of one already made, the
      // pair meets there, so that the arms share one point.
      vrRecord* near = jpMadeJunctionNear(bestPoint);
      const vrPoint at = near != nullptr ? jpCentre(near) : bestPoint;
      jpSetEnd(l, junction, at, false, nullptr);
      // M leaves any other junction it already ends at for the crossing and
      // so passes through it: cut there, before the junction made for the
      // crossing exists, or the cut would land on that new junction instead.
      const bool mThere = near != nullptr && V_Junction_references_record(near, best);
      jpSetEnd(best, junction, at, false, nullptr);
      if (!mThere) add_split_point_once(best);
      if (near == nullptr) {
        new_junction_pair(at, l, best);
      } else {
        // The partner gets no further reference if it was there already, as a second one would
        // mean that it passes through.
        V_Add_topo_ref(near, l);
        if (!mThere) V_Add_topo_ref(near, best);
      }
    } else {
      projectAndRelease(junction, l);
      detach_end(junction, l);
    }
  }
}
