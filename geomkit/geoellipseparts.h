// Helpers shared by the ellipse files of the kit (not part of its interface).
#pragma once

#include <cmath>

#include "geomkit/geotypes.h"

namespace geoellipse {

inline geoEllipse ofArc(const geoEllipticalArc& arc) {
  return {arc.cx, arc.cy, arc.a, arc.b, arc.rotation};
}

inline bool flat(const geoEllipse& e) { return !(e.a >= geoEpsilon && e.b >= geoEpsilon); }

// The point at the parameter whose cosine and sine are given, for the
// rotation whose cosine c and sine s are given.
inline geoPoint atParameter(const geoEllipse& e, double c, double s, double cosT, double sinT) {
  const double u = e.a * cosT, v = e.b * sinT;
  return {e.cx + u * c - v * s, e.cy + u * s + v * c};
}

inline geoPoint atParameter(const geoEllipse& e, double cosT, double sinT) {
  return atParameter(e, std::cos(e.rotation), std::sin(e.rotation), cosT, sinT);
}

}  // namespace geoellipse
