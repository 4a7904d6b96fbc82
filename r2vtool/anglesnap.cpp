// Angle snapping: unowned straight lines close to one of the caller's
// preferred directions take that direction exactly, then move onto the
// direction's grid of parallel lines, or wait for the grid's spacing to be
// estimated from the lines themselves.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "r2vtool/r2vgrow.h"
#include "r2vtool/r2vsnap.h"

namespace {

// One preferred direction, read from two consecutive points of the caller's list. The pointers
// lead into that list, so a spacing estimated here is written back to the caller; the list must
// outlive the snapping. The vector dx, dy has length 32767.
struct Preferred {
  double angle;  // radians
  int16_t dx, dy;
  G_POINT* origin;
  G_POINT* angleSpacing;  // angle in x, spacing in y
};

// A line already turned to its direction whose grid spacing is still to be estimated, with the
// index of its pair. The record stays owned by the database.
struct Waiting {
  vrLine* line;
  int64_t pair;
};
static_assert(sizeof(Waiting) == 16);

int64_t roundAway(double v) { return int64_t(std::llround(v)); }

bool hasOwner(const vrLine* l) {
  return vrIsExtended(l) ? l->own.x.owner != nullptr : l->own.owners[0] != nullptr;
}

// A line without regression data counts as having no points, which brings its tolerances down to
// 0.
int pointCount(const vrLine* l) { return l->regres != nullptr ? l->regres->count : 0; }

// Whole pairs only: a lone last point has no angle or spacing of its own.
int readPairs(const G_PGON* info, Preferred* out) {
  if (info == nullptr || info->vertlst == nullptr) return 0;
  int points = info->vertcnt;
  if (points < 0 || points > R2V_RECTIFY_POINTS) points = R2V_RECTIFY_POINTS;
  const int pairs = points / 2;
  for (int k = 0; k < pairs; ++k) {
    Preferred& p = out[k];
    p.origin = &info->vertlst[2 * k];
    p.angleSpacing = &info->vertlst[2 * k + 1];
    p.angle = p.angleSpacing->x;
    // The angle is negated, so pi / 2 is passed on as about (0, -32767). choosePair negates it in
    // the same way before comparing.
    Unit_direction_vector(int32_t(std::cos(-p.angle) * 32767),
                          int32_t(std::sin(-p.angle) * 32767), &p.dx, &p.dy);
  }
  return pairs;
}

// The pair whose direction the line should take, or -1.
int choosePair(const vrLine* l, const Preferred* pairs, int count, double orthoTolerance,
               int orthoUseWidth) {
  const int n = pointCount(l);
  const double tolerance = orthoUseWidth ? double(l->width / 5) : std::trunc(orthoTolerance);
  // Short lines get less room: 20 points allow 20 / 3 = 6 even when the tolerance is 10, and from
  // 30 points on the full 10 applies.
  const double limit = std::min(double(n / 3), tolerance);
  const double alpha = std::atan2(double(l->shape.d.dirY), double(l->shape.d.dirX));
  int best = -1;
  double bestT = 0;
  for (int k = 0; k < count; ++k) {
    // A line has no sense of direction, so the difference is folded into 0 to pi / 2. An angle of
    // 3.1 against a preferred 0 gives 3.1, then about 0.04.
    double delta = std::fabs(-pairs[k].angle - alpha);
    if (delta > std::numbers::pi) delta -= std::numbers::pi;
    if (delta > std::numbers::pi / 2) delta = std::fabs(delta - std::numbers::pi);
    // The sideways drift over the line's points in whole pixels: 0.1 radian over 60 points gives
    // 5.99, cut to 5. Over 300 points it gives 29, which a limit of 10 refuses. The 0.125 radian
    // bound holds for short lines too, and the first pair wins a tie.
    const double t = std::fabs(std::trunc(std::sin(delta) * n));
    if (t <= limit && delta < 0.125 && (best < 0 || t < bestT)) best = k, bestT = t;
  }
  return best;
}

// Gives the tolerance in 1/1024 pixel, the unit of the centres. With 24 points and a tolerance of
// 10 the result is 8 * 1024 = 8192. The floor has no effect when the width sets the tolerance.
double lineTolerance(const vrLine* l, double gridTolerance, int gridUseWidth, double floor) {
  const double tolerance =
      gridUseWidth ? double(l->width / 5) : std::max(floor, gridTolerance);
  return std::min(double(pointCount(l) / 3), tolerance) * 1024;
}

double distanceToLine(vrLine* from, vrLine* to) {
  return std::trunc(std::sqrt(Sqr_dist_point_record(vrPoint{from->centreX, from->centreY}, to)));
}

// Finds missing spacings and counts for each line the neighbours that lie one spacing away; it
// moves no line. A count of 2 takes a line out of further matching.
void estimateGrids(const r2vGrowArray& waiting, Preferred* pairs, double gridTolerance,
                   int gridUseWidth) {
  const size_t count = waiting.count;
  auto at = [&](size_t i) { return static_cast<Waiting*>(r2vGrowAt(&waiting, i)); };
  for (size_t i = 0; i < count; ++i) {
    vrLine* p = at(i)->line;
    const int64_t k = at(i)->pair;
    if (p->alignCount >= 2) continue;
    const double tolerance = lineTolerance(p, gridTolerance, gridUseWidth, 10.0);
    double g = std::trunc(pairs[k].angleSpacing->y * 1024);
    // Zero means not yet estimated. The first line that needs the value gathers the distances, and
    // later lines of the same pair find it stored.
    if (g == 0) {
      r2vClusterAdd(0, 0);
      vrLine* previous = p;
      for (size_t j = i + 1; j < count; ++j) {
        vrLine* q = at(j)->line;
        if (at(j)->pair != k || q->alignCount >= 2 || !Lines_overlap(previous, q)) continue;
        r2vClusterAdd(int(distanceToLine(previous, q)), int(tolerance));
        // Each distance runs from the last accepted line to the next, not from the first one, so
        // the samples are steps between successive lines in the waiting order.
        previous = q;
      }
      g = r2vClusterMode();
      pairs[k].angleSpacing->y = g / 1024;
    }
    for (size_t j = i + 1; j < count && p->alignCount < 2; ++j) {
      vrLine* q = at(j)->line;
      if (at(j)->pair != k || q->alignCount >= 2 || !Lines_overlap(p, q)) continue;
      // With a spacing of 20480 and a tolerance of 8192, distances from 12288 to 28672 count as
      // one step.
      if (std::fabs(distanceToLine(p, q) - g) > tolerance) continue;
      ++p->alignCount;
      ++q->alignCount;
    }
  }
}

}  // namespace

