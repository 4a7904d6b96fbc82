// Ellipses and elliptical arcs: always chords within a pixel of the curve.
// A dashed full ellipse places its repetitions by parameter angle and draws
// each dash as an elliptical arc of its own.
#include <cmath>
#include <numbers>

#include "geomkit/geotessellate.h"
#include "plugin/rasterize/chords.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/dashwalk.h"
#include "plugin/rasterize/rasterize.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kExtraRepetitionShare = 0.5161363;
// Chords of an ellipse whose chord rule has no answer.
constexpr int32_t kFallbackEllipseChords = 7;

// The drawing point of the ellipse at a parameter angle.
void pointAt(const ArcShape *e, double t, double *p) {
  const double x = e->radius * std::cos(t), y = e->radius2 * std::sin(t);
  const double c = std::cos(e->rotation), s = std::sin(e->rotation);
  p[0] = e->centreX + x * c - y * s;
  p[1] = e->centreY + x * s + y * c;
}

int dotAt(const ArcShape *e, double t, double width, const TransformLink *chain) {
  double p[2];
  pointAt(e, t, p);
  return DashLine(nullptr, p, p, width, chain);
}

// Chords are counted on the circle of the larger radius, as placed by the
// chain: the ellipse is that circle pressed flat along one axis, which only
// brings each chord nearer to the curve. (The mean of the two radii leaves
// chords pixels off the curve at the ends of a long thin ellipse.)
double chordRadius(const ArcShape *ellipse, const TransformLink *chain) {
  return std::fmax(std::fabs(ellipse->radius), std::fabs(ellipse->radius2)) * LargerChainScale(chain) *
         PixelsPerDrawingUnit();
}

} // namespace

int DashedEllipticalArc(const ArcShape *ellipse, const DashPattern *pattern, double width,
                        const TransformLink *chain) {
  const double radius = chordRadius(ellipse, chain);
  double sweep = ellipse->endAngle - ellipse->startAngle;
  if (sweep < 0) sweep += kTurn;
  const int32_t n = ChordCount(radius, sweep);
  if (n < 0) return 2;
  geoEllipticalArc curve{};
  curve.cx = ellipse->centreX, curve.cy = ellipse->centreY;
  curve.a = ellipse->radius, curve.b = ellipse->radius2, curve.rotation = ellipse->rotation;
  curve.t0 = ellipse->startAngle, curve.t1 = ellipse->endAngle;
  return DrawChords(n, [&](geoPointList *list) { return geoTessellateEllipticalArc(&curve, n, list); }, pattern,
                    width, chain);
}

int DashedEllipse(const ArcShape *ellipse, const DashPattern *pattern, double width, const TransformLink *chain) {
  const double c = std::numbers::pi * (ellipse->radius + ellipse->radius2);
  double sum = 0;
  if (DashPatternUsable(pattern))
    for (int32_t k = 0; k < pattern->count; ++k) sum += std::fabs(pattern->elements[k]);
  double reps = sum > 0 && pattern->patternLength * PixelsPerDrawingUnit() >= 1
                    ? std::floor(c / pattern->patternLength)
                    : 0;
  if (reps > 0 && reps <= kMaxDashRepetitions) {
    if (c - reps * pattern->patternLength >= kExtraRepetitionShare * pattern->patternLength) reps += 1;
    double span = (ellipse->endAngle - ellipse->startAngle) / reps;
    if (reps == 1) {
      reps = 2;
      span /= 2;
    }
    double t = 0;
    const auto n = static_cast<int64_t>(reps);
    for (int64_t r = 0; r < n; ++r) {
      for (int32_t k = 0; k < pattern->count; ++k) {
        const double e = pattern->elements[k];
        const double end = t + span * std::fabs(e) / sum;
        if (e == 0) {
          if (dotAt(ellipse, t, width, chain) == 2) return 2;
        } else if (e > 0) {
          ArcShape dash = *ellipse;
          dash.startAngle = t;
          dash.endAngle = end;
          if (DashedEllipticalArc(&dash, nullptr, width, chain) == 2) return 2;
        }
        t = end;
      }
    }
    return 0;
  }
  int32_t n = ChordCount(chordRadius(ellipse, chain), kTurn);
  if (n < 0) n = kFallbackEllipseChords;
  const geoEllipse curve{ellipse->centreX, ellipse->centreY, ellipse->radius, ellipse->radius2, ellipse->rotation};
  return DrawChords(n, [&](geoPointList *list) { return geoTessellateEllipse(&curve, n, list); }, pattern, width,
                    chain);
}
