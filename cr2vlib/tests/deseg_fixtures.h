// Builders of desegmentation fixtures: arcs, chords and straight pieces with
// the accumulators the vectorizer would give them, between junctions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/vrstruct.h"

namespace vrtest {

struct Pt {
  int32_t x, y;
};

struct Circle {
  double cx, cy, r;
  Pt at(double degrees) const {
    const double t = degrees * M_PI / 180;
    return {int32_t(std::lround(cx + r * std::cos(t))), int32_t(std::lround(cy + r * std::sin(t)))};
  }
};

// A piece of the circle from angle a1 (its start) down to a0 (its end), as
// the vectorizer orients arcs; its accumulator holds the centre-line pixels.
inline vrLine* arcPiece(vrRecord* from, vrRecord* to, const Circle& c, double a1, double a0,
                 uint16_t type, uint16_t widthPx) {
  vrLine* l = linkBetween(from, to, type, 0);
  l->regres = V_Create_regres();
  const double step = 0.8 / c.r * 180 / M_PI;  // under a pixel along the arc
  for (double d = a1; d > a0; d -= step) {
    const Pt p = c.at(d);
    Regres_add_point(l->regres, uint16_t(p.x), uint16_t(p.y));
  }
  l->pixelCount = uint16_t(l->regres->count);
  l->width = uint16_t(5 * widthPx);
  l->centreX = int32_t(std::lround(c.cx));
  l->centreY = int32_t(std::lround(c.cy));
  l->shape.radius = int32_t(std::lround(c.r));
  return l;
}

// A straight piece between two junctions.
inline vrLine* linePiece(vrRecord* a, vrRecord* b, uint16_t widthPx) {
  vrLine* l = linkBetween(a, b, VR_LINE, 0);
  int32_t sx, sy, ex, ey;
  vrGetEnds(l, sx, sy, ex, ey);
  l->regres = V_Create_regres();
  const int steps = std::max({std::abs(ex - sx), std::abs(ey - sy), 1});
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    Regres_add_point(l->regres, uint16_t(std::lround(sx + t * (ex - sx))),
                     uint16_t(std::lround(sy + t * (ey - sy))));
  }
  l->pixelCount = uint16_t(l->regres->count);
  l->width = uint16_t(5 * widthPx);
  const double len = std::max(1.0, std::hypot(ex - sx, ey - sy));
  l->shape.d.dirX = int16_t(std::lround(32767 * (ex - sx) / len));
  l->shape.d.dirY = int16_t(std::lround(32767 * (ey - sy) / len));
  return l;
}

// A straight piece the vectorizer made of a stretch of the circle from a1
// down to a0: its pixels and centroid are the arc's, its ends on the circle.
inline vrLine* chordPiece(vrRecord* a, vrRecord* b, const Circle& c, double a1, double a0,
                   uint16_t widthPx) {
  vrLine* l = linePiece(a, b, widthPx);
  Regres_clear(l->regres);
  double sx = 0, sy = 0;
  const double step = 0.8 / c.r * 180 / M_PI;
  for (double d = a1; d > a0; d -= step) {
    const Pt p = c.at(d);
    Regres_add_point(l->regres, uint16_t(p.x), uint16_t(p.y));
    sx += p.x, sy += p.y;
  }
  l->pixelCount = uint16_t(l->regres->count);
  l->centreX = int32_t(std::lround(sx / l->regres->count));
  l->centreY = int32_t(std::lround(sy / l->regres->count));
  return l;
}

// The arc from a1 down to a0 cut at the given angles, pieces meeting at
// nodes, free ends on blobs; a closed ring when a1 - a0 is a full turn.
inline std::vector<vrLine*> cutArc(const Circle& c, std::vector<double> angles, uint16_t widthPx,
                            const std::vector<uint16_t>& types) {
  const bool ring = std::fabs(angles.front() - angles.back()) >= 360 - 1e-9;
  std::vector<vrRecord*> junctions;
  for (size_t i = 0; i < angles.size(); ++i) {
    if (ring && i + 1 == angles.size()) {
      junctions.push_back(junctions.front());
      break;
    }
    const bool end = !ring && (i == 0 || i + 1 == angles.size());
    const Pt p = c.at(angles[i]);
    junctions.push_back(blobAt(p.x, p.y, end ? VR_BLOB : VR_NODE));
  }
  std::vector<vrLine*> pieces;
  for (size_t i = 0; i + 1 < angles.size(); ++i)
    pieces.push_back(arcPiece(junctions[i], junctions[i + 1], c, angles[i], angles[i + 1],
                              types[i % types.size()], widthPx));
  return pieces;
}

inline std::vector<double> evenCuts(double a1, double a0, int n) {
  std::vector<double> out;
  for (int i = 0; i <= n; ++i) out.push_back(a1 - (a1 - a0) * i / n);
  return out;
}

}  // namespace vrtest
