// Circular arcs and circles with dashes. A chain that keeps them circular
// leaves them to the engine's arcs, the dashes walked by angle; a chain that
// makes them elliptical cuts the untransformed curve into chords, each chord
// dashed through the chain on its own.
#include <cmath>
#include <numbers>

#include "geomkit/geotessellate.h"
#include "plugin/rasterize/chords.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/dashwalk.h"
#include "plugin/rasterize/rasterize.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// A circle's last repetition is added when the spare length reaches this
// share of a pattern (not a half).
constexpr double kExtraRepetitionShare = 0.5161363;

double wrapped(double angle) { return angle > kTurn ? angle - kTurn : angle; }

// A dot on a curve is a zero-length line at its point: an arc of equal
// angles is a whole circle to the engine.
int dotAt(const ArcShape *arc, double angle, double width) {
  const double p[2] = {arc->centreX + arc->radius * std::cos(angle), arc->centreY + arc->radius * std::sin(angle)};
  return RasterizeLine(p, p, width, nullptr, 0);
}

int pieceOf(const ArcShape *arc, double from, double to, double width) {
  if (from == to) return dotAt(arc, from, width);
  ArcShape piece = *arc;
  piece.startAngle = from;
  piece.endAngle = to;
  return RasterizeArc(&piece, width);
}

// A radius and a pattern the angle walk can use; others are drawn solid.
bool walkable(const ArcShape *arc, const DashPattern *pattern) {
  return DashPatternUsable(pattern) && std::isfinite(arc->radius) && arc->radius > 0 &&
         pattern->patternLength * PixelsPerDrawingUnit() >= 1;
}

int circularArc(const ArcShape *arc, const DashPattern *pattern, double width) {
  if (!walkable(arc, pattern)) return RasterizeArc(arc, width);
  double sweep = arc->endAngle - arc->startAngle;
  if (sweep < 0) sweep += kTurn;
  const double r = arc->radius;
  return WalkDashes(pattern, sweep * r, 0, [&](double s, double t) {
    const double from = s >= sweep * r ? arc->endAngle : wrapped(arc->startAngle + s / r);
    const double to = t >= sweep * r ? arc->endAngle : wrapped(arc->startAngle + t / r);
    if (s == 0 && t >= sweep * r) return RasterizeArc(arc, width);
    return pieceOf(arc, from, to, width);
  });
}

double sweepOf(const ArcShape *arc) {
  const double sweep = arc->endAngle - arc->startAngle;
  return sweep < 0 ? sweep + kTurn : sweep;
}

int chordedArc(const ArcShape *arc, const DashPattern *pattern, double width, const TransformLink *chain) {
  const double radius = LargerChainScale(chain) * arc->radius * PixelsPerDrawingUnit();
  int32_t n = ChordCount(radius, sweepOf(arc));
  if (n < 0) n = 2;
  const geoArc curve{arc->centreX, arc->centreY, arc->radius, arc->startAngle, arc->endAngle};
  return DrawChords(n, [&](geoPointList *list) { return geoTessellateArc(&curve, n, list); }, pattern, width, chain);
}

int dashedArc(const ArcShape *arc, const DashPattern *pattern, double width, const TransformLink *chain) {
  // A chain whose result passes the placement limit leaves the arc half
  // placed: its chords are placed point by point instead.
  ArcShape placed = *arc;
  if (TransformArcShape(&placed, chain) != 1) return chordedArc(arc, pattern, width, chain);
  return circularArc(&placed, pattern, width);
}

} // namespace

int DashedArc(const ArcShape *arc, const DashPattern *pattern, double width, const TransformLink *chain) {
  return dashedArc(arc, pattern, width, chain);
}

int WideArc(const ArcShape *arc, const DashPattern *pattern, double width, const TransformLink *chain) {
  const double c = std::cos(arc->startAngle), s = std::sin(arc->startAngle);
  double inner[2] = {arc->centreX + arc->radius * c, arc->centreY + arc->radius * s};
  double outer[2] = {arc->centreX + (arc->radius + width / 2) * c, arc->centreY + (arc->radius + width / 2) * s};
  TransformPointByChain(inner, chain);
  TransformPointByChain(outer, chain);
  const double pixels = UcsLengthToPixel(2 * std::hypot(outer[0] - inner[0], outer[1] - inner[1]));
  return dashedArc(arc, pattern, pixels, chain);
}

int DashedCircle(const ArcShape *circle, const DashPattern *pattern, double width, const TransformLink *chain) {
  ArcShape placed = *circle;
  if (TransformCircleShape(&placed, chain) != 1) {
    const double radius = LargerChainScale(chain) * circle->radius * PixelsPerDrawingUnit();
    const int32_t n = ChordCount(radius, kTurn);
    if (n < 0) return 2;
    const geoCircle curve{circle->centreX, circle->centreY, circle->radius};
    return DrawChords(n, [&](geoPointList *list) { return geoTessellateCircle(&curve, n, list); }, pattern, width,
                      chain);
  }
  if (!walkable(&placed, pattern)) return RasterizeCircle(&placed, width);
  const double length = pattern->patternLength;
  const double c = kTurn * placed.radius;
  double reps = std::floor(c / length);
  if (reps <= 0 || reps > kMaxDashRepetitions) return RasterizeCircle(&placed, width);
  if (c - reps * length >= kExtraRepetitionShare * length) reps += 1;
  double stretch = c / (length * reps);
  if (reps == 1) {
    reps = 2;
    stretch /= 2;
  }
  double angle = 0;
  const auto n = static_cast<int64_t>(reps);
  for (int64_t r = 0; r < n; ++r) {
    for (int32_t k = 0; k < pattern->count; ++k) {
      const double e = pattern->elements[k];
      const double end = angle + std::fabs(e) / placed.radius * stretch;
      if (e >= 0 && pieceOf(&placed, angle, e == 0 ? angle : wrapped(end), width) == 2) return 2;
      angle = end;
    }
  }
  return 0;
}