void r2vSnapToGrid(vrLine* line, vrPoint origin, int16_t dx, int16_t dy, int64_t spacing,
                   double gridTolerance, int gridUseWidth) {
  if (spacing <= 0) return;
  const double a = double(spacing);
  const double limit = lineTolerance(line, gridTolerance, gridUseWidth, gridTolerance);
  const vrPoint centre{line->centreX, line->centreY};
  const double h = std::sqrt(Sqr_dist_point_line(centre, origin, dx, dy));
  double m = std::trunc(h / a);
  const double r = std::fabs(h - m * a);
  if (r >= limit) {
    if (a - r >= limit) return;
    m += 1;
  }
  double ox = m * a * -dy / 32767.0;
  double oy = m * a * dx / 32767.0;
  const vrPoint along{int32_t(int64_t(origin.x) + dx), int32_t(int64_t(origin.y) + dy)};
  // The distance has no sign, so the side of the origin the centre lies on decides which way the
  // offset points.
  if (Cross_positive(centre, origin, along)) ox = -ox, oy = -oy;
  // The new centre is straight across from the origin, not the point nearest the old centre. It
  // still describes the same endless line, since the direction is unchanged.
  line->centreX = int32_t(origin.x + roundAway(ox));
  line->centreY = int32_t(origin.y + roundAway(oy));
}

void r2vSnapAngles(vrDatabase* db, double orthoTolerance, int orthoUseWidth,
                   double gridTolerance, int gridUseWidth, const G_PGON* rectifyInfo,
                   int estimateGrid) {
  Preferred pairs[R2V_RECTIFY_POINTS / 2];
  const int count = readPairs(rectifyInfo, pairs);
  if (count == 0) return;
  r2vGrowArray waiting = r2vGrowInit(sizeof(Waiting), 1600);
  vrSelectRecords(db, (1u << VR_LINE) | (1u << VR_JOINED_LINE));
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    vrLine* l = vrAsLine(r);
    // Grids and origins are in 1/1024 pixel: a compact record is not ready.
    if (!vrIsExtended(l) || hasOwner(l) || l->regres == nullptr || l->snapState == 255)
      continue;
    const int k = choosePair(l, pairs, count, orthoTolerance, orthoUseWidth);
    if (k < 0) continue;
    const Preferred& p = pairs[k];
    l->shape.d.dirX = p.dx;
    l->shape.d.dirY = p.dy;
    l->flags |= 0x0080;
    // A negative origin x asks for an estimated grid. Otherwise a spacing of 0 means that the line
    // is turned but not moved.
    if (estimateGrid && p.origin->x < 0) {
      const Waiting w{l, k};
      r2vGrowAppend(&waiting, &w);
    } else if (p.angleSpacing->y > 0) {
      const vrPoint origin{int32_t(roundAway(p.origin->x * 1024)),
                           int32_t(roundAway(p.origin->y * 1024))};
      r2vSnapToGrid(l, origin, p.dx, p.dy, int64_t(p.angleSpacing->y * 1024), gridTolerance,
                    gridUseWidth);
    }
  }
  vrEndSelection();
  // Runs after the loop, when all waiting lines have their exact directions, so the distances
  // measured are between parallel lines.
  if (estimateGrid) estimateGrids(waiting, pairs, gridTolerance, gridUseWidth);
  r2vGrowRelease(&waiting);
}
