// Bulge arcs and angle ranges.
#include "host/db/curves.h"

#include <cmath>

namespace host {

// Turns bulged segments into centre, radius and counter-clockwise angles, and tests angles against
// such ranges; points (0,0) and (2,0) with bulge 1 give centre (1,0) and radius 1.
BulgeArc bulgeToArc(Point3d p0, Point3d p1, double bulge) {
  double dx = p1.x - p0.x, dy = p1.y - p0.y;
  double chord = std::hypot(dx, dy);
  double k = (1 - bulge * bulge) / (4 * bulge); // centre offset along the left normal, in chords
  BulgeArc a;
  a.center = {(p0.x + p1.x) / 2 - k * dy, (p0.y + p1.y) / 2 + k * dx, p0.z};
  a.radius = chord * (1 + bulge * bulge) / (4 * std::abs(bulge));
  double a0 = std::atan2(p0.y - a.center.y, p0.x - a.center.x);
  double a1 = std::atan2(p1.y - a.center.y, p1.x - a.center.x);
  a.startAngle = bulge > 0 ? a0 : a1;
  a.endAngle = bulge > 0 ? a1 : a0;
  return a;
}

double ccwSweep(double start, double end) {
  double s = std::fmod(end - start, kTwoPi);
  // Equal angles count as a full turn.
  if (s <= 0) s += kTwoPi;
  return s;
}

bool angleOnArc(double a, double start, double end, double tolerance) {
  double sweep = ccwSweep(start, end);
  double off = std::fmod(a - start, kTwoPi);
  if (off < 0) off += kTwoPi;
  // The second test accepts an angle a hair before start, whose offset wraps to almost 2 pi.
  return off <= sweep + tolerance || off >= kTwoPi - tolerance;
}

} // namespace host
